/*
 * Runs one frame of the game's Lua side. Screen, zoom, touch and accelerometer input go into the
 * script globals first. Then the fixed-step physics advances, and the stepped bodies and joints
 * are copied back into their Lua tables. The rolling sounds measured by that copy are played, and
 * the script's update is called. Last, the particles advance and, when needed, are drawn. Each
 * physics step records a pose per body, and exportObjects blends the last two by the leftover
 * accumulator fraction. ObjectFields keeps the field-name strings on the Lua stack for the whole
 * export so that each write reuses them.
 */
#include "GameLua.h"

#include "GameAppBase.h"
#include "Particles.h"
#include "PhysicsObject.h"

#include "audio/AudioOutput.h"
#include "framework/KeyCode.h"
#include "game/Resources.h"
#include "gfx/Context.h"
#include "gfx/RenderState.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "pf/Accelerometer.h"
#include "pf/LocalNotifications.h"
#include "util/JSONValue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace
{

const float TWO_PI = 6.2831855f;
const float PI = 3.14159265f;

/// Raw writes to the objects' tables by key strings pushed once per frame:
/// a write by a C string hashes and interns its key each time, which at 500
/// objects cost a large part of a physics step.
class ObjectFields
{
public:
    // Each enumerator is an offset from the first pushed key string, so the names array must list
    // the keys in this same order; KEYS is their count.
    enum Key
    {
        X,
        Y,
        ANGLE,
        SLEEPING,
        FROZEN,
        X_VEL,
        Y_VEL,
        IN_BUBBLE,
        KEYS
    };

    // L is set before guard is built because the members are declared in that order; the eight key
    // strings are pushed once here and read by index for every write.
    explicit ObjectFields(lua::LuaState* state) : L(state->getLuaState()), guard(L)
    {
        static const char* const names[KEYS] = {"x",      "y",    "angle", "sleeping",
                                                "frozen", "xVel", "yVel",  "inBubble"};
        // The keys, an object's table, a key and a value.
        state->reserve(KEYS + 3);
        // keys is the absolute index of the first key string, so it stays valid while tables and
        // values are pushed above it.
        keys = lua_gettop(L) + 1;
        for (const char* name : names)
            lua_pushstring(L, name);
    }

    /// Makes `table` the one written to until close.
    void open(const lua::LuaTable& table)
    {
        // A negative reference marks an empty handle; the throwing call makes it fail here instead
        // of reaching the registry read.
        if (table.getRef() < 0)
            table.getString("x"); // throws as any use of an empty handle does
        // Every open must be matched by a close, and the set and get calls rely on the opened
        // table sitting at the top when they push.
        lua_rawgeti(L, LUA_REGISTRYINDEX, table.getRef());
    }
    void close() { lua_pop(L, 1); }

    void setNumber(Key key, float value)
    {
        // The copied key and the value sit above the table, which is then at -3; lua_rawset pops
        // both and bypasses metamethods.
        lua_pushvalue(L, keys + key);
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
    void setBoolean(Key key, bool value)
    {
        lua_pushvalue(L, keys + key);
        lua_pushboolean(L, value);
        lua_rawset(L, -3);
    }
    /// Whether the field holds the boolean true.
    bool isTrue(Key key)
    {
        lua_pushvalue(L, keys + key);
        // lua_rawget replaces the key with the field's value; a number or string in the field
        // counts as false, as only a true boolean passes.
        lua_rawget(L, -2);
        bool result = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return result;
    }

private:
    lua_State* L;
    lua::LuaStackGuard guard;
    int keys = 0;
};

} // namespace

// Blends the shorter way round. Example: old 3.0 and new -3.0 differ by 6, more than PI, and new
// is smaller, so old becomes 3.0 - 2π ≈ -3.283; at alpha 0.5 the result is ≈ -3.142, crossing PI
// instead of passing through 0. The result is not wrapped back into range.
float GameLua::interpolateAngle(float oldAngle, float newAngle, float alpha)
{
    float d = newAngle - oldAngle;
    if (std::fabs(d) < PI)
        return (1.0f - alpha) * oldAngle + alpha * newAngle;
    if (newAngle > oldAngle)
        return (1.0f - alpha) * (oldAngle + TWO_PI) + alpha * newAngle;
    return (1.0f - alpha) * (oldAngle - TWO_PI) + alpha * newAngle;
}

void GameLua::update(float dt)
{
    // Steps run in a fixed order: physics and its export come before the script's update so the
    // script sees this frame's positions, and the rolling sounds come after the export that fills
    // their volumes.
    startAudioWithFocus();
    localNotifications->update();
    safeToQuit = getBoolean("g_safeToQuit");
    set("screenWidth", static_cast<float>(context->getWidth()));
    set("screenHeight", static_cast<float>(context->getHeight()));

    // Added every frame while the two differ: the previous zoom changes
    // only with the next wheel step.
    if (app->zoom != app->previousZoom)
        set("zoomLevel", getNumber("zoomLevel") + (app->zoom - app->previousZoom) * 0.5f);

    // Cleared before the script's update; if nothing during the frame sets it again, the menu
    // particles are drawn at the end.
    menuParticlesDrawn = false;
    exportTouches();

    // A low-pass filter on the x tilt that keeps 80% of the old value each frame. Example: from 0
    // with a steady reading of 1 it goes to 0.2, then 0.36.
    if (accelerometerActive)
        filteredAccelerationX = 0.8f * filteredAccelerationX + 0.2f * accelerometer->getAcceleration().x;

    levelTime += dt;

    if (physicsEnabled)
    {
        physicsSteps(dt);
        exportObjects(dt);
        exportJoints();
    }

    playRollingSounds();
    handOverInstalledApps();

    // exchange reads and clears the flag in one step, so each result that sets it is passed to the
    // script once.
    if (updateResultReady.exchange(false, std::memory_order_acquire))
    {
        bool available = updateAvailable.load();
        call("updateAvailable", available);
    }

    call("update", dt, dt);

    // Theme sprites and level particles advance only while physics runs; the menu particles below
    // advance every frame.
    if (physicsEnabled)
    {
        themeSpriteDrift(dt);
        particles->update(dt, false);
        particles->updateLevel(dt);
    }
    particles->update(dt, true);
    if (!menuParticlesDrawn)
    {
        // Translation and scale are reset so the menu particles are drawn in screen space, unmoved
        // by any camera left in the render state.
        gfx::RenderState& state = context->getRenderState();
        state.setTranslation(float2(0.0f, 0.0f));
        state.setScale(float2(1.0f, 1.0f));
        particles->draw(context, true);
    }
}

void GameLua::startAudioWithFocus()
{
    // Audio starts only with focus and when settings.audioEnabled is the boolean true; a missing
    // or non-boolean value keeps it off.
    if (!app->audioFocus || !isTable("settings"))
        return;
    lua::LuaTable settings = getTable("settings");
    if (!settings.isBoolean("audioEnabled") || !settings.getBoolean("audioEnabled"))
        return;
    audio::AudioOutput* output = resources->getAudioOutput();
    if (output != nullptr && !output->isStarted())
        resources->startAudioOutput();
}

void GameLua::playRollingSounds()
{
    // Without an output there is nothing to play (the manager would throw).
    audio::AudioOutput* output = resources->getAudioOutput();
    // Entries with an empty sound name are skipped, and so is every entry when there is no output;
    // the map is still copied and cleared.
    for (const auto& entry : rollingVolumes)
    {
        if (entry.first.empty() || output == nullptr)
            continue;
        if (entry.second > 0.0f)
        {
            // A sound not yet playing starts looped at the measured volume; one already playing
            // only has its volume changed.
            if (!resources->isAudioPlaying(entry.first))
            {
                resources->playAudio(entry.first, entry.second, true, 2);
            }
            else if (audio::AudioClip* clip = resources->getAudioClip(entry.first))
            {
                output->setVolume(clip, entry.second);
            }
        }
        else
        {
            resources->stopAudio(entry.first);
        }
    }
    // The map is refilled by exportObjects, so each frame's volumes start from nothing.
    lastRollingVolumes = rollingVolumes;
    rollingVolumes.clear();
}

void GameLua::exportJoints()
{
    if (jointRecords.empty())
        return;
    lua::LuaTable joints = objectsTable.getTable("joints");
    for (const JointRecord& record : jointRecords)
    {
        b2Vec2 a = record.joint->GetAnchorA();
        b2Vec2 b = record.joint->GetAnchorB();
        // Records with coordType 2 are not exported; the others write both world anchors into
        // joints[name].
        if (record.coordType == 2)
            continue;
        lua::LuaTable t = joints.getTable(record.name);
        t.set("x1", a.x);
        t.set("y1", a.y);
        t.set("x2", b.x);
        t.set("y2", b.y);
    }
}

void GameLua::exportTouches()
{
    // A fresh table each frame, so ended touches disappear; keys are the touch ids as strings.
    lua::LuaTable touches(getState());
    const std::vector<framework::Touch>& list = app->getTouches();
    int count = 0;
    for (const framework::Touch& touch : list)
    {
        lua::LuaTable point(getState());
        point.set("x", static_cast<float>(touch.x));
        point.set("y", static_cast<float>(touch.y));
        touches.set(std::to_string(touch.id), point);
        ++count;
    }
    // With no touches, a held left mouse button stands in as touch "1" at the script's cursor
    // position, with 0 for any coordinate that is not a number.
    if (list.empty() && app->isKeyDown(framework::KeyCode::LBUTTON))
    {
        lua::LuaTable point(getState());
        point.set("x", cursor.isNumber("x") ? cursor.getNumber("x") : 0.0f);
        point.set("y", cursor.isNumber("y") ? cursor.getNumber("y") : 0.0f);
        touches.set("1", point);
        count = 1;
    }
    set("touches", touches);
    set("touchcount", static_cast<float>(count));
}

// Fixed-step loop: dt fills the accumulator, and each whole PHYSICS_STEP in it runs one step,
// leaving the remainder for the next frame. Example: a dt of 2.5 steps runs two steps and leaves
// half a step, which exportObjects turns into alpha 0.5.
void GameLua::physicsSteps(float dt)
{
    const float step = PHYSICS_STEP;
    // No cap on the steps: the host bounds dt.
    accumulator += dt;
    while (accumulator >= step)
    {
        // Per step, the script applies its forces, water forces are added and the world steps;
        // only then are forces cleared and blocks removed, so removal never falls inside a world
        // step.
        call("applyForcesAtPhysicsStep");
        if (stepTiming)
        {
            auto start = std::chrono::steady_clock::now();
            waterStep(dt);
            auto middle = std::chrono::steady_clock::now();
            stepWorld(step);
            auto end = std::chrono::steady_clock::now();
            stepTimes.waterSeconds += std::chrono::duration<double>(middle - start).count();
            stepTimes.worldSeconds += std::chrono::duration<double>(end - middle).count();
            ++stepTimes.steps;
        }
        else
        {
            waterStep(dt);
            stepWorld(step);
        }
        accumulator -= step;
        clearForces();
        call("removeBlocks");
        // Script-requested velocities are set after the step, so the next step starts from them;
        // clearing the pending flag makes each request apply once.
        for (PhysicsObject* object : velocityOverrideObjects)
        {
            if (!object->pendingVelocitySet)
                continue;
            // Box2D wakes a dynamic body for a non-zero velocity.
            object->body->SetLinearVelocity(b2Vec2(object->pendingVelocity[0], object->pendingVelocity[1]));
            object->pendingVelocitySet = false;
        }
        // Only the last two steps of a frame are ever interpolated.
        if (accumulator > 2.0f * step)
            continue;
        // Flipping the index makes poses[poseIndex] the newest pose and leaves the previous one in
        // the other slot for interpolation.
        poseIndex = 1 - poseIndex;
        for (auto& entry : physicsObjects)
        {
            PhysicsObject* object = entry.second;
            b2Body* body = object->body;
            // Sleeping bodies keep their old poses.
            if (body == nullptr || !body->IsAwake())
                continue;
            const b2Transform& transform = body->GetTransform();
            object->poses[poseIndex] = {transform.p.x, transform.p.y, transform.q.GetAngle()};
            // Dynamic bodies of collider type 3 are switched to Box2D's continuous collision as
            // bullets.
            if (object->colliderType == 3 && body->GetMass() != 0.0f)
                body->SetBullet(true);
        }
    }
    // After the loop, forces are cleared once more and the script drops its force functions, even
    // on a frame where no step ran.
    clearForces();
    call("clearLuaForceFunctions");
}

void GameLua::exportObjects(float dt)
{
    // The fraction of a step left in the accumulator, from 0 up to below 1, which places each
    // awake body between its last two poses.
    float alpha = accumulator / PHYSICS_STEP;
    bool awake = false;
    bool moving = false;
    bool movingAboveTolerance = false;
    ObjectFields fields(getState());
    for (auto& entry : physicsObjects)
    {
        PhysicsObject* object = entry.second;
        b2Body* body = object->body;

        // The drawn pose between the last two steps' poses.
        if (body != nullptr && body->IsAwake())
        {
            const PhysicsObject::Pose& from = object->poses[1 - poseIndex];
            const PhysicsObject::Pose& to = object->poses[poseIndex];
            object->x = (1.0f - alpha) * from.x + alpha * to.x;
            object->y = (1.0f - alpha) * from.y + alpha * to.y;
            object->angle = interpolateAngle(from.angle, to.angle, alpha);
        }
        // The timer runs even for a sleeping or missing body; at zero the object's strength is set
        // to 0 and it is listed in deadBlocks once, since the flag is then cleared.
        if (object->destroyTimerActive)
        {
            object->destroyTimer -= dt;
            if (object->destroyTimer <= 0.0f)
            {
                objectsTable.getTable("world").getTable(entry.first).set("strength", 0.0f);
                deadBlocksTable.set(entry.first, object->luaTable);
                object->destroyTimerActive = false;
            }
        }
        if (body == nullptr)
            continue;

        fields.open(object->luaTable);
        // A body that fell asleep this frame is still written once, as wasAwake holds the previous
        // frame's state.
        if (object->wasAwake || body->IsAwake())
        {
            awake = true;
            fields.setNumber(ObjectFields::X, object->x);
            fields.setNumber(ObjectFields::Y, object->y);
            float mass = body->GetMass();
            // Only bodies with mass are frozen, once y passes 20 or x leaves the level limits;
            // nothing here clears the flag.
            if (mass > 0.0f)
            {
                if (object->y > 20.0f || object->x < static_cast<float>(levelLimits[0]) ||
                    object->x > static_cast<float>(levelLimits[1]))
                    fields.setBoolean(ObjectFields::FROZEN, true);
            }
            const b2Vec2& velocity = body->GetLinearVelocity();
            float s2 = velocity.LengthSquared();
            bool jointless = body->GetJointList() == nullptr;
            // 0.0005 is a squared speed, about 0.022; the 9 below is a speed of 3.
            if (s2 > 0.0005f && object->colliderType != 3 && jointless)
                movingAboveTolerance = true;
            // The angular test reads the signed value, as designed.
            if (s2 > 9.0f || (body->GetAngularVelocity() > 0.1f && jointless))
                moving = true;
            // Velocities are exported only for collider type 3 and for objects whose table has
            // inBubble set to true.
            if (object->colliderType == 3 || fields.isTrue(ObjectFields::IN_BUBBLE))
            {
                fields.setNumber(ObjectFields::X_VEL, velocity.x);
                fields.setNumber(ObjectFields::Y_VEL, velocity.y);
            }
            if (object->colliderType != 3 && object->shape == 0)
            {
                // Example: angular speed 10, radius 20 and mass 2 give 10 × 20 / 400 × 2 = 1, the
                // cap. Objects sharing a sound keep the loudest value.
                float v =
                    std::min(1.0f, std::fabs(body->GetAngularVelocity()) * object->radius / 400.0f * mass);
                auto found = rollingVolumes.find(object->rollingSound);
                float current = found != rollingVolumes.end() ? found->second : 0.0f;
                rollingVolumes[object->rollingSound] = std::max(current, v);
            }
        }
        if (object->colliderType == 5)
        {
            // Phase advances 1.2 radians per second and wraps at 2π; the countdown stops once it
            // turns negative, at most one dt below zero.
            object->phase = std::fmod(object->phase + 1.2f * dt, TWO_PI);
            if (object->countdown >= 0.0f)
                object->countdown -= dt;
        }
        object->wasAwake = body->IsAwake();
        // The exported angle is the body's current one, not the interpolated angle kept in the
        // object.
        fields.setNumber(ObjectFields::ANGLE, body->GetTransform().q.GetAngle());
        fields.setBoolean(ObjectFields::SLEEPING, !object->wasAwake);
        fields.close();
    }
    set("hasMovingObjects", moving);
    set("hasAwakeObjects", awake);
    set("hasMovingObjectsAboveTolerance", movingAboveTolerance);
}
