/*
 * Tests pf::TextInput, which edits the text of one active input at a time from characters fed
 * through the static handleCharacter. RecordingObserver logs every proposed text and every change,
 * and it can veto a proposal through accept. The table-driven test covers each control code and
 * character rule. The other tests cover input without an observer, the hand-over when a second
 * input begins, and destroying the active input so that none is left active.
 */
#include "pf/TextInput.h"
#include "pf/TextInputObserver.h"

#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class RecordingObserver : public pf::TextInputObserver
{
public:
    // The answer to every shouldChangeText call; false vetoes the proposed text.
    bool accept = true;
    std::vector<std::string> asked;
    std::vector<unsigned> askedCharacters;
    std::vector<std::string> changed;

    // Receives the whole proposed text, not just the new character, and returns accept.
    bool shouldChangeText(const std::string& newText, unsigned character) override
    {
        asked.push_back(newText);
        askedCharacters.push_back(character);
        return accept;
    }
    void textChanged(const std::string& text) override { changed.push_back(text); }
};

TEST(TextInput, CharacterRules)
{
    struct Case
    {
        const char* name;
        std::string start;
        bool accept;
        std::vector<unsigned> characters;
        std::string text;
        bool active;
        std::vector<std::string> asked;
        std::vector<std::string> changed;
    };
    // Codes 8, 27, 13 and 10 act without asking the observer. Backspace removes a whole UTF-8
    // sequence, so the four-byte character after "a" leaves "a". Any other character is asked for
    // first and appended only if accepted, and code 0 asks with the unchanged text yet still
    // reports a change. Only the low 16 bits are used, so 0x10041 becomes 'A'. 0xE9 is stored as
    // the UTF-8 bytes C3 A9, and surrogate units such as 0xDC00 and 0xD83D are dropped without
    // asking.
    const Case cases[] = {
        {"backspace on empty text tells nobody", "", true, {8}, "", true, {}, {}},
        {"backspace removes the last character", "ab", true, {8}, "a", true, {}, {"a"}},
        {"backspace after a character outside the BMP", "a\xF0\x9F\x98\x80", true, {8}, "a", true, {}, {"a"}},
        {"escape keeps the text and stops", "abc", true, {27}, "abc", false, {}, {}},
        {"return stops", "abc", true, {13}, "abc", false, {}, {}},
        {"line feed stops", "abc", true, {10}, "abc", false, {}, {}},
        {"a character is asked for and appended", "ab", true, {'C'}, "abC", true, {"abC"}, {"abC"}},
        {"a veto leaves the text", "ab", false, {'C'}, "ab", true, {"abC"}, {}},
        {"code 0 asks with the unchanged text", "ab", true, {0}, "ab", true, {"ab"}, {"ab"}},
        {"a non-ASCII unit", "", true, {0xE9}, "\xC3\xA9", true, {"\xC3\xA9"}, {"\xC3\xA9"}},
        {"only the low 16 bits count", "", true, {0x10041}, "A", true, {"A"}, {"A"}},
        {"surrogate units are ignored", "x", true, {0xDC00, 0xD83D}, "x", true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingObserver observer;
        observer.accept = c.accept;
        lang::Ptr<pf::TextInput> input(new pf::TextInput);
        input->begin(c.start, &observer);
        // handleCharacter is static: it reaches whichever input began last, here the one just
        // begun.
        for (unsigned character : c.characters)
            pf::TextInput::handleCharacter(character);
        EXPECT_EQ(c.text, input->getText());
        EXPECT_EQ(c.active, input->isActive());
        EXPECT_EQ(c.asked, observer.asked);
        EXPECT_EQ(c.changed, observer.changed);
        // The input is ended in each iteration, before the observer it points to goes out of
        // scope.
        input->end();
    }
}

TEST(TextInput, WithoutObserverCharactersAreAppended)
{
    lang::Ptr<pf::TextInput> input(new pf::TextInput);
    input->begin("", nullptr);
    for (unsigned c : {unsigned('H'), unsigned('I'), 8u, unsigned('O')})
        pf::TextInput::handleCharacter(c);
    EXPECT_EQ("HO", input->getText());
    input->end();
}

TEST(TextInput, BeginOnASecondInputStopsTheFirst)
{
    lang::Ptr<pf::TextInput> first(new pf::TextInput);
    lang::Ptr<pf::TextInput> second(new pf::TextInput);
    EXPECT_FALSE(first->isActive());
    first->begin("1", nullptr);
    // Beginning the second input makes the first inactive, so the next character reaches only the
    // second.
    second->begin("2", nullptr);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
    pf::TextInput::handleCharacter('X');
    EXPECT_EQ("1", first->getText());
    EXPECT_EQ("2X", second->getText());
    // Ending an input that is no longer active leaves the active one untouched.
    first->end();
    EXPECT_TRUE(second->isActive());
    second->end();
    EXPECT_FALSE(second->isActive());
}

TEST(TextInput, DestroyingTheActiveInputLeavesNone)
{
    lang::Ptr<pf::TextInput> other(new pf::TextInput);
    {
        lang::Ptr<pf::TextInput> input(new pf::TextInput);
        input->begin("abc", nullptr);
    }
    // Reaching a destroyed input would show under AddressSanitizer.
    pf::TextInput::handleCharacter('X');
    // Neither character may reach the destroyed input or any other, so the other input stays empty
    // and inactive.
    pf::TextInput::handleCharacter(8);
    EXPECT_FALSE(other->isActive());
    EXPECT_EQ("", other->getText());
}

} // namespace
