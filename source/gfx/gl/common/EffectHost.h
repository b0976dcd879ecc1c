#pragma once

#include "gfx/gl/common/ShaderProgram.h"
#include "lang/Ptr.h"
#include "lang/float4.h"
#include "lang/float4x4.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfx
{

class Context;

namespace gl2
{

class GL_State;

/// What the triangle depth sort reads: written by effects that sort, read by
/// primitives before they draw.
struct DepthSortValues
{
    DepthSortValues() : world(1.0f), camera(0, 0, 0, 0) {}

    std::vector<float4x4> bones;
    float4x4 world;
    float4 camera;
    /// The sort's working storage, reused by every sort.
    std::vector<uint8_t> scratch;
};

/// What effects need of the context that made them: its batcher, new program
/// objects, files, render-state application and the depth-sort values. The
/// OpenGL context implements it; tests and the fuzz target use fakes.
class EffectHost
{
public:
    virtual ~EffectHost();

    /// The context whose batcher effects flush when they begin.
    virtual Context* getEffectContext() = 0;
    /// A new, empty program object.
    virtual lang::Ptr<ShaderProgram> createProgram() = 0;
    /// The whole file followed by one NUL byte; throws io::IOException when
    /// it cannot be read. The default reads the data folder (readTextFile).
    virtual std::vector<char> readFile(const std::string& path);
    /// Sends a pass's render state without force.
    virtual void applyState(const GL_State& state) = 0;
    virtual DepthSortValues& getSortValues() = 0;
};

} // namespace gl2
} // namespace gfx
