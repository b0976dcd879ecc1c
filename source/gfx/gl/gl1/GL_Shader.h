/*
 * The fixed-function shader base gives every Shader operation a neutral answer. Setters discard
 * their input, getters return null or zeros, technique queries report true and begin reports a
 * single pass. Subclasses such as GL_Shader_Default override only what they use.
 */
#pragma once

#include "gfx/Shader.h"

#include <string>

namespace gfx
{
namespace gl1
{

/// Base of the fixed-function effects: every operation gives the default
/// answer (no effect, one selected technique, zeros and null).
class GL_Shader : public Shader
{
public:
    explicit GL_Shader(Context* context) : Shader(context) {}
    ~GL_Shader() override;

    void setTechnique(const char*) override {}
    // Any name, including null or an unknown one, reports as present.
    bool hasTechnique(const char*) const override { return true; }
    void setTexture(const char*, Texture*) override {}
    void setTexture(ShaderParam, Texture*) override {}
    void setMatrix(const char*, const float4x4&) override {}
    void setMatrix(ShaderParam, const float4x4&) override {}
    void setMatrixArray(ShaderParam, const float4x4*, int) override {}
    void setVector(const char*, const float4&) override {}
    void setVector(ShaderParam, const float4&) override {}
    void setFloat(const char*, float) override {}
    void setFloat(ShaderParam, float) override {}
    Texture* getTexture(const char*) const override { return nullptr; }
    float4x4 getMatrix(const char*) const override { return float4x4(0.0f); }
    float4 getVector(const char*) const override { return float4(0, 0, 0, 0); }
    float getFloat(const char*) const override { return 0.0f; }
    // One pass, so a caller loop of beginPass and endPass runs exactly once.
    int begin() override { return 1; }
    void beginPass(int) override {}
    void endPass() override {}
    void end() override {}
    void setSortMode(int) override {}
    int getPriority() const override { return 0; }
    int getSortMode() const override { return 0; }
    // Always true, so a caller never sees an unselected technique on these effects.
    bool isTechniqueSelected() const override { return true; }
};

} // namespace gl1
} // namespace gfx
