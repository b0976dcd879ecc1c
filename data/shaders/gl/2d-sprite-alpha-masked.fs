// BASEMAP shows where BASEMAP1 is opaque, scaled by ALPHA_FACTOR.
uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float ALPHA_FACTOR;
varying vec2 uv;
varying vec2 maskUv;

void main()
{
    vec4 base = texture2D(BASEMAP, uv);
    gl_FragColor = vec4(base.rgb, base.a * texture2D(BASEMAP1, maskUv).a * ALPHA_FACTOR);
}
