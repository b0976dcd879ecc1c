#pragma once

#include "gfx/Rect.h"
#include "gfx/VertexFormat.h"
#include "lang/float4.h"
#include "lang/float4x4.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gfx
{
class Shader;
class Texture;
} // namespace gfx

namespace test
{

/// What one render call of a fake primitive drew: the vertices of its range
/// as stored, the shader's parameters at that moment and the context's
/// scissor.
struct FakeDraw
{
    int primitiveType = -1;
    gfx::VertexFormat format;
    int vertexBegin = 0;
    int vertexEnd = 0;
    /// Decoded from the stored elements (integers by value: a V4_8 colour
    /// channel of 255 reads -1); empty when the format lacks the data type.
    std::vector<float4> positions;
    std::vector<float4> textureCoords;
    /// DT_TEX0 to DT_TEX3 (the first is `textureCoords` again).
    std::vector<float4> textureCoordSets[4];
    std::vector<float4> colours;
    /// The stored DT_DIFFUSE bytes of the range, as the back end would upload them.
    std::vector<uint8_t> colourBytes;
    /// Identity only; the shader may be gone when the test looks.
    const gfx::Shader* shader = nullptr;
    std::string shaderName;
    int pass = -1;
    std::map<std::string, float> floats;
    std::map<std::string, float4x4> matrices;
    std::map<std::string, const gfx::Texture*> textures;
    gfx::Rect scissor;
    /// Drawn while locked, or before unlock uploaded the last writes: a fault
    /// of the caller.
    bool drawnBeforeUpload = false;
};

} // namespace test
