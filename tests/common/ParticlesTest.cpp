/*
 * Tests for the Particles system driven through GameLua. The particle definitions below are loaded
 * into particleTable before each test. Spawns go to three lists: in-game, level (layered) and
 * menu. The tests check the spawn limits, what each emitter kind sets, sprite animation,
 * lifetimes, the random sequence, camera and menu placement, and error reporting. They also cover
 * frame scheduling and sprites that outlive their sheet. Positions are checked through the
 * fixture's pivotOnScreen and the fake context's recorded sprite calls.
 */
#include "ObjectsTestSupport.h"

#include "lang/Log.h"
#include "lua/LuaException.h"

#include <set>

namespace
{

using test::FakeSpriteCall;

// Each entry isolates one behavior. still keeps a fixed place and a scale of 2, and targeted uses
// emitter_bat. missing and alsoMissing name sprites absent from the sheets, and empty has no
// sprites at all.
const char* DEFINITIONS = R"(
particleTable = { particles = {
  still = { sprites = {"P1"}, lifeTime = 10, randomizeBirthPosition = false,
            minScaleBegin = 2, maxScaleBegin = 2, minScaleEnd = 2, maxScaleEnd = 2,
            emitter_box = { minVelX = 0, maxVelX = 0, minVelY = 0, maxVelY = 0 } },
  box = { sprites = {"P1", "P2"}, lifeTime = 10, minScaleBegin = 1, maxScaleBegin = 1,
          emitter_box = { minVelX = 2, maxVelX = 2, minVelY = -3, maxVelY = 3 } },
  circle = { sprites = {"P1"}, lifeTime = 10, emitter_circle = { minVel = 1, maxVel = 5 } },
  targeted = { sprites = {"P1"}, lifeTime = 2, randomizeBirthPosition = false,
               emitter_bat = { targetX = 0.5, targetY = 0.5 } },
  animated = { sprites = {"P1", "P2", "P3", "P4"}, animation = "lifeTime", animationLoop = 2, lifeTime = 8,
               randomizeBirthPosition = false, emitter_box = {} },
  mixed = { sprites = {"P1", "P2", "P3", "P4"}, lifeTime = 3, gravityY = 2, minAngleVel = -1, maxAngleVel = 1,
            minScaleBegin = 0.5, maxScaleBegin = 1.5, minScaleEnd = 0, maxScaleEnd = 2,
            emitter_circle = { minVel = 1, maxVel = 5, minAngleEmitter = 10, maxAngleEmitter = 80 } },
  short = { sprites = {"P1"}, lifeTime = 2, randomizeBirthPosition = false, emitter_box = {} },
  missing = { sprites = {"NOPE"}, lifeTime = 5, emitter_box = {} },
  alsoMissing = { sprites = {"A_MISSING"}, lifeTime = 5, emitter_box = {} },
  empty = { sprites = {}, lifeTime = 5, emitter_box = {} },
}}
)";

class ParticlesTest : public test::ObjectsFixture
{
protected:
    ParticlesTest() { start(DEFINITIONS); }
};

TEST_F(ParticlesTest, LimitsThinAndCapEachSpawn)
{
    struct Case
    {
        const char* limits;
        float before;
        float count;
        bool ignore;
        size_t expected;
    };
    // Soft limit 40 with factor 0.5, hard limit 125. The expected sizes trace as follows: 30 +
    // 20·0.5 = 40; 120 + 10 = 130 capped to 125; 125 stays 125. Passing true for ignore skips both
    // limits (125 + 20 = 145). A soft limit of 10.9 is read as 10, so 20·0.25 = 5. A count of 2.5
    // yields 3.
    const Case cases[] = {
        {"", 30, 20, false, 40},
        {"", 120, 20, false, 125},
        {"", 125, 20, false, 125},
        {"", 125, 20, true, 145},
        {"particles.setSoftLimit(10.9, 0.25)", 0, 20, false, 5},
        {"", 0, 2.5f, false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        run("particles.clear('ingame') particles.setSoftLimit(40, 0.5) particles.setHardLimit(125) " +
            std::string(c.limits));
        // The starting particles are added directly with ignore set, so the limits never trim
        // them.
        particles().addParticles("box", c.before, 0, -1, 0, 0, 0, true, false);
        run("particles.addParticles('box', " + std::to_string(c.count) + ", 0, -1, 0, 0, 0, " +
            (c.ignore ? "true" : "false") + ", false)");
        EXPECT_EQ(c.expected, particles().getInGame().size());
    }
    run("particles.setSoftLimit(10.9, 0.25)");
    // The soft limit is stored as an integer, truncating 10.9 to 10, while the factor stays a
    // float.
    EXPECT_EQ(10, particles().getSoftLimit());
    EXPECT_FLOAT_EQ(0.25f, particles().getSoftFactor());
}

TEST_F(ParticlesTest, EmittersGiveTheirVelocities)
{
    // minVelX equals maxVelX, so every box particle's x velocity is exactly 2.
    run("particles.addParticles('box', 50, 0, -1, 10, 10, 0, true, false)");
    for (const Particles::Particle& p : particles().getInGame())
        EXPECT_EQ(2.0f, p.velocity.x);

    // A hundred circle particles must land in all four sign quadrants of velocity.
    run("particles.addParticles('circle', 100, 0, 0, 0, 0, 0, true, true)");
    std::set<int> quadrants;
    for (const Particles::Particle& p : particles().getMenu())
        quadrants.insert((p.velocity.x > 0 ? 1 : 0) + (p.velocity.y > 0 ? 2 : 0));
    EXPECT_EQ(4u, quadrants.size());

    run("particles.clear('menu') particles.addParticles('targeted', 1, 0, 0, 0, 0, 0, true, true)");
    ASSERT_EQ(1u, particles().getMenu().size());
    // The numbers match a target of (0.5·800, 0.5·600) = (400, 300) reached from (0, 0) over the
    // lifetime of 2: 400/2 = 200 and 300/2 = 150. Half a second later the particle is at (100,
    // 75).
    EXPECT_FLOAT_EQ(200.0f, particles().getMenu()[0].velocity.x);
    EXPECT_FLOAT_EQ(150.0f, particles().getMenu()[0].velocity.y);
    particles().update(0.5f, true);
    EXPECT_FLOAT_EQ(100.0f, particles().getMenu()[0].position.x);
    EXPECT_FLOAT_EQ(75.0f, particles().getMenu()[0].position.y);
}

TEST_F(ParticlesTest, AnAnimatedParticleRunsThroughItsSpritesPerLoop)
{
    run("particles.addParticles('animated', 1, 0, 0, 0, 0, 0, true, true)");
    std::vector<std::string> shown;
    // Eight one-second steps over a lifetime of 8 with two loops show each of the four sprites
    // once per loop. The held sprite must always be the one the name resolves to.
    for (int i = 0; i < 8; ++i)
    {
        particles().update(1.0f, true);
        ASSERT_EQ(1u, particles().getMenu().size());
        shown.push_back(particles().getMenu()[0].spriteName);
        EXPECT_EQ(sprite(shown.back()), particles().getMenu()[0].sprite.get());
    }
    EXPECT_EQ((std::vector<std::string>{"P1", "P2", "P3", "P4", "P1", "P2", "P3", "P4"}), shown);
}

TEST_F(ParticlesTest, WorldParticlesGoBelowGroundMenuParticlesAtTheEndOfTheirLife)
{
    run("particles.addParticles('short', 1, 0, 1, 0, 0, 0, true, false)"
        "particles.addParticles('short', 1, 0, 1, 0, 0, 0, true, true)");
    particles().update(1.0f, false);
    particles().update(1.0f, true);
    EXPECT_TRUE(particles().getInGame().empty());
    EXPECT_EQ(1u, particles().getMenu().size());
    // The menu particle survives one more second and is gone after half a second more, while the
    // world particle is already gone.
    particles().update(1.0f, true);
    EXPECT_EQ(1u, particles().getMenu().size());
    particles().update(0.5f, true);
    EXPECT_TRUE(particles().getMenu().empty());
}

TEST_F(ParticlesTest, LevelParticlesDrawOneRandomNumberFirst)
{
    // Same seed both times: a level spawn draws one extra random number first. After that number
    // is skipped, the in-game spawn gets an identical particle, but on layer 0 instead of layer 1
    // or 2.
    randomSeed(11);
    run("particles.addLevelParticles('mixed', 1, 5, -5, 4, 4, 0.3, true)");
    randomSeed(11);
    randomFloat();
    run("particles.addParticles('mixed', 1, 5, -5, 4, 4, 0.3, true, false)");
    const Particles::Particle& a = particles().getLevel().at(0);
    const Particles::Particle& b = particles().getInGame().at(0);
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.y, b.position.y);
    EXPECT_EQ(a.velocity.x, b.velocity.x);
    EXPECT_EQ(a.velocity.y, b.velocity.y);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.angularVelocity, b.angularVelocity);
    EXPECT_EQ(a.startScale, b.startScale);
    EXPECT_EQ(a.endScale, b.endScale);
    EXPECT_EQ(a.spriteName, b.spriteName);
    EXPECT_TRUE(a.layer == 1 || a.layer == 2);
    EXPECT_EQ(0, b.layer);
}

TEST_F(ParticlesTest, ParticlesLandWhereTheCameraPutsThem)
{
    run("setTopLeft(10, -80) setWorldScale(1.5) g_menu_particle_scale = 0.5 "
        "particles.addParticles('still', 1, 100, -50, 0, 0, 0, true, false)"
        "particles.addParticles('still', 1, 200, 100, 0, 0, 0, true, true)");
    // A level particle of each layer at the same place.
    for (uint32_t seed = 1; particles().getLevel().size() < 2 && seed < 100; ++seed)
    {
        randomSeed(seed);
        const size_t before = particles().getLevel().size();
        run("particles.addLevelParticles('still', 1, 100, -50, 0, 0, 0, true)");
        if (before == 1 && particles().getLevel()[1].layer == particles().getLevel()[0].layer)
            run("particles.clear('level')");
    }
    ASSERT_EQ(2u, particles().getLevel().size());
    const game::Sprite* p1 = sprite("P1");

    struct Case
    {
        const char* draw;
        float x, y, scale;
        size_t calls;
    };
    // The in-game particle at world (100, −50), with top-left (10, −80) and world scale 1.5, lands
    // at ((100−10)·1.5, (−50+80)·1.5) = (135, 45). Its scale is 1.5·2 = 3. Argument 2.7 doubles
    // both, and argument 0 draws both layers. The menu particle ignores the camera and has scale
    // 2·0.5 = 1.
    const Case cases[] = {
        {"drawParticlesNative()", 135, 45, 3, 1},
        {"drawLevelParticlesNative(2.7)", 270, 90, 6, 1},
        {"drawLevelParticlesNative(1)", 135, 45, 3, 1},
        {"drawLevelParticlesNative(0)", 135, 45, 3, 2},
        {"drawMenuParticlesInAdvance()", 200, 100, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.draw);
        context().spriteCalls.clear();
        run(c.draw);
        ASSERT_EQ(c.calls, context().spriteCalls.size());
        const FakeSpriteCall& call = context().spriteCalls[0];
        const float2 at = pivotOnScreen(call, p1);
        EXPECT_NEAR(c.x, at.x, 1e-3);
        EXPECT_NEAR(c.y, at.y, 1e-3);
        EXPECT_FLOAT_EQ(c.scale, call.renderState.scale.x);
        EXPECT_FLOAT_EQ(c.scale, call.renderState.scale.y);
    }
}

TEST_F(ParticlesTest, MissingSpritesAreReportedOnceAndListedAtTheEnd)
{
    run("particles.addParticles('missing', 3, 0, -1, 0, 0, 0, true, false)"
        "particles.addParticles('alsoMissing', 1, 0, -1, 0, 0, 0, true, false)"
        "particles.addParticles('missing', 1, 0, -1, 0, 0, 0, true, false)");
    // Particles with missing sprites are still created, so the list holds 5, but none are drawn.
    EXPECT_EQ(5u, particles().getInGame().size());
    context().spriteCalls.clear();
    run("drawParticlesNative()");
    EXPECT_TRUE(context().spriteCalls.empty());

    std::vector<std::string> messages;
    // Each missing name is reported once, in the order first seen, despite repeated spawns.
    for (const test::CapturedRecord& r : log.on("", lang::log::ERROR))
        messages.push_back(r.message);
    EXPECT_EQ((std::vector<std::string>{"!!! Missing particle sprite: NOPE\n",
                                        "!!! Missing particle sprite: A_MISSING\n"}),
              messages);
    // Earlier records are taken first so that only what the destroy logs is read next. Records
    // containing "alculatePlaytime" are then ignored.
    log.take();
    harness.destroy();
    messages.clear();
    for (const test::CapturedRecord& r : log.on("", lang::log::ERROR))
        if (r.message.find("alculatePlaytime") == std::string::npos)
            messages.push_back(r.message);
    // The closing list is sorted by name, unlike the first-seen order of the reports.
    EXPECT_EQ((std::vector<std::string>{"Missing particle sprites:\n", "A_MISSING\n", "NOPE\n"}), messages);
}

TEST_F(ParticlesTest, ADefinitionWithoutARequiredTableFailsAndIsReadAgainOnceCorrected)
{
    struct Case
    {
        const char* name;
        const char* table;
        const char* fix;
    };
    const Case cases[] = {
        {"nosprites", "{ lifeTime = 5, emitter_box = {} }", "particleTable.particles.nosprites.sprites = {'P1'}"},
        {"nobat", "{ sprites = {'P1'}, lifeTime = 5 }", "particleTable.particles.nobat.emitter_bat = {}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        run(std::string("particleTable.particles.") + c.name + " = " + c.table);
        const std::string spawn = std::string("particles.addParticles('") + c.name + "', 1, 0, -1, 0, 0, 0, true, true)";
        try
        {
            // The spawn must throw, naming the missing table.
            run(spawn);
            ADD_FAILURE() << "no exception";
        }
        catch (const lua::LuaException& e)
        {
            const std::string key = std::string(c.name) == "nosprites" ? "sprites" : "emitter_bat";
            EXPECT_NE(std::string::npos,
                      std::string(e.what()).find("Tried to get value " + key +
                                                 " from table, but type was NIL instead of TABLE"))
                << e.what();
        }
        // After the table is added, the same spawn must succeed, so the failed read is not cached.
        run(c.fix);
        const size_t before = particles().getMenu().size();
        run(spawn);
        EXPECT_EQ(before + 1, particles().getMenu().size());
    }
}

TEST_F(ParticlesTest, AnEmptySpriteListSpawnsNothingAndWarnsOnce)
{
    run("particles.addParticles('empty', 5, 0, -1, 0, 0, 0, true, false)"
        "particles.addParticles('empty', 5, 0, -1, 0, 0, 0, true, false)");
    EXPECT_TRUE(particles().getInGame().empty());
    // Two spawns from a definition with no sprites produce a single warning.
    EXPECT_EQ(1u, log.on("", lang::log::WARNING).size());
}

TEST_F(ParticlesTest, TheFrameUpdateAdvancesAndDrawsTheMenuListOncePerFrame)
{
    run("particles.addParticles('still', 1, 10, -10, 0, 0, 0, true, false)"
        "particles.addLevelParticles('still', 1, 10, -10, 0, 0, 0, true)"
        "particles.addParticles('still', 1, 20, 20, 0, 0, 0, true, true)"
        "g_menu_particle_scale = 1");
    context().spriteCalls.clear();
    // With physics off, a frame ages only the menu list and draws it once.
    harness.game->update(0.5f);
    EXPECT_EQ(0.0f, particles().getInGame()[0].age);
    EXPECT_EQ(0.0f, particles().getLevel()[0].age);
    EXPECT_EQ(0.5f, particles().getMenu()[0].age);
    EXPECT_EQ(1u, context().spriteCalls.size());

    // A script update() that draws the menu list itself still yields a single draw in that frame.
    run("function update() drawMenuParticlesInAdvance() end");
    context().spriteCalls.clear();
    harness.game->update(0.5f);
    EXPECT_EQ(1u, context().spriteCalls.size());

    // Turning physics on makes the frame age the in-game and level lists as well.
    run("function update() end setPhysicsEnabled(true)");
    harness.game->update(0.5f);
    EXPECT_EQ(0.5f, particles().getInGame()[0].age);
    EXPECT_EQ(0.5f, particles().getLevel()[0].age);

    run("clearParticles()");
    EXPECT_TRUE(particles().getInGame().empty());
    EXPECT_TRUE(particles().getLevel().empty());
    EXPECT_TRUE(particles().getMenu().empty());
}

TEST_F(ParticlesTest, ParticlesKeepDrawingSpritesOfAReleasedSheet)
{
    run("particles.addParticles('still', 1, 10, -10, 0, 0, 0, true, false)"
        "particles.addParticles('animated', 1, 20, 20, 0, 0, 0, true, true)"
        "g_menu_particle_scale = 1 _G.res.releaseSpriteSheet('sheet.dat')");
    // The sheet's sprites can no longer be looked up, yet drawing still produces a sprite call.
    EXPECT_EQ(nullptr, sprite("P1"));
    context().spriteCalls.clear();
    particles().update(1.5f, true);
    run("drawParticlesNative() drawMenuParticlesInAdvance()");
    EXPECT_EQ(1u, context().spriteCalls.size());
}

} // namespace
