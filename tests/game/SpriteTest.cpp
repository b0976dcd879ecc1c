/*
 * Checks how a Sprite turns its sheet rectangle, pivot and an alignment into the position, size
 * and texture coordinates that the fake context records for each draw. The fixture builds sheets
 * over images that the fake context creates, and lastCall reads the most recent recorded sprite
 * draw. The cases cover anchors, stretched draws, coordinates in padded power-of-two textures,
 * zero-area or absent images, 16-bit storage of numbers, and corner mapping through a transform.
 */
#include "game/Sprite.h"
#include "game/Anchors.h"
#include "game/SpriteSheet.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

using game::Sprite;
using game::SpriteSheet;

namespace
{

class SpriteDrawing : public ::testing::Test
{
protected:
    SpriteDrawing() : context(new test::FakeContext) {}

    lang::Ptr<SpriteSheet> sheetOf(int width, int height)
    {
        return new SpriteSheet(
            lang::Ptr<gfx::Image>(context->createImage(width, height, 0, gfx::SurfaceFormat::A8R8G8B8, 0)));
    }

    // Returns the latest recorded draw and flags a test that drew nothing.
    const test::FakeSpriteCall& lastCall()
    {
        EXPECT_FALSE(context->spriteCalls.empty());
        return context->spriteCalls.back();
    }

    lang::Ptr<test::FakeContext> context;
};

// Worked from (100, 200): centring a 5 × 5 sprite subtracts 5 >> 1 = 2, giving (98, 198). For -5
// the halving rounds down to -3, giving 103. Right and bottom subtract the full 5 and 7. The pivot
// subtracts (1, 4), and BASELINE also uses the vertical pivot.
TEST_F(SpriteDrawing, AnchorsMoveTheSpriteByItsOwnSizeAndPivot)
{
    struct Case
    {
        const char* name;
        int width, height;
        int horizontal, vertical;
        float x, y;
    };
    // Drawn at (100, 200); the sprite's pivot is (1, 4).
    const Case cases[] = {
        {"top-left", 5, 5, game::LEFT, game::TOP, 100, 200},
        {"centre of 5 x 5", 5, 5, game::HCENTER, game::VCENTER, 98, 198},
        {"centre of a negative size rounds down", -5, -5, game::HCENTER, game::VCENTER, 103, 203},
        {"bottom-right", 5, 7, game::RIGHT, game::BOTTOM, 95, 193},
        {"pivot", 5, 7, game::HPIVOT, game::VPIVOT, 99, 196},
        {"baseline as the vertical pivot", 5, 7, game::HPIVOT, game::BASELINE, 99, 196},
        {"unknown values leave the point", 5, 7, 17, -2, 100, 200},
    };
    lang::Ptr<SpriteSheet> sheet = sheetOf(32, 32);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Re-adding "s" replaces the previous case's sprite, so each case draws a fresh one on the
        // same sheet.
        const Sprite* s = sheet->addSprite("s", 0, 0, c.width, c.height, 1, 4);
        s->draw(context.get(), 100, 200, gfx::Alignment(c.horizontal, c.vertical));
        const test::FakeSpriteCall& call = lastCall();
        EXPECT_EQ("draw", call.operation);
        EXPECT_EQ(sheet->getImage(), call.image);
        EXPECT_FLOAT_EQ(c.x, call.x);
        EXPECT_FLOAT_EQ(c.y, call.y);
        EXPECT_FLOAT_EQ(static_cast<float>(c.width), call.width);
        EXPECT_FLOAT_EQ(static_cast<float>(c.height), call.height);
    }
}

// The offsets come from the sprite's own 6 × 4 size and (1, 2) pivot, not from the 12 × 8 it is
// drawn at. Right-bottom gives (50 - 6, 60 - 4) = (44, 56), and the pivot gives (49, 58).
TEST_F(SpriteDrawing, StretchedSpriteTakesOffsetsFromItsOwnSize)
{
    lang::Ptr<SpriteSheet> sheet = sheetOf(32, 32);
    const Sprite* s = sheet->addSprite("s", 0, 0, 6, 4, 1, 2);
    s->draw(context.get(), 50, 60, 12, 8, gfx::Alignment(game::RIGHT, game::BOTTOM));
    EXPECT_FLOAT_EQ(44, lastCall().x);
    EXPECT_FLOAT_EQ(56, lastCall().y);
    EXPECT_FLOAT_EQ(12, lastCall().width);
    EXPECT_FLOAT_EQ(8, lastCall().height);

    s->draw(context.get(), 50, 60, 12, 8, gfx::Alignment(game::HPIVOT, game::VPIVOT));
    EXPECT_FLOAT_EQ(49, lastCall().x);
    EXPECT_FLOAT_EQ(58, lastCall().y);
}

// Coordinates are divided by the 64 × 32 texture, not the image. x runs from 8 / 64 = 0.125 to 24
// / 64 = 0.375 and y from 4 / 32 = 0.125 to 12 / 32 = 0.375, in the order top-left, top-right,
// bottom-left, bottom-right.
TEST_F(SpriteDrawing, TextureCoordinatesAreFractionsOfTheTexture)
{
    // A 48 x 20 image lies in a 64 x 32 texture.
    context->powerOfTwoTextures = true;
    lang::Ptr<SpriteSheet> sheet = sheetOf(48, 20);
    const Sprite* s = sheet->addSprite("s", 8, 4, 16, 8, 0, 0);
    s->draw(context.get(), 0, 0, gfx::Alignment());
    const float2 expected[4] = {{0.125f, 0.125f}, {0.375f, 0.125f}, {0.125f, 0.375f}, {0.375f, 0.375f}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(expected[i].x, lastCall().textureCoords[i].x);
        EXPECT_FLOAT_EQ(expected[i].y, lastCall().textureCoords[i].y);
        EXPECT_FLOAT_EQ(expected[i].x, s->getTextureCoords()[i].x);
    }
}

// An image with zero width, or no image at all, leaves all four coordinates at zero.
TEST_F(SpriteDrawing, TextureWithoutAreaOrNoImageLeavesCoordinatesZero)
{
    lang::Ptr<SpriteSheet> flat = sheetOf(0, 16);
    lang::Ptr<SpriteSheet> none(new SpriteSheet(lang::Ptr<gfx::Image>()));
    for (SpriteSheet* sheet : {flat.get(), none.get()})
    {
        const Sprite* s = sheet->addSprite("s", 8, 4, 16, 8, 0, 0);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(0.0f, s->getTextureCoords()[i].x);
            EXPECT_EQ(0.0f, s->getTextureCoords()[i].y);
        }
    }
    // A sheet without an image draws nothing.
    none->getSprite("s")->draw(context.get(), 0, 0, gfx::Alignment());
    EXPECT_TRUE(context->spriteCalls.empty());
}

// Values are stored as signed 16 bits: 0x12345 keeps its low half 0x2345, 65535 reads back as -1
// and 32768 as -32768.
TEST_F(SpriteDrawing, NumbersAreKeptAsSixteenBits)
{
    lang::Ptr<SpriteSheet> sheet = sheetOf(32, 32);
    const Sprite* s = sheet->addSprite("s", 0x12345, -1, 65535, 32768, 0, 0);
    EXPECT_EQ(0x2345, s->getX());
    EXPECT_EQ(-1, s->getY());
    EXPECT_EQ(-1, s->getWidth());
    EXPECT_EQ(-32768, s->getHeight());
}

// The matrix doubles x and translates by (10, 20, 30). Corner 3 at (4, 5) maps to (2 × 4 + 10, 5 +
// 20) = (18, 25); its z is 30 when full is set and 0 when it is not.
TEST_F(SpriteDrawing, TransformedDrawingMapsTheCorners)
{
    lang::Ptr<SpriteSheet> sheet = sheetOf(32, 32);
    const Sprite* s = sheet->addSprite("s", 0, 0, 16, 16, 0, 0);
    Sprite::Transform t;
    t.matrix = float3x4(1.0f);
    t.matrix.m[0][0] = 2;  // x scaled by 2
    t.matrix.m[0][3] = 10; // moved by (10, 20, 30)
    t.matrix.m[1][3] = 20;
    t.matrix.m[2][3] = 30;
    const float2 corners[4] = {{0, 0}, {4, 0}, {0, 5}, {4, 5}};
    struct Case
    {
        int32_t full;
        float z;
    };
    for (const Case& c : {Case{1, 30}, Case{0, 0}})
    {
        SCOPED_TRACE(c.full);
        t.full = c.full;
        // Passing no colours gives a quad without colours. Texture coordinate 3 has x = 16 / 32 =
        // 0.5, for a 16-wide sprite on a 32-wide image.
        s->drawTransformed(context.get(), corners, t, nullptr);
        const test::FakeSpriteCall& call = lastCall();
        EXPECT_EQ("drawQuad", call.operation);
        EXPECT_FALSE(call.hasColours);
        EXPECT_FLOAT_EQ(18, call.corners[3].x);
        EXPECT_FLOAT_EQ(25, call.corners[3].y);
        EXPECT_FLOAT_EQ(c.z, call.corners[3].z);
        EXPECT_FLOAT_EQ(10, call.corners[0].x);
        EXPECT_FLOAT_EQ(0.5f, call.textureCoords[3].x);
    }
}

} // namespace
