#include "PhysicsObject.h"

#include <box2d/box2d.h>

PhysicsObject* PhysicsObject::ofFixture(b2Fixture* fixture)
{
    return fixture != nullptr ? reinterpret_cast<PhysicsObject*>(fixture->GetUserData().pointer) : nullptr;
}
