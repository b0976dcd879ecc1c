#pragma once

#include "gfx/Shader.h"
#include "gfx/Texture.h"
#include "gfx/gl/common/EffectHost.h"
#include "gfx/gl/common/GL_Technique.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gfx
{
namespace gl2
{

/// An effect of the OpenGL 2.0 back end, loaded from an effect file: its
/// techniques and passes, priority and sort mode, and five tables of named
/// parameters that every pass sends to its program. Clones get their own
/// techniques, passes and parameters and share the compiled programs.
///
/// Textures set as parameters are retained while they are set, so one
/// released by its owner is never read by a later pass.
class GL_Shader : public Shader
{
public:
    /// Loads the effect file at `path` (see loadEffect) and selects its first
    /// technique. Throws gfx::GraphicsException "Error in effect: ...".
    GL_Shader(EffectHost* host, const std::string& name, const std::string& path, int flags);
    GL_Shader(const GL_Shader& other);
    ~GL_Shader() override;

    GL_Shader& operator=(const GL_Shader&) = delete;

    /// Reads, expands, tokenizes and parses the effect file into `effect`;
    /// then sets its name and path. On failure the effect keeps no technique
    /// and gfx::GraphicsException "Error in effect: {path}\n\n{message}" is
    /// thrown.
    static void loadEffect(GL_Shader* effect, const std::string& path, const std::string& name);

    Shader* clone() override;
    /// Null or empty selects "Default"; an unknown name selects nothing.
    void setTechnique(const char* name) override;
    bool hasTechnique(const char* name) const override;
    void setTexture(const char* name, Texture* texture) override;
    void setTexture(ShaderParam id, Texture* texture) override;
    void setMatrix(const char* name, const float4x4& m) override;
    void setMatrix(ShaderParam id, const float4x4& m) override;
    /// `count` matrices from one contiguous array.
    void setMatrixArray(ShaderParam id, const float4x4* matrices, int count) override;
    void setVector(const char* name, const float4& v) override;
    void setVector(ShaderParam id, const float4& v) override;
    void setFloat(const char* name, float value) override;
    void setFloat(ShaderParam id, float value) override;
    Texture* getTexture(const char* name) const override;
    float4x4 getMatrix(const char* name) const override;
    float4 getVector(const char* name) const override;
    float getFloat(const char* name) const override;
    /// Draws the context's batch first; 0 when no technique is selected.
    int begin() override;
    /// Applies the pass's render state and sends every parameter.
    void beginPass(int pass) override;
    void endPass() override;
    void end() override {}
    void setName(const std::string& name) override { this->name = name; }
    void setSortMode(int mode) override { sortMode = mode; }
    int getPriority() const override { return priority; }
    int getSortMode() const override { return sortMode; }
    bool isTechniqueSelected() const override { return techniqueSelected; }
    const std::string& getName() const override { return name; }

    // For the effect-file loader.
    /// Appends and retains the technique.
    void addTechnique(GL_Technique* technique);
    /// A top-level property: "priority" (an integer, kept in 8 bits) or
    /// "sort" (none, backtofront, fronttoback, insideout, outsidein), names
    /// and sort values in any case.
    void setProperty(const std::string& name, const std::string& value);
    void setPath(const std::string& path) { this->path = path; }
    const std::string& getPath() const { return path; }
    EffectHost* getHost() const { return host; }
    const std::vector<lang::Ptr<GL_Technique>>& getTechniques() const { return techniques; }
    /// The selected position, 255 for none.
    int getSelectedTechnique() const { return selectedTechnique; }
    GL_Pass* getCurrentPass() const { return currentPass; }
    int getFlags() const { return flags; }

    /// The name of a numbered parameter; "" outside the table.
    static const char* getParamName(int id);

private:
    EffectHost* host;
    std::vector<lang::Ptr<GL_Technique>> techniques;
    std::string name;
    std::string path;
    int flags;
    int sortMode;
    int8_t priority;
    uint8_t selectedTechnique;
    GL_Pass* currentPass;
    bool techniqueSelected;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, float4>> vectors;
    std::vector<std::pair<std::string, float4x4>> matrices;
    std::vector<std::pair<std::string, std::vector<float4x4>>> matrixArrays;
    std::vector<std::pair<std::string, lang::Ptr<Texture>>> textures;
};

} // namespace gl2
} // namespace gfx
