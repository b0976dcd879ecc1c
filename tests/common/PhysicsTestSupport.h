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
           "blockTable = { damageFactors = { [''] = {}, std = { damageMultiplier = {}, velocityMultiplier = "
           "{} } } }\n"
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

/// A projectile P of mass 2 (radius 0.5) moving at 15 along x, touching a
/// dynamic 1x1 block K of mass 1 (strength 2, defence 0.5) in the next
/// step; no gravity. removeBlocks records in `dead` whether each dead
/// block's table was its objects.world table.
inline const char* hitScript()
{
    return "setWorldGravity(0, 0)\n"
           "createCircle('P', '', 0, 0, 0.5, 2.5464791, 0, 0, true, 0)\n"
           "setColliderType('P', 3)\n"
           "objects.world.P.damageFactors = 'std'\n"
           "createBox('K', '', 1.1, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
           "objects.world.K.strength = 2\n"
           "objects.world.K.defence = 0.5\n"
           "objects.world.K.materialName = 'wood'\n"
           "setVelocity('P', 15, 0)\n"
           "dead = {}\n"
           "function removeBlocks()\n"
           "  for name, t in _G.pairs(deadBlocks) do\n"
           "    dead[name] = (t == objects.world[name])\n"
           "    removeObject(name)\n"
           "    deadBlocks[name] = nil\n"
           "  end\n"
           "end\n";
}

inline PhysicsObject* objectOf(GameLua& game, const std::string& name)
{
    auto it = game.getPhysicsObjects().find(name);
    return it != game.getPhysicsObjects().end() ? it->second : nullptr;
}

} // namespace test
