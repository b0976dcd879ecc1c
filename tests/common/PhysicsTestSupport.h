#pragma once

#include "GameLua.h"
#include "PhysicsObject.h"

#include <box2d/box2d.h>

#include <string>

namespace test
{

/// The level tables the physics natives and the contact handlers need, and
/// script callbacks that record what the native side reports.
inline const char* physicsScript()
{
    return "objects.world = {}\n"
           "objects.joints = {}\n"
           "deadBlocks = {}\n"
           "blockTable = { damageFactors = { [''] = {}, std = { damageMultiplier = {}, velocityMultiplier = {} } } }\n"
           "scoreTable = { blocks = { score = 0 } }\n"
           "calls = {}\n"
           "function projectileCollision(p, k, damage, dealt)\n"
           "  calls[#calls + 1] = { 'projectile', p, k, damage, dealt }\n"
           "end\n"
           "function blockCollision(a, b, impact, hit)\n"
           "  calls[#calls + 1] = { 'block', a, b, impact, hit }\n"
           "end\n"
           "removed = 0\n"
           "function removeBlocks()\n"
           "  for name, t in _G.pairs(deadBlocks) do\n"
           "    removeObject(name)\n"
           "    deadBlocks[name] = nil\n"
           "    removed = removed + 1\n"
           "  end\n"
           "end\n";
}

inline PhysicsObject* objectOf(GameLua& game, const std::string& name)
{
    auto it = game.getPhysicsObjects().find(name);
    return it != game.getPhysicsObjects().end() ? it->second : nullptr;
}

} // namespace test
