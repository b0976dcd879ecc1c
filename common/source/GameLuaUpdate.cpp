#include "GameLua.h"

#include "GameAppBase.h"
#include "PhysicsObject.h"

#include "audio/AudioOutput.h"
#include "framework/KeyCode.h"
#include "game/Resources.h"
#include "gfx/Context.h"
#include "pf/Accelerometer.h"
#include "pf/LocalNotifications.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

const float TWO_PI = 6.2831855f;
const float PI = 3.14159265f;

} // namespace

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
    startAudioWithFocus();
    localNotifications->update();
    safeToQuit = getBoolean("g_safeToQuit");
    set("screenWidth", static_cast<float>(context->getWidth()));
    set("screenHeight", static_cast<float>(context->getHeight()));

    // Added every frame while the two differ: the previous zoom changes
    // only with the next wheel step.
    if (app->zoom != app->previousZoom)
        set("zoomLevel", getNumber("zoomLevel") + (app->zoom - app->previousZoom) * 0.5f);

    menuParticlesDrawn = false;
    exportTouches();

    if (accelerometerActive)
        filteredAccelerationX = 0.8f * filteredAccelerationX + 0.2f * accelerometer->getAcceleration().x;

    levelTime += dt;

    if (physicsEnabled)
    {
        physicsSteps(dt);
        interpolate(dt);
        exportObjects(dt);
    }

    playRollingSounds();

    if (updateResultReady.exchange(false, std::memory_order_acquire))
        call("updateAvailable", updateAvailable);

    call("update", dt, dt);
}

void GameLua::startAudioWithFocus()
{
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
    for (const auto& entry : rollingVolumes)
    {
        if (entry.first.empty() || output == nullptr)
            continue;
        if (entry.second > 0.0f)
        {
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
    lastRollingVolumes = rollingVolumes;
    rollingVolumes.clear();
}

void GameLua::exportTouches()
{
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

void GameLua::physicsSteps(float dt)
{
    const float step = PHYSICS_STEP;
    // No cap on the steps: the host bounds dt.
    accumulator += dt;
    while (accumulator >= step)
    {
        call("applyForcesAtPhysicsStep");
        stepWorld(step);
        accumulator -= step;
        world->ClearForces();
        call("removeBlocks");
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
        poseIndex = 1 - poseIndex;
        for (auto& entry : physicsObjects)
        {
            PhysicsObject* object = entry.second;
            b2Body* body = object->body;
            if (body == nullptr || !body->IsAwake())
                continue;
            const b2Transform& transform = body->GetTransform();
            object->poses[poseIndex] = {transform.p.x, transform.p.y, transform.q.GetAngle()};
            if (object->colliderType == 3 && body->GetMass() != 0.0f)
                body->SetBullet(true);
        }
    }
    world->ClearForces();
    call("clearLuaForceFunctions");
}

void GameLua::interpolate(float dt)
{
    float alpha = accumulator / PHYSICS_STEP;
    for (auto& entry : physicsObjects)
    {
        PhysicsObject* object = entry.second;
        if (object->body != nullptr && object->body->IsAwake())
        {
            const PhysicsObject::Pose& from = object->poses[1 - poseIndex];
            const PhysicsObject::Pose& to = object->poses[poseIndex];
            object->x = (1.0f - alpha) * from.x + alpha * to.x;
            object->y = (1.0f - alpha) * from.y + alpha * to.y;
            object->angle = interpolateAngle(from.angle, to.angle, alpha);
        }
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
    }
}

void GameLua::exportObjects(float dt)
{
    bool awake = false;
    bool moving = false;
    bool movingAboveTolerance = false;
    for (auto& entry : physicsObjects)
    {
        PhysicsObject* object = entry.second;
        b2Body* body = object->body;
        if (body == nullptr)
            continue;
        lua::LuaTable& t = object->luaTable;
        if (object->wasAwake || body->IsAwake())
        {
            awake = true;
            t.set("x", object->x);
            t.set("y", object->y);
            float mass = body->GetMass();
            if (mass > 0.0f)
            {
                if (object->y > 20.0f || object->x < static_cast<float>(levelLimits[0]) ||
                    object->x > static_cast<float>(levelLimits[1]))
                    t.set("frozen", true);
            }
            const b2Vec2& velocity = body->GetLinearVelocity();
            float s2 = velocity.LengthSquared();
            bool jointless = body->GetJointList() == nullptr;
            if (s2 > 0.0005f && object->colliderType != 3 && jointless)
                movingAboveTolerance = true;
            // The angular test reads the signed value, as designed.
            if (s2 > 9.0f || (body->GetAngularVelocity() > 0.1f && jointless))
                moving = true;
            if (object->colliderType == 3 || (t.isBoolean("inBubble") && t.getBoolean("inBubble")))
            {
                t.set("xVel", velocity.x);
                t.set("yVel", velocity.y);
            }
            if (object->colliderType != 3 && object->shape == 0)
            {
                float v =
                    std::min(1.0f, std::fabs(body->GetAngularVelocity()) * object->radius / 400.0f * mass);
                auto found = rollingVolumes.find(object->rollingSound);
                float current = found != rollingVolumes.end() ? found->second : 0.0f;
                rollingVolumes[object->rollingSound] = std::max(current, v);
            }
        }
        if (object->colliderType == 5)
        {
            object->phase = std::fmod(object->phase + 1.2f * dt, TWO_PI);
            if (object->countdown >= 0.0f)
                object->countdown -= dt;
        }
        object->wasAwake = body->IsAwake();
        t.set("angle", body->GetTransform().q.GetAngle());
        t.set("sleeping", !object->wasAwake);
    }
    set("hasMovingObjects", moving);
    set("hasAwakeObjects", awake);
    set("hasMovingObjectsAboveTolerance", movingAboveTolerance);
}
