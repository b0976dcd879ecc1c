#pragma once

#include "gfx/RenderState.h"
#include "lang/float2.h"
#include "lang/float3.h"
#include "lang/float4.h"

#include <string>

namespace gfx
{
class Image;
class Shader;
} // namespace gfx

namespace test
{

/// One drawing call of a fake image ("drawQuad", "draw" or "drawRegion")
/// with its arguments and the context's render state at that moment. Fields
/// an operation does not take stay zero.
struct FakeSpriteCall
{
    std::string operation;
    const gfx::Image* image = nullptr;
    float3 corners[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    float2 textureCoords[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    bool hasColours = false;
    float4 colours[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    const gfx::Shader* shader = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    gfx::RenderState renderState;
};

} // namespace test
