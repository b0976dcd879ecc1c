/*
 * Tests of CompoSprite, a group of sprite parts placed around a shared origin. The tests check its
 * bounds as parts are added and removed, how alignment places the bounding box, and how drawing
 * behaves under rotation. They also check that the render origin is restored, how parts hold their
 * sprites, and what a part with no sprite does. Draws are observed through the spriteCalls that
 * FakeContext records, each giving the top-left corner and size passed for one sprite.
 */
#include "game/CompoSprite.h"
#include "game/Anchors.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/GraphicsException.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <cmath>

using game::CompoSprite;
using game::Sprite;
using game::SpriteSheet;

namespace
{

class CompoSpriteDrawing : public ::testing::Test
{
protected:
    CompoSpriteDrawing()
        : context(new test::FakeContext),
          sheet(new SpriteSheet(
              lang::Ptr<gfx::Image>(context->createImage(64, 64, 0, gfx::SurfaceFormat::A8R8G8B8, 0))))
    {
        // "big" is 40 x 30 with its pivot at (10, 20); "small" is 4 x 6 with its pivot at (1, 2).
        big = sheet->addSprite("big", 0, 0, 40, 30, 10, 20);
        small = sheet->addSprite("small", 0, 0, 4, 6, 1, 2);
    }

    lang::Ptr<test::FakeContext> context;
    lang::Ptr<SpriteSheet> sheet;
    Sprite* big;
    Sprite* small;
};

TEST_F(CompoSpriteDrawing, BoundsCoverEveryPartAroundTheOrigin)
{
    lang::Ptr<CompoSprite> compo(new CompoSprite);
    // With no parts, the width and the origin are both zero.
    EXPECT_EQ(0, compo->getWidth());
    EXPECT_EQ(0, compo->getOriginY());

    compo->addPart("big", big, 0, 0);
    EXPECT_EQ(40, compo->getWidth());
    EXPECT_EQ(30, compo->getHeight());
    EXPECT_EQ(10, compo->getOriginX());
    EXPECT_EQ(20, compo->getOriginY());

    // Its box is (49, -22) to (53, -16): the box grows right and up.
    compo->addPart("small", small, 50, -20);
    // The big part spans x -10..30 and y -20..10. Adding the small box gives x -10..53 and y
    // -22..10, so the width is 63, the height is 32 and the origin is (10, 22).
    EXPECT_EQ(63, compo->getWidth());
    EXPECT_EQ(32, compo->getHeight());
    EXPECT_EQ(10, compo->getOriginX());
    EXPECT_EQ(22, compo->getOriginY());

    // The bounds are worked out again from the part that remains. The box left at 49 gives an
    // origin x of -49, and the top at -22 keeps the origin y at 22.
    compo->removePart(0);
    EXPECT_EQ(4, compo->getWidth());
    EXPECT_EQ(6, compo->getHeight());
    EXPECT_EQ(-49, compo->getOriginX());
    EXPECT_EQ(22, compo->getOriginY());
}

TEST_F(CompoSpriteDrawing, FractionalPositionCountsTruncatedButDrawsExactly)
{
    lang::Ptr<CompoSprite> compo(new CompoSprite);
    compo->addPart("small", small, 2.7f, -1.5f);
    // Truncated toward zero: 2 - 1 = 1 and -1 - 2 = -3.
    EXPECT_EQ(-1, compo->getOriginX());
    EXPECT_EQ(3, compo->getOriginY());
    compo->draw(context.get(), 0, 0, gfx::Alignment(game::HPIVOT, game::VPIVOT));
    ASSERT_EQ(1u, context->spriteCalls.size());
    // Drawing uses the exact float position: 2.7 - 1 = 1.7 and -1.5 - 2 = -3.5.
    EXPECT_FLOAT_EQ(1.7f, context->spriteCalls[0].x);
    EXPECT_FLOAT_EQ(-3.5f, context->spriteCalls[0].y);
}

TEST_F(CompoSpriteDrawing, AnchorsPlaceTheBoundingBox)
{
    struct Case
    {
        const char* name;
        int horizontal, vertical;
        float x, y;
    };
    // One part at (0, 0): width 40, height 30, origin (10, 20); drawn at
    // (100, 100), the call gets the sprite's top-left corner.
    const Case cases[] = {
        {"top-left", game::LEFT, game::TOP, 100, 100},
        {"centre", game::HCENTER, game::VCENTER, 80, 85},
        {"bottom-right", game::RIGHT, game::BOTTOM, 60, 70},
        {"pivot is the origin", game::HPIVOT, game::VPIVOT, 90, 80},
        {"baseline is the origin", game::HPIVOT, game::BASELINE, 90, 80},
    };
    lang::Ptr<CompoSprite> compo(new CompoSprite);
    compo->addPart("big", big, 0, 0);
    // For example, centre takes half the box off each side: 100 - 20 = 80 and 100 - 15 = 85. Pivot
    // takes the origin off: 100 - 10 = 90 and 100 - 20 = 80.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->spriteCalls.clear();
        compo->draw(context.get(), 100, 100, gfx::Alignment(c.horizontal, c.vertical));
        ASSERT_EQ(1u, context->spriteCalls.size());
        EXPECT_FLOAT_EQ(c.x, context->spriteCalls[0].x);
        EXPECT_FLOAT_EQ(c.y, context->spriteCalls[0].y);
    }
}

TEST_F(CompoSpriteDrawing, QuarterTurnTurnsEachPartAboutItsPivotAndRestoresTheOrigin)
{
    lang::Ptr<CompoSprite> compo(new CompoSprite);
    compo->addPart("small", small, 10, 0);
    compo->addPart("big", big, 0, 0);
    gfx::RenderState& state = context->getRenderState();
    // These are the caller's rotation and origin. Draw must leave the origin as it found it.
    state.setRotation(static_cast<float>(M_PI / 2));
    state.setOrigin(float2(7, 8));

    compo->draw(context.get(), 100, 200, gfx::Alignment(game::HPIVOT, game::VPIVOT));
    ASSERT_EQ(2u, context->spriteCalls.size());
    const test::FakeSpriteCall& part = context->spriteCalls[0];
    // The part's pivot lands at (100, 210).
    EXPECT_NEAR(100 - 1, part.x, 1e-4);
    EXPECT_NEAR(210 - 2, part.y, 1e-4);
    // While each part draws, the render origin is set to that part's own pivot.
    EXPECT_FLOAT_EQ(1, part.renderState.origin.x);
    EXPECT_FLOAT_EQ(2, part.renderState.origin.y);
    EXPECT_FLOAT_EQ(10, context->spriteCalls[1].renderState.origin.x);
    EXPECT_FLOAT_EQ(20, context->spriteCalls[1].renderState.origin.y);
    EXPECT_FLOAT_EQ(7, state.getOrigin().x);
    EXPECT_FLOAT_EQ(8, state.getOrigin().y);
}

TEST_F(CompoSpriteDrawing, OriginIsRestoredWhenAPartFailsToDraw)
{
    lang::Ptr<CompoSprite> compo(new CompoSprite);
    compo->addPart("small", small, 10, 0);
    compo->addPart("big", big, 0, 0);
    gfx::RenderState& state = context->getRenderState();
    state.setRotation(0.5f);
    state.setOrigin(float2(7, 8));
    // The fake log is made to fail an image draw, so compo->draw throws partway through the parts.
    context->log.failOn("image.draw", 2);
    EXPECT_THROW(compo->draw(context.get(), 0, 0, gfx::Alignment()), gfx::GraphicsException);
    // Even on the exception path, the caller's origin (7, 8) comes back.
    EXPECT_FLOAT_EQ(7, state.getOrigin().x);
    EXPECT_FLOAT_EQ(8, state.getOrigin().y);
}

TEST_F(CompoSpriteDrawing, PartsKeepTheirSpriteAndSheetAlive)
{
    lang::Ptr<CompoSprite> compo(new CompoSprite);
    compo->addPart("small", small, 3, 4);
    // The sheet's holder lets go and the sprite's name is taken by another.
    sheet->addSprite("small", 9, 9, 9, 9, 0, 0);
    // The image is fetched before the sheet pointer is dropped, so the draw below can be matched
    // against it.
    gfx::Image* image = sheet->getImage();
    sheet = nullptr;
    compo->draw(context.get(), 0, 0, gfx::Alignment(game::HPIVOT, game::VPIVOT));
    ASSERT_EQ(1u, context->spriteCalls.size());
    EXPECT_EQ(image, context->spriteCalls[0].image);
    // The part still draws its original 4-wide sprite, not the 9-wide one that now has the name:
    // its x is 3 - 1 = 2.
    EXPECT_FLOAT_EQ(2, context->spriteCalls[0].x);
    EXPECT_FLOAT_EQ(4, context->spriteCalls[0].width);
}

TEST_F(CompoSpriteDrawing, PartWithoutSpriteNeitherCountsNorDraws)
{
    lang::Ptr<CompoSprite> compo(new CompoSprite);
    compo->addPart("none", nullptr, 50, 50);
    // A part with a null sprite adds nothing to the bounds.
    EXPECT_EQ(0, compo->getWidth());
    compo->addPart("small", small, 0, 0);
    EXPECT_EQ(4, compo->getWidth());
    EXPECT_EQ(1, compo->getOriginX());
    compo->draw(context.get(), 0, 0, gfx::Alignment());
    // The null part is also skipped when drawing, so only the small sprite is recorded.
    EXPECT_EQ(1u, context->spriteCalls.size());
}

} // namespace
