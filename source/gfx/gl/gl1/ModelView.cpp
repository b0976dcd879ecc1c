/*
 * Folds a uniform scale and a bias into the context's modelview and loads the result as
 * GL_MODELVIEW through the matrix cache.
 */
#include "gfx/gl/gl1/ModelView.h"

#include "gfx/gl/GL_Context.h"
#include "gfx/gl/gl1/GL_State.h"

namespace gfx
{
namespace gl1
{

void loadModelViewScaleBias(GL_Context* context, const float4& scaleBias)
{
    const float4x4& modelView = context->getModelView();
    float4x4 result = modelView;
    const float s = scaleBias.x;
    if (s != 1.0f)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                result(r, c) = modelView(r, c) * s;
    // A scale of 1 skips the multiply; the last column becomes modelview x (bias, 1), so the bias
    // is added before the modelview applies.
    const float4 bias = modelView * float4(scaleBias.y, scaleBias.z, scaleBias.w, 1.0f);
    result(0, 3) = bias.x;
    result(1, 3) = bias.y;
    result(2, 3) = bias.z;
    result(3, 3) = bias.w;
    requestMatrixMode(GL_MODELVIEW);
    loadMatrixCached(result);
}

} // namespace gl1
} // namespace gfx
