#include "ContactHandler.h"
#include "GameLua.h"

#include "audio/AudioFormat.h"
#include "framework/KeyCode.h"
#include "game/Resources.h"
#include "lua/LuaException.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const char* countingScript =
    "steps = 0\n"
    "cleared = 0\n"
    "updates = 0\n"
    "ys = {}\n"
    "function applyForcesAtPhysicsStep() steps = steps + 1 end\n"
    "function removeBlocks() local x, y = getWorldPoint('ball', 0, 0); ys[steps] = y end\n"
    "function clearLuaForceFunctions() cleared = cleared + 1 end\n"
    "function update(dt, dt2) updates = updates + 1; lastDt = dt; lastDt2 = dt2 end\n";

struct GameLuaUpdateTest : ::testing::Test
{
    test::GameLuaHarness harness;
};

TEST_F(GameLuaUpdateTest, FixedStepsRecordPosesInTheLastTwoAndInterpolate)
{
    struct Case
    {
        float dt;
        int steps;
        /// The alpha of the drawn pose, or a negative value to skip.
        float alpha;
    };
    const Case cases[] = {
        {0.2f, 6, -1.0f},
        {0.1f, 2, -1.0f},
        {0.034f, 1, -1.0f},
        {0.02f, 0, 0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dt);
        test::GameLuaHarness h;
        GameLua& game = h.start(countingScript);
        game.setPhysicsEnabled(true);
        PhysicsObject* ball = h.addCircle("ball", 0.0f, 0.0f, 0.5f, 1.0f);
        const PhysicsObject::Pose sentinel = {-99.0f, -99.0f, 0.0f};
        ball->poses[0] = sentinel;
        ball->poses[1] = {10.0f, -99.0f, 0.0f};

        game.update(c.dt);

        EXPECT_EQ(game.getNumber("steps"), static_cast<float>(c.steps));
        EXPECT_EQ(game.getNumber("cleared"), 1.0f);
        EXPECT_EQ(game.getNumber("updates"), 1.0f);
        EXPECT_EQ(game.getNumber("lastDt"), c.dt);
        EXPECT_EQ(game.getNumber("lastDt2"), c.dt);
        lua::LuaTable ys = game.getTable("ys");
        int newer = game.getPoseIndex();
        EXPECT_EQ(newer, c.steps >= 2 ? 0 : c.steps);
        if (c.steps >= 2)
        {
            // Poses of the last two steps, none of an earlier one.
            EXPECT_EQ(ball->poses[newer].y, ys.getNumber(c.steps));
            EXPECT_EQ(ball->poses[1 - newer].y, ys.getNumber(c.steps - 1));
            float alpha = game.getAccumulator() / GameLua::PHYSICS_STEP;
            EXPECT_LT(alpha, 1.0f);
            EXPECT_GE(alpha, 0.0f);
            EXPECT_FLOAT_EQ(ball->y,
                            (1.0f - alpha) * ys.getNumber(c.steps - 1) + alpha * ys.getNumber(c.steps));
        }
        if (c.steps == 1)
        {
            EXPECT_EQ(ball->poses[newer].y, ys.getNumber(1));
        }
        if (c.alpha >= 0.0f)
        {
            EXPECT_FLOAT_EQ(game.getAccumulator() / GameLua::PHYSICS_STEP, c.alpha);
            EXPECT_FLOAT_EQ(ball->x, 0.4f * 10.0f + 0.6f * -99.0f);
        }
    }
}

TEST_F(GameLuaUpdateTest, TenthOfASecondLeavesAlphaJustBelowOne)
{
    GameLua& game = harness.start(countingScript);
    game.setPhysicsEnabled(true);
    game.update(0.1f);
    EXPECT_EQ(game.getNumber("steps"), 2.0f);
    float alpha = game.getAccumulator() / GameLua::PHYSICS_STEP;
    EXPECT_GT(alpha, 0.99f);
    EXPECT_LT(alpha, 1.0f);
}

TEST_F(GameLuaUpdateTest, AnglesInterpolateTheShortWayRound)
{
    struct Case
    {
        float from;
        float to;
        float alpha;
        float angle;
    };
    const float twoPi = 6.2831855f;
    const Case cases[] = {
        {0.1f, 0.3f, 0.5f, 0.2f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 1.0f, 1.0f},
        {6.2f, 0.1f, 0.5f, 0.5f * (6.2f - twoPi) + 0.5f * 0.1f},
        {0.1f, 6.2f, 0.5f, 0.5f * (0.1f + twoPi) + 0.5f * 6.2f},
        {6.2f, 0.1f, 1.0f, 0.1f},
        {-3.0f, 3.0f, 0.25f, 0.75f * (-3.0f + twoPi) + 0.25f * 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.alpha);
        EXPECT_FLOAT_EQ(GameLua::interpolateAngle(c.from, c.to, c.alpha), c.angle);
    }
}

TEST_F(GameLuaUpdateTest, TouchesComeFromTheTouchListOrTheLeftButton)
{
    GameLua& game = harness.start();
    auto touchKeys = [&]
    {
        harness.run(
            "keys__ = ''\nfor k, v in _G.pairs(touches) do keys__ = keys__ .. k .. '=' .. v.x .. ',' .. "
            "v.y .. ';' end");
        return game.getString("keys__");
    };
    game.update(0.0f);
    EXPECT_EQ(touchKeys(), "");
    EXPECT_EQ(game.getNumber("touchcount"), 0.0f);

    harness.run("cursor.x = 12; cursor.y = 34");
    harness.app.setKeyState(framework::KeyCode::LBUTTON, true);
    game.update(0.0f);
    EXPECT_EQ(touchKeys(), "1=12,34;");
    EXPECT_EQ(game.getNumber("touchcount"), 1.0f);

    harness.app.touchDown(framework::Touch(7, 1, 2));
    harness.app.touchDown(framework::Touch(9, 3, 4));
    game.update(0.0f);
    std::string keys = touchKeys();
    EXPECT_NE(keys.find("7=1,2;"), std::string::npos);
    EXPECT_NE(keys.find("9=3,4;"), std::string::npos);
    EXPECT_EQ(game.getNumber("touchcount"), 2.0f);
}

TEST_F(GameLuaUpdateTest, RollingVolumeFollowsTheSpinAndIsCapped)
{
    struct Case
    {
        float omega;
        float volume;
    };
    const Case cases[] = {{-40.0f, 0.05f}, {400.0f, 0.5f}, {1000.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.omega);
        test::GameLuaHarness h;
        GameLua& game = h.start();
        game.setPhysicsEnabled(true);
        // Mass 1 for a circle of radius 0.5.
        PhysicsObject* ball = h.addCircle("ball", 0.0f, 0.0f, 0.5f, 1.0f / (b2_pi * 0.25f));
        ball->rollingSound = "roll";
        ASSERT_NEAR(ball->body->GetMass(), 1.0f, 1e-5f);
        ball->body->SetAngularVelocity(c.omega);
        game.update(0.02f);
        ASSERT_EQ(game.getLastRollingVolumes().count("roll"), 1u);
        EXPECT_NEAR(game.getLastRollingVolumes().at("roll"), c.volume, 1e-6f);
    }
}

TEST_F(GameLuaUpdateTest, MovingFlagReadsTheSignedSpin)
{
    struct Case
    {
        float omega;
        bool moving;
    };
    const Case cases[] = {{-40.0f, false}, {40.0f, true}, {0.05f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.omega);
        test::GameLuaHarness h;
        GameLua& game = h.start();
        game.setPhysicsEnabled(true);
        PhysicsObject* box = h.addBox("box", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        box->body->SetAngularVelocity(c.omega);
        game.update(0.02f);
        EXPECT_EQ(game.getBoolean("hasMovingObjects"), c.moving);
        EXPECT_TRUE(game.getBoolean("hasAwakeObjects"));
        EXPECT_FALSE(game.getBoolean("hasMovingObjectsAboveTolerance"));
    }
}

TEST_F(GameLuaUpdateTest, FrozenStaysOnceAnObjectLeftTheLevel)
{
    struct Case
    {
        const char* name;
        float x;
        float y;
    };
    const Case cases[] = {{"fallen", 0.0f, 25.0f}, {"left", -20.0f, 0.0f}, {"right", 20.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        GameLua& game = h.start();
        game.setPhysicsEnabled(true);
        game.setLevelLimits(-10, 10);
        PhysicsObject* box = h.addBox("box", c.x, c.y, 1.0f, 1.0f, 1.0f);
        game.update(0.02f);
        EXPECT_TRUE(box->luaTable.getBoolean("frozen"));

        box->body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
        box->poses[0] = box->poses[1] = {0.0f, 0.0f, 0.0f};
        game.update(0.02f);
        EXPECT_NEAR(box->luaTable.getNumber("y"), 0.0f, 0.1f);
        EXPECT_TRUE(box->luaTable.getBoolean("frozen"));
    }
    test::GameLuaHarness h;
    GameLua& game = h.start();
    game.setPhysicsEnabled(true);
    game.setLevelLimits(-10, 10);
    PhysicsObject* inside = h.addBox("inside", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    game.update(0.02f);
    EXPECT_TRUE(inside->luaTable.isNil("frozen"));
}

TEST_F(GameLuaUpdateTest, FlagsAreWrittenOnlyWhilePhysicsRuns)
{
    GameLua& game = harness.start();
    game.update(0.02f);
    for (const char* flag : {"hasMovingObjects", "hasAwakeObjects", "hasMovingObjectsAboveTolerance"})
        EXPECT_TRUE(game.isNil(flag)) << flag;
    game.setPhysicsEnabled(true);
    game.update(0.02f);
    for (const char* flag : {"hasMovingObjects", "hasAwakeObjects", "hasMovingObjectsAboveTolerance"})
    {
        EXPECT_TRUE(game.isBoolean(flag)) << flag;
        EXPECT_FALSE(game.getBoolean(flag)) << flag;
    }
}

TEST_F(GameLuaUpdateTest, ExportWritesPoseVelocityAndSleep)
{
    GameLua& game = harness.start();
    game.setPhysicsEnabled(true);
    PhysicsObject* shot = harness.addCircle("shot", 1.0f, 2.0f, 0.5f, 1.0f);
    shot->colliderType = 3;
    shot->body->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    PhysicsObject* ground = harness.addBox("ground", 0.0f, 10.0f, 4.0f, 1.0f, 0.0f);
    game.update(0.04f);
    EXPECT_TRUE(shot->body->IsBullet());
    EXPECT_EQ(shot->luaTable.getNumber("xVel"), shot->body->GetLinearVelocity().x);
    EXPECT_EQ(shot->luaTable.getNumber("x"), shot->x);
    EXPECT_FALSE(shot->luaTable.getBoolean("sleeping"));
    EXPECT_TRUE(ground->luaTable.getBoolean("sleeping"));
    EXPECT_TRUE(ground->luaTable.isNil("xVel"));
}

TEST_F(GameLuaUpdateTest, ZoomNudgeAndUpdaterResult)
{
    GameLua& game = harness.start("zoomLevel = 1\nfunction updateAvailable(a) available = a end");
    harness.app.zoom = 2.0f;
    harness.app.previousZoom = 1.0f;
    game.update(0.0f);
    game.update(0.0f);
    EXPECT_EQ(game.getNumber("zoomLevel"), 2.0f);

    game.setUpdateResult(true);
    game.update(0.0f);
    EXPECT_TRUE(game.getBoolean("available"));
    harness.run("available = nil");
    game.update(0.0f);
    EXPECT_TRUE(game.isNil("available"));
}

TEST_F(GameLuaUpdateTest, SafeToQuitFollowsTheScriptsFlag)
{
    GameLua& game = harness.start();
    game.update(0.0f);
    EXPECT_FALSE(game.isSafeToQuit());
    harness.run("g_safeToQuit = 1");
    game.update(0.0f);
    EXPECT_TRUE(game.isSafeToQuit());
}

/// Calls the script's onContact for every contact that begins.
class ScriptContacts : public ContactHandler
{
public:
    explicit ScriptContacts(GameLua& game) : game(game) {}

    void beginContact(b2Contact*) override
    {
        EXPECT_TRUE(game.getWorld()->IsLocked());
        game.call("onContact");
    }
    void endContact(b2Contact*) override {}
    void preSolve(b2Contact*, const b2Manifold*) override { game.call("onPreSolve"); }
    bool shouldCollide(b2Fixture*, b2Fixture*) override { return true; }

private:
    GameLua& game;
};

TEST_F(GameLuaUpdateTest, ContactScriptErrorArrivesAfterTheStep)
{
    GameLua& game =
        harness.start(std::string(countingScript) + "contacts = 0\npresolves = 0\n"
                                                    "function onContact()\n"
                                                    "  contacts = contacts + 1\n"
                                                    "  _G.error('contact failed')\n"
                                                    "end\n"
                                                    "function onPreSolve() presolves = presolves + 1 end\n");
    ScriptContacts handler(game);
    game.setContactHandler(&handler);
    game.setPhysicsEnabled(true);
    harness.addBox("ground", 0.0f, 5.0f, 20.0f, 1.0f, 0.0f);
    harness.addCircle("ball", -2.0f, 4.2f, 0.5f, 1.0f);
    harness.addCircle("other", 2.0f, 4.2f, 0.5f, 1.0f);

    try
    {
        game.update(0.04f);
        ADD_FAILURE() << "no error";
    }
    catch (const lua::LuaException& e)
    {
        EXPECT_NE(std::string(e.what()).find("contact failed"), std::string::npos);
        EXPECT_FALSE(game.getWorld()->IsLocked());
    }
    // Two contacts began in the step; the second never reached the script.
    EXPECT_EQ(game.getNumber("contacts"), 1.0f);
    EXPECT_EQ(game.getNumber("presolves"), 0.0f);
    EXPECT_EQ(game.getNumber("steps"), 1.0f);
    EXPECT_TRUE(game.getTable("ys").isNil(1));
    EXPECT_EQ(game.getNumber("updates"), 0.0f);

    b2BodyDef def;
    EXPECT_NE(game.getWorld()->CreateBody(&def), nullptr);

    // The next frame runs its callbacks again.
    harness.run("function onContact() contacts = contacts + 1 end");
    game.update(0.04f);
    EXPECT_EQ(game.getNumber("updates"), 1.0f);
}

} // namespace

namespace
{

TEST_F(GameLuaUpdateTest, RollingSoundLoopsWhileTheCircleSpinsAndStopsWhenItRests)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GameLua& game = harness.start();
    game.setPhysicsEnabled(true);
    game::Resources* resources = harness.resources->getResources();
    audio::AudioFormat format;
    format.channels = 1;
    format.bitsPerSample = 16;
    format.samplesPerSecond = 22050;
    resources->createAudioOutput(format);
    ASSERT_TRUE(resources->startAudioOutput());
    std::vector<int16_t> silence(2205, 0);
    resources->createAudioFromData("roll", silence.data(), static_cast<int>(silence.size() * 2), format);

    PhysicsObject* ball = harness.addCircle("ball", 0.0f, 0.0f, 0.5f, 1.0f / (b2_pi * 0.25f));
    ball->rollingSound = "roll";
    ball->body->SetAngularVelocity(40.0f);
    game.update(0.02f);
    EXPECT_TRUE(resources->isAudioPlaying("roll"));

    ball->body->SetAngularVelocity(0.0f);
    game.update(0.001f);
    EXPECT_FALSE(resources->isAudioPlaying("roll"));
    harness.destroy();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
