/*
 * Tests of the library's GL state record, state blocks and shader program objects, run on a
 * context the test owns. State blocks are applied against the record, so the tests sometimes
 * change OpenGL directly to show what is or isn't resent. They also set the record by hand to
 * match bindings they make themselves. The program tests compile and link two small shaders and
 * check error messages, name lookups, the uniform cache and sampler binding.
 */
#include "GLStateFixture.h"

#include "gfx/GraphicsException.h"
#include "gfx/gl/GL_Shader_Platform.h"
#include "gfx/gl/GL_State.h"

#include <GL/glew.h>

#include <string>
#include <vector>

// The library's state record and program objects on an OpenGL context of
// the test's own: the library's sources are compiled into this test, so
// its record is this process's.

using gfx::gl2::currentState;
using gfx::gl2::GL_Shader_Platform;
using gfx::gl2::GL_State;
using gltest::GLStateFixture;

namespace
{

// BONES[1] and OTHER are used in the vertex shader, so the linker keeps them active. The fragment
// shader uses all three of its uniforms for the same reason.
const char* const VERTEX =
    "#version 120\nattribute vec3 DT_POSITION;\nattribute vec3 OTHER;\n"
    "uniform mat4 WORLDTM;\nuniform mat4 BONES[2];\n"
    "void main() { gl_Position = WORLDTM * BONES[1] * vec4(DT_POSITION + OTHER, 1.0); }";
const char* const FRAGMENT =
    "#version 120\nuniform float ALPHA_FACTOR;\nuniform vec4 TINT;\nuniform sampler2D BASEMAP;\n"
    "void main() { gl_FragColor = texture2D(BASEMAP, vec2(0.5)) * TINT * ALPHA_FACTOR; }";

// Applying without force sends only values that differ from the record. After OpenGL is changed
// behind its back, the same block applied again changes nothing, because the record still matches
// the block.
TEST_F(GLStateFixture, ApplyingTheSameBlockAgainLeavesOpenGLAlone)
{
    GL_State blending;
    blending.setProperty("EnableBlending", "TRUE");
    blending.setProperty("BlendFuncSrc", "SRC_ALPHA");
    blending.setProperty("DepthFunc", "GEQUAL");
    blending.apply(false);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(GL_GEQUAL, value);

    glDisable(GL_BLEND);
    glDepthFunc(GL_NEVER);
    blending.apply(false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(GL_NEVER, value);

    // Force resends the values but switches no capability.
    blending.apply(true);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(GL_GEQUAL, value);

    GL_State plain;
    // The last block set the blend source to SRC_ALPHA, so a default block's GL_ONE differs from
    // the record and is sent.
    plain.apply(false);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(GL_ONE, value);
}

TEST_F(GLStateFixture, PassKeysAreCaseSensitive)
{
    struct Case
    {
        const char* key;
        const char* value;
        std::string message;
    };
    // An empty message means the pair was accepted. BlendFuncDst accepts ONE_MINUS_SRC_COLOR but
    // BlendFuncSrc rejects it. Keys and values must match case exactly.
    const Case cases[] = {
        {"CullFace", "FRONT_AND_BACK", ""},
        {"BlendEquation", "FUNC_REVERSE_SUBTRACT", ""},
        {"BlendFuncDst", "ONE_MINUS_SRC_COLOR", ""},
        {"BlendFuncSrc", "ONE_MINUS_SRC_COLOR", "Unsupported value \"ONE_MINUS_SRC_COLOR\""},
        {"CullFace", "back", "Unsupported value \"back\""},
        {"EnableBlending", "true", "Unsupported value \"true\""},
        {"enableBlending", "TRUE", "Unsupported key \"enableBlending\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        GL_State state;
        std::string message;
        try
        {
            state.setProperty(c.key, c.value);
        }
        catch (const gfx::GraphicsException& e)
        {
            message = e.what();
        }
        EXPECT_EQ(c.message, message);
    }
    GL_State state;
    state.setProperty("BlendEquation", "FUNC_REVERSE_SUBTRACT");
    // The field holds the OpenGL enum value of GL_FUNC_REVERSE_SUBTRACT, not the text.
    EXPECT_EQ(0x800Bu, state.blendEquation);
}

TEST_F(GLStateFixture, ProgramsReportCompileAndLinkErrors)
{
    lang::Ptr<GL_Shader_Platform> program(new GL_Shader_Platform());
    try
    {
        program->compileFragmentShader(source("void main() { nonsense; }"), "fx/bad.fs");
        FAIL() << "compiled";
    }
    catch (const gfx::GraphicsException& e)
    {
        const std::string message = e.what();
        // The message starts with a fixed prefix and the path, and the driver's log follows it, so
        // the message is longer than the prefix.
        EXPECT_EQ(0u, message.find("Failed to compile fragment shader: fx/bad.fs\n\n"));
        EXPECT_GT(message.size(), std::string("Failed to compile fragment shader: fx/bad.fs\n\n").size());
    }
    const unsigned vertex = program->compileVertexShader(source(VERTEX), "v");
    // Reads a varying the vertex shader never writes, which a driver may refuse to link.
    const unsigned unlinkable = program->compileFragmentShader(
        source("#version 120\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }"), "f");
    try
    {
        program->link(vertex, unlinkable);
        // Some drivers accept an unwritten varying; then nothing is to check.
    }
    catch (const gfx::GraphicsException& e)
    {
        EXPECT_EQ(0u, std::string(e.what()).find("Failed to link shader!\n\n"));
        // After a failed link the program name reads 0.
        EXPECT_EQ(0u, program->getProgram());
    }
}

TEST_F(GLStateFixture, LinkFindsAttributesAndUniformsByName)
{
    lang::Ptr<GL_Shader_Platform> program(new GL_Shader_Platform());
    const unsigned vertex = program->compileVertexShader(source(VERTEX), "v");
    const unsigned fragment = program->compileFragmentShader(source(FRAGMENT), "f");
    program->link(vertex, fragment);
    ASSERT_NE(0u, program->getProgram());
    // Attributes are looked up by vertex format element, and a missing one gives -1. A uniform
    // array is found by its base name, "BONES", but not as "BONES[0]".
    EXPECT_NE(-1, program->getAttributeLocation(gfx::VertexFormat::DT_POSITION));
    EXPECT_EQ(-1, program->getAttributeLocation(gfx::VertexFormat::DT_NORMAL));
    EXPECT_NE(-1, program->getUniformLocation("BONES"));
    EXPECT_EQ(-1, program->getUniformLocation("BONES[0]"));
    EXPECT_NE(-1, program->getUniformLocation("ALPHA_FACTOR"));
    EXPECT_EQ(-1, program->getUniformLocation("MISSING"));
}

TEST_F(GLStateFixture, UniformCachesSendOnlyChanges)
{
    lang::Ptr<GL_Shader_Platform> program(new GL_Shader_Platform());
    program->link(program->compileVertexShader(source(VERTEX), "v"),
                  program->compileFragmentShader(source(FRAGMENT), "f"));
    const GLuint name = program->getProgram();
    glUseProgram(name);
    // Keeps the record in step with the program made current directly.
    currentState.program = name;
    const int alpha = program->getUniformLocation("ALPHA_FACTOR");
    const int tint = program->getUniformLocation("TINT");
    const int world = program->getUniformLocation("WORLDTM");
    GLfloat value[16] = {};

    // Zero is what link gave: a first zero is not sent.
    glUniform1f(alpha, 0.75f);
    program->setUniformFloat(alpha, 0.0f);
    glGetUniformfv(name, alpha, value);
    EXPECT_EQ(0.75f, value[0]);
    // The cache now holds 1.0, so after OpenGL is changed to 0.25 behind its back, setting 1.0
    // again sends nothing.
    program->setUniformFloat(alpha, 1.0f);
    glUniform1f(alpha, 0.25f);
    program->setUniformFloat(alpha, 1.0f);
    glGetUniformfv(name, alpha, value);
    EXPECT_EQ(0.25f, value[0]);

    program->setUniformVec4(tint, float4(1, 2, 3, 4));
    glGetUniformfv(name, tint, value);
    EXPECT_EQ(4.0f, value[3]);

    // A single matrix arrives as the engine's row-major matrix.
    float4x4 m(1.0f);
    m.m[0][3] = 5.0f;
    program->setUniformMatrix(world, m);
    glGetUniformfv(name, world, value);
    EXPECT_EQ(5.0f, value[12]); // column 3, row 0 in OpenGL's column-major order
    // Both OpenGL and the record go back to no program, so later tests start from the same state.
    glUseProgram(0);
    currentState.program = 0;
}

TEST_F(GLStateFixture, SamplerBindsItsUnitAndNoneForNull)
{
    lang::Ptr<GL_Shader_Platform> program(new GL_Shader_Platform());
    program->link(program->compileVertexShader(source(VERTEX), "v"),
                  program->compileFragmentShader(source(FRAGMENT), "f"));
    glUseProgram(program->getProgram());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The record is told that unit 2 is active with this texture bound, matching the calls above.
    currentState.activeTextureUnit = GL_TEXTURE2;
    currentState.boundTextures[2] = texture;
    // A null texture unbinds unit 2, so its 2D binding reads 0.
    program->bindSampler(program->getUniformLocation("BASEMAP"), 2, nullptr);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(0, bound);
    // A sampler the program lacks touches nothing.
    program->bindSampler(-1, 3, nullptr);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GL_TEXTURE2, active);
    glDeleteTextures(1, &texture);
    glUseProgram(0);
}

} // namespace
