/*
 * Exercises GameLua::update end to end, using a harness that starts the game from a Lua script,
 * adds Box2D bodies and reads Lua globals back. Physics runs in fixed steps. The script's
 * applyForcesAtPhysicsStep runs before each step and removeBlocks after it, while
 * clearLuaForceFunctions and update run once per frame. Drawn poses blend the last two steps.
 * After stepping, update exports poses, velocities, flags and joint anchors to Lua, drives rolling
 * sounds, and hands touches, updater and installed-games results to the script. The last test
 * hashes a trace of every frame against recorded digests.
 */
#include "ContactHandler.h"
#include "GameLua.h"
#include "PhysicsObject.h"
#include "PhysicsTestSupport.h"

#include "audio/AudioFormat.h"
#include "audio/AudioOutput.h"
#include "framework/KeyCode.h"
#include "game/Resources.h"
#include "lang/Log.h"
#include "lua/LuaException.h"
#include "support/CapturingLogListener.h"
#include "support/GameLuaHarness.h"
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Counts steps, force clears and updates. removeBlocks stores the ball's y under the current step
// count, so ys[n] holds the pose after step n. update keeps both of its arguments.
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
    // Shared by fixture tests. Tests that need a fresh state for each case build their own harness
    // inside the loop.
    test::GameLuaHarness harness;
};

/// A scene that reaches every branch of the export: a projectile breaking
/// blocks, a rolling circle, an object in a bubble, objects frozen below the
/// ground and beyond the level limits, a body put to sleep, a distance joint,
/// a destroy link fired by a removal and a collider of type 5. Every script
/// function the update calls logs itself.
const char* exportSceneScript =
    "createBox('ground', '', 0, 10, 60, 1, 0, 0.5, 0, true, false, 0)\n"
    "for row = 0, 3 do\n"
    "  for i = 0, 2 do\n"
    "    local name = _G.string.format('block%d%d', row, i)\n"
    "    createBox(name, '', 6 + i * 1.05, 9 - 0.5 - 0.1 - row * 1.1, 1, 1, 1, 0.6, 0.1, true, false, 0)\n"
    "    objects.world[name].strength = 4\n"
    "    objects.world[name].defence = 0.5\n"
    "    objects.world[name].materialName = 'wood'\n"
    "  end\n"
    "end\n"
    "createCircle('shot', '', -4, 6, 0.5, 4, 0.5, 0, true, 0)\n"
    "setColliderType('shot', 3)\n"
    "objects.world.shot.damageFactors = 'std'\n"
    "setVelocity('shot', 30, -2)\n"
    "createCircle('roller', '', -20, 9, 0.5, 1, 0.8, 0, false, 0)\n"
    "setRollingSound('roller', 'ROLL')\n"
    "setVelocity('roller', 6, 0)\n"
    "createBox('bubble', '', 15, 3, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "objects.world.bubble.inBubble = true\n"
    "createBox('faller', '', 40, 5, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "createBox('outside', '', 28, 9, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "createBox('sleeper', '', -10, 9, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "setSleeping('sleeper', true)\n"
    "createBox('anchor', '', -5, 2, 1, 1, 0, 0.5, 0, true, false, 0)\n"
    "createBox('hanging', '', -2, 2, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "createJoint({ type = 1, name = 'rope', end1 = 'anchor', end2 = 'hanging', frequency = 0 })\n"
    "createBox('trigger', '', 20, 9, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "createBox('linked', '', 22, 9, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "createJoint({ type = 5, name = 'link', end1 = 'trigger', end2 = 'linked', destroyTimer = 0.3 })\n"
    "createBox('ghost', '', -15, 7, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "setColliderType('ghost', 5)\n"
    "frame = 0\n"
    "log = {}\n"
    "local function note(text) log[#log + 1] = text end\n"
    "local function f(x) return _G.string.format('%.17g', x) end\n"
    "function applyForcesAtPhysicsStep() note('apply') end\n"
    "function removeBlocks()\n"
    "  note('remove')\n"
    "  local names = {}\n"
    "  for name in _G.pairs(deadBlocks) do names[#names + 1] = name end\n"
    "  _G.table.sort(names)\n"
    "  for _, name in _G.ipairs(names) do\n"
    "    note('dead ' .. name)\n"
    "    removeObject(name)\n"
    "    deadBlocks[name] = nil\n"
    "  end\n"
    "end\n"
    "function clearLuaForceFunctions() note('clear') end\n"
    "function projectileCollision(p, k, damage, dealt)\n"
    "  note('projectile ' .. p .. ' ' .. k .. ' ' .. f(damage) .. ' ' .. f(dealt))\n"
    "end\n"
    "function blockCollision(a, b, impact, hit) note('block ' .. a .. ' ' .. b .. ' ' .. f(impact) .. ' ' .. "
    "_G.tostring(hit)) end\n"
    "function update(dt)\n"
    "  frame = frame + 1\n"
    "  note('update ' .. f(dt))\n"
    "  if frame == 15 then removeObject('trigger') end\n"
    "end\n"
    "local function sortedKeys(t)\n"
    "  local keys = {}\n"
    "  for k in _G.pairs(t) do keys[#keys + 1] = k end\n"
    "  _G.table.sort(keys, function(a, b) return _G.tostring(a) < _G.tostring(b) end)\n"
    "  return keys\n"
    "end\n"
    "local function value(v)\n"
    "  if _G.type(v) == 'number' then return f(v) end\n"
    "  if _G.type(v) == 'table' then return 'table' end\n"
    "  return _G.type(v) .. ':' .. _G.tostring(v)\n"
    "end\n"
    "local function dump(t, out, prefix)\n"
    "  for _, k in _G.ipairs(sortedKeys(t)) do\n"
    "    local v = t[k]\n"
    "    if _G.type(v) == 'table' then dump(v, out, prefix .. _G.tostring(k) .. '.')\n"
    "    else out[#out + 1] = prefix .. _G.tostring(k) .. '=' .. value(v) end\n"
    "  end\n"
    "end\n"
    "function traceFrame()\n"
    "  local out = {}\n"
    "  for _, line in _G.ipairs(log) do out[#out + 1] = line end\n"
    "  log = {}\n"
    "  dump(objects, out, 'objects.')\n"
    "  out[#out + 1] = 'hasMovingObjects=' .. value(hasMovingObjects)\n"
    "  out[#out + 1] = 'hasAwakeObjects=' .. value(hasAwakeObjects)\n"
    "  out[#out + 1] = 'hasMovingObjectsAboveTolerance=' .. value(hasMovingObjectsAboveTolerance)\n"
    "  dump(deadBlocks, out, 'deadBlocks.')\n"
    "  return _G.table.concat(out, '\\n')\n"
    "end\n";

/// One frame of the export scene as text: the script calls of the frame, the
/// objects table, the flags and dead blocks, then the drawn poses and the
/// rolling volumes of the native side.
std::string exportFrame(test::GameLuaHarness& h)
{
    // The Lua trace comes first, then the native pose and wake state of each object in the order
    // of getPhysicsObjects, then the rolling volumes. %.9g prints enough digits to tell any two
    // floats apart, so the digest sees every change of a pose.
    GameLua& game = *h.game;
    h.run("traceText = traceFrame()");
    std::string text = game.getString("traceText");
    char line[200];
    for (const auto& entry : game.getPhysicsObjects())
    {
        const PhysicsObject* object = entry.second;
        std::snprintf(line, sizeof line, "\n%s drawn %.9g %.9g %.9g awake %d", entry.first.c_str(),
                      static_cast<double>(object->x), static_cast<double>(object->y),
                      static_cast<double>(object->angle), object->wasAwake ? 1 : 0);
        text += line;
    }
    for (const auto& entry : game.getLastRollingVolumes())
    {
        std::snprintf(line, sizeof line, "\nrolling %s %.9g", entry.first.c_str(),
                      static_cast<double>(entry.second));
        text += line;
    }
    return text;
}

TEST_F(GameLuaUpdateTest, FixedStepsRecordPosesInTheLastTwoAndInterpolate)
{
    struct Case
    {
        float dt;
        int steps;
        /// The alpha of the drawn pose, or a negative value to skip.
        float alpha;
    };
    // The alpha case shows that 0.02 s is 0.6 of a step, so that frame runs no step. 0.034 s runs
    // one step, 0.1 s two and 0.2 s six.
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
        // The -99 sentinels show which slots the frame overwrote: a -99 that survives means no
        // step wrote that slot.
        const PhysicsObject::Pose sentinel = {-99.0f, -99.0f, 0.0f};
        ball->poses[0] = sentinel;
        ball->poses[1] = {10.0f, -99.0f, 0.0f};

        game.update(c.dt);

        // clearLuaForceFunctions and update run once per frame whatever the step count, and update
        // gets dt as both of its arguments.
        EXPECT_EQ(game.getNumber("steps"), static_cast<float>(c.steps));
        EXPECT_EQ(game.getNumber("cleared"), 1.0f);
        EXPECT_EQ(game.getNumber("updates"), 1.0f);
        EXPECT_EQ(game.getNumber("lastDt"), c.dt);
        EXPECT_EQ(game.getNumber("lastDt2"), c.dt);
        lua::LuaTable ys = game.getTable("ys");
        // The newer slot flips with each step starting from 0: after an even count it is 0, and
        // after one step it is 1.
        int newer = game.getPoseIndex();
        EXPECT_EQ(newer, c.steps >= 2 ? 0 : c.steps);
        if (c.steps >= 2)
        {
            // Poses of the last two steps, none of an earlier one.
            EXPECT_EQ(ball->poses[newer].y, ys.getNumber(c.steps));
            EXPECT_EQ(ball->poses[1 - newer].y, ys.getNumber(c.steps - 1));
            // The drawn pose blends the last two recorded poses by the leftover fraction of a
            // step, which stays in [0, 1).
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
            // With no step, slot 0 (newer) still holds -99 and slot 1 holds 10, so x = 0.4 × 10 +
            // 0.6 × -99 = -55.4.
            EXPECT_FLOAT_EQ(ball->x, 0.4f * 10.0f + 0.6f * -99.0f);
        }
    }
}

TEST_F(GameLuaUpdateTest, TenthOfASecondLeavesAlphaJustBelowOne)
{
    GameLua& game = harness.start(countingScript);
    game.setPhysicsEnabled(true);
    // 0.1 s ends with two steps and a leftover just under one full step, rather than three steps
    // and none.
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
    // 6.2 to 0.1 crosses 2π instead of going down by 6.1. 6.2 is taken as 6.2 - 2π ≈ -0.083, so
    // the midpoint is about 0.008. Likewise -3 to 3 starts from -3 + 2π. At alpha 0 or 1 the
    // result is exactly one end.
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
    // With no touches and no button held, touches is empty and touchcount is 0.
    game.update(0.0f);
    EXPECT_EQ(touchKeys(), "");
    EXPECT_EQ(game.getNumber("touchcount"), 0.0f);

    harness.run("cursor.x = 12; cursor.y = 34");
    // Without real touches, a held left button becomes touch 1 at the cursor position.
    harness.app.setKeyState(framework::KeyCode::LBUTTON, true);
    game.update(0.0f);
    EXPECT_EQ(touchKeys(), "1=12,34;");
    EXPECT_EQ(game.getNumber("touchcount"), 1.0f);

    // Real touches, keyed by their ids, replace the button touch even though the button is still
    // held. pairs gives no fixed order, so each key is searched for on its own.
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
    // The expected volume grows with |omega|: 40 gives 0.05 and ten times the spin gives ten times
    // the volume. 1000 is capped at 1, and a negative spin counts like a positive one.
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
        // Volumes are keyed by the sound name, not by the object.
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
    // -40 is not moving while +40 is, so the flag reads the signed spin. 0.05 falls below the
    // threshold. A box that only spins never sets the tolerance flag.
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
    // A y of 25, below the ground, and an x past the limits -10 and 10 each freeze the box.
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

        // Moved back to the origin, the box still exports its pose (y near 0) but stays frozen.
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
    // A box inside the limits never gets the key at all; it stays nil rather than false.
    EXPECT_TRUE(inside->luaTable.isNil("frozen"));
}

TEST_F(GameLuaUpdateTest, FlagsAreWrittenOnlyWhilePhysicsRuns)
{
    GameLua& game = harness.start();
    // With physics off, update writes none of the flags. With physics on and no objects, all three
    // are false.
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
    // Collider type 3 makes the body a bullet during the update.
    PhysicsObject* shot = harness.addCircle("shot", 1.0f, 2.0f, 0.5f, 1.0f);
    shot->colliderType = 3;
    shot->body->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    // Density 0 makes the ground static. It exports sleeping as true and has no velocity keys.
    PhysicsObject* ground = harness.addBox("ground", 0.0f, 10.0f, 4.0f, 1.0f, 0.0f);
    game.update(0.04f);
    EXPECT_TRUE(shot->body->IsBullet());
    EXPECT_EQ(shot->luaTable.getNumber("xVel"), shot->body->GetLinearVelocity().x);
    // x is the drawn, interpolated pose, not read from the body.
    EXPECT_EQ(shot->luaTable.getNumber("x"), shot->x);
    EXPECT_FALSE(shot->luaTable.getBoolean("sleeping"));
    EXPECT_TRUE(ground->luaTable.getBoolean("sleeping"));
    EXPECT_TRUE(ground->luaTable.isNil("xVel"));
}

TEST_F(GameLuaUpdateTest, ZoomNudgeAndUpdaterResult)
{
    GameLua& game = harness.start("zoomLevel = 1\nfunction updateAvailable(a) available = a end");
    // After these frames, zoomLevel follows the app's zoom of 2.
    harness.app.zoom = 2.0f;
    harness.app.previousZoom = 1.0f;
    game.update(0.0f);
    game.update(0.0f);
    EXPECT_EQ(game.getNumber("zoomLevel"), 2.0f);

    // The updater result reaches updateAvailable once. After the script clears available, a later
    // update does not set it again.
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
    // Any true Lua value counts here, including the number 1.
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
        // Contacts begin inside the step, while the world is locked against changes.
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
    // Both balls start close enough to the ground box to touch it during the first step.
    harness.addBox("ground", 0.0f, 5.0f, 20.0f, 1.0f, 0.0f);
    harness.addCircle("ball", -2.0f, 4.2f, 0.5f, 1.0f);
    harness.addCircle("other", 2.0f, 4.2f, 0.5f, 1.0f);

    try
    {
        // The script error raised inside the step is thrown from update after the step returns.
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
    // One step began (steps is 1), but neither removeBlocks for it nor the frame's update ran, and
    // no pre-solve reached the script.
    EXPECT_EQ(game.getNumber("presolves"), 0.0f);
    EXPECT_EQ(game.getNumber("steps"), 1.0f);
    EXPECT_TRUE(game.getTable("ys").isNil(1));
    EXPECT_EQ(game.getNumber("updates"), 0.0f);

    b2BodyDef def;
    // Box2D creates a body only on an unlocked world, so the failed frame left the world usable.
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
    // The dummy driver lets audio output start without a device. It is unset only after the
    // harness is destroyed.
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
    // 2205 samples at 22050 Hz is 0.1 s. The byte count is twice the sample count for 16-bit mono.
    std::vector<int16_t> silence(2205, 0);
    resources->createAudioFromData("roll", silence.data(), static_cast<int>(silence.size() * 2), format);

    PhysicsObject* ball = harness.addCircle("ball", 0.0f, 0.0f, 0.5f, 1.0f / (b2_pi * 0.25f));
    ball->rollingSound = "roll";
    // A spin of 40 starts the looped sound during this frame.
    ball->body->SetAngularVelocity(40.0f);
    game.update(0.02f);
    EXPECT_TRUE(resources->isAudioPlaying("roll"));

    ball->body->SetAngularVelocity(0.0f);
    // Once the spin stops, even a 1 ms frame stops the loop.
    game.update(0.001f);
    EXPECT_FALSE(resources->isAudioPlaying("roll"));
    harness.destroy();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace

namespace
{

/// Final poses of a fixed scene after 120 frames of uneven length.
std::vector<float> runFixedScene()
{
    test::GameLuaHarness h;
    GameLua& game = h.start();
    game.setPhysicsEnabled(true);
    h.addBox("ground", 0.0f, 10.0f, 40.0f, 1.0f, 0.0f);
    std::vector<PhysicsObject*> objects;
    // Twelve objects alternate between boxes and circles, one unit apart from x -6, at heights 0,
    // 1.1 and 2.2.
    for (int i = 0; i < 12; ++i)
    {
        float x = -6.0f + static_cast<float>(i);
        float y = static_cast<float>(i % 3) * 1.1f;
        objects.push_back(i % 2 ? h.addCircle("c" + std::to_string(i), x, y, 0.45f, 1.0f)
                                : h.addBox("b" + std::to_string(i), x, y, 0.9f, 0.9f, 1.0f));
    }
    // Uneven frame times vary both how many steps each frame runs and the leftover carried between
    // frames.
    const float frames[] = {1.0f / 60.0f, 0.02f, 0.05f, 0.1f};
    for (int frame = 0; frame < 120; ++frame)
        game.update(frames[frame % 4]);
    std::vector<float> poses;
    for (PhysicsObject* object : objects)
    {
        poses.push_back(object->x);
        poses.push_back(object->y);
        poses.push_back(object->angle);
    }
    return poses;
}

TEST(GameLuaDeterminism, SameSceneGivesBitIdenticalPoses)
{
    std::vector<float> first = runFixedScene();
    std::vector<float> second = runFixedScene();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(float)), 0) << i;
}

} // namespace

namespace
{

TEST_F(GameLuaUpdateTest, InstalledGamesListReachesTheScriptOnce)
{
    struct Case
    {
        const char* name;
        std::string response;
        const char* calls;
        const char* logged;
    };
    // The response is set once and update runs twice, so the script must be called at most once. A
    // list that lacks a promised game, or has a name that is not text, still calls the script with
    // the ttl (0 when absent) and logs one error. Text that is not JSON logs an error and makes no
    // call.
    const Case cases[] = {
        {"not JSON", "{not json", "", "Received an invalid game list JSON from the server\n"},
        {"valid list",
         "{\"ttl\": 3600, \"gameCount\": 2, \"game_0\": {\"name\": \"a\"}, \"game_1\": {\"name\": \"b\"}}",
         "[|3600]", nullptr},
        {"missing game", "{\"ttl\": 60, \"gameCount\": 2, \"game_0\": {\"name\": \"a\"}}", "[|60]",
         "Failed to parse possible installed games JSON\n"},
        {"name not text", "{\"gameCount\": 1, \"game_0\": {\"name\": 5}}", "[|0]",
         "Failed to parse possible installed games JSON\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        GameLua& game = h.start("calls = ''\n"
                                "function setInstalledApps(list, ttl, response)\n"
                                "  calls = calls .. '[' .. list .. '|' .. ttl .. ']'\n"
                                "  lastResponse = response\n"
                                "end\n");
        test::CapturingLogListener log;
        game.setInstalledAppsResponse(c.response);
        game.update(0.0f);
        game.update(0.0f);
        EXPECT_EQ(game.getString("calls"), c.calls);
        // When the script was called, it also received the raw response text.
        if (*c.calls)
        {
            EXPECT_EQ(game.getString("lastResponse"), c.response);
        }
        int lines = 0;
        for (const test::CapturedRecord& r : log.take())
            if (r.level == lang::log::ERROR)
            {
                ++lines;
                // Only error records are counted; each case expects none or exactly its own
                // message.
                EXPECT_EQ(r.message, c.logged != nullptr ? c.logged : "");
            }
        EXPECT_EQ(lines, c.logged != nullptr ? 1 : 0);
    }
}

} // namespace

namespace
{

TEST_F(GameLuaUpdateTest, JointAnchorsAreExportedUnlessGivenInBodyCoordinates)
{
    GameLua& game =
        harness.start("objects.joints = {world = {name = 'world'}, body = {name = 'body', x1 = 7}}");
    game.setPhysicsEnabled(true);
    PhysicsObject* a = harness.addBox("a", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    PhysicsObject* b = harness.addBox("b", 3.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    b2DistanceJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(0.5f, 0.0f), b2Vec2(2.5f, 0.0f));
    b2Joint* joint = game.getWorld()->CreateJoint(&def);
    // Both records share one joint. Record 1 gets the world anchors written into its table, while
    // record 2 keeps its table as the script left it.
    game.addJointRecord({"world", "a", "b", joint, 1});
    game.addJointRecord({"body", "a", "b", joint, 2});
    game.update(0.04f);
    lua::LuaTable world = game.getTable("objects").getTable("joints").getTable("world");
    EXPECT_EQ(world.getNumber("x1"), joint->GetAnchorA().x);
    EXPECT_EQ(world.getNumber("y1"), joint->GetAnchorA().y);
    EXPECT_EQ(world.getNumber("x2"), joint->GetAnchorB().x);
    EXPECT_EQ(world.getNumber("y2"), joint->GetAnchorB().y);
    lua::LuaTable body = game.getTable("objects").getTable("joints").getTable("body");
    EXPECT_EQ(body.getNumber("x1"), 7.0f);
    EXPECT_TRUE(body.isNil("x2"));

    // A recorded joint without its table is a Lua error of the frame.
    harness.run("objects.joints.world = nil");
    EXPECT_THROW(game.update(0.04f), lua::LuaException);
}

} // namespace

namespace
{

struct GameLuaAudioTest : ::testing::Test
{
    GameLuaAudioTest() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    // The harness is destroyed before the variable is unset, so audio shuts down under the same
    // driver it started with.
    ~GameLuaAudioTest() override
    {
        harness.destroy();
        unsetenv("SDL_AUDIODRIVER");
    }

    // Builds a mono 16-bit output at 22050 Hz and one second of silence, 44100 bytes, named
    // 'clip'.
    game::Resources* makeOutput()
    {
        game::Resources* resources = harness.resources->getResources();
        audio::AudioFormat format;
        format.channels = 1;
        format.bitsPerSample = 16;
        format.samplesPerSecond = 22050;
        resources->createAudioOutput(format);
        std::vector<int16_t> silence(22050, 0);
        resources->createAudioFromData("clip", silence.data(), static_cast<int>(silence.size() * 2), format);
        return resources;
    }

    test::GameLuaHarness harness;
};

TEST_F(GameLuaAudioTest, StartUpAssetsLimitTheClipsPerTrack)
{
    GameLua& game = harness.start();
    game::Resources* resources = makeOutput();
    ASSERT_TRUE(resources->startAudioOutput());
    harness.writeData("scripts/blocks.lua", "wood = {}\n");
    harness.run("scriptPath = 'scripts'");
    // Runs with scriptPath pointing at a folder that holds blocks.lua. The limits checked below
    // are the ones in place afterwards.
    game.createStartUpAssets();
    struct Case
    {
        int track;
        int limit;
    };
    // Track 1 takes 4 clips, track 2 takes 6 and tracks 3 to 5 take 3 each. One clip more returns
    // -1.
    const Case cases[] = {{1, 4}, {2, 6}, {3, 3}, {4, 3}, {5, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.track);
        for (int i = 0; i < c.limit; ++i)
            EXPECT_GE(resources->playAudio("clip", 0.0f, true, c.track), 0);
        EXPECT_EQ(resources->playAudio("clip", 0.0f, true, c.track), -1);
    }
    // The script can set a limit of one clip on track 6.
    harness.run("setChannelCountLimit(6, 1)");
    EXPECT_GE(resources->playAudio("clip", 0.0f, true, 6), 0);
    EXPECT_EQ(resources->playAudio("clip", 0.0f, true, 6), -1);
}

TEST_F(GameLuaAudioTest, OutputStartsWithFocusWhenTheSettingsAllowAudio)
{
    struct Case
    {
        const char* name;
        bool focus;
        const char* setting;
        bool started;
    };
    // Output starts only with focus and with audioEnabled exactly the boolean true; the number 1
    // is not accepted.
    const Case cases[] = {
        {"focus and enabled", true, "true", true},
        {"no focus", false, "true", false},
        {"disabled", true, "false", false},
        {"not a boolean", true, "1", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case restarts the harness, so the previous case's settings and output do not carry
        // over.
        harness.destroy();
        GameLua& game = harness.start(std::string("settings.audioEnabled = ") + c.setting);
        game::Resources* resources = makeOutput();
        harness.app.audioFocus = c.focus;
        game.update(0.0f);
        EXPECT_EQ(resources->getAudioOutput()->isStarted(), c.started);
    }
}

TEST_F(GameLuaUpdateTest, ExportedTablesAndCallbackOrderStayAsRecorded)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the digests were recorded with x86-64 floating point";
#endif
    // SHA-1 of the trace up to every 15th frame, recorded when the export
    // wrote each field through its own string key.
    const char* recorded[] = {
        "2B5A7EC0BAD30DE83546591EFD06296885A59409", "E4D2C14458767D4B5A65723A0BF947050ECB012C",
        "5D78E7AAC78E2AECCE437A0DFA011CFF4F20CEDC", "B7F4350AF471740CE638BE79FB2C05E7C1208DC1",
        "AA24B57BB3A82F51071AB500BD200BEC12120955", "D3C25C1A439ECD4E57786914221282C45F1A747E",
        "590BB5E145B73AEC9D5E54F6E3AA29C514A8075A", "B0384490EFCC18C7F7BA5C2D9383B31C4026B447"};
    // frame % 6 picks the time, so frame 1 uses 0.02 and frame 6 uses 1/30, and the cycle repeats
    // every six frames.
    const float dts[] = {1.0f / 30.0f, 0.02f, 0.05f, 1.0f / 30.0f, 0.1f, 0.01f};
    GameLua& game = harness.start(test::physicsScript());
    harness.run(exportSceneScript);
    game.takeLevelTables();
    // Limits of -25 and 25 leave 'outside' at x 28 beyond the right edge.
    game.setLevelLimits(-25, 25);
    game.setPhysicsEnabled(true);
    std::string trace;
    for (int frame = 1; frame <= 120; ++frame)
    {
        game.update(dts[frame % 6]);
        // The trace keeps growing, so the digest at frame n covers frames 1 to n, and the first
        // mismatch names the first 15-frame span that changed.
        trace += "\nframe " + std::to_string(frame) + "\n" + exportFrame(harness);
        if (frame % 15 == 0)
        {
            // frame / 15 - 1 maps frames 15, 30, … 120 to indices 0 to 7.
            EXPECT_EQ(util::sha1(trace), recorded[frame / 15 - 1]) << "after frame " << frame;
        }
    }
    // The scene did reach the branches it is for.
    EXPECT_NE(trace.find("projectile shot block"), std::string::npos);
    EXPECT_NE(trace.find("dead linked"), std::string::npos);
    EXPECT_NE(trace.find("objects.world.faller.frozen=boolean:true"), std::string::npos);
    EXPECT_NE(trace.find("objects.world.outside.frozen=boolean:true"), std::string::npos);
    EXPECT_NE(trace.find("objects.world.bubble.xVel"), std::string::npos);
    EXPECT_NE(trace.find("rolling ROLL"), std::string::npos);
}

} // namespace
