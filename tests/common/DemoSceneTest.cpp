// The demo scene of scripts/run, written by write_game and run in
// process as the game application runs it, at a steady 30 frames a second:
// the ball breaks boxes, the water splashes, nothing is logged as an error,
// and R builds the scene again.
#include "DataKeys.h"
#include "GameLua.h"

#include "io/URI.h"
#include "io/VFS.h"
#include "lang/Log.h"
#include "support/CapturingLogListener.h"
#include "support/ChildProcess.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class DemoSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of its own: write_game writes only over a game folder.
        const std::string folder = harness.folder.file("game");
        {
            test::ChildProcess writer(
                {WRITE_GAME, "--effects", TARVOLO_SHADER_DIR, TARVOLO_DEMO_SOURCES, folder}, {},
                harness.folder.getPath(), harness.folder.file("writer.txt"));
            ASSERT_TRUE(writer.wait(60));
            ASSERT_EQ(0, writer.exitStatus()) << test::readFile(harness.folder.file("writer.txt"));
        }
        io::setBundlePath(folder);
        // The folder's own keys, as the game application takes them from config.lua.
        const std::string config = test::readFile(folder + "/config.lua");
        setDataKeys(keyOf(config, "scriptDataKey"), keyOf(config, "saveDataKey"));
        io::mount(io::URI("bundle:///levels/"), "/levels/");

        GameLua& game = harness.start("scriptPath = 'scripts'");
        game.updateValues("scripts/gamelogic.lua");
        game.createStartUpAssets();
    }

    static std::string keyOf(const std::string& config, const std::string& entry)
    {
        const std::string start = entry + " = '";
        return config.substr(config.find(start) + start.size(), 64);
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            harness.game->update(1.0f / 30.0f);
    }

    float number(const std::string& name) { return harness.game->getNumber(name); }
    bool hasObject(const std::string& name) { return harness.game->findBody(name) != nullptr; }

    test::CapturingLogListener log;
    test::GameLuaHarness harness;
};

TEST_F(DemoSceneTest, ThreeHundredFramesBreakBoxesAndSplashWithoutAnError)
{
    ASSERT_TRUE(harness.game->areValuesLoaded());
    ASSERT_TRUE(hasObject("a3"));
    frames(300);
    EXPECT_GE(number("broken"), 1.0f);
    EXPECT_GE(number("splashes"), 1.0f);
    // Both balls were launched; broken boxes left the world.
    EXPECT_TRUE(hasObject("ball1"));
    EXPECT_TRUE(hasObject("ball2"));
    int removed = 0;
    for (const char* box : {"a1", "a2", "a3", "a4", "b1", "b2", "b3", "plank"})
        removed += hasObject(box) ? 0 : 1;
    EXPECT_EQ(static_cast<float>(removed), number("broken"));
    for (const test::CapturedRecord& record : log.take())
        EXPECT_NE(lang::log::ERROR, record.level) << record.message;
}

TEST_F(DemoSceneTest, RStartsTheSceneAgain)
{
    frames(100);
    ASSERT_GE(number("broken"), 1.0f);
    harness.run("keyPressed.R = true");
    frames(1);
    harness.run("keyPressed.R = false");
    EXPECT_EQ(0.0f, number("broken"));
    EXPECT_EQ(0.0f, number("frame"));
    for (const char* box : {"a1", "a2", "a3", "a4", "b1", "b2", "b3", "plank"})
        EXPECT_TRUE(hasObject(box)) << box;
    EXPECT_FALSE(hasObject("ball1"));
    // The scene plays again: the first ball goes at frame 20.
    frames(20);
    EXPECT_TRUE(hasObject("ball1"));
}

} // namespace
