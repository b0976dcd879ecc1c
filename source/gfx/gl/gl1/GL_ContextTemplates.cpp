// The fixed-function context's own members: effects as clones of the shader
// templates, and the matrices it loads into OpenGL's stacks. The rest of
// the class is built from the OpenGL 2.0 library's sources.
#include "gfx/GraphicsException.h"
#include "gfx/gl/GL_Context.h"
#include "gfx/gl/gl1/GL_Shader_Default.h"
#include "gfx/gl/gl1/GL_State.h"
#include "io/PathName.h"

namespace gfx
{
namespace gl1
{

void GL_Context::registerTemplates()
{
    GL_Shader_Default::registerTemplates(this,
                                         [this](const char* name, const lang::Ptr<GL_Shader_Default>& shader)
                                         { effectCache[name] = shader; });
}

Shader* GL_Context::createShader(const std::string& name, int)
{
    const std::string key = io::PathName(name).getBasename();
    std::map<std::string, lang::Ptr<GL_Shader>>::const_iterator found = effectCache.find(key);
    if (found == effectCache.end())
        throw GraphicsException(lang::Format("Shader template {0} not found", name));
    return found->second->clone();
}

void GL_Context::setProjection(const float4x4& m)
{
    projection = m;
    requestMatrixMode(GL_PROJECTION);
    loadMatrixCached(m);
}

void GL_Context::setWorldMatrix(const float4x4& m)
{
    worldMatrix = m;
    // The depth sort of this library places triangles with the world matrix.
    sortValues.world = m;
    modelViewDirty = true;
}

void GL_Context::setViewMatrix(const float4x4& m)
{
    viewMatrix = m;
    modelViewDirty = true;
}

const float4x4& GL_Context::getModelView()
{
    if (modelViewDirty)
    {
        modelView = viewMatrix * worldMatrix;
        modelViewDirty = false;
    }
    return modelView;
}

} // namespace gl1
} // namespace gfx
