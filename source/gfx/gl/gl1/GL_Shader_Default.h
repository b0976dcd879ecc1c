#pragma once

#include "gfx/Texture.h"
#include "gfx/gl/gl1/GL_Shader.h"
#include "lang/Ptr.h"

#include <GL/glew.h>

#include <string>

namespace gfx
{
namespace gl1
{

class GL_Context;

/// A shader template of the fixed-function library, or a clone of one: a
/// named set of fixed-function switches and a blend function, set up at the
/// start of its one pass. A clone shares its template's switches, blend
/// factors, priority and sort mode, and keeps its own parameters.
class GL_Shader_Default : public GL_Shader
{
public:
    enum Switch : uint32_t
    {
        VERTEX_COLOUR = 0x1000,
        LIGHTING = 0x2000,
        TEXTURED = 0x4000,
        NO_DEPTH = 0x8000,
        NO_CULLING = 0x10000
    };

    /// What a template and its clones share.
    class Shared : public lang::Object
    {
    public:
        Shared(GL_Context* context, uint32_t flags);

        GL_Context* context;
        uint32_t flags;
        int priority;
        GLenum blendSource;
        GLenum blendDestination;
        int sortMode;
        bool begun;
    };

    /// A template with blend GL_ONE, GL_ZERO.
    GL_Shader_Default(GL_Context* context, const std::string& name, uint32_t flags);
    ~GL_Shader_Default() override;

    /// Builds the templates in their fixed order and stores each in the
    /// context's effect cache through `add`.
    template <class Add> static void registerTemplates(GL_Context* context, Add add);

    Shader* clone() override;
    /// "BASEMAP" (unit 0) and "BASEMAP1" (unit 1); retained while set.
    void setTexture(const char* name, Texture* texture) override;
    void setMatrix(ShaderParam id, const float4x4& m) override;
    void setVector(const char* name, const float4& v) override;
    void setVector(ShaderParam id, const float4& v) override;
    void setFloat(const char* name, float value) override;
    int begin() override;
    void beginPass(int pass) override;
    void end() override;
    void setName(const std::string& name) override { this->name = name; }
    void setSortMode(int mode) override { shared->sortMode = mode; }
    int getPriority() const override { return shared->priority; }
    int getSortMode() const override { return shared->sortMode; }
    const std::string& getName() const override { return name; }

    const Shared& getShared() const { return *shared; }
    void setBlend(GLenum source, GLenum destination);

private:
    GL_Shader_Default(const GL_Shader_Default& other);
    GL_Shader_Default& operator=(const GL_Shader_Default&) = delete;

    void bindUnit(int unit, Texture* map);

    lang::Ptr<Shared> shared;
    lang::Ptr<Texture> baseMap;
    lang::Ptr<Texture> secondMap;
    float4 lightPosition;
    float4 lightColour;
    float4 ambientColour;
    float4 diffuseColour;
    float4 specularColour;
    float4 scaleBias;
    float lineWidth;
    float alphaFactor;
    std::string name;
};

struct ShaderTemplate
{
    const char* name;
    uint32_t flags;
    GLenum blendSource;
    GLenum blendDestination;
};

/// The templates in the order they are registered.
extern const ShaderTemplate SHADER_TEMPLATES[13];

template <class Add> void GL_Shader_Default::registerTemplates(GL_Context* context, Add add)
{
    for (const ShaderTemplate& t : SHADER_TEMPLATES)
    {
        lang::Ptr<GL_Shader_Default> shader(new GL_Shader_Default(context, t.name, t.flags));
        shader->setBlend(t.blendSource, t.blendDestination);
        add(t.name, shader);
    }
}

} // namespace gl1
} // namespace gfx
