/*
 * Tests util::JSON::parse, which walks the text and calls a JSONVisitor for each value. Containers
 * produce a begin and end pair around their children, named by their keys inside objects and by
 * null inside arrays. The root container produces no events of its own, only its children's, and a
 * root scalar produces none. Bad text throws lang::Exception with "JSON parsing failed here: "
 * followed by the rest of the text. The error position is kept apart for each thread.
 * RecordingVisitor turns the events into strings, so one EXPECT_EQ compares a whole sequence.
 */
#include "lang/Exception.h"
#include "util/JSON.h"
#include "util/JSONVisitor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

// Writes each event as one line, "-" for a null name.
class RecordingVisitor : public util::JSONVisitor
{
public:
    std::vector<std::string> events;

    void onNull(const char* name) override { add("null", name); }
    void onBoolean(const char* name, bool value) override { add(value ? "bool true" : "bool false", name); }
    // std::to_string prints a double with six decimals, so 1 becomes "1.000000".
    void onNumber(const char* name, double value) override
    {
        add("number " + std::to_string(value), name);
    }
    void onString(const char* name, const char* value) override { add(std::string("string ") + value, name); }
    void onObjectBegin(const char* name) override { add("object", name); }
    void onObjectEnd() override { events.push_back("end object"); }
    void onArrayBegin(const char* name) override { add("array", name); }
    void onArrayEnd() override { events.push_back("end array"); }

private:
    // A null name, as array elements have, is written as "-".
    void add(const std::string& event, const char* name) { events.push_back(event + " " + (name ? name : "-")); }
};

std::vector<std::string> eventsOf(const char* text)
{
    RecordingVisitor visitor;
    util::JSON::parse(text, visitor);
    return visitor.events;
}

// The events are thrown away; only the exception text matters.
std::string errorOf(const char* text)
{
    try
    {
        eventsOf(text);
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return "no error";
}

TEST(JSON, ReportsChildrenOfRootObjectDepthFirst)
{
    std::vector<std::string> expected = {
        "number 1.000000 a", "array b", "bool true -", "null -", "string x -", "end array", "object c",
        "end object",
    };
    // The root object produces no event, so the first one is "a"'s number.
    EXPECT_EQ(expected, eventsOf(R"({"a":1,"b":[true,null,"x"],"c":{}})"));
}

TEST(JSON, ReportsNestedContainersWithTheirMembers)
{
    std::vector<std::string> expected = {
        "array l",  "array -", "end array", "object -", "bool false k", "end object", "end array",
    };
    EXPECT_EQ(expected, eventsOf(R"({"l":[[],{"k":false}]})"));
}

TEST(JSON, RootArrayGivesElementsWithNullNames)
{
    std::vector<std::string> expected = {"number 1.000000 -", "number 2.000000 -"};
    EXPECT_EQ(expected, eventsOf("[1,2]"));
}

TEST(JSON, RootScalarOrNullTextGivesNoEvent)
{
    EXPECT_TRUE(eventsOf("42").empty());
    EXPECT_TRUE(eventsOf("\"text\"").empty());
    // A null pointer gives no events and does not throw.
    EXPECT_TRUE(eventsOf(nullptr).empty());
}

TEST(JSON, BadTextNamesTheRemainderFromTheErrorPosition)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"missing colon", R"({"a" 1})", "JSON parsing failed here: 1}"},
        {"cut after colon", R"({"a":)", "JSON parsing failed here: "},
        {"empty text", "", "JSON parsing failed here: "},
        {"bad literal", "[tru]", "JSON parsing failed here: tru]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // When the text ends at the error, the rest after the prefix is empty.
        EXPECT_EQ(c.message, errorOf(c.text));
    }
}

TEST(JSON, NestingBeyondTheLibraryLimitIsAParseError)
{
    // 2000 nested arrays; the message only has to start with the prefix, so find returns 0.
    std::string deep = "{\"a\":" + std::string(2000, '[') + std::string(2000, ']') + "}";
    EXPECT_EQ(0u, errorOf(deep.c_str()).find("JSON parsing failed here: "));
}

TEST(JSON, ErrorPositionBelongsToEachCallOnItsOwnThread)
{
    // Two threads failing at once must each see their own remainder.
    auto run = [](const char* text, const char* expected, bool* ok)
    {
        *ok = true;
        // 2000 calls per thread make it likely that the two threads fail at the same time.
        for (int i = 0; i < 2000; ++i)
            if (errorOf(text) != expected)
                *ok = false;
    };
    // Each flag is written only by its own thread and read after join.
    bool ok1 = false, ok2 = false;
    std::thread t1(run, R"({"a" 1})", "JSON parsing failed here: 1}", &ok1);
    std::thread t2(run, "[1,2,x]", "JSON parsing failed here: x]", &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(JSON, VisitorExceptionsPassThrough)
{
    struct Throwing : RecordingVisitor
    {
        // The exception thrown inside the visitor comes out of parse.
        void onString(const char*, const char*) override { throw lang::Exception(lang::Format("stop")); }
    } visitor;
    EXPECT_THROW(util::JSON::parse(R"({"a":"x"})", visitor), lang::Exception);
}

} // namespace
