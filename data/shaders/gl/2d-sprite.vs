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
