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
