uniform sampler2D BASEMAP;
varying vec2 uv;

void main()
{
    gl_FragColor = texture2D(BASEMAP, uv);
}
