/*
 * Builds and edits the physics objects that scripts name, and sets the world and view options.
 * Each create native first checks every argument through the physics_checks functions, before any
 * allocation. It then builds a PhysicsObject, checks its mass through addCheckedObject, and hands
 * it to addCreatedObject. addCreatedObject resets its runtime state, keys it by name in
 * physicsObjects, creates its Box2D body and exports it into the Lua "world" table. The per-object
 * setters look the object up by name and mostly do nothing for unknown names. Several of them
 * refuse or skip while the world is locked inside a step. applyForce and clearForces share
 * per-object force and torque sums, so each step's total can be checked before Box2D receives it.
 */
#include "GameLua.h"

#include "GameAppBase.h"
#include "PhysicsChecks.h"
#include "PhysicsObject.h"

#include "game/Resources.h"
#include "lang/FloatToInt.h"
#include "lang/Log.h"
#include "lang/Random.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "pf/Accelerometer.h"

#include <algorithm>
#include <cmath>
#include <memory>

// The physics objects: creation, the per-object natives and the world and
// view settings beside them.

using namespace physics_checks;

namespace
{

// One full turn, used to wrap rotations and to pick random phases.
const float TWO_PI = 6.2831855f;

// Rejects invalid material values before any object is allocated. Friction must be non-negative
// and within its maximum, and restitution finite and within its range.
void checkMaterial(const char* function, const std::string& name, float density, float friction,
                   float restitution)
{
    requireDensity(function, name, density);
    // Box2D mixes frictions with a square root: one negative value gives NaN.
    requireNotNegative(function, name, "friction", friction);
    requireWithin(function, name, "friction", friction, 0.0f, MAX_FRICTION);
    requireFinite(function, name, "restitution", restitution);
    requireWithin(function, name, "restitution", restitution, 0.0f, MAX_RESTITUTION);
}

/// The shape of `object` with its radius replaced.
const b2Shape& shapeWithRadius(const PhysicsObject& object, float radius, b2CircleShape& circle,
                               b2PolygonShape& polygon)
{
    // Only circles (shape 0) take the radius; other shapes come back as they are. circle and
    // polygon are the caller's storage, so the returned reference lives as long as they do.
    if (object.shape != 0)
        return object.makeShape(circle, polygon);
    circle.m_radius = radius;
    return circle;
}

void checkPosition(const char* function, const std::string& name, float x, float y)
{
    requireCoordinate(function, name, "x", x);
    requireCoordinate(function, name, "y", y);
}

/// Box2D asserts on these while a step runs; the original release build
/// ignored them, so they are skipped with a warning.
bool skippedWhileLocked(const char* function, const std::string& name, const b2World* world)
{
    // Callers return quietly when this reports true.
    if (!world->IsLocked())
        return false;
    LANG_LOG_WARNING("%s: skipped during a physics step\n", callName(function, name).c_str());
    return true;
}

} // namespace

// applyImpulse and the joint natives get the raw Lua state, as they read a variable number of
// arguments; the script's "print" reaches printText.
void GameLua::registerPhysicsNatives()
{
    setMethod("createBox", this, &GameLua::createBox);
    setMethod("createCircle", this, &GameLua::createCircle);
    setMethod("createPolygon", this, &GameLua::createPolygon);
    setMethod("resizeCircle", this, &GameLua::resizeCircle);
    setMethod("setColliderType", this, &GameLua::setColliderType);
    setMethod("setScale", this, &GameLua::setScale);
    setMethod("setObjectParameter", this, &GameLua::setObjectParameter);
    setRawMethod("applyImpulse", this, &GameLua::applyImpulse);
    setMethod("applyForceNative", this, &GameLua::applyForceNative);
    setMethod("setPosition", this, &GameLua::setPosition);
    setMethod("setRotation", this, &GameLua::setRotation);
    setMethod("setVelocity", this, &GameLua::setVelocity);
    setMethod("setAngularVelocity", this, &GameLua::setAngularVelocity);
    setMethod("setLinearDamping", this, &GameLua::setLinearDamping);
    setMethod("setFriction", this, &GameLua::setFriction);
    setMethod("setRestitution", this, &GameLua::setRestitution);
    setMethod("setDensity", this, &GameLua::setDensity);
    setMethod("setSleeping", this, &GameLua::setSleeping);
    setMethod("removeObject", this, &GameLua::removeObject);
    setMethod("setWorldGravity", this, &GameLua::setWorldGravity);
    setMethod("setPhysicsEnabled", this, &GameLua::setPhysicsEnabled);
    setMethod("isPhysicsEnabled", this, &GameLua::isPhysicsEnabled);
    setMethod("setPhysicsSimulationScale", this, &GameLua::setPhysicsSimulationScale);
    setMethod("setEditing", this, &GameLua::setEditing);
    setMethod("setWorldScale", this, &GameLua::setWorldScale);
    setMethod("setTopLeft", this, &GameLua::setTopLeft);
    setMethod("setBGColor", this, &GameLua::setBGColor);
    setMethod("setAccelerometerActive", this, &GameLua::setAccelerometerActive);
    setMethod("print", this, &GameLua::printText);

    setRawMethod("createJoint", this, &GameLua::createJoint);
    setRawMethod("setJointParameters", this, &GameLua::setJointParameters);
    setMethod("checkJointLimits", this, &GameLua::checkJointLimits);
    setMethod("destroyJoint", this, &GameLua::destroyJoint);
}

// Null both for an unknown name and for an object without a body.
b2Body* GameLua::findBody(const std::string& name) const
{
    PhysicsObject* object = findObject(name);
    return object != nullptr ? object->body : nullptr;
}

// Takes ownership of object: the map keeps the raw pointer until removeObject deletes it.
void GameLua::addCreatedObject(PhysicsObject* object, lua::LuaTable& worldTable)
{
    // A second object of a name replaces the first whole: body, joints and
    // record, so no invisible body stays behind.
    if (physicsObjects.count(object->name) != 0)
        removeObject(object->name);
    object->world = world.get();
    object->colliderType = 0;
    // Both stored poses start at the creation point with angle 0.
    object->poses[0] = object->poses[1] = {object->x, object->y, 0.0f};
    object->angle = 0.0f;
    object->pendingVelocitySet = false;
    object->wasAwake = false;
    object->destroyTimerActive = false;
    object->stretchEnabled = false;
    object->destroyTimer = 0.0f;
    object->phase = 0.0f;
    object->countdown = 0.0f;
    object->texture = nullptr;
    // Registered before the body is created and exported, under the same name the duplicate check
    // used.
    physicsObjects[object->name] = object;
    object->createBody();
    object->exportToLua(worldTable);
}

// Density 0 skips the mass check. The unique_ptr deletes the object if checkMass leaves by an
// exception, and is released once the check passes.
void GameLua::addCheckedObject(const char* function, PhysicsObject* object, lua::LuaTable& worldTable)
{
    if (object->density != 0.0f)
    {
        b2CircleShape circle;
        b2PolygonShape polygon;
        std::unique_ptr<PhysicsObject> held(object);
        checkMass(function, object->name, "density", object->makeShape(circle, polygon), object->density);
        held.release();
    }
    addCreatedObject(object, worldTable);
}

void GameLua::checkMassChange(const char* function, const char* argument, const PhysicsObject& object,
                              const b2Shape& shape, float density)
{
    // A zero density gives no mass to check.
    if (density == 0.0f)
        return;
    const ShapeMass mass = checkMass(function, object.name, argument, shape, density);
    // A static body takes its mass only when it turns dynamic.
    if (object.body->GetType() == b2_dynamicBody)
        checkJointEnds(function, object.name, argument, object.body, mass);
}

void GameLua::checkJointEnds(const char* function, const std::string& name, const char* argument,
                             const b2Body* body, const ShapeMass& mass) const
{
    // The new mass centre in world space, used with each joint anchor.
    const b2Vec2 centre = b2Mul(body->GetTransform(), mass.centre);
    // Walks every joint on the body. The summed inverse mass at both anchors, with this body's new
    // mass, must stay under the limit, and weld joints must also fit their lever.
    for (const b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        b2Joint* joint = edge->joint;
        bool isA = joint->GetBodyA() == body;
        double inverse = inverseMassAt(mass, centre, isA ? joint->GetAnchorA() : joint->GetAnchorB()) +
                         inverseMassAt(edge->other, isA ? joint->GetAnchorB() : joint->GetAnchorA());
        if (inverse > MAX_JOINT_INVERSE_MASS)
            refuse(function, name,
                   std::string(argument) + " leaves the object too light for the joint \"" +
                       jointName(joint) + "\"");
        if (joint->GetType() == e_weldJoint &&
            !weldLeverFits(mass, centre, isA ? joint->GetAnchorA() : joint->GetAnchorB()))
            refuse(function, name,
                   std::string(argument) + " leaves the object too small for the lever of the joint \"" +
                       jointName(joint) + "\"");
    }
}

// Returns false and changes nothing when the step's running total would fail forcesFit. Static and
// kinematic bodies report success without applying anything.
bool GameLua::applyForce(PhysicsObject& object, const b2Vec2& force, const b2Vec2& point)
{
    b2Body* body = object.body;
    // Box2D keeps no force on other bodies.
    if (body->GetType() != b2_dynamicBody)
        return true;
    const b2Vec2 sum(object.forceSum[0] + force.x, object.forceSum[1] + force.y);
    // Torque adds r × F: a force (0, 10) at 1 m to the right of the centre adds 10.
    const float torque = object.torqueSum + b2Cross(point - body->GetWorldCenter(), force);
    if (!forcesFit(body, sum, torque, PHYSICS_STEP))
        return false;
    body->ApplyForce(force, point, true);
    object.forceSum[0] = sum.x;
    object.forceSum[1] = sum.y;
    object.torqueSum = torque;
    return true;
}

// Resets the running sums together with Box2D's forces, so the next step's checks start from zero.
void GameLua::clearForces()
{
    world->ClearForces();
    for (auto& entry : physicsObjects)
    {
        PhysicsObject* object = entry.second;
        object->forceSum[0] = object->forceSum[1] = 0.0f;
        object->torqueSum = 0.0f;
    }
}

// The second-to-last bool is unnamed and unused. All checks run before the allocation, so a
// rejected call allocates nothing.
void GameLua::createBox(std::string name, std::string sprite, float x, float y, float width, float height,
                        float density, float friction, float restitution, bool collides, bool, float zOrder)
{
    const char* function = "createBox";
    requireUnlocked(function, name, world.get());
    checkPosition(function, name, x, y);
    requireSize(function, name, "width", width);
    requireSize(function, name, "height", height);
    checkMaterial(function, name, density, friction, restitution);
    lua::LuaTable worldTable = objectsTable.getTable("world");

    PhysicsObject* object = new PhysicsObject;
    object->shape = 1;
    object->density = density;
    object->friction = friction;
    object->restitution = restitution;
    object->width = width;
    object->height = height;
    object->name = name;
    object->spriteName = sprite;
    // An empty sprite name skips the lookup. A failed lookup leaves no sprite, and drawGameNative
    // then skips the object.
    if (!sprite.empty())
        object->sprite = resources->getSprite(sprite);
    object->x = x;
    object->y = y;
    object->zOrder = zOrder;
    object->collides = collides;
    addCheckedObject(function, object, worldTable);
}

void GameLua::createCircle(std::string name, std::string sprite, float x, float y, float radius,
                           float density, float friction, float restitution, bool overrideVelocity,
                           float zOrder)
{
    const char* function = "createCircle";
    requireUnlocked(function, name, world.get());
    checkPosition(function, name, x, y);
    requireSize(function, name, "radius", radius);
    checkMaterial(function, name, density, friction, restitution);
    lua::LuaTable worldTable = objectsTable.getTable("world");

    PhysicsObject* object = new PhysicsObject;
    object->shape = 0;
    object->density = density;
    object->friction = friction;
    object->restitution = restitution;
    object->radius = radius;
    object->name = name;
    object->spriteName = sprite;
    if (!sprite.empty())
        object->sprite = resources->getSprite(sprite);
    object->x = x;
    object->y = y;
    object->zOrder = zOrder;
    // Circles always collide.
    object->collides = true;
    addCheckedObject(function, object, worldTable);
    // Pushed only after addCheckedObject returns, so a circle refused by the mass check is never
    // listed. removeObject takes it off the list.
    if (overrideVelocity)
        velocityOverrideObjects.push_back(object);
}

void GameLua::createPolygon(std::string name, std::string sprite, float x, float y, lua::LuaTable points,
                            float density, float friction, float restitution, bool collides, bool,
                            float zOrder)
{
    const char* function = "createPolygon";
    requireUnlocked(function, name, world.get());
    checkPosition(function, name, x, y);
    checkMaterial(function, name, density, friction, restitution);
    std::vector<std::pair<float, float>> vertices;
    // One point past the limit is enough to refuse the outline.
    for (int i = 1; i <= b2_maxPolygonVertices + 1 && points.isTable(i); ++i)
    {
        lua::LuaTable point = points.getTable(i);
        vertices.emplace_back(point.getNumber("x"), point.getNumber("y"));
    }
    bool dropsPoints = false;
    bool clockwise = false;
    // checkPolygon reports through the two flags whether points are dropped for the convex hull
    // and whether the order is reversed.
    checkPolygon(function, name, vertices, dropsPoints, clockwise);
    lua::LuaTable worldTable = objectsTable.getTable("world");
    if (dropsPoints)
        LANG_LOG_WARNING("createPolygon: the outline of %s is not convex; its convex hull is used\n",
                         name.c_str());
    if (clockwise)
        LANG_LOG_WARNING("createPolygon: the outline of %s runs clockwise; it is turned round\n",
                         name.c_str());

    PhysicsObject* object = new PhysicsObject;
    object->shape = 2;
    object->density = density;
    object->friction = friction;
    object->restitution = restitution;
    object->vertices = vertices;
    object->name = name;
    object->spriteName = sprite;
    if (!sprite.empty())
    {
        object->sprite = resources->getSprite(sprite);
        if (object->sprite == nullptr)
            LANG_LOG_ERROR("Sprite not found: %s\n", sprite.c_str());
    }
    object->x = x;
    object->y = y;
    object->zOrder = zOrder;
    object->collides = collides;
    addCheckedObject(function, object, worldTable);
}

void GameLua::resizeCircle(std::string name, float radius)
{
    const char* function = "resizeCircle";
    // The radius is checked before the lookup, so a bad radius is refused even for an unknown
    // name.
    requireSize(function, name, "radius", radius);
    PhysicsObject* object = findObject(name);
    if (object == nullptr || skippedWhileLocked(function, name, world.get()))
        return;
    b2CircleShape circle;
    b2PolygonShape polygon;
    // The mass is checked with the new shape before the radius is stored and the fixture rebuilt.
    checkMassChange(function, "radius", *object, shapeWithRadius(*object, radius, circle, polygon),
                    object->density);
    object->radius = radius;
    object->recreateFixture();
}

void GameLua::setColliderType(std::string name, int type)
{
    // The type indexes the collision matrix.
    if (type < 0 || type >= COLLIDER_TYPES)
        refuse("setColliderType", name, "type must be 0 to 5, not " + std::to_string(type));
    PhysicsObject* object = findObject(name);
    if (object != nullptr)
        object->colliderType = type;
}

void GameLua::setScale(std::string name, float scale)
{
    PhysicsObject* object = findObject(name);
    // drawGameNative uses drawScale only for types 3 and 4 without stretch; 0 skips the object
    // there.
    if (object != nullptr)
        object->drawScale = scale;
}

void GameLua::setObjectParameter(std::string name, float parameter, float value)
{
    PhysicsObject* object = findObject(name);
    if (object == nullptr)
        return;
    // Parameter codes: 2 sets the body type (non-zero means dynamic), 5 sets both stretch factors,
    // 6 turns stretching on when the value truncates to 1, and 7 picks a random phase. All other
    // codes are ignored.
    switch (lang::floatToInt(parameter))
    {
    case 2:
    {
        if (skippedWhileLocked("setObjectParameter", name, world.get()))
            return;
        const b2BodyType type = value != 0.0f ? b2_dynamicBody : b2_staticBody;
        // A static body's mass and joints are checked only when it is about to turn dynamic. With
        // density 0 the joints are checked against an empty ShapeMass.
        if (type == b2_dynamicBody && object->body->GetType() != b2_dynamicBody)
        {
            // Checked as the dynamic body Box2D is about to make.
            b2CircleShape circle;
            b2PolygonShape polygon;
            const ShapeMass mass = object->density != 0.0f
                                       ? checkMass("setObjectParameter", name, "value",
                                                   object->makeShape(circle, polygon), object->density)
                                       : ShapeMass();
            checkJointEnds("setObjectParameter", name, "value", object->body, mass);
        }
        object->body->SetType(type);
        // SetType ends the body's contacts outside a step.
        rethrowContactError();
        break;
    }
    case 5:
        for (float& stretch : object->stretch)
            stretch = value;
        break;
    case 6:
        object->stretchEnabled = lang::floatToInt(value) == 1;
        break;
    case 7:
        object->phase = randomFloat() * TWO_PI;
        object->countdown = 0.0f;
        break;
    default:
        break;
    }
}

// Script arguments: name, ix, iy and an optional px, py. The point is used only when at least five
// arguments are given; otherwise the impulse acts at the body's position. No values are returned
// to Lua.
int GameLua::applyImpulse(lua::LuaState* state)
{
    const char* function = "applyImpulse";
    std::string name = state->toString(1);
    float ix = state->toNumber(2);
    float iy = state->toNumber(3);
    requireWithin(function, name, "ix", ix, -MAX_FORCE, MAX_FORCE);
    requireWithin(function, name, "iy", iy, -MAX_FORCE, MAX_FORCE);
    bool atPoint = state->getTop() >= 5;
    float px = 0.0f;
    float py = 0.0f;
    if (atPoint)
    {
        px = state->toNumber(4);
        py = state->toNumber(5);
        requireCoordinate(function, name, "px", px);
        requireCoordinate(function, name, "py", py);
    }
    PhysicsObject* object = findObject(name);
    if (object == nullptr)
        return 0;
    b2Vec2 point = atPoint ? b2Vec2(px, py) : object->body->GetPosition();
    // Checked before Box2D sees the impulse.
    checkImpulse(function, name, object->body, b2Vec2(ix, iy), point);
    object->body->ApplyLinearImpulse(b2Vec2(ix, iy), point, true);
    return 0;
}

void GameLua::applyForceNative(std::string name, float fx, float fy, float px, float py)
{
    const char* function = "applyForceNative";
    requireWithin(function, name, "fx", fx, -MAX_FORCE, MAX_FORCE);
    requireWithin(function, name, "fy", fy, -MAX_FORCE, MAX_FORCE);
    requireCoordinate(function, name, "px", px);
    requireCoordinate(function, name, "py", py);
    PhysicsObject* object = findObject(name);
    // An unknown object is ignored; a force that fails applyForce is refused with the speed limits
    // in the message.
    if (object != nullptr && !applyForce(*object, b2Vec2(fx, fy), b2Vec2(px, py)))
        refuse(
            function, name,
            "fx and fy with the forces before them in this step would change the speed of the object by more "
            "than " +
                std::to_string(static_cast<int>(MAX_SPEED)) + " m/s or " +
                std::to_string(static_cast<int>(MAX_ANGULAR_SPEED)) + " rad/s");
}

void GameLua::setPosition(std::string name, float x, float y)
{
    const char* function = "setPosition";
    checkPosition(function, name, x, y);
    PhysicsObject* object = findObject(name);
    if (object == nullptr || skippedWhileLocked(function, name, world.get()))
        return;
    object->body->SetTransform(b2Vec2(x, y), object->body->GetAngle());
    object->luaTable.set("x", x);
    object->luaTable.set("y", y);
    object->x = x;
    object->y = y;
    // Both poses take the new place, matching how addCreatedObject sets them at creation.
    for (PhysicsObject::Pose& pose : object->poses)
    {
        pose.x = x;
        pose.y = y;
    }
}

void GameLua::setRotation(std::string name, float angle)
{
    const char* function = "setRotation";
    requireFinite(function, name, "angle", angle);
    PhysicsObject* object = findObject(name);
    if (object == nullptr || skippedWhileLocked(function, name, world.get()))
        return;
    // Wraps into [0, 2π): -1 becomes 5.283 and 7 becomes 0.717.
    float a = std::fmod(angle, TWO_PI);
    if (a < 0.0f)
        a += TWO_PI;
    object->body->SetTransform(object->body->GetPosition(), a);
    object->luaTable.set("angle", a);
    object->angle = a;
    for (PhysicsObject::Pose& pose : object->poses)
        pose.angle = a;
}

void GameLua::setVelocity(std::string name, float vx, float vy)
{
    // Limits are checked before the lookup, so they apply even to unknown names.
    requireWithin("setVelocity", name, "vx", vx, -MAX_SPEED, MAX_SPEED);
    requireWithin("setVelocity", name, "vy", vy, -MAX_SPEED, MAX_SPEED);
    PhysicsObject* object = findObject(name);
    if (object != nullptr)
        object->body->SetLinearVelocity(b2Vec2(vx, vy));
}

void GameLua::setAngularVelocity(std::string name, float w)
{
    requireWithin("setAngularVelocity", name, "w", w, -MAX_ANGULAR_SPEED, MAX_ANGULAR_SPEED);
    PhysicsObject* object = findObject(name);
    if (object != nullptr)
        object->body->SetAngularVelocity(w);
}

void GameLua::setLinearDamping(std::string name, float damping)
{
    // Box2D damps with 1 / (1 + h * c): negative values speed bodies up and
    // -30 divides by zero.
    requireNotNegative("setLinearDamping", name, "damping", damping);
    requireWithin("setLinearDamping", name, "damping", damping, 0.0f, MAX_DAMPING);
    PhysicsObject* object = findObject(name);
    if (object == nullptr)
    {
        // Unlike the other setters, an unknown name here is logged.
        LANG_LOG_ERROR("Body name : %s", name.c_str());
        return;
    }
    object->body->SetLinearDamping(damping);
}

void GameLua::setFriction(std::string name, float friction)
{
    requireNotNegative("setFriction", name, "friction", friction);
    requireWithin("setFriction", name, "friction", friction, 0.0f, MAX_FRICTION);
    PhysicsObject* object = findObject(name);
    if (object == nullptr)
        return;
    object->friction = friction;
    // Every fixture of the body gets the value, not only the first.
    for (b2Fixture* f = object->body->GetFixtureList(); f != nullptr; f = f->GetNext())
        f->SetFriction(friction);
}

void GameLua::setRestitution(std::string name, float restitution)
{
    requireWithin("setRestitution", name, "restitution", restitution, 0.0f, MAX_RESTITUTION);
    PhysicsObject* object = findObject(name);
    if (object == nullptr)
        return;
    object->restitution = restitution;
    for (b2Fixture* f = object->body->GetFixtureList(); f != nullptr; f = f->GetNext())
        f->SetRestitution(restitution);
}

void GameLua::setDensity(std::string name, float density)
{
    requireDensity("setDensity", name, density);
    PhysicsObject* object = findObject(name);
    if (object == nullptr)
        return;
    // The mass check uses only the first fixture's shape.
    if (b2Fixture* fixture = object->body->GetFixtureList())
        checkMassChange("setDensity", "density", *object, *fixture->GetShape(), density);
    object->density = density;
    // The mass is kept until something else recomputes it.
    for (b2Fixture* f = object->body->GetFixtureList(); f != nullptr; f = f->GetNext())
        f->SetDensity(density);
}

void GameLua::setSleeping(std::string name, bool sleeping)
{
    PhysicsObject* object = findObject(name);
    if (object != nullptr)
        object->body->SetAwake(!sleeping);
}

void GameLua::removeObject(std::string name)
{
    // Box2D's DestroyBody returns without destroying during a step, while
    // the record would be deleted under the fixture's user data.
    requireUnlocked("removeObject", name, world.get());
    auto it = physicsObjects.find(name);
    if (it != physicsObjects.end())
    {
        PhysicsObject* object = it->second;
        // Dropped from the velocity override list first, so no dangling pointer stays there.
        velocityOverrideObjects.erase(
            std::remove(velocityOverrideObjects.begin(), velocityOverrideObjects.end(), object),
            velocityOverrideObjects.end());
        if (object->body != nullptr)
            world->DestroyBody(object->body);
        physicsObjects.erase(it);
        delete object;
    }
    // Runs even when no object had the name, clearing any joints still recorded under it.
    removeJointsOf(name);
    // DestroyBody ends the body's contacts outside a step.
    rethrowContactError();
}

void GameLua::setWorldGravity(float x, float y)
{
    // World-level checks pass an empty object name.
    requireWithin("setWorldGravity", std::string(), "x", x, -MAX_GRAVITY, MAX_GRAVITY);
    requireWithin("setWorldGravity", std::string(), "y", y, -MAX_GRAVITY, MAX_GRAVITY);
    world->SetGravity(b2Vec2(x, y));
}

void GameLua::setPhysicsSimulationScale(float scale)
{
    physicsSimulationScale = scale;
}

void GameLua::setEditing(bool on)
{
    editing = on;
}

void GameLua::setWorldScale(float scale)
{
    // minWorldScale comes from the Lua global when it is a number, else 1.
    minWorldScale = isNumber("minWorldScale") ? getNumber("minWorldScale") : 1.0f;
    worldScale = scale;
    // The previous zoom too: the frame update adds half of any difference.
    app->zoom = scale;
    app->previousZoom = scale;
    app->tweenStart = scale;
    // With all zoom values equal and the tween ended, the view jumps to the new scale.
    app->endZoomTween();
}

void GameLua::setTopLeft(float x, float y)
{
    // drawGameNative uses this as the negated camera translation.
    topLeft = float2(x, y);
}

void GameLua::setBGColor(float r, float g, float b)
{
    // NaN counts as 0: truncating it would give a negative component that
    // spills into the other channels.
    auto component = [](float c) -> uint32_t
    {
        if (!(c > 0.0f))
            return 0;
        if (c > 255.0f)
            return 255;
        return static_cast<uint32_t>(lang::floatToInt(c));
    };
    // Packed as 0xRRGGBB: r = 300, g = 128, b = NaN gives 0xFF8000.
    backgroundColour = component(r) << 16 | component(g) << 8 | component(b);
}

void GameLua::setAccelerometerActive(bool active)
{
    if (active)
        accelerometer->start();
    else
        accelerometer->stop();
    accelerometerActive = active;
    // The filtered value restarts from 0 whenever the accelerometer is switched.
    filteredAccelerationX = 0.0f;
}

void GameLua::printText(std::string text)
{
    // Script text goes to the log at INFO level with no source location.
    lang::log::write(nullptr, nullptr, std::string(), 0, lang::log::INFO, "%s", text.c_str());
}
