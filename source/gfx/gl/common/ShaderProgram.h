#pragma once

#include "lang/Object.h"
#include "lang/float4.h"
#include "lang/float4x4.h"

#include <string>
#include <vector>

namespace gfx
{

class Texture;

namespace gl2
{

/// The GLSL program of one effect pass: compiling, linking, the attribute
/// locations of the vertex data types and the uniform senders. The OpenGL
/// implementation is GL_Shader_Platform; effects reach it only through this
/// interface, so that effect files load and effects work without OpenGL.
class ShaderProgram : public lang::Object
{
public:
    ~ShaderProgram() override;

    /// `source` ends with a NUL byte that is not part of the text; `path`
    /// names the file in messages. Returns the shader object, which the
    /// program keeps (a second call of one kind replaces the first).
    virtual unsigned compileVertexShader(const std::vector<char>& source, const std::string& path) = 0;
    virtual unsigned compileFragmentShader(const std::vector<char>& source, const std::string& path) = 0;
    /// Links the two shaders; throws gfx::GraphicsException on failure.
    virtual void link(unsigned vertexShader, unsigned fragmentShader) = 0;
    /// The linked program object, 0 before link.
    virtual unsigned getProgram() const = 0;

    /// Location of the attribute of a vertex data type, -1 when the program
    /// has none.
    virtual int getAttributeLocation(int dataType) const = 0;
    /// Location of an active uniform by its name (an array by its base
    /// name), -1 when there is none.
    virtual int getUniformLocation(const char* name) const = 0;

    // Each does nothing for location -1 and sends only what differs from
    // the last value sent; a location never sent counts as 0.
    virtual void setUniformFloat(int location, float value) = 0;
    virtual void setUniformVec4(int location, const float4& value) = 0;
    /// The engine's row-major matrix arrives unchanged in GLSL.
    virtual void setUniformMatrix(int location, const float4x4& value) = 0;
    /// Sent every time and not transposed: GLSL sees each bone matrix
    /// transposed relative to a single matrix such as WORLDTM.
    virtual void setUniformMatrixArray(int location, const float4x4* matrices, int count) = 0;
    /// Binds the texture (0 for null) on `unit` and points the sampler there.
    virtual void bindSampler(int location, int unit, Texture* texture) = 0;
};

/// The program of the pass being drawn, null outside a pass. Process-wide;
/// drawing happens on one thread only.
extern ShaderProgram* currentProgram;

} // namespace gl2
} // namespace gfx
