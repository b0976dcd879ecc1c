#version 120

technique Default
{
    pass P0
    {
        VertexShader = 2d-sprite-masked.vs ;
        PixelShader = 2d-sprite-alpha-masked.fs ;
        EnableDepthTest = FALSE ;
        EnableDepthMask = FALSE ;
        EnableCulling = FALSE ;
        EnableBlending = TRUE ;
        BlendFuncSrc = SRC_ALPHA ;
        BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
    }
}

@@@ 2d-vertexcolor.vs
// Untextured shapes with a colour per vertex.
uniform mat4 PROJTM;
uniform mat4 WORLDTM;
attribute vec3 DT_POSITION;
attribute vec4 DT_DIFFUSE;
varying vec4 colour;

void main()
{
    colour = DT_DIFFUSE;
    gl_Position = PROJTM * WORLDTM * vec4(DT_POSITION, 1.0);
}

@@@ 2d-sprite-alpha.fs
// Premultiplied: the render-state alpha scales all four channels.
uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;
varying vec2 uv;

void main()
{
    gl_FragColor = texture2D(BASEMAP, uv) * ALPHA_FACTOR;
}

@@@ 2d-sprite.fs
uniform sampler2D BASEMAP;
varying vec2 uv;

void main()
{
    gl_FragColor = texture2D(BASEMAP, uv);
}

@@@ 2d-sprite-masked.vs
// A repeated texture (DT_TEX0) cut by a mask sprite (DT_TEX1).
uniform mat4 PROJTM;
uniform mat4 WORLDTM;
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec2 DT_TEX1;
varying vec2 uv;
varying vec2 maskUv;

void main()
{
    uv = DT_TEX0;
    maskUv = DT_TEX1;
    gl_Position = PROJTM * WORLDTM * vec4(DT_POSITION, 1.0);
}

@@@ 2d-vertexcolor-alpha.fs
uniform float ALPHA_FACTOR;
varying vec4 colour;

void main()
{
    gl_FragColor = vec4(colour.rgb, colour.a * ALPHA_FACTOR);
}

@@@ 2d-sprite-alpha-masked.fs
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

@@@ 2d-vertexcolor.fs
varying vec4 colour;

void main()
{
    gl_FragColor = colour;
}

@@@ 2d-sprite.vs
// Sprites: clip-space quads from the batcher, one texture. The batcher sets
// WORLDTM (the identity) and PROJTM but no VIEWTM, and sprites carry no
// colours: an unset DT_DIFFUSE would read (0, 0, 0, 1).
uniform mat4 PROJTM;
uniform mat4 WORLDTM;
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
varying vec2 uv;

void main()
{
    uv = DT_TEX0;
    gl_Position = PROJTM * WORLDTM * vec4(DT_POSITION, 1.0);
}
