#pragma once

class b2Contact;
class b2Fixture;
struct b2Manifold;

/// What the world's contact events do in the game. GameLua calls it from
/// inside b2World::Step (and from DestroyBody and SetType); an exception it
/// throws is held by GameLua until the world is unlocked.
class ContactHandler
{
public:
    virtual ~ContactHandler() {}

    virtual void beginContact(b2Contact* contact) = 0;
    virtual void endContact(b2Contact* contact) = 0;
    virtual void preSolve(b2Contact* contact, const b2Manifold* oldManifold) = 0;
    virtual bool shouldCollide(b2Fixture* a, b2Fixture* b) = 0;
};
