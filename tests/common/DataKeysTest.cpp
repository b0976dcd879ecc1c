/*
 * Checks that setDataKeys turns the two config.lua key entries into bytes, and that it refuses a
 * bad entry with an error that names only the entry and leaves both keys empty. The keys are
 * process-wide state, read through getScriptDataKey and getSaveDataKey, so each test starts from
 * the keys that the previous test's destructor cleared.
 */
#include "DataKeys.h"

#include "lang/Exception.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct DataKeysTest : ::testing::Test
{
    // Clearing here stops keys set by one test from reaching the next.
    ~DataKeysTest() override { clearDataKeys(); }
};

TEST_F(DataKeysTest, WellFormedEntriesGiveTheirBytes)
{
    // The save key is given in capitals. Its bytes matching those of the lowercase text show that
    // hex digits are read without regard to case.
    std::string upper = test::saveKeyText();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    setDataKeys(test::scriptKeyText(), upper);
    EXPECT_EQ(getScriptDataKey(), test::keyBytes(test::scriptKeyText()));
    EXPECT_EQ(getSaveDataKey(), test::keyBytes(test::saveKeyText()));
    // 64 hexadecimal digits make 32 bytes, at two digits to a byte.
    EXPECT_EQ(getSaveDataKey().size(), 32u);
}

TEST_F(DataKeysTest, BadEntriesAreNamedWithoutTheirValue)
{
    const std::string good = test::scriptKeyText();
    const std::string secret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeX";
    struct Case
    {
        const char* name;
        std::string script;
        std::string save;
        const char* message;
    };
    const Case cases[] = {
        {"script missing", "", good, "config.lua: the entry scriptDataKey is missing"},
        {"save missing", good, "", "config.lua: the entry saveDataKey is missing"},
        {"not hexadecimal", secret, good, "config.lua: the entry scriptDataKey is not 64 hexadecimal digits"},
        {"too short", good, good.substr(0, 62),
         "config.lua: the entry saveDataKey is not 64 hexadecimal digits"},
        {"too long", good, good + "00", "config.lua: the entry saveDataKey is not 64 hexadecimal digits"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The keys are cleared first, so finding them empty after the throw shows that a refused
        // call sets neither key, not even the good one.
        clearDataKeys();
        try
        {
            setDataKeys(c.script, c.save);
            ADD_FAILURE() << "accepted";
        }
        catch (const lang::Exception& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(getScriptDataKey().empty());
        EXPECT_TRUE(getSaveDataKey().empty());
    }
}

} // namespace
