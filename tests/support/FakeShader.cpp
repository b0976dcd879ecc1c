/*
 * Records shader use for tests instead of running effects. Every setter stores its value in a map
 * keyed by parameter name, and ShaderParam ids are turned into names through PARAM_NAMES. The
 * getters answer from those maps, with zero values for unknown names. begin, beginPass, endPass
 * and end update begun and currentPass; FakePrimitive::render copies the pass into each FakeDraw
 * together with the floats, matrices and textures. The setters log to the context's call log.
 */
#include "support/FakeShader.h"

#include "gfx/RenderBatcher.h"
#include "support/FakeContext.h"

#include <cstdio>

namespace test
{

namespace
{

// Indexed by the ShaderParam value, so the order must follow the enum; the static_assert below
// checks only the count.
const char* const PARAM_NAMES[] = {"NONE",    "CAMERAP", "WORLDTM",     "VIEWTM",  "VIEWTMINV", "VIEWPROJTM",
                                   "PROJTM",  "TOTALTM", "BONEWORLDTM", "TIME",    "LIGHTP0",   "LIGHTP1",
                                   "LIGHTP2", "LIGHTP3", "LIGHTP4",     "LIGHTP5", "LIGHTP6",   "LIGHTP7",
                                   "LIGHTC0", "LIGHTC1", "LIGHTC2",     "LIGHTC3", "LIGHTC4",   "LIGHTC5",
                                   "LIGHTC6", "LIGHTC7"};
static_assert(sizeof(PARAM_NAMES) / sizeof(PARAM_NAMES[0]) == static_cast<size_t>(gfx::ShaderParam::COUNT),
              "one name per parameter");

// Short float text for log entries, e.g. 0.5 gives "0.5" and 1e-7 gives "1e-07".
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

} // namespace

FakeShader::FakeShader(FakeContext* context, const std::string& name)
    : gfx::Shader(context), passCount(1), currentPass(-1), begun(false), name(name), sortMode(0)
{
}

FakeShader::~FakeShader() {}

const char* FakeShader::paramName(gfx::ShaderParam id)
{
    const int i = static_cast<int>(id);
    // Ids outside the enum map to the empty name, so their values land under the "" key.
    return i >= 0 && i < static_cast<int>(gfx::ShaderParam::COUNT) ? PARAM_NAMES[i] : "";
}

FakeContext* FakeShader::fakeContext() const
{
    return static_cast<FakeContext*>(context);
}

// Copies the name, pass count, technique, sort mode and every parameter map, but not currentPass
// or begun, so the copy starts outside any pass.
gfx::Shader* FakeShader::clone()
{
    fakeContext()->log.record("shader.clone");
    FakeShader* copy = new FakeShader(fakeContext(), name);
    copy->passCount = passCount;
    copy->technique = technique;
    copy->textures = textures;
    copy->matrices = matrices;
    copy->matrixArrays = matrixArrays;
    copy->vectors = vectors;
    copy->floats = floats;
    copy->sortMode = sortMode;
    return copy;
}

void FakeShader::setTechnique(const char* name)
{
    technique = name ? name : "";
}

// Accepts any non-empty name; a null or empty name gives false.
bool FakeShader::hasTechnique(const char* name) const
{
    return name && *name;
}

void FakeShader::setTexture(const char* name, gfx::Texture* texture)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.setTexture", std::string("(") + name + ")");
    textures[name] = texture;
}

void FakeShader::setTexture(gfx::ShaderParam id, gfx::Texture* texture)
{
    setTexture(paramName(id), texture);
}

void FakeShader::setMatrix(const char* name, const float4x4& m)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.setMatrix", std::string("(") + name + ")");
    matrices[name] = m;
}

void FakeShader::setMatrix(gfx::ShaderParam id, const float4x4& m)
{
    setMatrix(paramName(id), m);
}

void FakeShader::setMatrixArray(gfx::ShaderParam id, const float4x4* m, int count)
{
    fakeContext()->log.record("shader.setMatrixArray", std::string("(") + paramName(id) + ")");
    // Replaces any earlier array under this name with count matrices copied from m.
    matrixArrays[paramName(id)].assign(m, m + count);
}

void FakeShader::setVector(const char* name, const float4& v)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.setVector", std::string("(") + name + ")");
    vectors[name] = v;
}

void FakeShader::setVector(gfx::ShaderParam id, const float4& v)
{
    setVector(paramName(id), v);
}

void FakeShader::setFloat(const char* name, float value)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.setFloat", std::string("(") + name + "," + number(value) + ")");
    floats[name] = value;
}

void FakeShader::setFloat(gfx::ShaderParam id, float value)
{
    setFloat(paramName(id), value);
}

gfx::Texture* FakeShader::getTexture(const char* name) const
{
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
}

float4x4 FakeShader::getMatrix(const char* name) const
{
    auto it = matrices.find(name);
    // Unknown names read as zero: a zero matrix here, and zero vectors, 0.0f or null textures in
    // the getters around it.
    return it == matrices.end() ? float4x4(0.0f) : it->second;
}

float4 FakeShader::getVector(const char* name) const
{
    auto it = vectors.find(name);
    return it == vectors.end() ? float4(0, 0, 0, 0) : it->second;
}

float FakeShader::getFloat(const char* name) const
{
    auto it = floats.find(name);
    return it == floats.end() ? 0.0f : it->second;
}

int FakeShader::begin()
{
    // Flushes the batcher first, so batched geometry is drawn and logged before this shader's
    // begin entry.
    context->getBatcher()->flush();
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.begin");
    begun = true;
    // The caller loops over this many passes; passCount is 1 unless a test changes it.
    return passCount;
}

void FakeShader::beginPass(int pass)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.beginPass", "(" + std::to_string(pass) + ")");
    // Read by FakePrimitive::render, so each draw records which pass was active; -1 outside a
    // pass.
    currentPass = pass;
}

void FakeShader::endPass()
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.endPass");
    currentPass = -1;
}

void FakeShader::end()
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("shader.end");
    begun = false;
}

} // namespace test
