/*
 * Checks the fixed-function library's context: the platform and viewport it reports, how template
 * names turn into shaders or into a GraphicsException, that a second context starts from default
 * state, what a new render target holds, and how the render state's alpha factor reaches shapes
 * and sprites. GLFixture tests create their own context with create(), while GLDrawFixture tests
 * use the fixture's `context`. The drawing tests clear to opaque blue, draw, flush and then read
 * pixels back with readPixel.
 */
#include "gfx/gl/GLDrawSupport.h"

#include "gfx/GraphicsException.h"
#include "gfx/PlatformId.h"

#include <set>

using GL1Draw = gltest::GLDrawFixture;
using gltest::H;
using gltest::GLFixture;
using gltest::readPixel;

namespace
{

// Thirteen template names. Each is requested below both bare and with an "fx/" prefix.
const char* const TEMPLATES[] = {"unlit-plain",  "unlit-tex",         "unlit-tex-alpha",
                                 "diff-plain",   "diff-tex",          "diff-tex-alpha",
                                 "sprite",       "sprite-alpha",      "sprite-straightalpha",
                                 "sprite-plain", "sprite-alphaplain", "sprite-alpha-reversed",
                                 "lines-debug"};

using GL1Context = GLFixture;

TEST_F(GL1Context, ReportsTheOpenGL14Platform)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    EXPECT_EQ(gfx::PLATFORM_GL1, context->getPlatform());
    EXPECT_STREQ("OpenGL 1.4", gfx::platformLongName(context->getPlatform()));
    // The viewport covers the whole test window, WIDTH x HEIGHT from the fixture.
    EXPECT_EQ(gfx::Rect(0, 0, WIDTH, HEIGHT), context->getViewport());
}

TEST_F(GL1Context, EveryTemplateNameGivesANewCloneOfItsOwn)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    std::set<gfx::Shader*> seen;
    for (const char* name : TEMPLATES)
    {
        SCOPED_TRACE(name);
        lang::Ptr<gfx::Shader> first(context->createShader(name, 0));
        // A directory prefix and a non-zero second argument still resolve to the same template,
        // and only the bare name is kept.
        lang::Ptr<gfx::Shader> second(context->createShader(std::string("fx/") + name, 7));
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        // Two requests for one name give two distinct objects, not a shared instance.
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(name, first->getName());
        EXPECT_EQ(name, second->getName());
        // The caller's Ptr holds the only reference to the new shader.
        EXPECT_EQ(1, first->getRefCount());
        seen.insert(first.get());
    }
}

TEST_F(GL1Context, NameThatIsNoTemplateFailsEveryTime)
{
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    // None of these is a template once its directory is dropped, and "Sprite" shows that the match
    // is case-sensitive.
    for (const char* name : {"2d-sprite-alpha-masked", "shaders/gl/2d-sprite", "", "Sprite"})
    {
        SCOPED_TRACE(name);
        // Each name is tried twice, so a failed lookup must leave nothing behind that would let a
        // second call succeed.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            try
            {
                context->createShader(name, 0);
                ADD_FAILURE() << "nothing thrown";
            }
            catch (const gfx::GraphicsException& e)
            {
                // The message quotes the name as given, directory included, e.g. "Shader template
                // shaders/gl/2d-sprite not found".
                EXPECT_EQ(std::string("Shader template ") + name + " not found", e.what());
            }
        }
    }
    // After all those failures, a valid prefixed name still resolves.
    lang::Ptr<gfx::Shader> straight(context->createShader("fx/sprite-straightalpha", 0));
    EXPECT_EQ("sprite-straightalpha", straight->getName());
}

TEST_F(GL1Context, SecondContextStartsFromTheDefaultStateRecord)
{
    {
        lang::Ptr<gfx::Context> first = create();
        ASSERT_TRUE(first);
        lang::Ptr<gfx::Shader> sprite(first->createShader("sprite-alpha", 0));
        // The sprite-alpha pass turns dithering off and blending on in the first context.
        gltest::onePass(*sprite);
        EXPECT_FALSE(glIsEnabled(GL_DITHER));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
    }
    // The first context's record says dithering is off; a new OpenGL
    // context dithers until told not to.
    lang::Ptr<gfx::Context> second = create();
    ASSERT_TRUE(second);
    // Read before any pass: the new context shows depth test and culling on and blending off.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    lang::Ptr<gfx::Shader> sprite(second->createShader("sprite-alpha", 0));
    gltest::onePass(*sprite);
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GL1Draw, NewRenderTargetReadsOpaqueMagenta)
{
    // An 8 x 8 A8B8G8R8 image. The test reads it back through a read lock without drawing anything
    // into it.
    lang::Ptr<gfx::Image> target(context->createImage(8, 8, 0, gfx::SurfaceFormat::A8B8G8R8, 0x08));
    target->lock(gfx::ContextObject::LOCK_READ);
    void* pixels = nullptr;
    int pitch = 0;
    target->getData(&pixels, &pitch);
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    for (int i = 0; i < 8 * 8; ++i)
    {
        const uint8_t* px = p + 4 * i;
        // Comparing vectors of int prints all four bytes and the pixel index i when a check fails.
        ASSERT_EQ((std::vector<int>{255, 0, 255, 255}), (std::vector<int>{px[0], px[1], px[2], px[3]})) << i;
    }
    target->unlock();
}

TEST_F(GL1Draw, ShapesKeepTheRenderStateAlphaFactor)
{
    struct Case
    {
        const char* name;
        uint32_t colour;
        float alpha;
        int r, g, b;
    };
    // The first two cases reach one result by different routes: factor 0.5 on an opaque colour, or
    // colour alpha 0x80 at factor 1. In both, red blended about half over blue gives 128, 0, 127.
    const Case cases[] = {
        {"opaque red at alpha 0.5", 0xFFFF0000u, 0.5f, 128, 0, 127},
        {"red of alpha 0x80", 0x80FF0000u, 1.0f, 128, 0, 127},
        {"opaque green at alpha 0.5", 0xFF00FF00u, 0.5f, 0, 128, 127},
        {"opaque red", 0xFFFF0000u, 1.0f, 255, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared to opaque blue each round, so every blend starts from the same destination.
        context->clear(0xFF0000FF, true, true, false);
        context->getRenderState().setAlpha(c.alpha);
        context->fillRect(c.colour, 0, 0, 32, 32);
        context->fillCircle(48, 36, 6, c.colour);
        context->flush();
        // The factor is reset to 1 after the flush, so the next case and later tests start from an
        // opaque factor.
        context->getRenderState().setAlpha(1.0f);
        EXPECT_PIXEL(readPixel(16, 16, H), c.r, c.g, c.b);
        EXPECT_PIXEL(readPixel(48, 36, H), c.r, c.g, c.b);
        // A point outside both the rectangle and the circle keeps the clear colour.
        EXPECT_PIXEL(readPixel(48, 8, H), 0, 0, 255);
    }
}

TEST_F(GL1Draw, SpriteDrawsItsImageThroughTheTemplates)
{
    lang::Ptr<gfx::Image> red = gltest::flatImage(*context, 4, 4, gfx::SurfaceFormat::B8G8R8, {255, 0, 0});
    const float2 whole[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};
    context->clear(0xFF0000FF, true, true, false);
    red->draw(context.get(), 0, 0, 32, 32, whole);
    context->getRenderState().setAlpha(0.5f);
    // The same image at factor 0.5 beside the first: red over blue gives 128, 0, 127.
    red->draw(context.get(), 32, 0, 32, 32, whole);
    context->flush();
    context->getRenderState().setAlpha(1.0f);
    EXPECT_PIXEL(readPixel(16, 16, H), 255, 0, 0);
    EXPECT_PIXEL(readPixel(48, 16, H), 128, 0, 127);
    EXPECT_PIXEL(readPixel(16, 40, H), 0, 0, 255);
}

} // namespace
