/*
 * Binds the game to a Lua table object. The constructor fills that table with screen values, key
 * and touch tables and the saved tables, registers the native methods, and creates the Box2D world
 * with this object as its contact listener and filter. World callbacks go through bridgeContact,
 * which keeps the first exception raised during a step. stepWorld rethrows that exception only
 * after PoseGuard has put misbehaving bodies back. The physicsObjects map owns each PhysicsObject
 * by name. The destructor saves the settings and detaches every callback before the world and the
 * particles go.
 */
#include "GameLua.h"

#include "Box2DAdapter.h"
#include "ContactHandler.h"
#include "DataKeys.h"
#include "DebugConsole.h"
#include "DynamicHandler.h"
#include "GameAppBase.h"
#include "MaskedImage.h"
#include "Particles.h"
#include "PhysicsChecks.h"
#include "PhysicsObject.h"

#include "audio/AudioOutput.h"
#include "framework/OSInterface.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "game/TextGroupSet.h"
#include "gfx/Context.h"
#include "gfx/RenderState.h"
#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lang/ReportException.h"
#include "lang/Thread.h"
#include "lang/Time.h"
#include "lua/LuaException.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "pf/Accelerometer.h"
#include "pf/AppSettings.h"
#include "pf/DeviceID.h"
#include "pf/Launcher.h"
#include "pf/LocalNotifications.h"
#include "pf/Locale.h"
#include "pf/VideoPlayer.h"
#include "util/JSONValue.h"

#include <algorithm>
#include <cmath>

// The class is split by responsibility: this file holds construction, the
// small natives and the contact bridge; GameLuaFiles.cpp the saved tables
// and Lua files; GameLuaUpdate.cpp the frame update.

GameLua::GameLua(GameAppBase* app, const lang::Ptr<game::LuaResources>& luaResources, lua::LuaState* state,
                 gfx::Context* context)
    : lua::LuaObject(state), context(context), app(app), luaResources(luaResources),
      resources(luaResources->getResources()), keyPressed(state), keyReleased(state), keyHold(state),
      cursor(state), multitouchSweep(state), multitouchZoom(state), screenshotPending(false),
      backgroundColour(0xFFFFFFFFu), poseIndex(0), levelTime(0.0f), objectsTable(state), clippedText(state),
      physicsSimulationScale(1.0f), physicsEnabled(false), levelLoading(false), editing(false),
      valuesLoaded(false), topLeft(0.0f, 0.0f), accumulator(0.0f), worldScale(1.0f), minWorldScale(1.0f),
      menuParticlesDrawn(false), trajectorySet(0), maskedImage(new MaskedImage(context)), levelLimits{0, 0}, webViewInterface(state, app), safeToQuit(false),
      updateResultReady(false), updateAvailable(false), accelerometerActive(false),
      filteredAccelerationX(0.0f), updating(true), timerStart(0), clock(&lang::currentTimeMillis),
      contactHandler(nullptr)
{
    saveDataKey = getSaveDataKey();
    debugConsole.reset(new DebugConsole(*this));

    registerNatives();
    registerPhysicsNatives();
    initCollisionMatrix();
    set("iapEnabled", false);

    {
        lang::Ptr<pf::DeviceID> deviceId(new pf::DeviceID);
        set("uniqueDeviceId", deviceId->getUniqueId());
    }

    set("screenWidth", static_cast<float>(context->getWidth()));
    set("screenHeight", static_cast<float>(context->getHeight()));

    set("keyPressed", keyPressed);
    set("keyReleased", keyReleased);
    set("keyHold", keyHold);
    set("cursor", cursor);
    set("multitouchSweep", multitouchSweep);
    set("multitouchZoom", multitouchZoom);
    multitouchZoom.set("zoomCoolingTime", -1.0f);
    set("clippedText", clippedText);
    set("objects", objectsTable);

    world.reset(new b2World(b2Vec2(0.0f, 20.0f)));
    world->SetAllowSleeping(true);
    // From here on the world calls back into this object. The destructor clears both hooks before
    // it resets the world.
    world->SetContactListener(this);
    world->SetContactFilter(this);

    screenshotPending = false;
    screenshotPath.clear();

    set("nuked", lua::LuaTable(state));
    set("highscores", loadSavedTable("highscores.lua"));
    set("settings", loadSavedTable("settings.lua"));
    set("bi_data", loadSavedTable("bi_data.lua"));

    set("TVIDEnabled", false);

    // Particles keep pointers to topLeft and worldScale, so they always read the current camera
    // values. For that reason the destructor resets particles explicitly while those members are
    // still alive.
    particles.reset(new Particles(state, *this, context, resources, &topLeft, &worldScale));
    particles->setSoftLimit(40.0f, 0.5f);
    particles->setHardLimit(125.0f);

    videoPlayer = new pf::VideoPlayer;
    appSettings = new pf::AppSettings;
    localNotifications = new pf::LocalNotifications;
    // The listener is removed first thing in the destructor, so notificationReceived cannot run on
    // an object being torn down.
    localNotifications->addListener(this);

    // Only set 0 is filled here, and trajectorySet starts at 0, so these four sprites are the ones
    // used until the set changes.
    trajectorySpriteNames[0] = {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "PROJECTILE_SPECIAL"};

    accelerometer = new pf::Accelerometer;
    accelerometerActive = false;
    filteredAccelerationX = 0.0f;
}

GameLua::~GameLua()
{
    // The workers write into members: they end before any member goes.
    stopCheckWorkers();
    localNotifications->removeListener(this);

    // Nothing may leave a destructor, and a failing script must not cost
    // the saves: each step is caught and logged on its own.
    try
    {
        // Runs before the two saves, so anything the script writes into those tables gets saved.
        call("calculatePlaytime");
    }
    catch (const std::exception& e)
    {
        LANG_LOG_ERROR("calculatePlaytime failed: %s", e.what());
    }
    // Only these two tables are written on teardown; highscores is loaded at start-up but not
    // saved here.
    for (const char* name : {"settings", "bi_data"})
    {
        try
        {
            saveLuaFile(std::string(name) + ".lua", name, true);
        }
        catch (const std::exception& e)
        {
            LANG_LOG_ERROR("Saving %s.lua failed: %s", name, e.what());
        }
    }

    // Destroying the world fires no callbacks once they are gone.
    world->SetContactListener(nullptr);
    world->SetContactFilter(nullptr);
    // PhysicsObjects are deleted while the world still exists; their bodies go when the world is
    // reset below.
    for (auto& entry : physicsObjects)
        delete entry.second;
    physicsObjects.clear();
    velocityOverrideObjects.clear();
    world.reset();
    particles.reset();
}

// Binds Lua names to members. setMethod converts the arguments for the member. setRawMethod hands
// over the LuaState, and the member returns how many values it pushed.
void GameLua::registerNatives()
{
    setMethod("resetTimer", this, &GameLua::resetTimer);
    registerInterfaceNatives();
    registerThemeNatives();
    registerLevelNatives();
    setRawMethod("getGameTimer", this, &GameLua::getGameTimer);
    setMethod("requestExit", this, &GameLua::requestExit);
    setRawMethod("setRenderState", this, &GameLua::setRenderState);
    setMethod("setAlpha", this, &GameLua::setAlpha);
    setMethod("goToTaskSwitcherLua", this, &GameLua::goToTaskSwitcherLua);
    setMethod("setGameOn", this, &GameLua::setGameOn);
    setMethod("setNotificationCallback", this, &GameLua::setNotificationCallback);
    setMethod("getAngle", this, &GameLua::getAngle);
    setMethod("printGlobals", this, &GameLua::printGlobals);
    setMethod("setUpdating", this, &GameLua::setUpdating);
    setRawMethod("getWorldPoint", this, &GameLua::getWorldPoint);
    setRawMethod("getLocalPoint", this, &GameLua::getLocalPoint);
    setRawMethod("getVelocity", this, &GameLua::getVelocity);
    setMethod("playVideo", this, &GameLua::playVideo);
    setMethod("setMaxTranslation", this, &GameLua::setMaxTranslation);
    setMethod("loadLuaFile", this, &GameLua::loadLuaFile);
    setMethod("saveLuaFile", this, &GameLua::saveLuaFile);
    setMethod("captureScreen", this, &GameLua::captureScreen);
    setMethod("createDynamicHandler", this, &GameLua::createDynamicHandler);
    registerServiceNatives();
    registerCheckNatives();
    setMethod("clearParticles", this, &GameLua::clearParticles);
    registerObjectNatives();
    setMethod("getCurrentLocale", this, &GameLua::getCurrentLocale);
    setMethod("setChannelCountLimit", this, &GameLua::setChannelCountLimit);
}

void GameLua::createStartUpAssets()
{
    // blockTable is loaded and cached before the createStartUpAssets script runs, so the script
    // can read it.
    loadLuaFile(scriptFile("blocks.lua"), "blockTable");
    blockTable = getTable("blockTable");
    call("createStartUpAssets");
    // Without an audio output no limits are set. Otherwise track 1 gets 4, track 2 gets 6, and
    // tracks 3 to 5 get 3 each; setChannelCountLimit can change any of these later.
    if (audio::AudioOutput* output = resources->getAudioOutput())
    {
        output->setTrackLimit(1, 4);
        output->setTrackLimit(2, 6);
        for (int track = 3; track <= 5; ++track)
            output->setTrackLimit(track, 3);
    }
}

void GameLua::focusChanged(bool gained)
{
    // Focus changes are ignored until valuesLoaded is set, so no script callback runs before the
    // saved values exist.
    if (!valuesLoaded)
        return;
    // Pending notifications are cancelled when either setting is off, but only on platforms that
    // support app settings.
    if (appSettings->isSupported() &&
        (!appSettings->getBoolean("notifications") || !appSettings->getBoolean("gamenotifications")))
        localNotifications->cancelAll();
    call(gained ? "gameResumed" : "gamePaused");
}

void GameLua::resetTimer()
{
    timerStart = clock();
}

int GameLua::getGameTimer(lua::LuaState* state)
{
    // Rounds to the nearest second: 1499 ms gives (1499+500)/1000 = 1, while 1500 ms gives 2.
    // Until resetTimer is called, timerStart is 0, so the count runs from the clock's own zero.
    int64_t seconds = (clock() - timerStart + 500) / 1000;
    state->pushNumber(static_cast<float>(seconds));
    return 1;
}

void GameLua::requestExit()
{
    app->requestExit(0);
}

// Arguments are positional, and only complete groups are applied: 2 sets translation, 4 adds
// scale, 5 rotation, 7 origin, 8 alpha. With 3 arguments only the translation is set and the third
// is ignored. Nothing is returned to Lua.
int GameLua::setRenderState(lua::LuaState* state)
{
    int count = state->getTop();
    gfx::RenderState& renderState = context->getRenderState();
    if (count >= 2)
        renderState.setTranslation(float2(state->toNumber(1), state->toNumber(2)));
    if (count >= 4)
        renderState.setScale(float2(state->toNumber(3), state->toNumber(4)));
    if (count >= 5)
        renderState.setRotation(state->toNumber(5));
    if (count >= 7)
        renderState.setOrigin(float2(state->toNumber(6), state->toNumber(7)));
    if (count >= 8)
        renderState.setAlpha(state->toNumber(8));
    return 0;
}

void GameLua::setAlpha(float alpha)
{
    context->getRenderState().setAlpha(alpha);
}

void GameLua::goToTaskSwitcherLua() {}

// The script's "on" becomes the OS interface's inverted flag. Without an OS interface the call
// does nothing.
void GameLua::setGameOn(bool on)
{
    if (app->getOSInterface() != nullptr)
        app->getOSInterface()->setGameOff(!on);
}

void GameLua::getCurrentLocale()
{
    // When TEXTS_BASIC is missing, the locale is set without loading any texts for it.
    game::TextGroupSet* texts = resources->getTextGroupSet("TEXTS_BASIC");
    if (texts == nullptr)
    {
        // Nothing to choose from: the default language, without texts.
        LANG_LOG_ERROR("getCurrentLocale: no text group set TEXTS_BASIC is loaded\n");
        resources->setLocale("en_EN");
        return;
    }
    std::string chosen = "en_EN";
    lang::Ptr<pf::Locale> locale(new pf::Locale);
    const std::vector<std::string>& offered = texts->getLanguages();
    // The first preferred language that TEXTS_BASIC offers wins, by exact string match. With
    // preferences {"fr_FR", "de_DE"} and offers {"en_EN", "de_DE"}, de_DE is loaded. If nothing
    // matches, en_EN is used.
    for (const std::string& language : locale->getPreferredLanguages())
    {
        if (std::find(offered.begin(), offered.end(), language) != offered.end())
        {
            chosen = language;
            break;
        }
    }
    resources->loadLocale("TEXTS_BASIC", chosen);
    resources->setLocale(chosen);
}

void GameLua::setChannelCountLimit(int track, int limit)
{
    // Does nothing while there is no audio output.
    if (audio::AudioOutput* output = resources->getAudioOutput())
        output->setTrackLimit(track, static_cast<uint32_t>(limit));
}

void GameLua::setNotificationCallback(std::string name)
{
    // An empty name turns off the notification callback; see notificationReceived.
    notificationCallback = name;
}

PhysicsObject* GameLua::findObject(const std::string& name) const
{
    auto it = physicsObjects.find(name);
    // An entry whose body is null counts as absent, so every caller can dereference body without
    // checking it.
    return it != physicsObjects.end() && it->second->body != nullptr ? it->second : nullptr;
}

float GameLua::getAngle(std::string name)
{
    PhysicsObject* object = findObject(name);
    // An unknown name, or one without a body, reads as angle 0.
    return object != nullptr ? object->angle : 0.0f;
}

void GameLua::printGlobals()
{
    lua::LuaState* state = getState();
    lua::LuaStackGuard guard(state);
    // Room for the table, the key and the value that next pushes during the walk.
    state->reserve(3);
    state->pushTable(this);
    int table = state->getTop();
    state->pushNil();
    // Walks this object's own table. The guard restores the stack on exit, and values that are
    // functions are skipped. Keys that are neither strings nor numbers are not printed.
    while (state->next(table))
    {
        if (state->getType(-1) != LUA_TFUNCTION)
        {
            // Keys are read without converting them: that would break the walk.
            if (state->getType(-2) == LUA_TSTRING)
                LANG_LOG_INFO("Name: %s\n", lua_tostring(state->getLuaState(), -2));
            else if (state->getType(-2) == LUA_TNUMBER)
                LANG_LOG_INFO("Number: %f\n", static_cast<double>(lua_tonumber(state->getLuaState(), -2)));
        }
        state->pop(1);
    }
}

void GameLua::setUpdating(bool on)
{
    updating = on;
}

// The three point getters answer an unknown name with values of their own,
// never with slots below their frame.

int GameLua::getWorldPoint(lua::LuaState* state)
{
    // For an unknown name the input point comes back unchanged: (3, 4) returns (3, 4).
    PhysicsObject* object = findObject(state->toString(1));
    float x = state->toNumber(2);
    float y = state->toNumber(3);
    b2Vec2 point(x, y);
    if (object != nullptr)
        point = object->body->GetWorldPoint(point);
    state->pushNumber(point.x);
    state->pushNumber(point.y);
    return 2;
}

int GameLua::getLocalPoint(lua::LuaState* state)
{
    // Like getWorldPoint, an unknown name returns the given point untransformed.
    PhysicsObject* object = findObject(state->toString(1));
    float x = state->toNumber(2);
    float y = state->toNumber(3);
    b2Vec2 point(x, y);
    if (object != nullptr)
        point = object->body->GetLocalPoint(point);
    state->pushNumber(point.x);
    state->pushNumber(point.y);
    return 2;
}

int GameLua::getVelocity(lua::LuaState* state)
{
    // An unknown name reads as zero velocity.
    PhysicsObject* object = findObject(state->toString(1));
    b2Vec2 velocity(0.0f, 0.0f);
    if (object != nullptr)
        velocity = object->body->GetLinearVelocity();
    state->pushNumber(velocity.x);
    state->pushNumber(velocity.y);
    return 2;
}

void GameLua::playVideo(std::string) {}

void GameLua::setMaxTranslation(float value)
{
    // 0 would freeze every moving body, a negative value reverse fast ones
    // and NaN or a large value lift the cap that keeps velocities finite.
    physics_checks::requirePositive("setMaxTranslation", std::string(), "value", value);
    // Together with the check above, this allows values in (0, MAX_TRANSLATION]. A value outside
    // that range throws before the Box2D setting changes.
    physics_checks::requireWithin("setMaxTranslation", std::string(), "value", value, 0.0f,
                                  physics_checks::MAX_TRANSLATION);
    b2SetMaxTranslation(value);
}

void GameLua::captureScreen(std::string path)
{
    // The path is resolved when the script makes the call, so a bad path fails there. The capture
    // itself happens later, through takeScreenshotRequest.
    screenshotPath = io::resolveInFolder("captureScreen", path);
    screenshotPending = true;
}

bool GameLua::takeScreenshotRequest(std::string& path)
{
    // Each request is answered once. Two captureScreen calls before a take keep only the later
    // path.
    if (!screenshotPending)
        return false;
    screenshotPending = false;
    path = screenshotPath;
    return true;
}

void GameLua::notificationReceived(const std::string& message)
{
    // The named Lua function is called with the message as its only argument.
    if (!notificationCallback.empty())
        call(notificationCallback.c_str(), message);
}

void GameLua::setUpdateResult(bool available)
{
    // updateAvailable is written before the release store, so a reader that acquires the ready
    // flag also sees this value.
    updateAvailable = available;
    updateResultReady.store(true, std::memory_order_release);
}

void GameLua::setInstalledAppsResponse(const std::string& response)
{
    // Both fields change under checkMutex, so a reader holding the lock never sees the flag
    // without its response.
    std::lock_guard<std::mutex> guard(checkMutex);
    installedAppsResponse = response;
    installedAppsReady = true;
}

void GameLua::addPhysicsObject(PhysicsObject* object)
{
    // The map owns the object. On a duplicate name, the old body is destroyed and the old object
    // deleted, and the new one takes over the existing key, so the new object's name must equal
    // that key.
    auto it = physicsObjects.find(object->name);
    if (it != physicsObjects.end())
    {
        if (it->second->body != nullptr)
            world->DestroyBody(it->second->body);
        delete it->second;
        it->second = object;
    }
    else
    {
        physicsObjects[object->name] = object;
    }
}

template <class F> void GameLua::bridgeContact(F callback)
{
    // Once an error is stored, every later callback in the same step is skipped until
    // rethrowContactError clears it.
    if (contactError)
        return;
    try
    {
        callback();
    }
    catch (...)
    {
        // The exception is kept rather than thrown, so that nothing unwinds through the world's
        // step.
        contactError = std::current_exception();
    }
}

void GameLua::BeginContact(b2Contact* contact)
{
    bridgeContact(
        [&]
        {
            if (contactHandler != nullptr)
                contactHandler->beginContact(contact);
            else
                matrixBeginContact(contact);
        });
}

void GameLua::EndContact(b2Contact* contact)
{
    bridgeContact(
        [&]
        {
            if (contactHandler != nullptr)
                contactHandler->endContact(contact);
            else
                matrixEndContact(contact);
        });
}

void GameLua::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    bridgeContact(
        [&]
        {
            if (contactHandler != nullptr)
                contactHandler->preSolve(contact, oldManifold);
            else
                matrixPreSolve(contact, oldManifold);
        });
}

bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Without a handler the collision matrix decides. With a handler, Box2D's default filter
    // result stands if the handler throws or an earlier error is pending.
    if (contactHandler == nullptr)
        return matrixShouldCollide(fixtureA, fixtureB);
    bool collide = b2ContactFilter::ShouldCollide(fixtureA, fixtureB);
    bridgeContact([&] { collide = contactHandler->shouldCollide(fixtureA, fixtureB); });
    return collide;
}

bool GameLua::RayCollide(void*, b2Fixture*)
{
    // Rejects every ray.
    return false;
}

void GameLua::stepWorld(float step)
{
    // Poses are recorded before the step, so that bodies that break during it can be put back.
    poseGuard.record(*world);
    // Uses 10 velocity and 10 position iterations.
    world->Step(step, 10, 10);
    const std::vector<PoseGuard::Restored>& restored = poseGuard.restore(*world);
    if (!restored.empty())
        reportRestored(restored);
    // The rethrow comes after the restore, so the world is back in a sound state before the
    // exception leaves.
    rethrowContactError();
}

void GameLua::reportRestored(const std::vector<PoseGuard::Restored>& restored)
{
    std::vector<std::string> staticObjects;
    for (const PoseGuard::Restored& entry : restored)
    {
        // The joints' impulses are not finite either; the scripts and the
        // next step would read them.
        for (b2JointEdge* edge = entry.notFinite ? entry.body->GetJointList() : nullptr; edge != nullptr;)
        {
            b2Joint* joint = edge->joint;
            // The rebuilt joint's edge goes to the head of the list.
            edge = edge->next;
            // Any joint record that pointed at the old joint is updated to the rebuilt one, so
            // later lookups through jointRecords stay valid.
            b2Joint* rebuilt = box2d_adapter::rebuildJoint(*world, joint);
            for (JointRecord& record : jointRecords)
                if (record.joint == joint)
                    record.joint = rebuilt;
        }
        // The object is found through the body's first fixture. A body without one is skipped
        // after its joints are rebuilt.
        PhysicsObject* object = PhysicsObject::ofFixture(entry.body->GetFixtureList());
        if (object == nullptr)
            continue;
        if (entry.body->GetType() == b2_staticBody)
            staticObjects.push_back(object->name);
        // Each object warns only once over its whole life; restoreWarned is never reset in this
        // file.
        if (object->restoreWarned)
            continue;
        object->restoreWarned = true;
        LANG_LOG_WARNING("Physics: %s %s in a step and was put back where it was, at rest\n",
                         object->name.c_str(),
                         entry.notFinite ? "lost its finite pose" : "went beyond the bounds of a position");
    }
    // Last and by name: the end of a contact may run a script that removes
    // objects.
    for (const std::string& name : staticObjects)
        if (PhysicsObject* object = findObject(name))
            PoseGuard::stop(object->body);
}

void GameLua::rethrowContactError()
{
    if (!contactError)
        return;
    std::exception_ptr error = contactError;
    // The error is cleared before the rethrow, so the next step starts with callbacks enabled
    // again.
    contactError = nullptr;
    std::rethrow_exception(error);
}
