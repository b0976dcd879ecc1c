/*
 * Builds Box2D joints between named physics objects from Lua definition tables and keeps each one
 * in two places: a JointRecord in `jointRecords` (or in `destroyLinks` for type 5), and a Lua
 * table under the joint's name in `objectsTable.joints`. `createJoint` validates every argument
 * and makes the Box2D joint. It then checks the joint's anchors against mass limits, and destroys
 * the joint again if they fail. `setJointParameters` changes the motor, limit or spring values of
 * an existing joint, validating them before anything is applied. `checkJointLimits` reverses a
 * motor that has reached a limit. `destroyJoint` and `removeJointsOf` drop records and tables;
 * when a destroy link's `end1` goes, a timer starts on its `end2`.
 */
#include "GameLua.h"

#include "Box2DAdapter.h"
#include "PhysicsChecks.h"
#include "PhysicsObject.h"

#include "lang/FloatToInt.h"
#include "lang/Log.h"
#include "lua/LuaState.h"

#include <cmath>

// Joints and destroy links between named objects.

using namespace physics_checks;

namespace
{

// Default upper limit of a revolute joint, in radians (half a turn).
const float PI = 3.14159265f;

// A key that is missing, or holds a non-number such as a string, gives `fallback`.
float numberOr(const lua::LuaTable& table, const char* key, float fallback)
{
    return table.isNumber(key) ? table.getNumber(key) : fallback;
}

// As `numberOr`, for booleans; a number such as 1 is not taken as true.
bool booleanOr(const lua::LuaTable& table, const char* key, bool fallback)
{
    return table.isBoolean(key) ? table.getBoolean(key) : fallback;
}

void checkLimits(const char* function, const std::string& name, float lower, float upper)
{
    // Radians or metres; the solver multiplies the distance to a limit by
    // the step rate and an end's mass.
    requireWithin(function, name, "lowerLimit", lower, -MAX_COORDINATE, MAX_COORDINATE);
    requireWithin(function, name, "upperLimit", upper, -MAX_COORDINATE, MAX_COORDINATE);
    // Box2D asserts on reversed limits.
    if (lower > upper)
        refuse(function, name, "lowerLimit is above upperLimit");
}

/// Motor values of a revolute or prismatic joint table.
struct Motor
{
    // Whether the motor is enabled; the default comes from the joint type (off for revolute, on
    // for prismatic).
    bool motor;
    // Target speed, bounded symmetrically by `maxMotorSpeed` of the joint type.
    float speed;
    // Maximum torque for a revolute joint, or maximum force for a prismatic one, stored under the
    // same key for both.
    float maxTorque;
    bool limit;
    // Limits in radians (revolute) or metres (prismatic); `checkLimits` keeps lower <= upper.
    float lower;
    float upper;
};

/// The bounds of a motor's speed: rad/s for a revolute joint, m/s for a prismatic one.
float maxMotorSpeed(const b2RevoluteJoint*)
{
    return MAX_ANGULAR_SPEED;
}

float maxMotorSpeed(const b2PrismaticJoint*)
{
    return MAX_SPEED;
}

// The speed must lie in [-maxSpeed, maxSpeed] and the torque or force in [0, MAX_FORCE].
void checkMotor(const char* function, const std::string& name, float speed, float maxSpeed, float maxTorque)
{
    requireWithin(function, name, "motorSpeed", speed, -maxSpeed, maxSpeed);
    requireNotNegative(function, name, "maxTorque", maxTorque);
    requireWithin(function, name, "maxTorque", maxTorque, 0.0f, MAX_FORCE);
}

// The frequency has no lower bound apart from being finite; the damping ratio must lie in [0,
// MAX_DAMPING_RATIO].
void checkSpring(const char* function, const std::string& name, float frequency, float dampingRatio)
{
    // 0 or less is a rod; the spring's stiffness grows with the square.
    requireFinite(function, name, "frequency", frequency);
    if (frequency > MAX_FREQUENCY)
        refuse(function, name,
               "frequency must not be above " + std::to_string(static_cast<int>(MAX_FREQUENCY)));
    requireNotNegative(function, name, "dampingRatio", dampingRatio);
    requireWithin(function, name, "dampingRatio", dampingRatio, 0.0f, MAX_DAMPING_RATIO);
}

// Fills every field, using the caller's defaults for `motor`, `limit` and `upper`, with 0 for the
// lower limit and speed and 10000 for the torque. Example: a revolute definition with no motor
// fields gives motor off, limit off and limits 0..PI. The values are checked before being
// returned, so the joint definition built from them has passed the checks.
Motor readMotor(const char* function, const std::string& name, const lua::LuaTable& def, bool motor,
                bool limit, float upper, float maxSpeed)
{
    Motor m;
    m.motor = booleanOr(def, "motor", motor);
    m.speed = numberOr(def, "motorSpeed", 0.0f);
    m.maxTorque = numberOr(def, "maxTorque", 10000.0f);
    m.limit = booleanOr(def, "limit", limit);
    m.lower = numberOr(def, "lowerLimit", 0.0f);
    m.upper = numberOr(def, "upperLimit", upper);
    checkMotor(function, name, m.speed, maxSpeed, m.maxTorque);
    checkLimits(function, name, m.lower, m.upper);
    return m;
}

// Mirrors the applied values into the joint's Lua table so that a script reading it sees what the
// joint was given.
void writeMotor(lua::LuaTable& table, const Motor& m)
{
    table.set("motor", m.motor);
    table.set("motorSpeed", m.speed);
    table.set("maxTorque", m.maxTorque);
    table.set("limit", m.limit);
    table.set("lowerLimit", m.lower);
    table.set("upperLimit", m.upper);
}

// Overloads picked by the joint pointer type inside `applyMotor`: revolute joints take a torque
// and prismatic joints a force.
void setMaxMotor(b2RevoluteJoint* joint, float value)
{
    joint->SetMaxMotorTorque(value);
}

void setMaxMotor(b2PrismaticJoint* joint, float value)
{
    joint->SetMaxMotorForce(value);
}

/// The motor and limit fields of `def` that are present, checked first and
/// then applied to the joint and written into its table.
template <class J>
void applyMotor(const char* function, const std::string& name, const lua::LuaTable& def, lua::LuaTable& table,
                J* joint)
{
    // The current limits are the base, because `SetLimits` takes both and the definition may
    // supply only one.
    float lower = joint->GetLowerLimit();
    float upper = joint->GetUpperLimit();
    // An absent speed or torque is checked as 0, which always passes. Every check runs before the
    // first setter below.
    checkMotor(function, name, def.isNumber("motorSpeed") ? def.getNumber("motorSpeed") : 0.0f,
               maxMotorSpeed(joint), def.isNumber("maxTorque") ? def.getNumber("maxTorque") : 0.0f);
    // Each new limit goes with the current other one.
    if (def.isNumber("lowerLimit"))
    {
        lower = def.getNumber("lowerLimit");
        checkLimits(function, name, lower, upper);
    }
    if (def.isNumber("upperLimit"))
    {
        upper = def.getNumber("upperLimit");
        checkLimits(function, name, lower, upper);
    }
    if (def.isBoolean("motor"))
    {
        joint->EnableMotor(def.getBoolean("motor"));
        table.set("motor", def.getBoolean("motor"));
    }
    if (def.isNumber("motorSpeed"))
    {
        joint->SetMotorSpeed(def.getNumber("motorSpeed"));
        table.set("motorSpeed", def.getNumber("motorSpeed"));
    }
    if (def.isNumber("maxTorque"))
    {
        setMaxMotor(joint, def.getNumber("maxTorque"));
        table.set("maxTorque", def.getNumber("maxTorque"));
    }
    if (def.isBoolean("limit"))
    {
        joint->EnableLimit(def.getBoolean("limit"));
        table.set("limit", def.getBoolean("limit"));
    }
    // Example: limits 0..3 with only `upperLimit = 2` in the definition gives `SetLimits(0, 2)`.
    // Only the keys that were given are written back into the table.
    if (def.isNumber("lowerLimit") || def.isNumber("upperLimit"))
    {
        joint->SetLimits(lower, upper);
        if (def.isNumber("lowerLimit"))
            table.set("lowerLimit", lower);
        if (def.isNumber("upperLimit"))
            table.set("upperLimit", upper);
    }
}

} // namespace

// Reads the definition table from the top of the Lua stack and returns no Lua results. All checks
// on type, coordinates and ends come before the world or the tables are changed.
int GameLua::createJoint(lua::LuaState* state)
{
    const char* function = "createJoint";
    lua::LuaTable def = state->toTable(state->getTop());
    std::string name = def.getString("name");
    std::string end1 = def.getString("end1");
    std::string end2 = def.getString("end2");
    if (!def.isNumber("type"))
        refuse(function, name, "type is missing");
    // Truncated as an int conversion would; NaN gives a value out of range.
    int type = lang::floatToInt(def.getNumber("type"));
    if (type < 1 || type > 5)
        refuse(function, name, "type must be 1 to 5");
    // Joints cannot be made while the world is locked, as it is during a step or a contact
    // callback.
    requireUnlocked(function, name, world.get());
    int coordType = 0;
    if (def.isNumber("coordType"))
    {
        // Floored so that 1.9 counts as 1. A non-finite or huge value becomes -1, which matches
        // none of the anchor cases below.
        float value = std::floor(def.getNumber("coordType"));
        coordType = std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : -1;
    }
    // The four coordinates are read and range-checked for every type, including destroy links.
    float x1 = def.getNumber("x1");
    float x2 = def.getNumber("x2");
    float y1 = def.getNumber("y1");
    float y2 = def.getNumber("y2");
    requireCoordinate(function, name, "x1", x1);
    requireCoordinate(function, name, "y1", y1);
    requireCoordinate(function, name, "x2", x2);
    requireCoordinate(function, name, "y2", y2);

    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    // A destroy link (type 5) makes no Box2D joint, so it needs no bodies and both pointers stay
    // null.
    if (type != 5)
    {
        bodyA = findBody(end1);
        bodyB = findBody(end2);
        if (bodyA == nullptr)
            refuse(function, name, "end1 \"" + end1 + "\" names no object");
        if (bodyB == nullptr)
            refuse(function, name, "end2 \"" + end2 + "\" names no object");
        // Two distinct bodies are required for a joint.
        if (bodyA == bodyB)
            refuse(function, name, "end1 and end2 name the same object");
    }
    // Looked up before anything is made, so a missing table leaves nothing behind.
    lua::LuaTable joints = objectsTable.getTable("joints");

    lua::LuaTable table(getState());
    table.set("name", name);
    table.set("end1", end1);
    table.set("end2", end2);
    // Lua numbers are floats here, so the type and coordType are stored as numbers.
    table.set("type", static_cast<float>(type));
    table.set("coordType", static_cast<float>(coordType));

    JointRecord record;
    record.name = name;
    record.end1 = end1;
    record.end2 = end2;
    record.coordType = coordType;
    // By default the two connected bodies do not collide with each other.
    bool collideConnected = booleanOr(def, "collideConnected", false);

    if (type == 1)
    {
        // Spring defaults when the definition does not give them: 4 for the frequency and 0.5 for
        // the damping ratio.
        float frequency = numberOr(def, "frequency", 4.0f);
        float dampingRatio = numberOr(def, "dampingRatio", 0.5f);
        checkSpring(function, name, frequency, dampingRatio);
        b2DistanceJointDef jointDef;
        jointDef.bodyA = bodyA;
        jointDef.bodyB = bodyB;
        // `GetPosition` is the body origin. Any other coordType keeps these positions as the
        // anchors that are written back.
        b2Vec2 anchorA = bodyA->GetPosition();
        b2Vec2 anchorB = bodyB->GetPosition();
        b2Vec2 written[2] = {anchorA, anchorB};
        if (coordType == 0)
        {
            jointDef.localAnchorA.SetZero();
            jointDef.localAnchorB.SetZero();
            // Example: origins at (0,0) and (3,4) give a length of 5.
            jointDef.length = (anchorB - anchorA).Length();
        }
        else if (coordType == 1)
        {
            // Kept as designed: the anchors are the call's arguments 6 to 9,
            // whatever comes last.
            float ax = state->toNumber(6);
            float ay = state->toNumber(7);
            float bx = state->toNumber(8);
            float by = state->toNumber(9);
            for (float value : {ax, ay, bx, by})
                requireCoordinate(function, name, "an anchor", value);
            anchorA.Set(ax, ay);
            anchorB.Set(bx, by);
            jointDef.localAnchorA = anchorA - bodyA->GetPosition();
            jointDef.localAnchorB = anchorB - bodyB->GetPosition();
            jointDef.length = (anchorB - anchorA).Length();
            written[0] = anchorA;
            written[1] = anchorB;
        }
        else if (coordType == 2)
        {
            // With coordType 2, x1,y1 and x2,y2 are anchors in each body's local frame, and those
            // local values are what the table stores.
            jointDef.localAnchorA.Set(x1, y1);
            jointDef.localAnchorB.Set(x2, y2);
            anchorA = bodyA->GetWorldPoint(jointDef.localAnchorA);
            anchorB = bodyB->GetWorldPoint(jointDef.localAnchorB);
            jointDef.length = (anchorB - anchorA).Length();
            written[0] = jointDef.localAnchorA;
            written[1] = jointDef.localAnchorB;
        }
        // Coincident anchors would give length 0; the length is raised to at least
        // `b2_linearSlop`.
        jointDef.length = b2Max(jointDef.length, b2_linearSlop);
        jointDef.collideConnected = collideConnected;
        // The spring's coefficients come from the frequency, the damping ratio and the effective
        // mass at the two world anchors.
        box2d_adapter::setDistanceSpring(
            jointDef, frequency, dampingRatio,
            box2d_adapter::distanceEffectiveMass(bodyA, bodyB, bodyA->GetWorldPoint(jointDef.localAnchorA),
                                                 bodyB->GetWorldPoint(jointDef.localAnchorB)));
        record.joint = world->CreateJoint(&jointDef);
        record.frequency = frequency;
        record.dampingRatio = dampingRatio;
        table.set("x1", written[0].x);
        table.set("y1", written[0].y);
        table.set("x2", written[1].x);
        table.set("y2", written[1].y);
        table.set("frequency", frequency);
        table.set("dampingRatio", dampingRatio);
        // Stored as 1 or 0 here, where the other joint types store a boolean.
        table.set("collideConnected", collideConnected ? 1.0f : 0.0f);
    }
    else if (type == 2)
    {
        // Each end's point is given in its own body's frame, and the weld sits midway between them
        // in world space. Example: a = (0,0) and b = (2,0) give an anchor at (1,0).
        b2Vec2 a = bodyA->GetWorldPoint(b2Vec2(x1, y1));
        b2Vec2 b = bodyB->GetWorldPoint(b2Vec2(x2, y2));
        b2WeldJointDef jointDef;
        jointDef.Initialize(bodyA, bodyB, 0.5f * (a + b));
        jointDef.collideConnected = collideConnected;
        record.joint = world->CreateJoint(&jointDef);
        table.set("collideConnected", collideConnected);
    }
    else if (type == 3)
    {
        // Revolute defaults: motor off, limit off, limits 0..PI. The pivot is x1,y1 in end1's
        // frame.
        Motor m = readMotor(function, name, def, false, false, PI, MAX_ANGULAR_SPEED);
        b2RevoluteJointDef jointDef;
        jointDef.Initialize(bodyA, bodyB, bodyA->GetWorldPoint(b2Vec2(x1, y1)));
        jointDef.enableMotor = m.motor;
        jointDef.motorSpeed = m.speed;
        jointDef.maxMotorTorque = m.maxTorque;
        jointDef.enableLimit = m.limit;
        jointDef.lowerAngle = m.lower;
        jointDef.upperAngle = m.upper;
        jointDef.collideConnected = collideConnected;
        record.joint = world->CreateJoint(&jointDef);
        writeMotor(table, m);
        // `backAndForth` is only recorded in the table; nothing in this function reads it.
        table.set("backAndForth", booleanOr(def, "backAndForth", false));
        table.set("collideConnected", collideConnected);
    }
    else if (type == 4)
    {
        // Prismatic defaults: motor on, limit on, translation 0..5 metres.
        Motor m = readMotor(function, name, def, true, true, 5.0f, MAX_SPEED);
        b2Vec2 axis(numberOr(def, "worldAxisX", 0.0f), numberOr(def, "worldAxisY", 0.0f));
        requireFinite(function, name, "worldAxisX", axis.x);
        requireFinite(function, name, "worldAxisY", axis.y);
        // In double: the square of a large component overflows, and Box2D
        // leaves an axis shorter than its epsilon as it is.
        double length =
            std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y);
        if (length == 0.0)
            LANG_LOG_WARNING("createJoint: the prismatic joint %s has no axis\n", name.c_str());
        else if (std::fabs(length - 1.0) > 1e-3)
            LANG_LOG_WARNING("createJoint: the axis of the prismatic joint %s is made unit length\n",
                             name.c_str());
        // Example: axis (3,4) has length 5, logs the warning and becomes (0.6, 0.8). A zero axis
        // stays (0,0), and the table keeps the axis as given.
        b2Vec2 unit = length > 0.0
                          ? b2Vec2(static_cast<float>(axis.x / length), static_cast<float>(axis.y / length))
                          : b2Vec2(0.0f, 0.0f);
        b2PrismaticJointDef jointDef;
        jointDef.Initialize(bodyA, bodyB, bodyA->GetWorldPoint(b2Vec2(x1, y1)), unit);
        jointDef.enableLimit = m.limit;
        jointDef.lowerTranslation = m.lower;
        jointDef.upperTranslation = m.upper;
        jointDef.enableMotor = m.motor;
        jointDef.motorSpeed = m.speed;
        jointDef.maxMotorForce = m.maxTorque;
        jointDef.collideConnected = collideConnected;
        record.joint = world->CreateJoint(&jointDef);
        writeMotor(table, m);
        table.set("worldAxisX", axis.x);
        table.set("worldAxisY", axis.y);
        table.set("collideConnected", collideConnected);
        table.set("backAndForth", booleanOr(def, "backAndForth", true));
    }
    else
    {
        // Seconds are not implied here; the value is copied to the target's `destroyTimer` by
        // `removeJointsOf`. It defaults to 1 and must be finite.
        float timer = numberOr(def, "destroyTimer", 1.0f);
        requireFinite(function, name, "destroyTimer", timer);
        table.set("destroyTimer", timer);
    }
    // The distance joint already wrote its resolved anchors; the other types store the coordinates
    // as given.
    if (type != 1)
    {
        table.set("x1", x1);
        table.set("x2", x2);
        table.set("y1", y1);
        table.set("y2", y2);
    }
    if (record.joint != nullptr)
    {
        b2Joint* joint = record.joint;
        // The anchors are known only now; the joint goes again when refused.
        double inverse =
            inverseMassAt(bodyA, joint->GetAnchorA()) + inverseMassAt(bodyB, joint->GetAnchorB());
        // Written as `!(x <= max)` so that a NaN sum is refused too.
        if (!(inverse <= MAX_JOINT_INVERSE_MASS))
        {
            world->DestroyJoint(record.joint);
            refuse(function, name,
                   "end1 and end2 are too light for joint anchors this far from their centres");
        }
        // Welds also need each anchor's lever arm from its body's centre to fit that body's mass.
        if (type == 2 && (!weldLeverFits(massOf(bodyA), bodyA->GetWorldCenter(), joint->GetAnchorA()) ||
                          !weldLeverFits(massOf(bodyB), bodyB->GetWorldCenter(), joint->GetAnchorB())))
        {
            world->DestroyJoint(record.joint);
            refuse(function, name,
                   "x1, y1, x2 and y2 put the weld too far from the centres of end1 and end2");
        }
    }
    // Destroy links are kept apart from joints, so the lookups that walk `jointRecords`
    // (parameters, names, limits) never see them.
    if (type == 5)
        destroyLinks.push_back(record);
    else
        jointRecords.push_back(record);
    // Keyed by name, so the table holds the latest definition made under that name.
    joints.set(name, table);
    return 0;
}

// Only records in `jointRecords` are searched, so a destroy link or an unknown name returns
// without doing anything.
int GameLua::setJointParameters(lua::LuaState* state)
{
    const char* function = "setJointParameters";
    lua::LuaTable def = state->toTable(state->getTop());
    std::string name = def.getString("name");
    JointRecord* record = nullptr;
    for (JointRecord& r : jointRecords)
    {
        if (r.name == name)
        {
            record = &r;
            break;
        }
    }
    if (record == nullptr)
        return 0;
    lua::LuaTable joints = objectsTable.getTable("joints");
    // If the joint has no table, the changes are written to a fresh table that is not stored
    // anywhere.
    lua::LuaTable table = joints.isTable(name) ? joints.getTable(name) : lua::LuaTable(getState());
    b2Joint* joint = record->joint;
    b2JointType type = joint->GetType();

    // Weld joints have no adjustable parameters and fall through with nothing changed.
    if (type == e_revoluteJoint)
        applyMotor(function, name, def, table, static_cast<b2RevoluteJoint*>(joint));
    else if (type == e_prismaticJoint)
        applyMotor(function, name, def, table, static_cast<b2PrismaticJoint*>(joint));
    else if (type == e_distanceJoint)
    {
        // Starts from the stored values so that one field can change alone; both values are
        // checked before either is applied.
        float frequency = record->frequency;
        float dampingRatio = record->dampingRatio;
        if (def.isNumber("frequency"))
            frequency = def.getNumber("frequency");
        if (def.isNumber("dampingRatio"))
            dampingRatio = def.getNumber("dampingRatio");
        checkSpring(function, name, frequency, dampingRatio);
        if (def.isNumber("frequency") || def.isNumber("dampingRatio"))
        {
            box2d_adapter::setDistanceSpring(static_cast<b2DistanceJoint*>(joint), frequency, dampingRatio);
            record->frequency = frequency;
            record->dampingRatio = dampingRatio;
            if (def.isNumber("frequency"))
                table.set("frequency", frequency);
            if (def.isNumber("dampingRatio"))
                table.set("dampingRatio", dampingRatio);
        }
    }
    return 0;
}

// A linear search; an unknown joint, or a destroy link, gives an empty string.
std::string GameLua::jointName(const b2Joint* joint) const
{
    for (const JointRecord& record : jointRecords)
        if (record.joint == joint)
            return record.name;
    return std::string();
}

// Applies to every record with this name, and only where both the limit and the motor are enabled.
void GameLua::checkJointLimits(std::string name)
{
    for (JointRecord& record : jointRecords)
    {
        if (record.name != name)
            continue;
        if (record.joint->GetType() == e_revoluteJoint)
        {
            auto* joint = static_cast<b2RevoluteJoint*>(record.joint);
            if (!joint->IsLimitEnabled() || !joint->IsMotorEnabled())
                continue;
            float value = joint->GetJointAngle();
            float speed = joint->GetMotorSpeed();
            // Example: speed 2, upper limit 1.0 and angle 1.01 turn the speed to -2. A speed of 0
            // is never reversed.
            if ((speed > 0.0f && joint->GetUpperLimit() <= value) ||
                (speed < 0.0f && value <= joint->GetLowerLimit()))
                joint->SetMotorSpeed(-speed);
        }
        else if (record.joint->GetType() == e_prismaticJoint)
        {
            auto* joint = static_cast<b2PrismaticJoint*>(record.joint);
            if (!joint->IsLimitEnabled() || !joint->IsMotorEnabled())
                continue;
            float value = joint->GetJointTranslation();
            float speed = joint->GetMotorSpeed();
            if ((speed > 0.0f && joint->GetUpperLimit() <= value) ||
                (speed < 0.0f && value <= joint->GetLowerLimit()))
                joint->SetMotorSpeed(-speed);
        }
    }
}

// Destroying a Box2D joint during a step is not allowed, hence the lock check.
void GameLua::destroyJoint(std::string name)
{
    requireUnlocked("destroyJoint", name, world.get());
    // Only the first match is removed, and the loop returns at once because `erase` invalidates
    // the iterator. An unknown name does nothing.
    for (auto it = jointRecords.begin(); it != jointRecords.end(); ++it)
    {
        if (it->name != name)
            continue;
        objectsTable.getTable("joints").setNil(name);
        world->DestroyJoint(it->joint);
        jointRecords.erase(it);
        return;
    }
    // A destroy link has no Box2D joint, so only its record and table go.
    for (auto it = destroyLinks.begin(); it != destroyLinks.end(); ++it)
    {
        if (it->name != name)
            continue;
        objectsTable.getTable("joints").setNil(name);
        destroyLinks.erase(it);
        return;
    }
}

void GameLua::removeJointsOf(const std::string& name)
{
    // The records go whether or not the joint tables can be reached: their
    // Box2D joints died with the body.
    lua::LuaTable joints;
    if (objectsTable.isTable("joints"))
        joints = objectsTable.getTable("joints");
    // A default-constructed table has ref -1, which means `objects.joints` was not found.
    bool haveJoints = joints.getRef() != -1;

    // The index only advances past kept entries, since `erase` moves the next entry into slot i.
    // Example: removing "a" from [a->b, c->d] erases index 0 and then checks c->d at index 0.
    for (size_t i = 0; i < destroyLinks.size();)
    {
        const JointRecord& link = destroyLinks[i];
        if (link.end1 != name && link.end2 != name)
        {
            ++i;
            continue;
        }
        // Only the loss of `end1` starts the countdown on `end2`. Losing `end2` just drops the
        // link.
        if (link.end1 == name)
        {
            auto target = physicsObjects.find(link.end2);
            if (target != physicsObjects.end())
            {
                float timer = 1.0f;
                if (haveJoints && joints.isTable(link.name))
                    timer = joints.getTable(link.name).getNumber("destroyTimer");
                target->second->destroyTimerActive = true;
                target->second->destroyTimer = timer;
            }
        }
        if (haveJoints)
            joints.setNil(link.name);
        destroyLinks.erase(destroyLinks.begin() + static_cast<long>(i));
    }

    // Joints touching the removed object are dropped with the same index walk.
    for (size_t i = 0; i < jointRecords.size();)
    {
        const JointRecord& record = jointRecords[i];
        if (record.end1 != name && record.end2 != name)
        {
            ++i;
            continue;
        }
        if (haveJoints)
            joints.setNil(record.name);
        jointRecords.erase(jointRecords.begin() + static_cast<long>(i));
    }
}
