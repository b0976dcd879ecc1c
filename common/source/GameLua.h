#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/float2.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"
#include "lua/WebViewLuaInterface.h"
#include "pf/LocalNotificationsListener.h"
#include "pf/VideoPlayerListener.h"

#include <box2d/box2d.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gfx
{
class Context;
}

namespace game
{
class LuaResources;
class Resources;
} // namespace game

namespace pf
{
class Accelerometer;
class AppSettings;
class LocalNotifications;
class VideoPlayer;
} // namespace pf

class ContactHandler;
class GameAppBase;
struct PhysicsObject;

/// The game's native object: its table is the environment of the game's
/// scripts, holding the natives, the shared tables and the script functions.
/// It owns the physics world and the objects in it, loads the saved tables
/// at construction and writes `settings` and `bi_data` back at destruction.
/// Main thread only.
///
/// Contact events of the world run script code inside b2World::Step. An
/// exception there is held, later contact callbacks of that step are
/// skipped, and it is rethrown once the step has returned, so the world is
/// never left locked. Rejected: letting it unwind through Box2D, which
/// leaves the world locked and its contact lists half updated.
class GameLua : public lua::LuaObject,
                public b2ContactListener,
                public b2ContactFilter,
                public pf::VideoPlayerListener,
                public pf::LocalNotificationsListener
{
public:
    /// Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    /// The fixed physics step, 1/30 s in single precision.
    static constexpr float PHYSICS_STEP = 1.0f / 30.0f;

    /// `app`, `state` and `context` are not owned and must outlive this
    /// object. The data keys must be set (setDataKeys).
    GameLua(GameAppBase* app, const lang::Ptr<game::LuaResources>& luaResources, lua::LuaState* state,
            gfx::Context* context);
    /// Saves `settings` and `bi_data`; failures are logged, never thrown.
    ~GameLua() override;

    GameLua(const GameLua&) = delete;
    GameLua& operator=(const GameLua&) = delete;

    /// One frame of `dt` seconds.
    void update(float dt);

    /// Runs the encrypted game-logic script at `path` (a data-folder path)
    /// in this table, then its `updateValues`. Failures are reported with
    /// lang::reportException.
    void updateValues(const std::string& path);
    void createStartUpAssets();
    void focusChanged(bool gained);
    /// One saved table of the writable folder; empty when missing or not
    /// decryptable, marked in `nuked` when it is not valid Lua.
    lua::LuaTable loadSavedTable(const std::string& fileName);

    /// Loads the encrypted data-folder file at `path` into this table
    /// (empty `tableName`) or into a new table stored under `tableName`.
    /// Failures are logged and reported with lang::reportException.
    void loadLuaFile(std::string path, std::string tableName);
    /// Writes `table` as Lua text: encrypted with the save key into the
    /// writable folder, or plain under the application's path. Throws the
    /// streams' exceptions; an encrypted file is replaced only when written
    /// completely.
    void writeLuaTableFile(const std::string& path, const lua::LuaTable& table, bool encrypted);
    /// writeLuaTableFile of this table's `tableName` when it is a table.
    void saveLuaFile(std::string fileName, std::string tableName, bool encrypted);

    // Natives.
    void resetTimer();
    int getGameTimer(lua::LuaState* state);
    void requestExit();
    int setRenderState(lua::LuaState* state);
    void setAlpha(float alpha);
    void goToTaskSwitcherLua();
    void setGameOn(bool on);
    void setNotificationCallback(std::string name);
    float getAngle(std::string name);
    void printGlobals();
    void setUpdating(bool on);
    int getWorldPoint(lua::LuaState* state);
    int getLocalPoint(lua::LuaState* state);
    int getVelocity(lua::LuaState* state);
    void playVideo(std::string path);
    /// Refuses a value that is not finite and above 0.
    void setMaxTranslation(float value);
    void captureScreen(std::string path);
    void getCurrentLocale();
    /// Clips that may play at once on mixer track `track`.
    void setChannelCountLimit(int track, int limit);

    // Contact events, passed to the installed handler through the bridge.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    /// Gone from the library's filter; nothing calls it.
    bool RayCollide(void* userData, b2Fixture* fixture);

    void notificationReceived(const std::string& message) override;

    /// Not owned; null for none.
    void setContactHandler(ContactHandler* handler) { contactHandler = handler; }
    /// Steps the world once and rethrows an exception of a contact callback.
    void stepWorld(float step);
    /// Rethrows and clears an exception held from a contact callback (after
    /// DestroyBody or SetType, which fire EndContact outside a step).
    void rethrowContactError();

    /// Replaces the game timer's clock (tests).
    void setClock(const Clock& clock) { this->clock = clock; }

    /// The drawn angle between two poses; a difference of pi or more turns
    /// the short way round.
    static float interpolateAngle(float oldAngle, float newAngle, float alpha);

    /// Takes ownership of `object`, whose body exists in this world.
    void addPhysicsObject(PhysicsObject* object);
    void addVelocityOverrideObject(PhysicsObject* object) { velocityOverrideObjects.push_back(object); }

    b2World* getWorld() const { return world.get(); }
    gfx::Context* getContext() const { return context; }
    GameAppBase* getApp() const { return app; }
    uint32_t getBackgroundColour() const { return backgroundColour; }
    bool isSafeToQuit() const { return safeToQuit; }
    bool isUpdating() const { return updating; }
    bool areValuesLoaded() const { return valuesLoaded; }
    bool isPhysicsEnabled() const { return physicsEnabled; }
    void setPhysicsEnabled(bool enabled) { physicsEnabled = enabled; }
    float getAccumulator() const { return accumulator; }
    int getPoseIndex() const { return poseIndex; }
    /// Takes the pending capture request: true with its file name once.
    bool takeScreenshotRequest(std::string& path);
    void setLevelLimits(int left, int right)
    {
        levelLimits[0] = left;
        levelLimits[1] = right;
    }
    void setDeadBlocksTable(const lua::LuaTable& table) { deadBlocksTable = table; }
    /// The sounds' loudest rolling volume of the last exported frame.
    const std::map<std::string, float>& getLastRollingVolumes() const { return lastRollingVolumes; }
    /// Hands an update-check result over, as the checking thread does.
    void setUpdateResult(bool available);

private:
    gfx::Context* context;
    GameAppBase* app;
    lang::Ptr<game::LuaResources> luaResources;
    game::Resources* resources;

    lua::LuaTable keyPressed;
    lua::LuaTable keyReleased;
    lua::LuaTable keyHold;
    lua::LuaTable cursor;
    lua::LuaTable multitouchSweep;
    lua::LuaTable multitouchZoom;

    bool screenshotPending;
    std::string screenshotPath;
    /// 0x00RRGGBB; all bits set until a script sets it.
    uint32_t backgroundColour;
    /// Which pose slot of every object is the newer one.
    int poseIndex;

    std::unique_ptr<b2World> world;
    float levelTime;
    std::map<std::string, float> rollingVolumes;
    std::map<std::string, float> lastRollingVolumes;
    /// Owned; ordered by byte-wise name comparison.
    std::map<std::string, PhysicsObject*> physicsObjects;
    std::vector<PhysicsObject*> velocityOverrideObjects;

    lua::LuaTable objectsTable;
    lua::LuaTable worldTable;
    lua::LuaTable deadBlocksTable;
    lua::LuaTable blockTable;
    lua::LuaTable clippedText;

    float physicsSimulationScale;
    bool physicsEnabled;
    bool levelLoading;
    bool editing;
    bool valuesLoaded;
    float2 topLeft;
    float accumulator;
    float worldScale;
    float minWorldScale;
    bool menuParticlesDrawn;
    std::vector<std::string> trajectorySpriteNames[2];
    int levelLimits[2];

    std::vector<uint8_t> saveDataKey;
    /// Saves that exist but did not decrypt: copied aside before they are
    /// replaced, so a wrong key never wipes them.
    std::set<std::string> unreadableSaves;

    lang::Ptr<pf::VideoPlayer> videoPlayer;
    lang::Ptr<pf::AppSettings> appSettings;
    lang::Ptr<pf::LocalNotifications> localNotifications;
    std::string notificationCallback;
    lua::WebViewLuaInterface webViewInterface;

    bool safeToQuit;
    std::atomic<bool> updateResultReady;
    bool updateAvailable;

    lang::Ptr<pf::Accelerometer> accelerometer;
    bool accelerometerActive;
    float filteredAccelerationX;

    bool updating;
    int64_t timerStart;
    Clock clock;

    ContactHandler* contactHandler;
    /// An exception of a contact callback, held until the world is unlocked.
    std::exception_ptr contactError;

    void registerNatives();
    /// Runs one contact callback unless an earlier one of this step failed.
    template <class F> void bridgeContact(F callback);
    void physicsSteps(float dt);
    void interpolate(float dt);
    void exportObjects(float dt);
    void exportTouches();
    void startAudioWithFocus();
    void playRollingSounds();
    /// Copies the file aside as "<path>.unreadable" when it did not decrypt.
    void preserveUnreadable(const std::string& path);
    PhysicsObject* findObject(const std::string& name) const;
};
