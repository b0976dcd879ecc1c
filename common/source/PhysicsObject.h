#pragma once

#include "HeldSprite.h"

#include "gfx/Image.h"
#include "lang/Ptr.h"
#include "lua/LuaTable.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class b2Body;
class b2CircleShape;
class b2Fixture;
class b2PolygonShape;
class b2Shape;
class b2World;

namespace game
{
class Sprite;
}

/// One named object of the physics world. GameLua owns the records.
struct PhysicsObject
{
    struct Pose
    {
        float x;
        float y;
        float angle;
    };

    /// Row and column of the collision matrix.
    int colliderType = -1;
    /// 0 circle, 1 box, 2 polygon.
    int shape = -1;
    float width = -1.0f;
    float height = -1.0f;
    float density = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float drawScale = 1.0f;
    /// Not owned.
    b2World* world = nullptr;
    /// Destroyed only through the world.
    b2Body* body = nullptr;
    /// Polygon outline in body coordinates.
    std::vector<std::pair<float, float>> vertices;
    /// The two most recent steps' poses; GameLua's poseIndex names the newer.
    Pose poses[2] = {{0, 0, 0}, {0, 0, 0}};
    std::string rollingSound;
    /// The same table as objects.world[name].
    lua::LuaTable luaTable;
    float pendingVelocity[2] = {0, 0};
    /// The forces applied to the body since the world last cleared them,
    /// and their torque about the centre of mass.
    float forceSum[2] = {0, 0};
    float torqueSum = 0.0f;
    std::string name;
    std::string spriteName;
    /// Held with its sheet: scripts may release the sheet meanwhile.
    HeldSprite sprite;
    /// The image of the sheet named by setTexture; held for the same reason.
    lang::Ptr<gfx::Image> texture;
    float radius = -1.0f;
    /// The drawn (interpolated) pose.
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float zOrder = 0.0f;
    bool pendingVelocitySet = false;
    bool wasAwake = false;
    bool collides = false;
    bool destroyTimerActive = false;
    /// Whether a warning said that the pose guard put it back.
    bool restoreWarned = false;
    /// Seconds left.
    float destroyTimer = 0.0f;
    bool stretchEnabled = false;
    float stretch[4] = {1, 1, 1, 1};
    /// Radians.
    float phase = 0.0f;
    /// Seconds; counted down while not negative.
    float countdown = 0.0f;

    /// Creates the body from the fields (dynamic when `density` is not 0),
    /// then its fixture. The world must not be locked.
    void createBody();
    /// The fixture of `shape` with this record as its user data.
    void createFixture();
    /// The shape of the fields, in `circle` or `polygon`.
    const b2Shape& makeShape(b2CircleShape& circle, b2PolygonShape& polygon) const;
    /// Replaces the first fixture (after a size change).
    void recreateFixture();
    /// A new table with the object's fields, stored in `luaTable` and as
    /// `worldTable[name]`.
    void exportToLua(lua::LuaTable& worldTable);

    /// The record a fixture belongs to (its user data), or null.
    static PhysicsObject* ofFixture(b2Fixture* fixture);
    /// The user-data word that makes `object` the fixture's record.
    static uintptr_t userDataOf(PhysicsObject* object) { return reinterpret_cast<uintptr_t>(object); }
};
