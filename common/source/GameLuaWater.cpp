/*
 * Applies buoyancy and drag once per physics step and handles objects entering and leaving the
 * water. Linear damping marks the state: zero means out of the water and 0.5 means in it, and each
 * change splashes after a level's first two seconds. Script calls made during a splash can change
 * the object map, so waterStep walks a copy of the names and waterSplash reports whether the
 * object survived.
 */
#include "GameLua.h"

#include "Particles.h"
#include "PhysicsObject.h"
#include "WaterForce.h"

#include "lang/Log.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

float lengthOf(const b2Vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

// Particles are placed in world units by scaling the physics position by physicsToWorld. Returns
// false when the name is gone, now maps to another object, or lost its body; the caller then skips
// the rest of that object.
bool GameLua::waterSplash(const std::string& name, PhysicsObject* object, const char* particleName)
{
    const float scale = getNumber("physicsToWorld");
    particles->addParticles(particleName, 3.0f, scale * object->x, scale * object->y, 10.0f, 10.0f, 0.0f, false,
                            false);
    call("playWaterSplash", object->colliderType == 3);
    // The script may have removed this object or reloaded the level.
    auto it = physicsObjects.find(name);
    return it != physicsObjects.end() && it->second == object && object->body != nullptr;
}

void GameLua::waterStep(float dt)
{
    // Levels without a numeric waterLevel have no water.
    if (!objectsTable.isNumber("waterLevel"))
        return;
    const float waterLevel = objectsTable.getNumber("waterLevel");
    const float maxDepth = getNumber("waterMaxBuoyancyDepth");
    const float gravityY = world->GetGravity().y;
    const float levelSeconds = getNumber("timeSinceLevelStart");

    // Script calls below may add or remove objects: walk a copy of the names
    // and find each object again.
    std::vector<std::string> names;
    names.reserve(physicsObjects.size());
    for (const auto& entry : physicsObjects)
        names.push_back(entry.first);

    for (const std::string& name : names)
    {
        auto it = physicsObjects.find(name);
        if (it == physicsObjects.end() || it->second->body == nullptr)
            continue;
        PhysicsObject* object = it->second;
        b2Body* body = object->body;
        const float mass = body->GetMass();
        const b2Vec2 velocity = body->GetLinearVelocity();
        const float x = object->x;
        const float y = object->y;
        const float speed = lengthOf(velocity);

        // Depth is y + waterLevel, so y = -waterLevel is the surface. Example: waterLevel 10 and y
        // -8 give a submersion of 2.
        if (y > -waterLevel && body->IsAwake() && mass > 0.0f)
        {
            lua::LuaTable t = objectsTable.getTable("world").getTable(name);
            WaterForce::Input in;
            in.mass = mass;
            in.velocityX = velocity.x;
            in.velocityY = velocity.y;
            in.gravityY = gravityY;
            in.submersion = y + waterLevel;
            in.maxBuoyancyDepth = maxDepth;
            in.colliderType = object->colliderType;
            in.circle = object->shape == 0;
            in.radius = object->radius;
            in.angle = object->angle;
            in.hasFloatability = t.isNumber("floatability");
            in.floatability = in.hasFloatability ? t.getNumber("floatability") : 1.0f;
            in.heavyGrenade = t.isBoolean("isHeavyGrenade") && t.getBoolean("isHeavyGrenade");
            const WaterForce::Result force = WaterForce::compute(in);
            if (!force.depthTermFinite && !waterDepthWarned)
            {
                LANG_LOG_WARNING("waterMaxBuoyancyDepth is 0, missing or not a number: full buoyancy used\n");
                waterDepthWarned = true;
            }

            // Zero damping means the object was out of the water, so this is its entry; within a
            // level's first two seconds it enters without a splash, and below speed 15 the
            // waterSplashUp particles are used.
            if (body->GetLinearDamping() == 0.0f)
            {
                if (levelSeconds > 2.0f &&
                    !waterSplash(name, object, speed < 15.0f ? "waterSplashUp" : "waterSplash"))
                    continue;
                body->SetLinearDamping(0.5f);
                t.set("waterTimerIsActive", true);
            }

            if (body->IsAwake())
            {
                bool withheld = false;
                // An object slower than 0.5 for two seconds of timeWithoutMoving gets no force
                // until it moves faster again, which resets the count to 0.
                if (speed < 0.5f)
                {
                    const float still = t.isNumber("timeWithoutMoving") ? t.getNumber("timeWithoutMoving") : 0.0f;
                    if (still >= 2.0f)
                        withheld = true;
                    else
                        t.set("timeWithoutMoving", still + dt);
                }
                else
                {
                    t.set("timeWithoutMoving", 0.0f);
                }
                // The force acts at an offset from the object's position, so it can also turn the
                // body.
                const float px = x + force.offsetX;
                const float py = y + force.offsetY;
                // A NaN floatability leaves nothing sensible to apply, and a
                // huge one a force that no body may take.
                if (!withheld && std::isfinite(force.fx) && std::isfinite(force.fy) && std::isfinite(px) &&
                    std::isfinite(py) && !applyForce(*object, b2Vec2(force.fx, force.fy), b2Vec2(px, py)) &&
                    !waterForceWarned)
                {
                    LANG_LOG_WARNING("The water force on %s is beyond the bounds of a force and is left out\n",
                                     name.c_str());
                    waterForceWarned = true;
                }
            }
        }
        else if (body->GetLinearDamping() != 0.0f && y < -waterLevel - 5.0f)
        {
            // Leaving takes rising 5 units above the surface, so a body bobbing at the line does
            // not switch state every step; an exit faster than 5 splashes.
            lua::LuaTable t = objectsTable.getTable("world").getTable(name);
            body->SetLinearDamping(0.0f);
            t.set("waterTimerIsActive", false);
            if (levelSeconds > 2.0f && lengthOf(body->GetLinearVelocity()) > 5.0f &&
                !waterSplash(name, object, "waterSplashUp"))
                continue;
        }

        // A collider type 4 object at or beyond the maximum buoyancy depth with zero vertical
        // velocity gets strength 0 and is listed in deadBlocks on each step this holds.
        if (object->colliderType == 4 && y + waterLevel >= maxDepth && body->GetLinearVelocity().y == 0.0f)
        {
            lua::LuaTable t = objectsTable.getTable("world").getTable(name);
            t.set("strength", 0.0f);
            getTable("deadBlocks").set(name, t);
        }
    }
}
