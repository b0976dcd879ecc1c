/*
 * Decides which fixture pairs collide, using a matrix indexed by the collider types of two
 * PhysicsObject records, and hands begin, end and pre-solve contacts to the CallbackSlot stored in
 * the matching cell. initCollisionMatrix fills every cell and makes collisionDamage the begin
 * handler of each one. collisionDamage works on the Lua tables that takeLevelTables fetches:
 * world, deadBlocks and blockTable. Two projectiles only report a damage figure. A projectile
 * striking anything else lowers that object's world strength and may let the projectile pass
 * through. Two non-projectiles lose strength from their momentum difference and add to the score.
 */
#include "GameLua.h"

#include "PhysicsChecks.h"
#include "PhysicsObject.h"

#include "lua/LuaState.h"

#include <cmath>

// The collision matrix and the collision damage. Box2D calls the matrix
// functions from inside b2World::Step through the contact bridge of
// GameLua.cpp, which holds any exception until the step has returned.

namespace
{

/// The record of a fixture when its collider type can index the matrix;
/// a record made by hand may still hold -1.
PhysicsObject* objectOf(b2Fixture* fixture)
{
    // Gives null for a fixture with no record or with a type outside 0 to COLLIDER_TYPES - 1, so
    // callers can index the matrix without further checks.
    PhysicsObject* object = PhysicsObject::ofFixture(fixture);
    if (object == nullptr || object->colliderType < 0 || object->colliderType >= GameLua::COLLIDER_TYPES)
        return nullptr;
    return object;
}

bool isProjectile(const PhysicsObject* object)
{
    // Types 1 and 3 take the projectile paths of collisionDamage; every other type takes the
    // non-projectile path.
    return object->colliderType == 3 || object->colliderType == 1;
}

/// Damage and impact values are stored in single precision after
/// higher-precision arithmetic.
float toFloat(double value)
{
    return static_cast<float>(value);
}

double speedOf(const b2Body* body)
{
    const b2Vec2& v = body->GetLinearVelocity();
    // Squares are summed in double from the float components: a velocity of (3, 4) gives 5.
    return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
}

} // namespace

// Calling this again discards any handler set on a cell since the last call. The two flags are
// cleared, so matrixEndContact and matrixPreSolve return at once until something sets them.
void GameLua::initCollisionMatrix()
{
    // Types 1 and 2 never meet; type 5 passes through 3 and 4.
    // clang-format off
    static const bool enabled[COLLIDER_TYPES][COLLIDER_TYPES] = {
        {true, true,  true,  true,  true,  true},
        {true, true,  false, true,  true,  true},
        {true, false, true,  true,  true,  true},
        {true, true,  true,  true,  true,  false},
        {true, true,  true,  true,  true,  false},
        {true, true,  true,  false, false, true},
    };
    // clang-format on
    for (int a = 0; a < COLLIDER_TYPES; ++a)
    {
        for (int b = 0; b < COLLIDER_TYPES; ++b)
        {
            // The table is symmetric, so the enabled answer does not depend on which fixture Box2D
            // lists first.
            CollisionHandler& handler = collisionMatrix[a][b];
            handler.enabled = enabled[a][b];
            handler.onBegin = CallbackSlot(this, &GameLua::collisionDamage);
            handler.onEnd.clear();
            handler.onPreSolve.clear();
        }
    }
    endHandlers = false;
    preSolveHandlers = false;
}

// A fixture without a usable record collides with everything. Otherwise the cell must be enabled
// and both records must have collides set: types 1 and 2 never touch, whatever their flags say.
bool GameLua::matrixShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) const
{
    const PhysicsObject* a = objectOf(fixtureA);
    const PhysicsObject* b = objectOf(fixtureB);
    if (a == nullptr || b == nullptr)
        return true;
    if (!collisionMatrix[a->colliderType][b->colliderType].enabled)
        return false;
    return a->collides && b->collides;
}

void GameLua::matrixBeginContact(b2Contact* contact)
{
    // No begin handler runs while a level loads or while editing. The end and pre-solve paths do
    // not check these two states.
    if (levelLoading || editing)
        return;
    const PhysicsObject* a = objectOf(contact->GetFixtureA());
    const PhysicsObject* b = objectOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const CallbackSlot& slot = collisionMatrix[a->colliderType][b->colliderType].onBegin;
    if (!slot.isEmpty())
        slot.invoke<void, b2Contact*>(contact);
}

// DestroyBody and SetType call these outside a step as well.

void GameLua::matrixEndContact(b2Contact* contact)
{
    // The flag is tested first, so most end contacts cost no record lookup.
    if (!endHandlers)
        return;
    const PhysicsObject* a = objectOf(contact->GetFixtureA());
    const PhysicsObject* b = objectOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const CallbackSlot& slot = collisionMatrix[a->colliderType][b->colliderType].onEnd;
    if (!slot.isEmpty())
        slot.invoke<void, b2Contact*>(contact);
}

void GameLua::matrixPreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    // Runs for every touching contact in every step: without a handler the
    // two records are not worth reaching.
    if (!preSolveHandlers)
        return;
    const PhysicsObject* a = objectOf(contact->GetFixtureA());
    const PhysicsObject* b = objectOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const CallbackSlot& slot = collisionMatrix[a->colliderType][b->colliderType].onPreSolve;
    if (!slot.isEmpty())
        slot.invoke<void, b2Contact*, const b2Manifold*>(contact, oldManifold);
}

void GameLua::takeLevelTables()
{
    worldTable = objectsTable.getTable("world");
    deadBlocksTable = getTable("deadBlocks");
    blockTable = getTable("blockTable");
}

void GameLua::collisionDamage(b2Contact* contact)
{
    if (levelLoading || editing)
        return;
    PhysicsObject* a = objectOf(contact->GetFixtureA());
    PhysicsObject* b = objectOf(contact->GetFixtureB());
    // A worldTable whose reference is -1 holds no table yet, for example before takeLevelTables
    // has run.
    if (a == nullptr || b == nullptr || worldTable.getRef() == -1)
        return;
    // Both names must be tables in world; a contact involving anything else is ignored.
    if (!worldTable.isTable(a->name) || !worldTable.isTable(b->name))
        return;
    b2Body* bodyA = a->body;
    b2Body* bodyB = b->body;
    bool projectileA = isProjectile(a);
    bool projectileB = isProjectile(b);

    if (projectileA && projectileB)
    {
        // The faster body is chosen by squared speed; on a tie the body of fixture B is used.
        b2Body* faster =
            bodyA->GetLinearVelocity().LengthSquared() > bodyB->GetLinearVelocity().LengthSquared() ? bodyA
                                                                                                    : bodyB;
        // For example, mass 2 at speed 15 gives 2 × 15 / 10 = 3. The blocks' reported damage is
        // always 0 on this path.
        float damage = toFloat(static_cast<double>(faster->GetMass()) * speedOf(faster) / 10.0);
        call("projectileCollision", a->name, b->name, damage, 0.0f);
        return;
    }

    if (projectileA || projectileB)
    {
        // p is the projectile and k the object it hit, whichever fixture each came from.
        PhysicsObject* p = projectileA ? a : b;
        PhysicsObject* k = projectileA ? b : a;
        lua::LuaTable& pTable = p->luaTable;
        std::string material = k->luaTable.getString("materialName");
        double damageMultiplier = 1.0;
        double velocityMultiplier = 1.0;
        // The factors are chosen by the projectile's damageFactors name and looked up by the
        // target's materialName. A missing table or entry leaves the multiplier at 1.0.
        lua::LuaTable factors =
            blockTable.getTable("damageFactors").getTable(pTable.getString("damageFactors"));
        if (factors.isTable("damageMultiplier") && factors.getTable("damageMultiplier").isNumber(material))
            damageMultiplier = factors.getTable("damageMultiplier").getNumber(material);
        if (factors.isTable("velocityMultiplier") &&
            factors.getTable("velocityMultiplier").isNumber(material))
            velocityMultiplier = factors.getTable("velocityMultiplier").getNumber(material);
        // A stored false selects the legacy path too. Deliberate: the levels
        // are tuned on it.
        bool legacy = pTable.isBoolean("useLegacyCollisionPath");

        double mass = p->body->GetMass();
        // For example, mass 4 at speed 20 gives 8; with a damageMultiplier of 1.5 this becomes 12.
        float damage = toFloat(mass * speedOf(p->body) / 10.0);
        damage = toFloat(static_cast<double>(damage) * damageMultiplier);
        float dealt = 0.0f;

        if (worldTable.isTable(k->name))
        {
            lua::LuaTable block = worldTable.getTable(k->name);
            if (block.isNumber("strength"))
            {
                float defence = block.isNumber("defence") ? block.getNumber("defence") : 0.0f;
                // Continuing the example, defence 5 leaves 7 dealt. With a strength of 6 the new
                // strength is -1 and the block breaks.
                dealt = toFloat(static_cast<double>(damage) - defence);
                if (dealt > 0.0f)
                {
                    float strength = block.getNumber("strength");
                    float newStrength = toFloat(static_cast<double>(strength) - dealt);
                    block.set("strength", newStrength);
                    if (newStrength <= 0.0f)
                    {
                        // The broken block's table is recorded in deadBlocks under its name.
                        deadBlocksTable.set(k->name, block);
                        b2Vec2 v = p->body->GetLinearVelocity();
                        if (legacy)
                        {
                            // The velocity factor is -newStrength / mass / damage × 17.5, capped
                            // at 1. In the example this gives 1 / 4 / 12 × 17.5 ≈ 0.36, and the
                            // velocity is set at once.
                            float f =
                                toFloat(-static_cast<double>(newStrength) / mass / damage * 10.0 * 1.75);
                            // 0/0 with a massless projectile or no damage; a NaN
                            // velocity would poison the world.
                            if (!std::isfinite(f))
                                f = 1.0f;
                            f = std::fmin(f, 1.0f);
                            setVelocity(p->name, toFloat(static_cast<double>(v.x) * f),
                                        toFloat(static_cast<double>(v.y) * f));
                        }
                        else
                        {
                            // The factor is the share of damage beyond the old strength, times
                            // velocityMultiplier. In the example (12 - 6) / 12 = 0.5. The result
                            // goes into pendingVelocity with its flag set, rather than through
                            // setVelocity.
                            float f = toFloat((static_cast<double>(damage) - strength) / damage *
                                              velocityMultiplier);
                            if (!std::isfinite(f))
                                f = 1.0f;
                            f = std::fmin(f, 1.0f);
                            // A large negative multiplier would throw the
                            // projectile back beyond any speed a script may set.
                            double speed = std::fabs(static_cast<double>(f)) * speedOf(p->body);
                            // The scale brings the resulting speed down to
                            // physics_checks::MAX_SPEED when it is above it, and leaves it at 1
                            // otherwise.
                            double scale =
                                speed > physics_checks::MAX_SPEED ? physics_checks::MAX_SPEED / speed : 1.0;
                            p->pendingVelocity[0] = toFloat(static_cast<double>(v.x) * f * scale);
                            p->pendingVelocity[1] = toFloat(static_cast<double>(v.y) * f * scale);
                            p->pendingVelocitySet = true;
                        }
                        // A broken block reports its whole old strength as dealt, not the larger
                        // figure computed before.
                        dealt = strength;
                        // The projectile passes through the block it breaks.
                        contact->SetEnabled(false);
                    }
                }
            }
        }
        // dealt is floored: 7.6 is reported as 7. It stays 0 when the damage did not exceed the
        // defence or the target has no strength.
        call("projectileCollision", p->name, k->name, damage, std::floor(dealt));
        return;
    }

    const b2Vec2& vA = bodyA->GetLinearVelocity();
    const b2Vec2& vB = bodyB->GetLinearVelocity();
    double massA = bodyA->GetMass();
    double massB = bodyB->GetMass();
    double dx = massA * vA.x - massB * vB.x;
    double dy = massA * vA.y - massB * vB.y;
    // The impact is a tenth of the length of mA·vA − mB·vB. For example, mass 2 at (5, 0) against
    // mass 1 at (-2, 0) gives dx = 12 and an impact of 1.2.
    float impact = toFloat(std::sqrt(dx * dx + dy * dy) * static_cast<double>(0.1f));

    lua::LuaTable blocks = getTable("scoreTable").getTable("blocks");
    float base = blocks.getNumber("score");
    double gained = 0.0;
    // Both start as hit. Only an object that has a strength and a defence above the impact is
    // cleared, so an object without strength still counts as hit.
    bool hit[2] = {true, true};
    PhysicsObject* objects[2] = {a, b};
    for (int i = 0; i < 2; ++i)
    {
        lua::LuaTable& t = objects[i]->luaTable;
        if (!t.isNumber("strength"))
            continue;
        float defence = t.isNumber("defence") ? t.getNumber("defence") : 0.0f;
        if (defence > impact)
            hit[i] = false;
        if (!hit[i])
            continue;
        float strength = t.getNumber("strength");
        // Strength drops by the part of the impact that exceeds the defence.
        float newStrength = toFloat(static_cast<double>(strength) - (static_cast<double>(impact) - defence));
        t.set("strength", newStrength);
        if (newStrength <= 0.0f)
        {
            deadBlocksTable.set(objects[i]->name, t);
            // A broken object adds its old strength to the score; a surviving one adds the damage
            // it took.
            gained += strength;
        }
        else
        {
            gained += static_cast<double>(impact) - defence;
        }
    }
    call("blockCollision", a->name, b->name, impact, hit[0] || hit[1]);
    // The floored total is added as tens: a gain of 7.6 raises the score by 70.
    if (gained > 0.0)
        blocks.set("score", toFloat(base + std::floor(gained) * 10.0));
}
