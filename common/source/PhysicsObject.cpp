/*
 * Builds and exports the Box2D side of a PhysicsObject. createBody makes a body at x, y, static
 * when density is 0, then createFixture shapes it through makeShape. createFixture also stores the
 * record's address as the fixture's user data, which ofFixture reads back. recreateFixture
 * replaces the first fixture after a size change, and exportToLua copies the fields into a new Lua
 * table.
 */
#include "PhysicsObject.h"

#include "lua/LuaState.h"

#include <box2d/box2d.h>

PhysicsObject* PhysicsObject::ofFixture(b2Fixture* fixture)
{
    return fixture != nullptr ? reinterpret_cast<PhysicsObject*>(fixture->GetUserData().pointer) : nullptr;
}

void PhysicsObject::createBody()
{
    b2BodyDef def;
    def.position.Set(x, y);
    def.angularDamping = 1.0f;
    // Density 0 is the only way to a static body; any other value makes it dynamic.
    def.type = density != 0.0f ? b2_dynamicBody : b2_staticBody;
    body = world->CreateBody(&def);
    createFixture();
}

const b2Shape& PhysicsObject::makeShape(b2CircleShape& circle, b2PolygonShape& polygon) const
{
    if (shape == 0)
    {
        circle.m_radius = radius;
        return circle;
    }
    if (shape == 1)
    {
        polygon.SetAsBox(width * 0.5f, height * 0.5f);
        return polygon;
    }
    // For a polygon, at most b2_maxPolygonVertices vertices are copied, and Set builds their
    // convex hull.
    b2Vec2 points[b2_maxPolygonVertices];
    int count = 0;
    for (const auto& vertex : vertices)
    {
        if (count == b2_maxPolygonVertices)
            break;
        points[count++].Set(vertex.first, vertex.second);
    }
    polygon.Set(points, count);
    return polygon;
}

void PhysicsObject::createFixture()
{
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2FixtureDef def;
    // circle and polygon live on this frame. CreateFixture copies the shape, so they may go out of
    // scope afterwards.
    def.shape = &makeShape(circle, polygon);
    def.density = density;
    def.friction = friction;
    def.restitution = restitution;
    def.userData.pointer = userDataOf(this);
    body->CreateFixture(&def);
}

void PhysicsObject::recreateFixture()
{
    if (body->GetFixtureList() != nullptr)
        body->DestroyFixture(body->GetFixtureList());
    createFixture();
}

void PhysicsObject::exportToLua(lua::LuaTable& worldTable)
{
    lua::LuaTable table(worldTable.getState());
    table.set("name", name);
    table.set("sprite", spriteName);
    table.set("type", shape == 0 ? "circle" : shape == 1 ? "box" : "polygon");
    table.set("x", x);
    table.set("y", y);
    table.set("width", width);
    table.set("height", height);
    table.set("radius", radius);
    // Angle and velocities are exported as 0, whatever the body holds.
    table.set("angle", 0.0f);
    table.set("density", density);
    table.set("friction", friction);
    table.set("restitution", restitution);
    table.set("mass", body->GetMass());
    table.set("xVel", 0.0f);
    table.set("yVel", 0.0f);
    table.set("z_order", zOrder);
    luaTable = table;
    worldTable.set(name, table);
}
