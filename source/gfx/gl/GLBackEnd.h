#pragma once

// The context, texture, image, primitive and state-setter sources serve both
// OpenGL libraries. The fixed-function library compiles them a second time
// with TARVOLO_GL1 defined: they then declare gfx::gl1 classes over that
// library's own state record.

#ifdef TARVOLO_GL1
#define GFX_GL_NAMESPACE gl1
#include "gfx/gl/gl1/GL_State.h"
#else
#define GFX_GL_NAMESPACE gl2
#include "gfx/gl/GL_State.h"
#endif
