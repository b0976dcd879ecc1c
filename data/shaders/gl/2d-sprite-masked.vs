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
