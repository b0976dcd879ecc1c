#pragma once

#include <box2d/box2d.h>

namespace test
{

/// A 1 x 1 box of density 1 at `position`.
inline b2Body* addBox(b2World& world, b2BodyType type, const b2Vec2& position)
{
    b2BodyDef def;
    def.type = type;
    def.position = position;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.0f);
    return body;
}

} // namespace test
