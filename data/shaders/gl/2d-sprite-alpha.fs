// Premultiplied: the render-state alpha scales all four channels.
uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;
varying vec2 uv;

void main()
{
    gl_FragColor = texture2D(BASEMAP, uv) * ALPHA_FACTOR;
}
