#pragma once

#include "lang/float4.h"

namespace gfx
{
namespace gl1
{

class GL_Context;

/// Loads the context's modelview (view x world) with a scale and bias
/// (scale, bias x, bias y, bias z) folded in as GL_MODELVIEW through the
/// matrix cache: a vertex v is drawn at view x world x (scale v + bias).
void loadModelViewScaleBias(GL_Context* context, const float4& scaleBias);

} // namespace gl1
} // namespace gfx
