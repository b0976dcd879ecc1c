/*
 * Wraps one OpenGL program built from a vertex and a fragment shader, and sends uniform values to
 * it. compileVertexShader and compileFragmentShader keep each new shader in its own slot, then
 * link builds a program from the two shader names passed to it. On success, link records the
 * attribute location of every vertex data type and the location of every active uniform by name,
 * and it empties the value caches. The setters skip location -1 and call OpenGL only when the
 * per-location cache holds a different value. bindSampler and the destructor also keep
 * `currentState` in step with what OpenGL holds.
 */
#include "gfx/gl/GL_Shader_Platform.h"

#include "gfx/GraphicsException.h"
#include "gfx/VertexFormat.h"
#include "gfx/gl/GL_State.h"
#include "gfx/gl/GL_Texture.h"

#include <cstring>

namespace gfx
{
namespace gl2
{

GL_Shader_Platform::GL_Shader_Platform() : vertexShader(0), fragmentShader(0), program(0)
{
    // -1 is what glGetAttribLocation reports for a name the program lacks, so getAttributeLocation
    // answers "absent" for every type until link fills this table.
    for (int& location : attributeLocations)
        location = -1;
}

GL_Shader_Platform::~GL_Shader_Platform()
{
    // Clears the shared currentProgram pointer so that nothing is left pointing at this destroyed
    // object.
    if (currentProgram == this)
        currentProgram = nullptr;
    if (vertexShader != 0)
    {
        // A shader stays alive in OpenGL while it is attached to a program, so it is detached
        // before it is deleted.
        if (program != 0)
            glDetachShader(program, vertexShader);
        glDeleteShader(vertexShader);
    }
    if (fragmentShader != 0)
    {
        if (program != 0)
            glDetachShader(program, fragmentShader);
        glDeleteShader(fragmentShader);
    }
    if (program != 0)
    {
        // The record is cleared as well as OpenGL, because OpenGL can reuse the deleted name for a
        // new program. A stale record would then make GL_State::apply skip the glUseProgram that
        // the new program needs.
        if (currentState.program == program)
        {
            currentState.program = 0;
            glUseProgram(0);
        }
        glDeleteProgram(program);
    }
}

GLuint GL_Shader_Platform::compile(GLenum stage, GLuint& slot, const std::vector<char>& source,
                                   const std::string& path, const char* stageName)
{
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    // The last byte of the buffer is left out, so a 101-byte buffer passes 100 characters and an
    // empty one passes 0.
    const GLint length = static_cast<GLint>(source.empty() ? 0 : source.size() - 1);
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE)
    {
        GLint logLength = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
        // The buffer has at least one zeroed byte, so the message is an empty string when OpenGL
        // reports no log.
        std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        // On failure only the new shader is deleted, and the slot keeps the shader it already
        // held.
        glDeleteShader(shader);
        throw GraphicsException(
            lang::Format(std::string("Failed to compile ") + stageName + " shader: {0}\n\n{1}", path,
                         std::string(log.data())));
    }
    // A second shader of one stage replaces the first, which would be lost.
    if (slot != 0)
    {
        if (program != 0)
            glDetachShader(program, slot);
        glDeleteShader(slot);
    }
    slot = shader;
    return shader;
}

unsigned GL_Shader_Platform::compileVertexShader(const std::vector<char>& source, const std::string& path)
{
    return compile(GL_VERTEX_SHADER, vertexShader, source, path, "vertex");
}

unsigned GL_Shader_Platform::compileFragmentShader(const std::vector<char>& source, const std::string& path)
{
    return compile(GL_FRAGMENT_SHADER, fragmentShader, source, path, "fragment");
}

void GL_Shader_Platform::link(unsigned vertex, unsigned fragment)
{
    const GLuint created = glCreateProgram();
    glAttachShader(created, fragment);
    glAttachShader(created, vertex);
    glLinkProgram(created);
    GLint status = GL_FALSE;
    glGetProgramiv(created, GL_LINK_STATUS, &status);
    if (status != GL_TRUE)
    {
        GLint logLength = 0;
        glGetProgramiv(created, GL_INFO_LOG_LENGTH, &logLength);
        std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
        glGetProgramInfoLog(created, static_cast<GLsizei>(log.size()), nullptr, log.data());
        // A failed link deletes only the new program, which leaves the earlier program, its
        // locations and its caches as they were.
        glDetachShader(created, fragment);
        glDetachShader(created, vertex);
        glDeleteProgram(created);
        throw GraphicsException(lang::Format("Failed to link shader!\n\n{0}", std::string(log.data())));
    }
    glValidateProgram(created);
    // The previous program is deleted only after the new one has linked.
    if (program != 0)
        glDeleteProgram(program);
    program = created;

    // Looks up each vertex data type by the name that VertexFormat::getDataTypeName gives it;
    // types the shader does not declare get -1.
    for (int type = 0; type < VertexFormat::DT_COUNT; ++type)
        attributeLocations[type] = glGetAttribLocation(
            program, VertexFormat::getDataTypeName(static_cast<VertexFormat::DataType>(type)));

    // The cached values belonged to the old program's locations. Emptying them matches the rule
    // that a fresh program holds zero in every uniform.
    uniforms.clear();
    floatCache.clear();
    vectorCache.clear();
    matrixCache.clear();
    samplerCache.clear();
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    // Names longer than a fixed buffer would come back cut and never match.
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // The buffer holds the longest reported name plus a spare byte, and it is re-zeroed for each
    // uniform so that no earlier name leaks into a shorter one.
    std::vector<char> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        std::fill(name.begin(), name.end(), '\0');
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size() - 1), &length,
                           &size, &type, name.data());
        std::string uniform =
            length > 0 ? std::string(name.data(), static_cast<size_t>(length)) : std::string(name.data());
        // An array such as "bones[0]" is stored as "bones"; glGetUniformLocation on the base name
        // gives the location of element 0.
        const size_t bracket = uniform.find('[');
        if (bracket != std::string::npos)
            uniform.resize(bracket);
        uniforms.emplace_back(glGetUniformLocation(program, uniform.c_str()), uniform);
    }
}

int GL_Shader_Platform::getAttributeLocation(int dataType) const
{
    return dataType >= 0 && dataType < VertexFormat::DT_COUNT ? attributeLocations[dataType] : -1;
}

int GL_Shader_Platform::getUniformLocation(const char* name) const
{
    // A linear search that returns the first match. The -1 it returns for an unknown name makes
    // every setter do nothing.
    for (const std::pair<int, std::string>& uniform : uniforms)
        if (uniform.second == name)
            return uniform.first;
    return -1;
}

void GL_Shader_Platform::setUniformFloat(int location, float value)
{
    if (location == -1)
        return;
    // operator[] inserts 0.0f for an unseen location, so a first value of 0 sends nothing, since
    // OpenGL already holds 0.
    float& cached = floatCache[location];
    if (cached == value)
        return;
    cached = value;
    glUniform1f(location, value);
}

void GL_Shader_Platform::setUniformVec4(int location, const float4& value)
{
    if (location == -1)
        return;
    std::map<int, float4>::iterator found = vectorCache.find(location);
    if (found == vectorCache.end())
        found = vectorCache.emplace(location, float4(0, 0, 0, 0)).first;
    float4& cached = found->second;
    if (cached.x == value.x && cached.y == value.y && cached.z == value.z && cached.w == value.w)
        return;
    cached = value;
    glUniform4f(location, value.x, value.y, value.z, value.w);
}

void GL_Shader_Platform::setUniformMatrix(int location, const float4x4& value)
{
    if (location == -1)
        return;
    std::map<int, float4x4>::iterator found = matrixCache.find(location);
    // A new entry starts as the zero matrix; the comparison then checks all 16 elements in data()
    // order.
    if (found == matrixCache.end())
        found = matrixCache.emplace(location, float4x4(0.0f)).first;
    bool same = true;
    for (int i = 0; i < 16 && same; ++i)
        same = found->second.data()[i] == value.data()[i];
    if (same)
        return;
    found->second = value;
    // Passing GL_FALSE makes OpenGL read the data as column-major, so it gets the transposed copy,
    // while the cache keeps the value as the caller gave it.
    const float4x4 columns = value.transpose();
    glUniformMatrix4fv(location, 1, GL_FALSE, columns.data());
}

void GL_Shader_Platform::setUniformMatrixArray(int location, const float4x4* matrices, int count)
{
    if (location == -1 || count <= 0)
        return;
    // Has no cache, so each call sends `count` matrices read contiguously from matrices[0].
    glUniformMatrix4fv(location, count, GL_FALSE, matrices[0].data());
}

void GL_Shader_Platform::bindSampler(int location, int unit, Texture* texture)
{
    // Only units 0 to GL_State::TEXTURE_UNITS - 1 have a slot in the record's boundTextures.
    if (location == -1 || unit < 0 || unit >= GL_State::TEXTURE_UNITS)
        return;
    // For example, unit 3 becomes GL_TEXTURE0 + 3.
    const GLenum unitEnum = static_cast<GLenum>(GL_TEXTURE0 + unit);
    if (currentState.activeTextureUnit != unitEnum)
    {
        currentState.activeTextureUnit = unitEnum;
        glActiveTexture(unitEnum);
    }
    const GLuint name = texture != nullptr ? static_cast<GL_Texture*>(texture)->getTextureName() : 0;
    if (currentState.boundTextures[unit] != name)
    {
        currentState.boundTextures[unit] = name;
        glBindTexture(GL_TEXTURE_2D, name);
    }
    // A new entry starts at unit 0, which is the value a sampler uniform has after link, so
    // binding to unit 0 the first time sends no glUniform1i.
    int& cached = samplerCache[location];
    if (cached != unit)
    {
        cached = unit;
        glUniform1i(location, unit);
    }
}

} // namespace gl2
} // namespace gfx
