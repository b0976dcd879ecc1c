/*
 * Drives TextGroupSet against text data files written into a temporary data folder, in both the
 * chunked container layout and the legacy layout. read() only lists the languages. loadLanguage
 * rereads the file and builds a TextGroup for one language, or for every language with "ALL".
 * getTextGroup hands back loaded groups and releaseLanguage drops them. The tests cover chunk
 * ordering, short or missing text groups, oversized sizes, and the rule that a failed read or load
 * leaves earlier state untouched.
 */
#include "GameTestSupport.h"

#include "game/TextGroup.h"
#include "game/TextGroupSet.h"
#include "io/IOException.h"

#include <string>
#include <vector>

using namespace gametest;
using game::TextGroupSet;
using test::TextFileFixture;

namespace
{

// The fixture lists two languages, two ids, and then one row of texts per language, ordered like
// the ids.
const TextFileFixture TWO_LANGUAGES = {{"en", "fi"}, {"hello", "bye"}, {{"Hello", "Bye"}, {"Hei", "Hei hei"}}};

class TextGroupSetTest : public DataFolderTest
{
protected:
    // Writes the bytes to the relative path the set is built with, then reads the language list.
    // Groups are only loaded later, by the tests themselves.
    lang::Ptr<TextGroupSet> load(const Bytes& file)
    {
        write("texts/strings.dat", file);
        lang::Ptr<TextGroupSet> set(new TextGroupSet("texts/strings.dat"));
        set->read();
        return set;
    }

    struct Layout
    {
        const char* name;
        Bytes file;
    };
    // Each fixture is encoded both ways, so every assertion runs once per layout.
    std::vector<Layout> layouts(const TextFileFixture& setup)
    {
        return {{"container", test::textFile(setup)}, {"legacy", test::legacyTextFile(setup)}};
    }
};

TEST_F(TextGroupSetTest, SecondLanguageLoadsAloneInBothLayouts)
{
    for (const Layout& layout : layouts(TWO_LANGUAGES))
    {
        SCOPED_TRACE(layout.name);
        lang::Ptr<TextGroupSet> set = load(layout.file);
        EXPECT_EQ((std::vector<std::string>{"en", "fi"}), set->getLanguages());
        // Loading the second language alone has to skip the first language's texts.
        game::TextGroup* fi = set->loadLanguage("fi");
        ASSERT_NE(nullptr, fi);
        EXPECT_EQ("Hei", fi->getText("hello"));
        EXPECT_EQ("Hei hei", fi->getText("bye"));
        // getTextGroup returns the same object that loadLanguage created.
        EXPECT_EQ(fi, set->getTextGroup("fi"));
        // A language that is listed but not loaded, and one that is absent from the file, fail
        // with different messages.
        EXPECT_EQ("Trying to get TextGroup for language which is not loaded. Language: \"en\"",
                  messageOf<lang::Exception>([&] { set->getTextGroup("en"); }));
        EXPECT_EQ("Trying to get TextGroup for language not present in data file. Language: \"sv\"",
                  messageOf<lang::Exception>([&] { set->getTextGroup("sv"); }));
        EXPECT_EQ("Trying to load TextGroup for language not present in data file. Language: \"sv\"",
                  messageOf<lang::Exception>([&] { set->loadLanguage("sv"); }));
    }
}

TEST_F(TextGroupSetTest, AllLoadsEveryLanguageAndReturnsTheFirst)
{
    for (const Layout& layout : layouts(TWO_LANGUAGES))
    {
        SCOPED_TRACE(layout.name);
        lang::Ptr<TextGroupSet> set = load(layout.file);
        // "ALL" loads every listed language and returns the group of the first one, here "en".
        game::TextGroup* en = set->loadLanguage("ALL");
        ASSERT_NE(nullptr, en);
        EXPECT_EQ(en, set->getTextGroup("en"));
        EXPECT_EQ("Hello", en->getText("hello"));
        EXPECT_EQ("Hei hei", set->getTextGroup("fi")->getText("bye"));

        // Releasing "ALL" drops every loaded group, so both lookups throw afterwards.
        set->releaseLanguage("ALL");
        EXPECT_THROW(set->getTextGroup("en"), lang::Exception);
        EXPECT_THROW(set->getTextGroup("fi"), lang::Exception);
    }
}

TEST_F(TextGroupSetTest, ReleaseRules)
{
    lang::Ptr<TextGroupSet> set = load(test::textFile(TWO_LANGUAGES));
    set->loadLanguage("en");
    // Releasing a listed language that was never loaded does not throw and leaves "en" loaded.
    set->releaseLanguage("fi");
    EXPECT_NE(nullptr, set->getTextGroup("en"));
    set->releaseLanguage("en");
    EXPECT_THROW(set->getTextGroup("en"), lang::Exception);
    EXPECT_EQ("Trying to release TextGroup for language not present in data file. Language: \"sv\"",
              messageOf<lang::Exception>([&] { set->releaseLanguage("sv"); }));
}

TEST_F(TextGroupSetTest, ReloadingReplacesTheGroupWhileHoldersKeepTheOld)
{
    lang::Ptr<TextGroupSet> set = load(test::textFile(TWO_LANGUAGES));
    // Holding the group in a Ptr keeps it alive after the set replaces its own reference with a
    // new group.
    lang::Ptr<game::TextGroup> first(set->loadLanguage("en"));
    // Adds "added" to the first group only, which shows that the reload builds its group from the
    // file and shares nothing with the old one.
    first->getText("added");
    game::TextGroup* second = set->loadLanguage("en");
    EXPECT_NE(first.get(), second);
    EXPECT_EQ((std::vector<std::string>{"added", "bye", "hello"}), first->getIds());
    EXPECT_EQ((std::vector<std::string>{"bye", "hello"}), second->getIds());
}

TEST_F(TextGroupSetTest, TxgpBeforeLidsIsAnError)
{
    // A LIDS chunk after the first TXGP does not rescue the load, because the TXGP has no ids to
    // pair with when it is met.
    const Bytes file = test::container({test::textChunk(
        {test::ldatChunk({"en"}), test::txgpChunk({"x"}), test::lidsChunk({"a"}), test::txgpChunk({"y"})})});
    lang::Ptr<TextGroupSet> set = load(file);
    EXPECT_EQ("Missing LIDS chunk before TXGP chunk in file texts/strings.dat",
              messageOf<io::IOException>([&] { set->loadLanguage("en"); }));
    // The failed load leaves the language unloaded.
    EXPECT_THROW(set->getTextGroup("en"), lang::Exception);
}

TEST_F(TextGroupSetTest, SubChunksMayComeInAnyOrderAfterLids)
{
    // LDAT last, unknown sub-chunks between, a later LDAT replacing an earlier.
    const Bytes file = test::container(
        {test::chunk("JUNK", Bytes{1}),
         test::textChunk({test::ldatChunk({"xx"}), test::lidsChunk({"a", "b"}),
                          test::chunk("NOTE", test::pattern(5)), test::txgpChunk({"A1", "B1"}),
                          test::txgpChunk({"A2", "B2"}), test::ldatChunk({"one", "two"})})});
    lang::Ptr<TextGroupSet> set = load(file);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), set->getLanguages());
    EXPECT_EQ("B2", set->loadLanguage("two")->getText("b"));
}

TEST_F(TextGroupSetTest, NothingAfterTheWantedTxgpIsRead)
{
    Bytes file = test::container({test::textChunk(
        {test::ldatChunk({"en", "fi"}), test::lidsChunk({"a"}), test::txgpChunk({"A"}), test::txgpChunk({"B"})})});
    // The second TXGP loses its last bytes.
    file.resize(file.size() - 2);
    file[7] = 0;
    // Reading stops once the wanted TXGP is built, so "en" loads even though the file is cut short
    // later. "fi" reaches the truncated bytes and throws.
    EXPECT_EQ("A", load(file)->loadLanguage("en")->getText("a"));
    EXPECT_THROW(load(file)->loadLanguage("fi"), io::IOException);
}

TEST_F(TextGroupSetTest, FewerTxgpThanLanguagesGivesNullAndLoadsNothing)
{
    const Bytes file = test::container(
        {test::textChunk({test::ldatChunk({"en", "fi"}), test::lidsChunk({"a"}), test::txgpChunk({"A"})})});
    lang::Ptr<TextGroupSet> set = load(file);
    // With one TXGP for two languages, the second language yields null and is not marked as
    // loaded.
    EXPECT_EQ(nullptr, set->loadLanguage("fi"));
    EXPECT_EQ("Trying to get TextGroup for language which is not loaded. Language: \"fi\"",
              messageOf<lang::Exception>([&] { set->getTextGroup("fi"); }));
    // "ALL" still succeeds because the first language's group was found.
    EXPECT_NE(nullptr, set->loadLanguage("ALL"));

    const Bytes secondOnly =
        test::container({test::textChunk({test::ldatChunk({"en", "fi"}), test::lidsChunk({"a"})})});
    // With no TXGP at all, not even the first group exists, so "ALL" returns null.
    EXPECT_EQ(nullptr, load(secondOnly)->loadLanguage("ALL"));
}

TEST_F(TextGroupSetTest, LegacyNegativeLanguageCountListsNone)
{
    // A negative language count in the legacy header gives an empty list rather than an error.
    lang::Ptr<TextGroupSet> set = load(test::legacyTextFile(TWO_LANGUAGES, -2));
    EXPECT_TRUE(set->getLanguages().empty());
    EXPECT_EQ(nullptr, set->loadLanguage("ALL"));
}

TEST_F(TextGroupSetTest, VersionsOtherThanOneAreSkipped)
{
    // A text chunk whose version is not one is skipped whole, so no languages are listed.
    const Bytes file = test::container({test::textChunk(test::textSubChunks(TWO_LANGUAGES), 2)});
    EXPECT_TRUE(load(file)->getLanguages().empty());
}

TEST_F(TextGroupSetTest, HugeSizesAndOffsetsNeverReadBackwards)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"huge sub-chunk before TXGP",
         test::container(
             {test::textChunk({test::ldatChunk({"en"}), test::lidsChunk({"a"}),
                               test::chunkWithSize("JUNK", 0xFFFFFFFF, Bytes{}), test::txgpChunk({"A"})})})},
        {"legacy offset", test::legacyTextFile(TWO_LANGUAGES, -1000, true, 0xFFFFFFFF)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<TextGroupSet> set = load(c.file);
        // Either outcome is accepted: a null result or an end-of-file error. What is required is
        // that no group gets loaded, which the check after the try confirms.
        try
        {
            EXPECT_EQ(nullptr, set->loadLanguage("en"));
        }
        catch (const io::IOException& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("Unexpected end of file")) << e.what();
        }
        EXPECT_THROW(set->getTextGroup("en"), lang::Exception);
    }
}

TEST_F(TextGroupSetTest, FailedReadOrLoadLeavesTheSetAsItWas)
{
    lang::Ptr<TextGroupSet> set = load(test::textFile(TWO_LANGUAGES));
    game::TextGroup* en = set->loadLanguage("en");

    // The file changes under the set: truncated, then malformed.
    const Bytes whole = test::textFile(TWO_LANGUAGES);
    // The file loses its last three bytes after "en" was loaded from the intact copy.
    write("texts/strings.dat", Bytes(whole.begin(), whole.end() - 3));
    EXPECT_THROW(set->loadLanguage("ALL"), io::IOException);
    // The failed "ALL" load keeps the group that was already loaded and loads none of the others.
    EXPECT_EQ(en, set->getTextGroup("en"));
    EXPECT_THROW(set->getTextGroup("fi"), lang::Exception);

    write("texts/strings.dat", test::container({test::textChunk(test::textSubChunks(TWO_LANGUAGES))}, 1));
    // A failed re-read keeps the language list from the earlier successful read.
    EXPECT_EQ("Malformed VX3D file: texts/strings.dat", messageOf<io::IOException>([&] { set->read(); }));
    EXPECT_EQ((std::vector<std::string>{"en", "fi"}), set->getLanguages());
}

TEST_F(TextGroupSetTest, MissingFileThrowsTheStreamError)
{
    lang::Ptr<TextGroupSet> set(new TextGroupSet("texts/none.dat"));
    // With no file, read throws and the language list stays empty.
    EXPECT_THROW(set->read(), io::IOException);
    EXPECT_TRUE(set->getLanguages().empty());
}

} // namespace
