/*
 * Checks, by querying OpenGL directly, the state the gfx library sends when shaders and primitives
 * are drawn. The tests change GL state behind the library's back and then run a pass again. A
 * value left as the test set it shows that the library skipped resending something it already
 * recorded as sent. Other tests write small shader files through the fixture, render a full-screen
 * quad or triangle, and read back a pixel or a vertex attribute setting.
 */
#include "GLDrawSupport.h"

#include "gfx/Image.h"
#include "gfx/Primitive.h"
#include "gfx/Shader.h"
#include "gfx/Texture.h"

#include <GL/glext.h>

#include <string>
#include <vector>

// What the library sends to OpenGL, seen from OpenGL itself: the test
// changes state behind the library's back and reads it with glGet*.

using gltest::GLDrawFixture;
using gltest::readPixel;

namespace
{

// Passed to readPixel along with each pixel coordinate.
const int H = gltest::GLFixture::HEIGHT;

// Entry points for uniforms and vertex attributes, looked up through SDL at construction, so an
// instance is only made inside a test after the fixture has a context.
struct GL2
{
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLUNIFORM1FPROC uniform1f;
    PFNGLGETUNIFORMFVPROC getUniformfv;
    PFNGLGETATTRIBLOCATIONPROC getAttribLocation;
    PFNGLGETVERTEXATTRIBIVPROC getVertexAttribiv;

    GL2()
        : getUniformLocation(
              reinterpret_cast<PFNGLGETUNIFORMLOCATIONPROC>(SDL_GL_GetProcAddress("glGetUniformLocation"))),
          uniform1f(reinterpret_cast<PFNGLUNIFORM1FPROC>(SDL_GL_GetProcAddress("glUniform1f"))),
          getUniformfv(reinterpret_cast<PFNGLGETUNIFORMFVPROC>(SDL_GL_GetProcAddress("glGetUniformfv"))),
          getAttribLocation(
              reinterpret_cast<PFNGLGETATTRIBLOCATIONPROC>(SDL_GL_GetProcAddress("glGetAttribLocation"))),
          getVertexAttribiv(
              reinterpret_cast<PFNGLGETVERTEXATTRIBIVPROC>(SDL_GL_GetProcAddress("glGetVertexAttribiv")))
    {
    }
};

// The program the library made current in beginPass, needed to look up uniform and attribute
// locations.
GLuint currentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<GLuint>(program);
}

// A quad over the whole screen in clip space, with texture coordinates.
lang::Ptr<gfx::Primitive> screenQuad(gfx::Context& context)
{
    // Uses only a position and one texture coordinate set, matching the vertex shader shared with
    // the long-name test.
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.addTextureCoordinates(gfx::VertexFormat::V2_32);
    lang::Ptr<gfx::Primitive> quad(context.createPrimitive(gfx::Primitive::TRIANGLE_STRIP, format, 4, 0, 0));
    // The corners span -1 to 1 in x and y, so with identity matrices the quad covers the whole
    // viewport.
    const float4 positions[4] = {float4(-1, 1, 0, 1), float4(1, 1, 0, 1), float4(-1, -1, 0, 1),
                                 float4(1, -1, 0, 1)};
    const float4 coords[4] = {float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(1, 1, 0, 0)};
    // Vertex data is written between lock and unlock.
    quad->lock(gfx::ContextObject::LOCK_WRITE);
    quad->setPositions(0, positions, 4);
    quad->setTextureCoordinates(0, 0, coords, 4);
    quad->unlock();
    return quad;
}

// Running the same effect twice must not resend render state the library already sent.
TEST_F(GLDrawFixture, ApplyingABlockAgainSendsNothing)
{
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/2d-vertexcolor-alpha", 0));
    ASSERT_EQ(1, effect->begin());
    effect->beginPass(0);
    effect->endPass();
    effect->end();
    // The first pass of this effect turns blending on.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Behind the library's back; its record still says what it sent.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // Blending stays off after this pass, because the library's record still says it is on.
    effect->begin();
    effect->beginPass(0);
    effect->endPass();
    effect->end();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(GL_ONE, source);
    // Another block switches only what differs from the record.
    lang::Ptr<gfx::Shader> opaque(context->createShader("shaders/gl/2d-vertexcolor", 0));
    // Re-enabled behind the library's back; its record also says blending is on.
    glEnable(GL_BLEND);
    opaque->begin();
    opaque->beginPass(0);
    opaque->endPass();
    opaque->end();
    // The opaque effect differs from the record in blending, so it sends a disable, which shows
    // over the direct enable.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// A uniform already sent at a value is not sent again until setFloat changes it.
TEST_F(GLDrawFixture, UniformCachedAtAValueIsNotSentAgain)
{
    const GL2 gl;
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/2d-vertexcolor-alpha", 0));
    effect->setFloat("ALPHA_FACTOR", 1.0f);
    effect->begin();
    effect->beginPass(0);
    const GLuint program = currentProgram();
    const GLint location = gl.getUniformLocation(program, "ALPHA_FACTOR");
    ASSERT_NE(-1, location);
    GLfloat value = 0;
    // The first pass sends the value set before begin.
    gl.getUniformfv(program, location, &value);
    EXPECT_EQ(1.0f, value);
    // Changed directly, without the library.
    gl.uniform1f(location, 0.25f);
    effect->endPass();
    effect->beginPass(0);
    gl.getUniformfv(program, location, &value);
    // The second pass leaves the direct value, because the cached 1.0 has not changed.
    EXPECT_EQ(0.25f, value);
    effect->endPass();
    // A new value makes the next pass send it.
    effect->setFloat("ALPHA_FACTOR", 0.5f);
    effect->beginPass(0);
    gl.getUniformfv(program, location, &value);
    EXPECT_EQ(0.5f, value);
    effect->endPass();
    effect->end();
}

// A uniform whose name is longer than 31 characters must still receive its value.
TEST_F(GLDrawFixture, UniformWithALongNameReceivesItsValue)
{
    const std::string name = "RED_LEVEL_OF_A_UNIFORM_WHOSE_NAME_IS_LONG";
    ASSERT_GT(name.size(), 31u);
    // The fragment shader writes the uniform straight to red, so a red pixel proves the value
    // arrived.
    shaders.write("shaders/gl/long.fs", "uniform float " + name + ";\nvoid main() { gl_FragColor = vec4(" +
                                            name + ", 0.0, 0.0, 1.0); }");
    shaders.write("shaders/gl/long.fx",
                  "#version 120\ntechnique T { pass P { VertexShader = 2d-sprite.vs ;\n"
                  "PixelShader = long.fs ; EnableDepthTest = FALSE ; EnableCulling = FALSE ; } }");
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/long", 0));
    effect->setFloat(name.c_str(), 1.0f);
    effect->setMatrix(gfx::ShaderParam::PROJTM, float4x4(1.0f));
    effect->setMatrix(gfx::ShaderParam::WORLDTM, float4x4(1.0f));
    lang::Ptr<gfx::Primitive> quad = screenQuad(*context);
    quad->setShader(effect.get());
    // Cleared to black first, so a pixel that is left undrawn cannot pass as red.
    context->clear(0xFF000000, true, true, false);
    effect->begin();
    effect->beginPass(0);
    quad->render();
    effect->endPass();
    effect->end();
    // The shader is detached after drawing, and only then is the pixel read back.
    quad->setShader(nullptr);
    EXPECT_PIXEL(readPixel(10, 10, H), 255, 0, 0);
}

// Clearing a sampler's texture must unbind its texture rather than leave the previous one bound.
TEST_F(GLDrawFixture, SamplerWithoutATextureBindsNone)
{
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/2d-sprite", 0));
    lang::Ptr<gfx::Texture> texture(context->createTexture(4, 4, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    effect->setTexture("BASEMAP", texture.get());
    effect->begin();
    effect->beginPass(0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // With a texture set, the pass binds something other than 0.
    EXPECT_NE(0, bound);
    effect->endPass();
    effect->setTexture("BASEMAP", nullptr);
    effect->beginPass(0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // After setTexture with nullptr, the next pass binds 0.
    EXPECT_EQ(0, bound);
    effect->endPass();
    effect->end();
}

// Vertex attribute arrays must use the GL type of their element format; the diffuse bytes are
// normalised and the position shorts are not.
TEST_F(GLDrawFixture, AttributesTakeTheirElementTypes)
{
    const GL2 gl;
    lang::Ptr<gfx::Shader> effect(context->createShader("shaders/gl/2d-vertexcolor", 0));
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_16);
    format.setDiffuseFormat(gfx::VertexFormat::V4_8);
    lang::Ptr<gfx::Primitive> primitive(
        context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 3, 0, 0));
    // The oversized triangle covers the whole viewport, so any pixel shows the diffuse colour.
    const float4 positions[3] = {float4(-1, -1, 0, 1), float4(3, -1, 0, 1), float4(-1, 3, 0, 1)};
    // Byte-range colours: 255 in blue and alpha is full intensity once normalised.
    const float4 colours[3] = {float4(0, 0, 255, 255), float4(0, 0, 255, 255), float4(0, 0, 255, 255)};
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, positions, 3);
    primitive->setDiffuseColours(0, colours, 3);
    primitive->unlock();
    effect->setMatrix(gfx::ShaderParam::PROJTM, float4x4(1.0f));
    effect->setMatrix(gfx::ShaderParam::WORLDTM, float4x4(1.0f));
    primitive->setShader(effect.get());
    context->clear(0xFF000000, true, true, false);
    effect->begin();
    effect->beginPass(0);
    primitive->render();
    const GLuint program = currentProgram();
    // Locations are looked up while the pass's program is still current.
    const GLint position = gl.getAttribLocation(program, "DT_POSITION");
    const GLint diffuse = gl.getAttribLocation(program, "DT_DIFFUSE");
    effect->endPass();
    effect->end();
    primitive->setShader(nullptr);
    ASSERT_NE(-1, position);
    ASSERT_NE(-1, diffuse);
    // The attribute queries run after the pass has ended and the shader is detached.
    GLint type = 0, normalised = -1, enabled = -1;
    gl.getVertexAttribiv(static_cast<GLuint>(position), GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    gl.getVertexAttribiv(static_cast<GLuint>(position), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
    // V3_16 is sent as signed shorts with normalisation off.
    EXPECT_EQ(GL_SHORT, type);
    EXPECT_EQ(GL_FALSE, normalised);
    gl.getVertexAttribiv(static_cast<GLuint>(diffuse), GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    gl.getVertexAttribiv(static_cast<GLuint>(diffuse), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
    gl.getVertexAttribiv(static_cast<GLuint>(diffuse), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // V4_8 diffuse is sent as unsigned bytes with normalisation on.
    EXPECT_EQ(GL_UNSIGNED_BYTE, type);
    EXPECT_EQ(GL_TRUE, normalised);
    // By then the diffuse array is disabled again, while its type and normalised flag remain as
    // set.
    EXPECT_EQ(GL_FALSE, enabled);
    // The normalised 255 in blue gives a fully blue pixel.
    EXPECT_PIXEL(readPixel(10, 10, H), 0, 0, 255);
}

} // namespace
