/*
 * Tests the renderer library's OpenGL context through both its public getters and the raw OpenGL
 * state it leaves behind, read with glGetIntegerv, glGetBooleanv and glIsEnabled. Each test makes
 * its own context with the fixture's create, so the OpenGL state queried belongs to that context.
 * The viewport and scissor tests trace the engine's top-left corner rectangles into OpenGL's
 * bottom-left boxes. The second-context test checks that a new context does not start from the
 * state record of a released one. sameMatrix and glIntegers are local helpers for exact matrix
 * comparison and sized integer queries.
 */
#include "GLTestSupport.h"

#include "gfx/GraphicsException.h"
#include "gfx/PlatformId.h"
#include "gfx/Rect.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileFormat.h"
#include "io/IOException.h"

#include <GL/gl.h>

using gltest::GLFixture;

namespace
{

// Exact element-by-element equality with no epsilon, since each expected matrix is built by the
// same kind of call as the one checked.
bool sameMatrix(const float4x4& a, const float4x4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a(r, c) != b(r, c))
                return false;
    return true;
}

std::vector<int> glIntegers(GLenum name, int count)
{
    // Prefilled with -1 so an entry the query leaves unwritten stands out. count must cover what
    // the enum returns: 1 for GL_FRONT_FACE, 4 for GL_VIEWPORT and GL_SCISSOR_BOX.
    std::vector<GLint> values(static_cast<size_t>(count), -1);
    glGetIntegerv(name, values.data());
    return std::vector<int>(values.begin(), values.end());
}

} // namespace

using GLContext = GLFixture;

TEST_F(GLContext, CreateContextGivesAnOpenGL2ContextOfTheWindowSize)
{
    // The argument 2 is read back below through getOrientation.
    lang::Ptr<gfx::Context> context = create(2);
    ASSERT_TRUE(context);
    EXPECT_EQ(gfx::PLATFORM_GL, context->getPlatform());
    EXPECT_EQ(WIDTH, context->getWidth());
    EXPECT_EQ(HEIGHT, context->getHeight());
    EXPECT_EQ(gfx::Rect(0, 0, WIDTH, HEIGHT), context->getViewport());
    EXPECT_EQ(gfx::SurfaceFormat::B8G8R8, context->getBackBufferFormat());
    EXPECT_EQ(2, context->getOrientation());
    EXPECT_TRUE(context->isReady());
    EXPECT_EQ(0.0f, context->getTime());
    EXPECT_FALSE(context->getFlag());
    EXPECT_EQ(1.0f, context->getFloatPair().x);
    EXPECT_EQ(0.0f, context->getFloatPair().y);
    EXPECT_TRUE(sameMatrix(float4x4(1.0f), context->getProjection()));
    EXPECT_EQ("", context->getShaderPath());
}

TEST_F(GLContext, SettersKeepTheirValues)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    context->setTime(2.5f);
    context->setFlag(true);
    context->setFloatPair(float2(3.0f, 4.0f));
    context->setOrientation(3);
    context->setShaderPath("data/shaders");
    EXPECT_EQ(2.5f, context->getTime());
    EXPECT_TRUE(context->getFlag());
    EXPECT_EQ(3.0f, context->getFloatPair().x);
    EXPECT_EQ(4.0f, context->getFloatPair().y);
    EXPECT_EQ(3, context->getOrientation());
    EXPECT_EQ("data/shaders", context->getShaderPath());

    context->setPerspective(1.0f, 1.5f, 0.5f, 100.0f);
    // The expected matrix takes the arguments in a different order: setPerspective's second
    // argument, 1.5, is passed last to float4x4::perspective.
    EXPECT_TRUE(sameMatrix(float4x4::perspective(1.0f, 0.5f, 100.0f, 1.5f), context->getProjection()));
    context->setIdentityProjection();
    EXPECT_TRUE(sameMatrix(float4x4(1.0f), context->getProjection()));

    gfx::RenderState state;
    state.scissor = gfx::Rect(1, 2, 3, 4);
    // The scissor given here is what getRenderState reports back.
    context->setRenderState(state);
    EXPECT_EQ(gfx::Rect(1, 2, 3, 4), context->getRenderState().scissor);
}

TEST_F(GLContext, OpenGLStateAfterCreation)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // After creation, front faces are clockwise, alongside depth test and culling on and blending
    // off.
    EXPECT_EQ(std::vector<int>{GL_CW}, glIntegers(GL_FRONT_FACE, 1));
    EXPECT_EQ((std::vector<int>{0, 0, WIDTH, HEIGHT}), glIntegers(GL_VIEWPORT, 4));
}

TEST_F(GLContext, ViewportAndScissorAreFlippedToTheBottomLeftOrigin)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    context->setViewport(gfx::Rect(10, 5, 50, 25));
    EXPECT_EQ(gfx::Rect(10, 5, 50, 25), context->getViewport());
    // Rect holds corners (left, top, right, bottom), so (10, 5, 50, 25) becomes x 10, width 50 -
    // 10 = 40 and height 25 - 5 = 20. The y is measured from the bottom to the rectangle's lower
    // edge: HEIGHT - 25.
    EXPECT_EQ((std::vector<int>{10, HEIGHT - 25, 40, 20}), glIntegers(GL_VIEWPORT, 4));
    // A null render target brings the viewport back to the whole window, discarding the custom
    // one.
    context->setRenderTarget(nullptr);
    EXPECT_EQ(gfx::Rect(0, 0, WIDTH, HEIGHT), context->getViewport());
    EXPECT_EQ((std::vector<int>{0, 0, WIDTH, HEIGHT}), glIntegers(GL_VIEWPORT, 4));

    struct Case
    {
        const char* name;
        gfx::Rect rect;
        std::vector<int> box;
    };
    const Case cases[] = {
        {"inside", gfx::Rect(2, 4, 12, 8), {2, HEIGHT - 8, 10, 4}},
        {"inverted gives an empty box", gfx::Rect(12, 8, 2, 4), {12, HEIGHT - 4, 0, 0}},
        {"default render state", gfx::RenderState().scissor, {-32000, HEIGHT - 32000, 64000, 64000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->setScissor(c.rect);
        // The scissor test stays enabled in every case, including the default rectangle; only the
        // box decides what is kept.
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(c.box, glIntegers(GL_SCISSOR_BOX, 4));
    }
}

TEST_F(GLContext, ResizeWithANewSizeMakesTheViewportTheWholeWindow)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    context->setViewport(gfx::Rect(1, 2, 3, 4));
    // Resizing to the current size keeps the custom viewport; only a new size resets it.
    context->resize(WIDTH, HEIGHT);
    EXPECT_EQ(gfx::Rect(1, 2, 3, 4), context->getViewport());

    context->resize(32, 16);
    EXPECT_EQ(32, context->getWidth());
    EXPECT_EQ(16, context->getHeight());
    EXPECT_EQ(gfx::Rect(0, 0, 32, 16), context->getViewport());
    EXPECT_EQ((std::vector<int>{0, 0, 32, 16}), glIntegers(GL_VIEWPORT, 4));
}

TEST_F(GLContext, ClearWithDepthLeavesDepthWritesOff)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    // A clear that includes depth leaves depth writes off afterwards, and a later colour-only
    // clear does not turn them back on.
    context->clear(0xFF000000u, true, true, false);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(mask);
    context->clear(0xFF000000u, true, false, false);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(mask);
}

TEST_F(GLContext, ToggleFrontFaceSwitchesBetweenClockwiseAndCounterClockwise)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    context->toggleFrontFace();
    EXPECT_EQ(std::vector<int>{GL_CCW}, glIntegers(GL_FRONT_FACE, 1));
    context->toggleFrontFace();
    EXPECT_EQ(std::vector<int>{GL_CW}, glIntegers(GL_FRONT_FACE, 1));
}

TEST_F(GLContext, SecondContextStartsFromTheDefaultStateRecord)
{
    {
        lang::Ptr<gfx::Context> first = create();
        ASSERT_TRUE(first);
        first->clear(0xFFFF0000u, true, true, false);
        first->toggleFrontFace();
        first->toggleFrontFace();
    }
    // The record of the first still says all this is set; a fresh OpenGL
    // context has none of it unless the record was reset.
    lang::Ptr<gfx::Context> second = create();
    ASSERT_TRUE(second);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(std::vector<int>{GL_CW}, glIntegers(GL_FRONT_FACE, 1));
    EXPECT_EQ((std::vector<int>{0, 0, WIDTH, HEIGHT}), glIntegers(GL_VIEWPORT, 4));
    // Clearing red must reach the new OpenGL context: GL_COLOR_CLEAR_VALUE then reads red 1 and
    // green 0, and the scissor test is on.
    second->clear(0xFFFF0000u, true, false, false);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(1.0f, colour[0]);
    EXPECT_EQ(0.0f, colour[1]);
}

TEST_F(GLContext, EngineExceptionsFromTheLibraryAreCaughtByType)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    io::ByteArrayOutputStream stream;
    try
    {
        // BMP has no writer, and the throw comes before any byte is written, as the empty stream
        // below shows.
        context->captureScreen(&stream, io::BMP);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const io::IOException& e)
    {
        EXPECT_STREQ("Unsupported ImageWriter file format BMP", e.what());
    }
    EXPECT_TRUE(stream.getBytes().empty());

    try
    {
        context->createCubeTexture();
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const gfx::GraphicsException& e)
    {
        EXPECT_STREQ("Cube textures not supported", e.what());
    }
    // An unresolved shader name throws a lang::Exception; a null output stream throws
    // GraphicsException.
    EXPECT_THROW(context->createShader("2d-sprite", 0), lang::Exception);
    EXPECT_THROW(context->captureScreen(static_cast<io::OutputStream*>(nullptr), io::PNG),
                 gfx::GraphicsException);
}

TEST_F(GLContext, WindowWithoutDoubleBufferGivesNoContext)
{
    // The third argument makes a window without a double buffer; an empty error means the window
    // itself was made.
    gltest::TestWindow single(WIDTH, HEIGHT, true);
    ASSERT_EQ("", single.error);
    testing::internal::CaptureStderr();
    // The same handle is passed twice. The attempt fails with a null context and writes the reason
    // to standard error.
    gfx::Context* context = createContext(WIDTH, HEIGHT, 0, single.get(), single.get());
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, context);
    EXPECT_NE(std::string::npos, output.find("lacks a double buffer")) << output;
    // The failed attempt released its OpenGL context: the next one works.
    EXPECT_TRUE(create());
}

TEST_F(GLContext, NoWindowGivesNoContext)
{
    // Without window handles, createContext returns null rather than throwing.
    EXPECT_EQ(nullptr, createContext(WIDTH, HEIGHT, 0, nullptr, nullptr));
}
