/*
 * Builds a scene of about a hundred bodies, runs it twice in fresh harnesses for 300 frames of
 * 1/30 s, and expects the same SHA-1 over the raw bits of every pose. It also expects the same
 * object count in both runs. The first run must show projectile hits and fewer objects than were
 * created, so blocks broke and were removed during the run. The hash is printed and recorded as a
 * test property.
 */
#include "GameLua.h"
#include "PhysicsObject.h"
#include "PhysicsTestSupport.h"

#include "support/GameLuaHarness.h"
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace
{

/// About 100 boxes: a ground, a pyramid of 78 breakable blocks, a
/// projectile fired into it, and two boxes held by a distance joint.
const char* sceneScript =
    "createBox('ground', '', 0, 10, 60, 1, 0, 0.5, 0, true, false, 0)\n"
    "local n = 0\n"
    "for row = 0, 11 do\n"
    "  for i = 0, 11 - row do\n"
    "    n = n + 1\n"
    "    local name = _G.string.format('block%03d', n)\n"
    "    createBox(name, '', 4 + i * 1.05 + row * 0.525, 9 - 0.5 - 0.2 - row * 1.2, 1, 1, 1, 0.6, 0.1, true, "
    "false, 0)\n"
    "    objects.world[name].strength = 3\n"
    "    objects.world[name].defence = 0.5\n"
    "    objects.world[name].materialName = 'wood'\n"
    "  end\n"
    "end\n"
    "for i = 1, 18 do\n"
    "  local name = _G.string.format('loose%02d', i)\n"
    "  createBox(name, '', -20 + i * 1.1, 8.8, 1, 1, 1, 0.6, 0, true, false, 0)\n"
    "end\n"
    "createBox('anchor', '', -5, 2, 1, 1, 0, 0.5, 0, true, false, 0)\n"
    "createBox('hanging', '', -2, 2, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "createJoint({ type = 1, name = 'rope', end1 = 'anchor', end2 = 'hanging', frequency = 0 })\n"
    "createCircle('shot', '', -3, 5, 0.5, 4, 0.5, 0, true, 0)\n"
    "setColliderType('shot', 3)\n"
    "objects.world.shot.damageFactors = 'std'\n"
    "setVelocity('shot', 30, 0)\n"
    "hits = 0\n"
    "function projectileCollision(p, k, damage, dealt) hits = hits + 1 end\n"
    "function blockCollision(a, b, impact, hit) end\n";

/// The SHA-1 over the bits of every body's x, y and angle in name order,
/// after 300 frames of 1/30 s.
std::string runScene(int& objects, float& hits)
{
    test::GameLuaHarness h;
    GameLua& game = h.start(test::physicsScript());
    h.run(sceneScript);
    game.takeLevelTables();
    game.setPhysicsEnabled(true);
    for (int i = 0; i < 300; ++i)
        game.update(1.0f / 30.0f);
    std::string bits;
    // Walks the objects in the order the container gives them, so both runs append the bodies in
    // the same order.
    for (const auto& entry : game.getPhysicsObjects())
    {
        const b2Body* body = entry.second->body;
        float values[3] = {body->GetPosition().x, body->GetPosition().y, body->GetAngle()};
        // Appends the raw bytes of the three floats, so a one-bit difference in any pose changes
        // the hash, with no rounding through text.
        bits.append(reinterpret_cast<const char*>(values), sizeof values);
    }
    // Counted after stepping, so blocks removed during the run are already gone.
    objects = static_cast<int>(game.getPhysicsObjects().size());
    hits = game.getNumber("hits");
    return util::sha1(bits);
}

TEST(PhysicsDeterminismTest, SameSceneGivesTheSamePoses)
{
    int objects1 = 0;
    int objects2 = 0;
    float hits1 = 0;
    float hits2 = 0;
    std::string first = runScene(objects1, hits1);
    std::string second = runScene(objects2, hits2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(objects1, objects2);
    // The projectile broke blocks and they were removed.
    EXPECT_GT(hits1, 0.0f);
    // 1 + 78 + 18 + 3 = 100 is the number of bodies created (ground, pyramid, loose boxes, and the
    // anchor, hanging box and shot), so a lower count means something was removed.
    EXPECT_LT(objects1, 1 + 78 + 18 + 3);
    std::cout << "pose hash after 300 frames: " << first << " (" << objects1 << " objects)" << std::endl;
    // Stores the hash in the test's output report as well as on standard output.
    RecordProperty("poseHash", first);
}

} // namespace
