/*
 * Tests of LabelPool, a process-wide cache of rendered text labels. Each label is keyed by a
 * 32-bit hash of font name, text, size, colour and style, and the pool keeps a byte budget,
 * evicting the oldest additions first. All pool state is static, so each test starts by checking
 * the pool is empty and ends by emptying it through one font-created / font-destroyed cycle.
 * Labels are made from fake images whose byte size is chosen exactly, and lookups go either by raw
 * key or by full arguments.
 */
#include "game/LabelPool.h"

#include "gfx/SurfaceFormat.h"
#include "support/FakeContext.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// The eviction cases below are written in multiples of this. In them, 5 MiB is the most that stays
// together.
const int MiB = 1024 * 1024;

class LabelPoolTest : public ::testing::Test
{
protected:
    // The pool outlives any single test, so a label left over from an earlier test would fail
    // here.
    void SetUp() override { ASSERT_EQ(0, game::LabelPool::getLabelCount()); }
    void TearDown() override { emptyPool(); }

    // The pool empties when the last font goes.
    static void emptyPool()
    {
        // Bringing the font count from zero to one and back to zero is what clears the pool.
        game::LabelPool::fontCreated();
        game::LabelPool::fontDestroyed();
    }

    // A label whose A8B8G8R8 pixels take `bytes` (a multiple of 4096).
    lang::Ptr<game::LabelPool::Label> labelOf(int bytes)
    {
        // A row 1024 pixels wide at 4 bytes per pixel takes 4096 bytes, so bytes / 4096 rows give
        // exactly the requested size.
        lang::Ptr<gfx::Image> image =
            context->createImage(1024, bytes / 4096, 0, gfx::SurfaceFormat::A8B8G8R8, 0);
        return new game::LabelPool::Label(image);
    }

    void add(const std::string& text, const lang::Ptr<game::LabelPool::Label>& label)
    {
        // Every label here uses the same font, size, colour and style, so only the text separates
        // their keys.
        game::LabelPool::add(text, 0xFF000000, "Font", 12, 0, label);
    }

    game::LabelPool::Label* find(const std::string& text)
    {
        return game::LabelPool::find(game::LabelPool::makeKey("Font", 12, 0xFF000000, text, 0));
    }

    lang::Ptr<test::FakeContext> context = new test::FakeContext();
};

TEST_F(LabelPoolTest, MakeKeyHashesNameTextSizeColourAndStyleWithWrapAround)
{
    struct Case
    {
        const char* name;
        const char* font;
        int size;
        uint32_t colour;
        const char* text;
        int style;
        uint32_t key;
    };
    // Worked out by hand: h = 5381, h = h * 33 + byte for each byte of the
    // name and then the text, then size, colour and style the same way, mod 2^32.
    const Case cases[] = {
        {"nothing", "", 0, 0, "", 0, 193376997u},
        {"one byte each", "A", 1, 2, "b", 3, 214760078u},
        {"colour past the int range", "DejaVu Sans", 12, 0xFFFFFFFFu, "x", 0, 3299885308u},
    };
    // The expected keys, including the one where the colour is past the int range, must match
    // exactly, wrap-around included.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key, game::LabelPool::makeKey(c.font, c.size, c.colour, c.text, c.style));
    }
    // Bytes count unsigned: 0xE9 adds 233, not -23.
    EXPECT_EQ(game::LabelPool::makeKey("", 0, 0, "a", 0) + 136u * 33 * 33 * 33,
              game::LabelPool::makeKey("", 0, 0, "\xE9", 0));
}

TEST_F(LabelPoolTest, EvictsTheOldestAdditionsUntilANewLabelFits)
{
    struct Case
    {
        const char* name;
        std::vector<int> sizes;
        // Which of the labels remain after the last addition.
        std::vector<bool> kept;
        int totalBytes;
    };
    // 1+1+1 followed by 4 MiB evicts the two oldest, leaving 1 + 4 = 5. An 8 MiB label evicts
    // everything older and is kept alone. The next addition then evicts it.
    const Case cases[] = {
        {"two fit", {2 * MiB, 2 * MiB}, {true, true}, 4 * MiB},
        {"the third evicts the first", {2 * MiB, 2 * MiB, 2 * MiB}, {false, true, true}, 4 * MiB},
        {"exactly the limit fits", {2 * MiB, 2 * MiB, MiB}, {true, true, true}, 5 * MiB},
        {"a large one evicts several", {MiB, MiB, MiB, 4 * MiB}, {false, false, true, true}, 5 * MiB},
        {"oversize stays alone", {MiB, 2 * MiB, 8 * MiB}, {false, false, true}, 8 * MiB},
        {"after an oversize one", {8 * MiB, MiB}, {false, true}, MiB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<lang::Ptr<game::LabelPool::Label>> labels;
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            labels.push_back(labelOf(c.sizes[i]));
            add("text " + std::to_string(i), labels.back());
        }
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(c.kept[i] ? labels[i].get() : nullptr, find("text " + std::to_string(i))) << i;
        EXPECT_EQ(c.totalBytes, game::LabelPool::getTotalBytes());
        // The pool is global, so each case must start empty.
        emptyPool();
    }
}

TEST_F(LabelPoolTest, AHitDoesNotProtectALabelFromEviction)
{
    lang::Ptr<game::LabelPool::Label> first = labelOf(2 * MiB), second = labelOf(2 * MiB);
    add("first", first);
    add("second", second);
    // This lookup does not make "first" newer, so the third addition still evicts it.
    EXPECT_EQ(first.get(), find("first"));
    add("third", labelOf(2 * MiB));
    EXPECT_EQ(nullptr, find("first"));
    EXPECT_EQ(second.get(), find("second"));
}

TEST_F(LabelPoolTest, ALabelOfTheSameKeyReplacesTheOldOneAndItsBytes)
{
    lang::Ptr<game::LabelPool::Label> old = labelOf(2 * MiB), other = labelOf(MiB),
                                      replacement = labelOf(MiB);
    add("same", old);
    add("other", other);
    // Adding under an existing key drops the old label's bytes. Here 2 MiB leaves and 1 MiB comes
    // in, giving 1 + 1 = 2 MiB.
    add("same", replacement);
    EXPECT_EQ(replacement.get(), find("same"));
    EXPECT_EQ(2, game::LabelPool::getLabelCount());
    EXPECT_EQ(2 * MiB, game::LabelPool::getTotalBytes());
    // A ref count of 1 means the pool no longer holds the replaced label; only the local pointer
    // does.
    EXPECT_EQ(1, old->getRefCount());

    // The replacement counts as the newest: "other" goes first.
    add("big", labelOf(4 * MiB));
    // 2 + 4 = 6 MiB is over the limit. Evicting the oldest, "other", brings the total to 5.
    EXPECT_EQ(nullptr, find("other"));
    EXPECT_EQ(replacement.get(), find("same"));
    EXPECT_EQ(5 * MiB, game::LabelPool::getTotalBytes());
}

TEST_F(LabelPoolTest, CollidingKeysAreMissesForTheOtherText)
{
    // 33 * 'a' + 'B' == 33 * 'b' + '!'.
    ASSERT_EQ(game::LabelPool::makeKey("Font", 12, 0xFF000000, "aB", 0),
              game::LabelPool::makeKey("Font", 12, 0xFF000000, "b!", 0));
    lang::Ptr<game::LabelPool::Label> label = labelOf(4096);
    add("aB", label);
    // The lookup by full arguments compares the stored text, so two keys that collide do not give
    // the wrong label.
    EXPECT_EQ(label.get(), game::LabelPool::find("Font", 12, 0xFF000000, "aB", 0));
    EXPECT_EQ(nullptr, game::LabelPool::find("Font", 12, 0xFF000000, "b!", 0));
    // A colour one step higher changes the key, so this is a plain miss.
    EXPECT_EQ(nullptr, game::LabelPool::find("Font", 12, 0xFF000001, "aB", 0));
}

TEST_F(LabelPoolTest, TheLastFontDestroyedEmptiesThePool)
{
    game::LabelPool::fontCreated();
    game::LabelPool::fontCreated();
    lang::Ptr<game::LabelPool::Label> label = labelOf(MiB);
    add("text", label);
    game::LabelPool::fontDestroyed();
    // One font is still alive, so the pool keeps its contents.
    EXPECT_EQ(label.get(), find("text"));
    EXPECT_EQ(MiB, game::LabelPool::getTotalBytes());
    game::LabelPool::fontDestroyed();
    EXPECT_EQ(nullptr, find("text"));
    EXPECT_EQ(0, game::LabelPool::getTotalBytes());
    EXPECT_EQ(0, game::LabelPool::getFontCount());
    // The pool has released its reference; only the local pointer remains.
    EXPECT_EQ(1, label->getRefCount());
}

TEST_F(LabelPoolTest, LabelDrawsItsWholeImageAtItsOwnSize)
{
    lang::Ptr<gfx::Image> image = context->createImage(30, 19, 0, gfx::SurfaceFormat::A8B8G8R8, 0);
    game::LabelPool::Label label(image);
    // A label draws its whole image with drawRegion at the given point, with no scaling.
    label.draw(context.get(), 7, -3);
    ASSERT_EQ(1u, context->spriteCalls.size());
    const test::FakeSpriteCall& call = context->spriteCalls[0];
    EXPECT_EQ("drawRegion", call.operation);
    EXPECT_EQ(image.get(), call.image);
    EXPECT_EQ(7.0f, call.x);
    EXPECT_EQ(-3.0f, call.y);
    EXPECT_EQ(0, call.srcX);
    EXPECT_EQ(0, call.srcY);
    EXPECT_EQ(30, call.srcWidth);
    EXPECT_EQ(19, call.srcHeight);
    EXPECT_EQ(30.0f, call.width);
    EXPECT_EQ(19.0f, call.height);
    // The byte size is width * height * 4: 30 * 19 * 4 = 2280.
    EXPECT_EQ(30 * 19 * 4, label.getByteSize());
}

TEST_F(LabelPoolTest, SetPixelsNamesTheBytesAsA8B8G8R8WhateverTheImageFormat)
{
    // A back end may pick another format for the image; it then converts.
    lang::Ptr<gfx::Image> image = context->createImage(2, 2, 0, gfx::SurfaceFormat::A8R8G8B8, 0);
    lang::Ptr<game::LabelPool::Label> label = new game::LabelPool::Label(image);
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Sixteen bytes fill a 2 x 2 image at four bytes per pixel.
    label->setPixels(pixels);
    const std::vector<test::FakeUpload>& uploads =
        static_cast<test::FakeImage*>(image.get())->fakeTexture()->uploads;
    ASSERT_EQ(1u, uploads.size());
    // The upload is tagged A8B8G8R8 even though the image was created as A8R8G8B8.
    EXPECT_EQ(gfx::SurfaceFormat::A8B8G8R8, uploads[0].format);
    EXPECT_EQ(2, uploads[0].width);
    EXPECT_EQ(2, uploads[0].height);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), uploads[0].pixels);
}

} // namespace
