/*
 * Checks that a sprite sheet file loads its texture and named sprites through the fake context,
 * both from a bare legacy layout and from a chunked container. The fixture writes a placeholder
 * texture beside a fixed sheet path. Each test writes a file body over that path and constructs a
 * SpriteSheet from it, and expectSprite compares every field of a record with the loaded sprite.
 * Further tests pin down header lengths, truncation, oversized chunk sizes, duplicate names,
 * non-positive counts, repeated SPRT chunks, missing files and a bad string length. A last test
 * edits sprites on a sheet built in memory.
 */
#include "GameTestSupport.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "io/IOException.h"
#include "support/FakeImage.h"

#include <string>
#include <vector>

using namespace gametest;
using game::SpriteSheet;
using test::SpriteRecord;

namespace
{

// Negative coordinates and pivots are included so that signed fields are checked as well as
// positive ones.
const std::vector<SpriteRecord> TWO_SPRITES = {{"ship", 1, 2, 10, 12, 5, 6}, {"rock", -3, 4, 7, 8, 0, -1}};

class SpriteSheetFile : public DataFolderTest
{
protected:
    // The texture is looked up relative to the sheet's folder, so the name "tiles.png" in a sheet
    // resolves to sheets/tiles.png, which this file provides.
    SpriteSheetFile() { write("sheets/tiles.png", Bytes{1, 2, 3}); }

    // Each call overwrites the same sheet path, so a test can load several bodies in turn and each
    // load reads only the latest one.
    lang::Ptr<SpriteSheet> load(const Bytes& file)
    {
        write("sheets/tiles.dat", file);
        return new SpriteSheet("sheets/tiles.dat", context.get());
    }

    void expectSprite(const SpriteSheet& sheet, const SpriteRecord& r)
    {
        // Tags failures with the sprite's name. ASSERT_NE returns only from this helper, so a
        // missing sprite skips its field checks while the caller goes on with the next record.
        SCOPED_TRACE(r.name);
        const game::Sprite* s = sheet.getSprite(r.name);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(r.name, s->getName());
        EXPECT_EQ(&sheet, s->getSheet());
        EXPECT_EQ(r.x, s->getX());
        EXPECT_EQ(r.y, s->getY());
        EXPECT_EQ(r.width, s->getWidth());
        EXPECT_EQ(r.height, s->getHeight());
        EXPECT_EQ(r.pivotX, s->getPivotX());
        EXPECT_EQ(r.pivotY, s->getPivotY());
    }
};

// Three encodings of the same two sprites must load identically; the third shows that chunks with
// unknown tags before and after SPRT are stepped over.
TEST_F(SpriteSheetFile, LegacyAndContainerLayoutsGiveTheSameSprites)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"legacy", test::spriteFields("tiles.png", TWO_SPRITES)},
        {"container", test::container({test::sprtChunk("tiles.png", TWO_SPRITES)})},
        {"unknown chunks around it",
         test::container({test::chunk("JUNK", test::pattern(9)), test::sprtChunk("tiles.png", TWO_SPRITES),
                          test::chunk("MORE", Bytes{})})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared per case so that the check below sees only this case's createImage call, which
        // must be exactly one, for the texture beside the sheet.
        context->log.calls.clear();
        lang::Ptr<SpriteSheet> sheet = load(c.file);
        ASSERT_NE(nullptr, sheet->getImage());
        EXPECT_EQ(std::vector<std::string>{"context.createImage(sheets/tiles.png)"},
                  context->log.callsStartingWith("context.createImage"));
        for (const SpriteRecord& r : TWO_SPRITES)
            expectSprite(*sheet, r);
        EXPECT_EQ(nullptr, sheet->getSprite("missing"));
    }
}

TEST_F(SpriteSheetFile, TextureNameIsJoinedToTheFilesFolder)
{
    write("images/tiles.png", Bytes{1});
    // The name is taken relative to the sheet's folder "sheets/", and the logged call shows the
    // leading slash and the parent step resolved to images/tiles.png.
    lang::Ptr<SpriteSheet> sheet =
        load(test::container({test::sprtChunk("/../images/tiles.png", TWO_SPRITES)}));
    EXPECT_EQ(std::vector<std::string>{"context.createImage(images/tiles.png)"},
              context->log.callsStartingWith("context.createImage"));
}

// A chunk written as another version (the trailing 2) is passed over. On its own it leaves no
// image and no sprites; before a normal chunk it adds nothing, while the normal chunk still loads.
TEST_F(SpriteSheetFile, OtherVersionsAreSkippedBySize)
{
    lang::Ptr<SpriteSheet> sheet =
        load(test::container({test::sprtChunk("other.png", {{"old", 0, 0, 1, 1, 0, 0}}, 2)}));
    EXPECT_EQ(nullptr, sheet->getImage());
    EXPECT_EQ(nullptr, sheet->getSprite("old"));

    sheet = load(test::container({test::sprtChunk("other.png", {{"old", 0, 0, 1, 1, 0, 0}}, 2),
                                  test::sprtChunk("tiles.png", TWO_SPRITES)}));
    EXPECT_EQ(nullptr, sheet->getSprite("old"));
    expectSprite(*sheet, TWO_SPRITES[0]);
}

TEST_F(SpriteSheetFile, HeaderLengthMayEqualTheBytesThatFollowButNotExceedThem)
{
    const Bytes body = test::sprtChunk("tiles.png", TWO_SPRITES);
    // With the container's second argument at 0, the declared length matches the bytes after the
    // header and the sheet loads. At 1 it claims one byte more than follows, and the load fails
    // with the malformed-file message naming the path.
    EXPECT_NE(nullptr, load(test::container({body}, 0))->getSprite("ship"));
    EXPECT_EQ("Malformed VX3D file: sheets/tiles.dat",
              messageOf<io::IOException>([&] { load(test::container({body}, 1)); }));
}

TEST_F(SpriteSheetFile, TruncatedFileGivesTheTypedReadError)
{
    const Bytes whole = test::container({test::sprtChunk("tiles.png", TWO_SPRITES)});
    // Three cuts are tried: the last byte gone, the last 14 bytes gone, and only the first 12
    // bytes kept. Each must fail inside a typed read with the end-of-file message.
    for (size_t cut : {whole.size() - 1, whole.size() - 14, size_t(12)})
    {
        SCOPED_TRACE(cut);
        Bytes file(whole.begin(), whole.begin() + static_cast<long>(cut));
        // The length field must still fit the shortened file.
        file[4] = file[5] = file[6] = file[7] = 0;
        const std::string message = messageOf<io::IOException>([&] { load(file); });
        EXPECT_NE(std::string::npos, message.find("Unexpected end of file")) << message;
    }
    // A legacy body that claims three records but holds only two runs out of bytes on the third.
    EXPECT_NE(std::string::npos, messageOf<io::IOException>(
                                     [&] { load(test::spriteFieldsWithCount("tiles.png", TWO_SPRITES, 3)); })
                                     .find("Unexpected end of file"));
}

// Each case puts a chunk with an oversized or too-small declared size before a good SPRT chunk;
// 0xFFFFFFFF is -1 when read as a signed 32-bit value. In every case the load ends without an
// exception and the good chunk is never reached, so the walk never steps back to reread earlier
// bytes.
TEST_F(SpriteSheetFile, HugeChunkSizesEndTheWalkWithoutMovingBack)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Bytes good = test::sprtChunk("tiles.png", TWO_SPRITES);
    const Case cases[] = {
        {"unknown chunk", test::container({test::chunkWithSize("JUNK", 0xFFFFFFFF, test::pattern(8)), good})},
        {"skipped version",
         test::container({test::chunkWithSize("SPRT", 0xFFFFFFFF, Bytes{0, 2, 1, 1}), good})},
        {"version in a chunk of size 1",
         test::container({test::chunkWithSize("SPRT", 1, Bytes{0, 2}), good})},
        {"largest positive int", test::container({test::chunkWithSize("JUNK", 0x7FFFFFFF, Bytes{}), good})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<SpriteSheet> sheet = load(c.file);
        EXPECT_EQ(nullptr, sheet->getImage());
        EXPECT_EQ(nullptr, sheet->getSprite("ship"));
    }
}

TEST_F(SpriteSheetFile, LaterSpriteOfTheSameNameReplacesTheEarlier)
{
    // Both records share the name "a", and only the second one's fields must remain.
    lang::Ptr<SpriteSheet> sheet = load(
        test::container({test::sprtChunk("tiles.png", {{"a", 1, 1, 1, 1, 0, 0}, {"a", 2, 3, 4, 5, 6, 7}})}));
    expectSprite(*sheet, {"a", 2, 3, 4, 5, 6, 7});
}

TEST_F(SpriteSheetFile, CountBelowOneReadsNoRecords)
{
    // -32768 is the smallest 16-bit value. A count below one still loads the texture but adds no
    // sprite.
    for (int count : {0, -1, -32768})
    {
        SCOPED_TRACE(count);
        // The records after a negative count are left unread.
        lang::Ptr<SpriteSheet> sheet = load(test::spriteFieldsWithCount("tiles.png", TWO_SPRITES, count));
        EXPECT_NE(nullptr, sheet->getImage());
        EXPECT_EQ(nullptr, sheet->getSprite("ship"));
    }
}

// Sprites from both chunks accumulate, while the image is that of the last chunk; the cast reads
// the fake image's source path.
TEST_F(SpriteSheetFile, EachSprtChunkReplacesTheImageAndAddsItsSprites)
{
    write("sheets/second.png", Bytes{9});
    lang::Ptr<SpriteSheet> sheet = load(test::container(
        {test::sprtChunk("tiles.png", {TWO_SPRITES[0]}), test::sprtChunk("second.png", {TWO_SPRITES[1]})}));
    EXPECT_EQ("sheets/second.png", static_cast<test::FakeImage*>(sheet->getImage())->sourceName);
    expectSprite(*sheet, TWO_SPRITES[0]);
    expectSprite(*sheet, TWO_SPRITES[1]);
}

TEST_F(SpriteSheetFile, MissingFilesPassTheStreamErrorOn)
{
    // A missing sheet file and a sheet that names a missing texture both surface as IOException
    // from the constructor.
    EXPECT_THROW(SpriteSheet("sheets/none.dat", context.get()), io::IOException);
    write("sheets/tiles.dat", test::container({test::sprtChunk("absent.png", TWO_SPRITES)}));
    EXPECT_THROW(SpriteSheet("sheets/tiles.dat", context.get()), io::IOException);
}

TEST_F(SpriteSheetFile, NegativeUTFLengthIsRejected)
{
    // The top byte of the name's length is set to 0x80 below, which makes the length negative. The
    // read must reject it with a message that starts with the UTF-8 error and names the full path.
    Bytes file = test::container({test::sprtChunk("tiles.png", TWO_SPRITES)});
    // The texture name's length field.
    file[18] = 0x80;
    // The typed reads name the stream: the file's full path.
    const std::string message = messageOf<io::IOException>([&] { load(file); });
    EXPECT_EQ(0u, message.find("Invalid UTF-8 data in ")) << message;
    EXPECT_NE(std::string::npos, message.find("sheets/tiles.dat.")) << message;
}

// A sheet built straight from an image: adding a name that already exists replaces the sprite, and
// removing an absent name does nothing.
TEST(SpriteSheet, AddRemoveAndReplaceSprites)
{
    lang::Ptr<test::FakeContext> context(new test::FakeContext);
    lang::Ptr<SpriteSheet> sheet(new SpriteSheet(
        lang::Ptr<gfx::Image>(context->createImage(16, 16, 0, gfx::SurfaceFormat::A8R8G8B8, 0))));
    game::Sprite* first = sheet->addSprite("a", 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(first, sheet->getSprite("a"));
    lang::Ptr<game::Sprite> kept(first);
    game::Sprite* second = sheet->addSprite("a", 1, 1, 2, 2, 0, 0);
    EXPECT_EQ(second, sheet->getSprite("a"));
    // kept's reference is the only one left, so a count of 1 shows the sheet released the sprite
    // it replaced.
    EXPECT_EQ(1, kept->getRefCount());
    sheet->removeSprite("a");
    sheet->removeSprite("never there");
    EXPECT_EQ(nullptr, sheet->getSprite("a"));
}

} // namespace
