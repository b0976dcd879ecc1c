/*
 * Tests util::JSONValue, a handle on a parsed tree. It reads members by name, ignoring case, and
 * children by position, and returns the given default for a wrong type or a missing member.
 * Numbers become ints by truncation toward zero, and values out of range clamp, so -2.9 gives -2
 * and 1e300 gives INT_MAX. Invalid or null text gives a null value of size 0. Assigning a member
 * to its own owner keeps the member usable, and a move leaves its source null.
 */
#include "util/JSONValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

namespace
{

// Nine members at the top level, which root.size() counts.
const char* const DOCUMENT = R"({"ttl":60,"gameCount":2,"ratio":0.5,"on":true,"name":"Games",
    "huge":1e300,"neg":-2.9,"list":[10,"x",false,2.5],"game_0":{"name":"First"}})";

TEST(JSONValue, ReadsMembersByNameWithoutRegardToCase)
{
    util::JSONValue root(DOCUMENT);
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(9, root.size());
    EXPECT_EQ(60, root.getInt("ttl", -1));
    EXPECT_EQ(2, root.getInt("GAMECOUNT", -1));
    EXPECT_EQ(-2, root.getInt("neg", 0));
    // 1e300 is beyond int's range and clamps to INT_MAX.
    EXPECT_EQ(INT_MAX, root.getInt("huge", 0));
    EXPECT_FLOAT_EQ(0.5f, root.getFloat("ratio", 0));
    EXPECT_TRUE(root.getBool("on", false));
    EXPECT_STREQ("Games", root.getString("name"));
    EXPECT_STREQ("First", root.getMember("game_0").getString("name"));
}

TEST(JSONValue, WrongTypeOrMissingMemberGivesTheDefault)
{
    util::JSONValue root(DOCUMENT);
    struct Case
    {
        const char* name;
        const char* member;
    };
    const Case cases[] = {{"string", "name"}, {"bool", "on"}, {"object", "game_0"}, {"missing", "nothing"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each accessor gives its default unless the member has its type, so only "on" reads as
        // true.
        EXPECT_EQ(7, root.getInt(c.member, 7));
        EXPECT_FLOAT_EQ(1.5f, root.getFloat(c.member, 1.5f));
        EXPECT_EQ(std::string(c.member) == "on", root.getBool(c.member, false));
    }
    // A number does not read as a string; the result is null rather than text.
    EXPECT_EQ(nullptr, root.getString("ttl"));
    EXPECT_EQ(nullptr, root.getString("nothing"));
    EXPECT_TRUE(root.getMember("nothing").isNull());
}

TEST(JSONValue, ReadsChildrenByPosition)
{
    util::JSONValue root(DOCUMENT);
    util::JSONValue list = root.getMember("list");
    EXPECT_EQ(4, list.size());
    EXPECT_EQ(10, list.getIntAt(0));
    // Negative positions read the first child: -1 and -3 here and -5 on root all land on index 0.
    EXPECT_EQ(10, list.getIntAt(-1));
    EXPECT_EQ(0, list.getItem(-3).size());
    EXPECT_STREQ("x", list.getStringAt(1));
    EXPECT_FALSE(list.getBoolAt(2));
    EXPECT_FLOAT_EQ(2.5f, list.getFloatAt(3));
    // Wrong type or past the end.
    EXPECT_EQ(nullptr, list.getStringAt(0));
    // "x" is not a number, so the ...At reads give 0.
    EXPECT_EQ(0, list.getIntAt(1));
    EXPECT_FLOAT_EQ(0.0f, list.getFloatAt(4));
    EXPECT_TRUE(list.getItem(4).isNull());
    // An object's members count as its children too.
    EXPECT_EQ(60, root.getIntAt(-5));
}

TEST(JSONValue, ScalarsHaveNoSizeAndInvalidTextIsNull)
{
    // A scalar root has no children.
    EXPECT_EQ(0, util::JSONValue("12").size());
    EXPECT_EQ(0, util::JSONValue(DOCUMENT).getMember("name").size());
    EXPECT_TRUE(util::JSONValue("{\"a\":").isNull());
    EXPECT_TRUE(util::JSONValue(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(util::JSONValue().isNull());
    EXPECT_EQ(0, util::JSONValue().size());
    EXPECT_EQ(5, util::JSONValue().getInt("a", 5));
    EXPECT_TRUE(util::JSONValue().getItem(0).isNull());
}

TEST(JSONValue, AssigningAMemberToItsOwnerKeepsTheMember)
{
    util::JSONValue root(DOCUMENT);
    // The member lives in root's tree; after the assignment, root still reads the member's
    // contents.
    root = root.getMember("game_0");
    EXPECT_STREQ("First", root.getString("name"));
    util::JSONValue other(DOCUMENT);
    util::JSONValue list = other.getMember("list");
    other = list;
    EXPECT_EQ(4, other.size());
}

TEST(JSONValue, MovingHandsOverTheTree)
{
    util::JSONValue root(DOCUMENT);
    util::JSONValue moved(std::move(root));
    // The moved-from handle is left null.
    EXPECT_TRUE(root.isNull());
    EXPECT_EQ(60, moved.getInt("ttl", 0));
    util::JSONValue target("[1]");
    // The tree parsed from "[1]" is replaced by the moved tree.
    target = std::move(moved);
    EXPECT_EQ(60, target.getInt("ttl", 0));
}

} // namespace
