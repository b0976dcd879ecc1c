/*
 * Stress test that feeds the game's Lua bridge and particle system numbers that break arithmetic:
 * NaN, both infinities, 0, −1 and 1e30. For each value it restarts GameLua and writes particle
 * definitions with every numeric key set to the value. It then creates one object per drawing case
 * and calls each native and particles function with the value in every numeric slot. After three
 * physics frames, the world's object count must be unchanged and no list may exceed its cap. No
 * recorded sprite call, vertex or render state may hold a non-finite number.
 */
#include "ObjectsTestSupport.h"

#include "lua/LuaException.h"

#include <box2d/box2d.h>

#include <cmath>

namespace
{

using test::FakeSpriteCall;

// Lua source text, spliced verbatim into scripts: 0/0, 1/0 and −1/0 evaluate to NaN, +inf and −inf
// in Lua.
const char* const VALUES[] = {"0/0", "1/0", "-1/0", "0", "-1", "1e30"};

// Numeric keys read from the top level of a particle definition.
const char* const TOP_KEYS[] = {"animationLoop", "lifeTime",      "gravityX",      "gravityY",
                                "minAngleVel",   "maxAngleVel",   "minScaleBegin", "maxScaleBegin",
                                "minScaleEnd",   "maxScaleEnd"};
// One valid table per emitter kind; definition e of a top-level key uses EMITTERS[e].
const char* const EMITTERS[] = {"emitter_box = {}", "emitter_circle = {minVel = 1, maxVel = 2}",
                                "emitter_bat = {targetX = 0.5, targetY = 0.5}"};
struct EmitterKey
{
    const char* emitter;
    const char* key;
};
// Numeric keys read from inside an emitter table, each paired with the emitter that owns it.
const EmitterKey EMITTER_KEYS[] = {{"emitter_box", "minVelX"},         {"emitter_box", "maxVelX"},
                                   {"emitter_box", "minVelY"},         {"emitter_box", "maxVelY"},
                                   {"emitter_circle", "minVel"},       {"emitter_circle", "maxVel"},
                                   {"emitter_circle", "minAngleEmitter"}, {"emitter_circle", "maxAngleEmitter"},
                                   {"emitter_bat", "targetX"},         {"emitter_bat", "targetY"}};

bool finite(float v)
{
    return std::isfinite(v);
}

class ObjectsBadInputTest : public test::ObjectsFixture
{
protected:
    // Resets Box2D's global maximum translation to 2 after each test, whatever the game set during
    // the run, so it cannot leak into later tests.
    ~ObjectsBadInputTest() override { b2SetMaxTranslation(2.0f); }

    /// Runs `code`; only the bridge's type errors may stop it.
    void call(const std::string& code)
    {
        try
        {
            run(code);
        }
        catch (const lua::LuaException& e)
        {
            ADD_FAILURE() << code << ": " << e.what();
        }
    }

    // Checks every float of a render state: translation, scale, origin, both rotation columns and
    // alpha.
    void expectFinite(const gfx::RenderState& s, const std::string& what)
    {
        EXPECT_TRUE(finite(s.translation.x) && finite(s.translation.y) && finite(s.scale.x) && finite(s.scale.y) &&
                    finite(s.origin.x) && finite(s.origin.y) && finite(s.rotation[0].x) && finite(s.rotation[0].y) &&
                    finite(s.rotation[1].x) && finite(s.rotation[1].y) && finite(s.alpha))
            << what;
    }

    // Scans everything the fake context recorded: each sprite call's position, size, four corners
    // and texture coordinates, and its captured render state. It also scans the positions of every
    // batched draw (w is not checked) and the context's current render state. The value and the
    // operation are named in each failure.
    void expectNothingNonFinite(const std::string& value)
    {
        for (const FakeSpriteCall& c : context().spriteCalls)
        {
            bool ok = finite(c.x) && finite(c.y) && finite(c.width) && finite(c.height);
            for (int i = 0; i < 4; ++i)
                ok = ok && finite(c.corners[i].x) && finite(c.corners[i].y) && finite(c.corners[i].z) &&
                     finite(c.textureCoords[i].x) && finite(c.textureCoords[i].y);
            EXPECT_TRUE(ok) << value << " " << c.operation;
            expectFinite(c.renderState, value + " " + c.operation);
        }
        for (const test::FakeDraw& d : context().draws)
            for (const float4& p : d.positions)
                EXPECT_TRUE(finite(p.x) && finite(p.y) && finite(p.z)) << value;
        expectFinite(context().renderState, value + " state");
    }
};

TEST_F(ObjectsBadInputTest, NumbersThatAreNotUsableDrawNothingBroken)
{
    for (const char* v : VALUES)
    {
        SCOPED_TRACE(v);
        const std::string V(v);
        // A fresh GameLua for each value, with the recorded calls cleared, so results from one
        // value cannot hide or cause failures for the next.
        restart();
        context().spriteCalls.clear();
        context().draws.clear();

        // Definitions: every numeric key with the value, under each emitter.
        std::string defs = "particleTable = { particles = { empty = { sprites = {}, emitter_box = {} }, "
                           "good = { sprites = {'P1', 'P2'}, lifeTime = 2, minScaleBegin = 1, maxScaleBegin = 1, "
                           "minScaleEnd = 2, maxScaleEnd = 2, emitter_box = {} },\n";
        // Names of the generated definitions, spawned one by one further down.
        std::vector<std::string> names;
        for (const char* key : TOP_KEYS)
            for (int e = 0; e < 3; ++e)
            {
                // For example "lifeTime1" is a definition using emitter_circle with lifeTime set
                // to the value.
                const std::string name = std::string(key) + std::to_string(e);
                names.push_back(name);
                defs += name + " = { sprites = {'P1', 'P3'}, animation = 'lifeTime', lifeTime = 2, minScaleBegin = 1, "
                               "maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1, " +
                        std::string(EMITTERS[e]) + ", " + key + " = " + V + " },\n";
            }
        for (const EmitterKey& k : EMITTER_KEYS)
        {
            // For example "emitter_box_minVelX".
            const std::string name = std::string(k.emitter) + "_" + k.key;
            names.push_back(name);
            defs += name + " = { sprites = {'P2'}, lifeTime = 2, minScaleBegin = 1, maxScaleBegin = 1, " +
                    std::string(k.emitter) + " = { minVel = 1, maxVel = 1, " + k.key + " = " + V + " } },\n";
        }
        defs += "} }\n";
        call(defs);
        // Globals read by the drawing code are set to the value as well.
        call("g_menu_particle_scale = " + V + " rubberBandPos = {x = " + V + ", y = " + V +
             "} g_launcher_scope_animation = " + V + " physicsToWorld = " + V +
             " currentProjectileName = 'massless'");

        // Objects of every pass, a massless projectile among them.
        call("createBox('massless', 'BOX', 3, 3, 1, 1, 0, 0.5, 0, true, false, 0) setColliderType('massless', 3) "
             "createBox('textured', 'BOX', 5, 5, 1, 1, 0, 0.5, 0, true, false, 0) setTexture('textured', 'tex') "
             "createBox('moving', 'BOX', 7, 5, 1, 1, 1, 0.5, 0, true, false, 0) "
             "createBox('stretched', 'BOX', 9, 5, 1, 1, 1, 0.5, 0, true, false, 0) setColliderType('stretched', 3) "
             "setObjectParameter('stretched', 6, 1) "
             "createBox('scaled', 'BOX', 11, 5, 1, 1, 1, 0.5, 0, true, false, 0) setColliderType('scaled', 4) "
             "createBox('front1', 'BOX', 13, 5, 1, 1, 1, 0.5, 0, true, false, 6) setColliderType('front1', 1) "
             "createBox('front5', 'BOX', 15, 5, 1, 1, 1, 0.5, 0, true, false, 6) setColliderType('front5', 5)");
        const int objectCount = harness.game->getTable("objects").getTable("world").size();

        // Every numeric argument of the natives and of particles.*.
        const std::string p3 = V + ", " + V + ", " + V;
        // Each argument list below puts the value in one or more slots while keeping the others
        // plain, so each slot is hit on its own.
        call("setObjectParameter('stretched', 5, " + V + ") setScale('scaled', " + V + ")");
        for (const std::string& args : std::vector<std::string>{V + ", 10, 10", "1, " + V + ", " + V, "0, 1, 1", "4, 1, 1", "0/0, 1, 1", "3, " + V + ", 1"})
        {
            call("addToTrajectory(" + args + ") addPuffToTrajectory(" + args + ")");
            call("startNewTrajectory() addToTrajectory(" + args + ") addPuffToTrajectory(" + args + ")");
        }
        // A plain trajectory after the bad ones, so later drawing has real points as well.
        call("addToTrajectory(1, 10, 10) addPuffToTrajectory(2, 20, 20)");
        for (const std::string& args : std::vector<std::string>{p3, V + ", 1, 1", "1, " + V + ", 1", "1, 1, " + V, "300, 400, 5"})
            call("drawLauncherScopeNative(" + args + ")");
        for (const std::string& args : std::vector<std::string>{V + ", 0, 100, 0, 10", "0, " + V + ", 100, 0, 10", "0, 0, " + V + ", 0, 10",
                                        "0, 0, 100, " + V + ", 10", "0, 0, 100, 0, " + V})
            call("drawRubberband(" + args + ", 'BAND') drawRubberband(" + args + ", 'NOSUCH')");
        call("drawLevelParticlesNative(" + V + ") setLevelLimits(" + V + ", " + V + ", " + V + ", " + V + ")");
        // Names of objects, sprites and sheets that do not exist must neither fail the script nor
        // create an object called 'nobody'.
        call("setSprite('nobody', 'BOX') setTexture('nobody', 'tex') setRollingSound('nobody', 'r') "
             "setSprite('moving', 'NOSUCH') setTexture('moving', 'nosheet')");
        // A definition with no sprites, spawned with plain numbers.
        call("particles.addParticles('empty', 3, 0, -1, 0, 0, 0, true, false)");
        for (const std::string& args : std::vector<std::string>{V + ", 0, -1, 1, 1, 0", "3, " + V + ", -1, 1, 1, 0", "3, 0, " + V + ", 1, 1, 0",
                                        "3, 0, -1, " + V + ", 1, 0", "3, 0, -1, 1, " + V + ", 0",
                                        "3, 0, -1, 1, 1, " + V})
        {
            // All four combinations of the two trailing flags, so that the in-game and menu lists
            // are both reached.
            for (const char* flags : {"true, false", "false, false", "true, true", "false, true"})
                call("particles.addParticles('good', " + args + ", " + flags + ")");
            call("particles.addLevelParticles('good', " + args + ", true)");
        }
        // Bad values for the limits, followed by spawns of 50 that must still respect the list
        // caps.
        call("particles.setSoftLimit(" + V + ", " + V + ") particles.setHardLimit(" + V + ")");
        call("particles.addParticles('good', 50, 0, -1, 1, 1, 0, false, false)"
             "particles.addLevelParticles('good', 50, 0, -1, 1, 1, 0, false)");
        call("particles.setSoftLimit(40, 0.5) particles.setHardLimit(" + V + ") "
             "particles.addParticles('good', 50, 0, -1, 1, 1, 0, false, true)");
        // Sane limits are restored before the per-definition spawns, so those spawns are governed
        // by the bad definition values and not by thinning.
        call("particles.setSoftLimit(40, 0.5) particles.setHardLimit(125)");
        for (const std::string& name : names)
            call("particles.addParticles('" + name + "', 3, 5, -5, 4, 4, 0.5, true, false) "
                 "particles.addParticles('" + name + "', 3, 100, 100, 4, 4, 0.5, true, true) "
                 "particles.addLevelParticles('" + name + "', 3, 5, -5, 4, 4, 0.5, true)");

        call("setPhysicsEnabled(true)");
        // Three physics frames of 1/30 s, each followed by every particle and game draw native, so
        // that bad state reached through motion or age is drawn too.
        for (int frame = 0; frame < 3; ++frame)
        {
            harness.game->update(1.0f / 30.0f);
            call("drawGameNative() drawParticlesNative() drawLevelParticlesNative(0) drawLevelParticlesNative(2) "
                 "drawMenuParticlesInAdvance()");
        }

        EXPECT_EQ(objectCount, harness.game->getTable("objects").getTable("world").size());
        EXPECT_EQ(0, harness.game->getTable("objects").getTable("world").isTable("nobody"));
        // MAX_LIST_SIZE bounds all three lists however the limits were set.
        EXPECT_LE(particles().getInGame().size(), size_t(Particles::MAX_LIST_SIZE));
        EXPECT_LE(particles().getMenu().size(), size_t(Particles::MAX_LIST_SIZE));
        EXPECT_LE(particles().getLevel().size(), size_t(Particles::MAX_LIST_SIZE));
        // Something must have been drawn, otherwise the finiteness checks below would pass
        // vacuously.
        EXPECT_FALSE(context().spriteCalls.empty());
        expectNothingNonFinite(V);
        if (V == "1e30")
        {
            // With 1e30 the menu list is expected to fill exactly to its cap, so the cap and not
            // the value is what bounds it.
            EXPECT_EQ(size_t(Particles::MAX_LIST_SIZE), particles().getMenu().size());
        }
    }
}

} // namespace
