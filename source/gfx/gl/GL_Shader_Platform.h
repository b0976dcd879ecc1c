#pragma once

#include "gfx/gl/common/ShaderProgram.h"

#include <GL/glew.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gfx
{
namespace gl2
{

/// The OpenGL program of an effect pass. Uniform values are cached per
/// location, so a pass sends only what changed since this program last
/// sent it; a location never sent counts as zero, which OpenGL also gives
/// every uniform at link.
class GL_Shader_Platform : public ShaderProgram
{
public:
    GL_Shader_Platform();
    /// Detaches and deletes the shaders, then deletes the program.
    ~GL_Shader_Platform() override;

    GL_Shader_Platform(const GL_Shader_Platform&) = delete;
    GL_Shader_Platform& operator=(const GL_Shader_Platform&) = delete;

    /// Throws gfx::GraphicsException "Failed to compile vertex shader:
    /// {path}\n\n{log}". A shader compiled earlier for the same stage is
    /// deleted.
    unsigned compileVertexShader(const std::vector<char>& source, const std::string& path) override;
    unsigned compileFragmentShader(const std::vector<char>& source, const std::string& path) override;
    /// Throws gfx::GraphicsException "Failed to link shader!\n\n{log}"; the
    /// failed program is deleted.
    void link(unsigned vertexShader, unsigned fragmentShader) override;
    unsigned getProgram() const override { return program; }

    int getAttributeLocation(int dataType) const override;
    int getUniformLocation(const char* name) const override;

    void setUniformFloat(int location, float value) override;
    void setUniformVec4(int location, const float4& value) override;
    void setUniformMatrix(int location, const float4x4& value) override;
    void setUniformMatrixArray(int location, const float4x4* matrices, int count) override;
    /// A null texture binds texture 0.
    void bindSampler(int location, int unit, Texture* texture) override;

private:
    GLuint compile(GLenum stage, GLuint& slot, const std::vector<char>& source, const std::string& path,
                   const char* stageName);

    int attributeLocations[12];
    GLuint vertexShader;
    GLuint fragmentShader;
    GLuint program;
    std::vector<std::pair<int, std::string>> uniforms;
    std::map<int, float> floatCache;
    std::map<int, float4> vectorCache;
    std::map<int, float4x4> matrixCache;
    std::map<int, int> samplerCache;
};

} // namespace gl2
} // namespace gfx
