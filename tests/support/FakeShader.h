#pragma once

#include "gfx/Shader.h"

#include <map>
#include <string>
#include <vector>

namespace test
{

class FakeContext;

/// A shader that keeps its parameters by name (parameters set by
/// gfx::ShaderParam under the parameter's name, such as "PROJTM") and
/// records its calls in the context's log.
class FakeShader : public gfx::Shader
{
public:
    FakeShader(FakeContext* context, const std::string& name);
    ~FakeShader() override;

    gfx::Shader* clone() override;
    void setTechnique(const char* name) override;
    bool hasTechnique(const char* name) const override;
    void setTexture(const char* name, gfx::Texture* texture) override;
    void setTexture(gfx::ShaderParam id, gfx::Texture* texture) override;
    void setMatrix(const char* name, const float4x4& m) override;
    void setMatrix(gfx::ShaderParam id, const float4x4& m) override;
    void setMatrixArray(gfx::ShaderParam id, const float4x4* matrices, int count) override;
    void setVector(const char* name, const float4& v) override;
    void setVector(gfx::ShaderParam id, const float4& v) override;
    void setFloat(const char* name, float value) override;
    void setFloat(gfx::ShaderParam id, float value) override;
    gfx::Texture* getTexture(const char* name) const override;
    float4x4 getMatrix(const char* name) const override;
    float4 getVector(const char* name) const override;
    float getFloat(const char* name) const override;
    /// Draws what the context's batcher holds first, as the back ends do,
    /// then returns passCount.
    int begin() override;
    void beginPass(int pass) override;
    void endPass() override;
    void end() override;
    void setName(const std::string& name) override { this->name = name; }
    void setSortMode(int mode) override { sortMode = mode; }
    int getPriority() const override { return 0; }
    int getSortMode() const override { return sortMode; }
    bool isTechniqueSelected() const override { return true; }
    const std::string& getName() const override { return name; }

    /// The gfx::ShaderParam's name, "" outside the list.
    static const char* paramName(gfx::ShaderParam id);

    FakeContext* fakeContext() const;

    int passCount;
    /// The pass between beginPass and endPass, -1 outside.
    int currentPass;
    bool begun;
    std::string technique;
    std::map<std::string, gfx::Texture*> textures;
    std::map<std::string, float4x4> matrices;
    std::map<std::string, std::vector<float4x4>> matrixArrays;
    std::map<std::string, float4> vectors;
    std::map<std::string, float> floats;

private:
    std::string name;
    int sortMode;
};

} // namespace test
