/*
 * Shared fixture for the particle and object tests. The constructor writes both sheet files into
 * the harness folder before the resources load them, so sprites exist before any script runs.
 * Tests call start() or restart() before run(), particles() or any use of harness.game. The static
 * and lookup helpers turn a FakeSpriteCall captured by the fake context back into the screen point
 * of a sprite's pivot and the name of the sprite drawn.
 */
#pragma once

#include "GameLua.h"
#include "Particles.h"

#include "game/LuaResources.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "lang/Random.h"
#include "support/CapturingLogListener.h"
#include "support/ContainerFixtures.h"
#include "support/FakeContext.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test
{

/// A real GameLua on an 800 x 600 fake context with two sprite sheets of
/// 64 x 64 images, written as container files and loaded by the resources:
/// "sheet" with the particle, object, trail and band sprites and "tex" with
/// the texture sprite. The random sequence is seeded.
class ObjectsFixture : public ::testing::Test
{
protected:
    ObjectsFixture(int width = 800, int height = 600)
    {
        harness.context = new FakeContext(width, height);
        // The fake decoder reports 64 x 64 for any image, so the placeholder bytes written as
        // sheet.png decode to the size the sprite rectangles assume.
        harness.context->decodedWidth = 64;
        harness.context->decodedHeight = 64;
        writeFile(harness.folder.file("sheet.png"), "png");
        writeSheet("sheet.dat", {{"P1", 0, 0, 8, 8, 4, 4},
                                 {"P2", 8, 0, 8, 8, 4, 4},
                                 {"P3", 16, 0, 8, 8, 4, 4},
                                 {"P4", 24, 0, 8, 8, 4, 4},
                                 {"BOX", 0, 16, 32, 16, 16, 8},
                                 {"TALL", 32, 16, 8, 24, 2, 20},
                                 {"TRAIL_WHITE_1", 0, 40, 4, 4, 2, 2},
                                 {"TRAIL_WHITE_2", 4, 40, 4, 4, 2, 2},
                                 {"TRAIL_WHITE_3", 8, 40, 4, 4, 2, 2},
                                 {"PROJECTILE_SPECIAL", 12, 40, 4, 4, 2, 2},
                                 {"PARTICLE_LAUNCHERDOT", 16, 40, 4, 4, 2, 2},
                                 {"BAND", 8, 48, 16, 8, 0, 0}});
        // writeSheet always names sheet.png in its chunk, so both sheets point at the same image
        // file.
        writeSheet("tex.dat", {{"TEX", 0, 0, 16, 16, 0, 0}});
        harness.resources = new game::LuaResources(harness.state.get(), harness.context.get());
        resources()->createSpriteSheet("sheet.dat", false);
        resources()->createSpriteSheet("tex.dat", false);
        // A fixed seed makes each test's random spawns repeat from run to run.
        randomSeed(7);
    }

    void writeSheet(const std::string& name, const std::vector<SpriteRecord>& sprites)
    {
        // Wraps one sprite chunk in a container and writes it as raw bytes.
        Bytes bytes = container({sprtChunk("sheet.png", sprites)});
        writeFile(harness.folder.file(name), std::string(bytes.begin(), bytes.end()));
    }

    /// Starts GameLua with `objects.world` and the given script.
    GameLua& start(const std::string& script = std::string())
    {
        harness.start("objects.world = {}\n" + script);
        return *harness.game;
    }

    /// A new GameLua on the same resources.
    GameLua& restart(const std::string& script = std::string())
    {
        // The old GameLua is destroyed before the new one starts. Resources, context and folder
        // are kept.
        harness.game.reset();
        return start(script);
    }

    void run(const std::string& code) { harness.run(code); }

    game::Resources* resources() { return harness.resources->getResources(); }
    FakeContext& context() { return *harness.context; }
    Particles& particles() { return *harness.game->getParticles(); }
    game::Sprite* sprite(const std::string& name) { return resources()->getSprite(name); }

    /// The screen point where the drawn sprite's pivot lands.
    static float2 pivotOnScreen(const FakeSpriteCall& call, const game::Sprite* sprite)
    {
        // The pivot is offset from the origin, turned by the rotation columns, moved back by the
        // origin, shifted by the call position and translation, and then scaled. For example, with
        // no rotation, origin (4, 4), scale 3 and a pivot of (4, 4), a call at (40, 10) with no
        // translation lands at (3·44, 3·14) = (132, 42).
        const gfx::RenderState& s = call.renderState;
        const float qx = static_cast<float>(sprite->getPivotX()) - s.origin.x;
        const float qy = static_cast<float>(sprite->getPivotY()) - s.origin.y;
        const float rx = s.rotation[0].x * qx + s.rotation[1].x * qy;
        const float ry = s.rotation[0].y * qx + s.rotation[1].y * qy;
        return float2(s.scale.x * (call.x + s.translation.x + s.origin.x + rx),
                      s.scale.y * (call.y + s.translation.y + s.origin.y + ry));
    }

    /// The sprite whose texture coordinates the call drew.
    game::Sprite* spriteOf(const FakeSpriteCall& call)
    {
        // Sprites are matched by their first texture coordinate only. A sprite whose sheet has
        // been released looks up as null and is skipped.
        for (const char* name : {"P1", "P2", "P3", "P4", "BOX", "TALL", "TRAIL_WHITE_1", "TRAIL_WHITE_2",
                                 "TRAIL_WHITE_3", "PROJECTILE_SPECIAL", "PARTICLE_LAUNCHERDOT", "BAND"})
        {
            game::Sprite* s = sprite(name);
            if (s != nullptr && s->getTextureCoords()[0].x == call.textureCoords[0].x &&
                s->getTextureCoords()[0].y == call.textureCoords[0].y)
                return s;
        }
        return nullptr;
    }

    std::string nameOf(const FakeSpriteCall& call)
    {
        game::Sprite* s = spriteOf(call);
        // "?" marks a call whose texture coordinates match none of the listed sprites.
        return s != nullptr ? s->getName() : "?";
    }

    GameLuaHarness harness;
    // Captures log records; tests read them through log.on().
    CapturingLogListener log;
};

} // namespace test
