#include "gfx/Context.h"

#include "gfx/PlatformId.h"
#include "gfx/RenderBatcher.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <string>

using test::FakeContext;

TEST(Context, ToScreenOrientationOn800x600)
{
    struct Case
    {
        const char* name;
        int orientation;
        int x, y;
        int expectedX, expectedY;
    };
    // On 800×600 the mappings are: 90 degrees gives (y, 600 − x), so (100, 50) becomes (50, 500).
    // 180 degrees gives (800 − x, 600 − y). 270 degrees gives (800 − y, x), so (100, 50) becomes
    // (750, 100). Values outside 0 to 3 leave the point as it was.
    const Case cases[] = {
        {"0 degrees leaves the point", 0, 100, 50, 100, 50},
        {"90 degrees", 1, 100, 50, 50, 500},
        {"180 degrees, origin", 2, 0, 0, 800, 600},
        {"180 degrees", 2, 100, 50, 700, 550},
        {"270 degrees", 3, 100, 50, 750, 100},
        {"an unknown orientation leaves the point", 7, 100, 50, 100, 50},
        {"a negative orientation leaves the point", -1, 100, 50, 100, 50},
    };
    // One context serves every case, because setOrientation is applied again before each
    // conversion.
    lang::Ptr<FakeContext> context = new FakeContext(800, 600);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->setOrientation(c.orientation);
        int x = c.x, y = c.y;
        context->toScreenOrientation(x, y);
        EXPECT_EQ(c.expectedX, x);
        EXPECT_EQ(c.expectedY, y);
    }
}

TEST(Context, AspectRatioIsWidthOverHeight)
{
    lang::Ptr<FakeContext> context = new FakeContext(800, 600);
    // 800 / 600 rounded to float is 1.3333334f.
    EXPECT_EQ(1.3333334f, context->getAspectRatio());
    context->resize(600, 800);
    EXPECT_EQ(0.75f, context->getAspectRatio());
    // A window minimised to no height has no ratio.
    context->resize(800, 0);
    EXPECT_EQ(0.0f, context->getAspectRatio());
}

TEST(Context, PlatformNameIsTheShortName)
{
    lang::Ptr<FakeContext> context = new FakeContext(800, 600, gfx::PLATFORM_GL1);
    EXPECT_EQ(std::string("gl1"), context->getPlatformName());
    // The platform is a public field, and the name follows it without any further call.
    context->platform = gfx::PLATFORM_GL;
    EXPECT_EQ(std::string("gl"), context->getPlatformName());
}

TEST(Context, StartsWithZeroStatisticsAnEmptyBatcherAndNoShadowing)
{
    lang::Ptr<FakeContext> context = new FakeContext();
    for (int i = 0; i < gfx::RenderStatistics::COUNTER_COUNT; ++i)
        EXPECT_EQ(0, context->statistics.counters[i]) << "counter " << i;
    ASSERT_NE(nullptr, context->getBatcher());
    EXPECT_EQ(0, context->getBatcher()->getVertexCount());
    EXPECT_TRUE(context->getBatcher()->isEnabled());
    EXPECT_FALSE(context->isShadowing());
    context->setShadowing(true);
    EXPECT_TRUE(context->isShadowing());
}

TEST(RenderStatistics, ResetZeroesAllCounters)
{
    gfx::RenderStatistics s;
    for (int i = 0; i < gfx::RenderStatistics::COUNTER_COUNT; ++i)
        s.add(static_cast<gfx::RenderStatistics::Counter>(i), i + 1);
    EXPECT_EQ(6, s.get(gfx::RenderStatistics::SPRITES));
    s.reset();
    for (int i = 0; i < gfx::RenderStatistics::COUNTER_COUNT; ++i)
        EXPECT_EQ(0, s.counters[i]) << "counter " << i;
}

TEST(Context, DestroyingAContextDropsAPendingBatch)
{
    // The batch holds the only references to a shader and an image of the
    // context; both must go with it, without drawing through a context that
    // is half destroyed (the sanitizers report a leak or a bad call).
    lang::Ptr<FakeContext> context = new FakeContext();
    const float3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const float2 coords[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The batcher receives a newly created shader and image, so the batch holds the only
    // references to them.
    context->getBatcher()->add(gfx::RenderBatcher::KIND_SPRITES, context->createShader("sprite", 0), corners,
                               coords, nullptr,
                               context->createImage(4, 4, 0, gfx::SurfaceFormat::A8R8G8B8, 0));
    // One sprite quad of four corners becomes six vertices, two triangles.
    EXPECT_EQ(6, context->getBatcher()->getVertexCount());
    // Dropping the last reference destroys the context while the batch is still pending.
    context = nullptr;
}
