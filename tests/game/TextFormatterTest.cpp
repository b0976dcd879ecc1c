/*
 * Exercises TextGroup lookups and TextFormatter substitution. A TextGroup answers an unknown id
 * with the id itself and records it. A TextFormatter replaces each registered key in a text with
 * its value, translating the value through a group first when asked. The tables pin down the order
 * of replacement: keys are applied in byte order, and each key makes one pass over the whole text.
 * Because of that, a value may be rewritten by keys applied after it but never by keys applied
 * before it, or by its own key.
 */
#include "game/TextFormatter.h"
#include "game/TextGroup.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(TextGroup, MissingIdStandsForItselfAndIsAdded)
{
    lang::Ptr<game::TextGroup> group(new game::TextGroup);
    group->setText("b", "Box");
    EXPECT_EQ("Box", group->getText("b"));
    // The lookup of an unknown id both returns the id and adds it to the group.
    EXPECT_EQ("missing", group->getText("missing"));
    // The ids come back in byte order, as TextGroupSetTest also shows with ids added out of order.
    EXPECT_EQ((std::vector<std::string>{"b", "missing"}), group->getIds());
}

TEST(TextFormatter, FillsValuesIntoTexts)
{
    struct Value
    {
        const char* key;
        const char* text;
        bool translate;
    };
    struct Case
    {
        const char* name;
        std::vector<Value> values;
        const char* text;
        bool withGroup;
        const char* expected;
    };
    // Worked case for byte order: "{a}" sorts before "{b}", so "{a}" first turns "{a}" into "{b}",
    // and then "{b}" turns that into "2". In the next case "{a}" runs first on "{b}" and finds
    // nothing, and "{b}" then yields "{a}", which no later pass touches.
    const Case cases[] = {
        {"plain value", {{"{s}", "10", false}}, "Score: {s}", true, "Score: 10"},
        {"every occurrence", {{"{s}", "10", false}}, "{s}/{s}", true, "10/10"},
        {"value holding its own key is inserted once",
         {{"{s}", "<{s}>", false}},
         "a{s}b{s}",
         true,
         "a<{s}>b<{s}>"},
        {"absent key leaves the text", {{"{x}", "1", false}}, "Score: {s}", true, "Score: {s}"},
        {"empty key is ignored", {{"", "!", false}}, "abc", true, "abc"},
        {"translated value", {{"{n}", "level", true}}, "On {n}", true, "On Level"},
        {"translated value without a group", {{"{n}", "level", true}}, "On {n}", false, "On level"},
        {"keys in byte order; a later key in a replacement is replaced",
         {{"{b}", "2", false}, {"{a}", "{b}", false}},
         "{a}",
         true,
         "2"},
        {"an earlier key in a replacement stays",
         {{"{a}", "1", false}, {"{b}", "{a}", false}},
         "{b}",
         true,
         "{a}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh group for each case keeps ids added by one case's translations out of the next
        // case.
        lang::Ptr<game::TextGroup> group(new game::TextGroup);
        group->setText("level", "Level");
        game::TextFormatter formatter;
        for (const Value& v : c.values)
            formatter.setValue(v.key, v.text, v.translate);
        // Passing a null group turns translation off, so a translated value is inserted as
        // written.
        EXPECT_EQ(c.expected, formatter.format(c.withGroup ? group.get() : nullptr, c.text));
    }
}

TEST(TextFormatter, TranslatedValueMissingFromTheGroupIsAdded)
{
    lang::Ptr<game::TextGroup> group(new game::TextGroup);
    group->setText("msg", "Hi {who}");
    game::TextFormatter formatter;
    formatter.setValue("{who}", "player", true);
    // group->format looks up the text for "msg" and then fills in the formatter's values. The
    // value "player" has no entry in the group, so it stands for itself and is added as a side
    // effect.
    EXPECT_EQ("Hi player", group->format("msg", formatter));
    EXPECT_EQ((std::vector<std::string>{"msg", "player"}), group->getIds());
}

TEST(TextFormatter, ValuesAreReplacedAndRemoved)
{
    game::TextFormatter formatter;
    formatter.setValue("{s}", "1", false);
    // Setting the same key again overwrites the earlier value rather than adding a second
    // replacement.
    formatter.setValue("{s}", "2", false);
    EXPECT_EQ("2", formatter.format(nullptr, "{s}"));
    formatter.removeValue("{s}");
    // Removing a key that was never set is a no-op and does not throw.
    formatter.removeValue("{never}");
    EXPECT_EQ("{s}", formatter.format(nullptr, "{s}"));
}

} // namespace
