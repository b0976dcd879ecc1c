/*
 * Tests that check how a CompoSpriteSet is read from a chunked container held in memory. The
 * fixture builds a 64 x 64 sheet holding sprites "a" and "b" and a provider that looks names up in
 * it. Its read() wraps a byte buffer in a ByteArrayInputStream and builds the set from that
 * stream. The test::container and test::compChunk helpers build the files. The cases cover chunk
 * versions 1 and 2, several chunks merging, unknown sprite names, error messages that name the
 * stream, the header's length check, and chunk sizes that are truncated or huge.
 */
#include "GameTestSupport.h"

#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/Sprite.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"

#include <string>
#include <vector>

using namespace gametest;
using game::CompoSpriteSet;
using test::CompositionRecord;

namespace
{

// Serves sprite lookups by name from a sheet it does not own. The fixture's sheet member keeps
// that sheet alive for as long as the provider is used.
class SheetProvider : public game::SpriteProvider
{
public:
    explicit SheetProvider(game::SpriteSheet* sheet) : sheet(sheet) {}
    game::Sprite* getSprite(const std::string& name) override { return sheet->getSprite(name); }

private:
    game::SpriteSheet* sheet;
};

class CompoSpriteSetReading : public ::testing::Test
{
protected:
    // Members are built in declaration order, so sheet exists before provider takes sheet.get().
    CompoSpriteSetReading()
        : context(new test::FakeContext),
          sheet(new game::SpriteSheet(
              lang::Ptr<gfx::Image>(context->createImage(64, 64, 0, gfx::SurfaceFormat::A8R8G8B8, 0)))),
          provider(sheet.get())
    {
        // "a" is 10 x 10 with its pivot at (5, 5); "b" is 4 x 4 with its pivot at its corner.
        sheet->addSprite("a", 0, 0, 10, 10, 5, 5);
        sheet->addSprite("b", 0, 0, 4, 4, 0, 0);
    }

    lang::Ptr<CompoSpriteSet> read(const Bytes& file)
    {
        io::ByteArrayInputStream in(file.data(), static_cast<int>(file.size()));
        // The stream is a local that dies on return, so the set must finish all its reading inside
        // the constructor.
        return new CompoSpriteSet(&provider, in);
    }

    lang::Ptr<test::FakeContext> context;
    lang::Ptr<game::SpriteSheet> sheet;
    SheetProvider provider;
};

const std::vector<CompositionRecord> TWO = {
    {"pair", {{"a", 0, 0}, {"b", 20, -3}}, {{"extra", 1, 2}}},
    {"single", {{"b", 1, 1}}, {}},
};

TEST_F(CompoSpriteSetReading, BothVersionsGiveTheSameCompositions)
{
    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        // The same two compositions, encoded in the chunk format of each version, must decode to
        // equal results.
        lang::Ptr<CompoSpriteSet> set = read(test::container({test::compChunk(TWO, version)}));
        ASSERT_EQ(2u, set->getCompositions().size());
        const game::CompoSprite* pair = set->getComposition("pair");
        ASSERT_NE(nullptr, pair);
        ASSERT_EQ(2u, pair->getParts().size());
        EXPECT_EQ("b", pair->getParts()[1].spriteName);
        EXPECT_EQ(sheet->getSprite("b"), pair->getParts()[1].sprite.get());
        EXPECT_FLOAT_EQ(20, pair->getParts()[1].x);
        EXPECT_FLOAT_EQ(-3, pair->getParts()[1].y);
        // Part "a" at x 0 with pivot 5 spans -5..5, and part "b" at x 20 with pivot 0 spans
        // 20..24. Together that is -5..24, so the width is 29 and the origin x is 5.
        EXPECT_EQ(29, pair->getWidth());
        EXPECT_EQ(5, pair->getOriginX());
        EXPECT_EQ(1u, set->getComposition("single")->getParts().size());
        EXPECT_EQ(nullptr, set->getComposition("none"));
    }
}

TEST_F(CompoSpriteSetReading, ChunksAddUpAndLaterNamesReplace)
{
    // The JUNK chunk is passed over. The second chunk's "pair" replaces the first one's. The
    // version 3 chunk adds nothing.
    lang::Ptr<CompoSpriteSet> set =
        read(test::container({test::compChunk({TWO[0]}), test::chunk("JUNK", test::pattern(3)),
                              test::compChunk({{"pair", {{"a", 1, 1}}, {}}, TWO[1]}, 2),
                              test::compChunk({{"skipped", {{"a", 0, 0}}, {}}}, 3)}));
    EXPECT_EQ(2u, set->getCompositions().size());
    EXPECT_EQ(1u, set->getComposition("pair")->getParts().size());
    EXPECT_EQ(nullptr, set->getComposition("skipped"));
}

TEST_F(CompoSpriteSetReading, UnknownSpriteFailsTheWholeSet)
{
    // A single bad part throws for the whole read, so the valid "single" before it does not
    // produce a partial set. The message ends with the stream's toString().
    EXPECT_EQ("Sprite \"nobody\" not loaded while loading ByteArrayInputStream",
              messageOf<lang::Exception>(
                  [&] {
                      read(test::container({test::compChunk({TWO[1], {"bad", {{"nobody", 0, 0}}, {}}})}));
                  }));
}

TEST_F(CompoSpriteSetReading, MessagesNameTheStream)
{
    const Bytes file = test::container({test::compChunk(TWO)}, 1);
    io::ByteArrayInputStream named(file.data(), static_cast<int>(file.size()));
    // Wraps the real stream and overrides only toString(), to show that the message takes its name
    // from the stream it was given.
    struct NamedStream : io::InputStream
    {
        explicit NamedStream(io::InputStream* in) : io::InputStream(in) {}
        std::string toString() const override { return "compos.dat"; }
    } in(&named);
    EXPECT_EQ("Malformed VX3D file: compos.dat",
              messageOf<io::IOException>([&] { CompoSpriteSet(&provider, in); }));
}

TEST_F(CompoSpriteSetReading, HeaderIsRequiredAndItsLengthChecked)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };
    // The body is a valid chunk. Only the container around it varies, so each failure comes from
    // the header alone.
    const Bytes body = test::compChunk(TWO);
    const Case cases[] = {
        {"no magic", body},
        {"length one past the end", test::container({body}, 1)},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ("Malformed VX3D file: ByteArrayInputStream",
                  messageOf<io::IOException>([&] { read(c.file); }));
    }
    // The same body with an adjustment of 0 reads without error, which shows the failing cases
    // above differ only in their header.
    EXPECT_EQ(2u, read(test::container({body}, 0))->getCompositions().size());
}

TEST_F(CompoSpriteSetReading, TruncatedOrHugeSizesFailOrEndWithoutMovingBack)
{
    const Bytes whole = test::container({test::compChunk(TWO, 2)});
    // Each prefix from 9 bytes on cuts into the chunk data, so every one of them is truncated
    // somewhere.
    for (size_t cut = 9; cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        Bytes file(whole.begin(), whole.begin() + static_cast<long>(cut));
        file[7] = 0; // length 0 fits any file
        file[6] = file[5] = file[4] = 0;
        EXPECT_THROW(read(file), io::IOException);
    }
    lang::Ptr<CompoSpriteSet> set =
        read(test::container({test::chunkWithSize("JUNK", 0xFFFFFFFF, Bytes{}), test::compChunk(TWO)}));
    EXPECT_TRUE(set->getCompositions().empty());
}

} // namespace
