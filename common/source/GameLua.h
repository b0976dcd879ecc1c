#pragma once

#include "JointRecord.h"
#include "LevelCheck.h"
#include "PoseGuard.h"
#include "ThemeLayer.h"

#include "lang/Mutex.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/float2.h"
#include "lua/CallbackSlot.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"
#include "lua/WebViewLuaInterface.h"
#include "pf/BannerListener.h"
#include "pf/CommerceListener.h"
#include "pf/ExpandableListener.h"
#include "pf/InterstitialListener.h"
#include "pf/LocalNotificationsListener.h"
#include "pf/NookStoreStatusListener.h"
#include "pf/VideoPlayerListener.h"

#include <box2d/box2d.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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

namespace lang
{
class Thread;
}

class ContactHandler;
class DebugConsole;
class DynamicHandler;
class MaskedImage;
class Particles;
class GameAppBase;
struct PhysicsObject;
namespace physics_checks
{
struct ShapeMass;
}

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
                public pf::CommerceListener,
                public pf::LocalNotificationsListener,
                public NookStoreStatusListener,
                public ads::BannerListener,
                public ads::ExpandableListener,
                public ads::InterstitialListener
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
    /// One saved table of the writable folder, read as data
    /// (lua::LuaTableReader); empty when missing, not decryptable or past
    /// the reader's bounds (a file larger than them is not even read), with
    /// the statements before the fault and marked in `nuked` when it is not
    /// in the table text format.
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
    void clearParticles();

    // Natives of the object drawing (GameLuaObjects.cpp).
    void setSprite(std::string object, std::string sprite);
    void setTexture(std::string object, std::string sheet);
    void setRollingSound(std::string object, std::string sound);
    /// Only the x values count; truncated toward zero.
    void setLevelLimitsNative(float x1, float y1, float x2, float y2);
    void drawGameNative();
    void startNewTrajectory();
    /// Trails 1 to 3 of the current set; others and points that are not
    /// finite are ignored.
    void addToTrajectory(float trail, float x, float y);
    void addPuffToTrajectory(float trail, float x, float y);
    void drawLauncherScopeNative(float vx, float vy, float force);
    void drawRubberband(float x1, float y1, float x2, float y2, float width, std::string sprite);
    void drawParticlesNative();
    void drawLevelParticlesNative(float layer);
    void drawMenuParticlesInAdvance();

    Particles* getParticles() const { return particles.get(); }
    MaskedImage* getMaskedImage() const { return maskedImage.get(); }
    const int* getLevelLimits() const { return levelLimits; }
    int getTrajectorySet() const { return trajectorySet; }
    void getCurrentLocale();
    /// Clips that may play at once on mixer track `track`.
    void setChannelCountLimit(int track, int limit);

    // Contact events, passed through the bridge to the installed handler,
    // or else to the collision matrix.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    /// Gone from the library's filter; nothing calls it.
    bool RayCollide(void* userData, b2Fixture* fixture);

    void notificationReceived(const std::string& message) override;
    // No store reports on this platform.
    void purchaseResult(int32_t, int32_t, int32_t) override {}
    void restoreResult(int32_t) override {}
    void purchaseHistoryResult(int32_t) override {}
    void storeStatusChanged(int32_t) override {}

    // Asset groups and the debug console (GameLuaServices.cpp).
    void createDynamicHandler(std::string name);
    /// Null until createDynamicHandler.
    DynamicHandler* getDynamicHandler() const { return dynamicHandler.get(); }
    DebugConsole* getDebugConsole() const { return debugConsole.get(); }

    // Platform-service bindings (GameLuaServices.cpp).
    lua::LuaTable getCurrentTime();
    int getTimeDifference(lua::LuaState* state);
    int getTimeDifferenceInSeconds(lua::LuaState* state);
    void postHighscore(std::string board, float score, bool flag);
    void unlockAchievement(std::string id, std::string text);
    void initGameCenter();
    void getLeaderboardScoresForPlayers();
    void getLeaderboardScoresForRange(std::string board, float from, float to);
    void showLeaderboards();
    void showAchievements();
    void requestBannerAd();
    void showBannerAd();
    void hideBannerAd();
    void requestExpandableAd();
    void showExpandableAd();
    void hideExpandableAd();
    void requestInterstitialAd();
    void showInterstitialAd();
    void iapBuyItem(std::string item, std::string text);
    void iapInitItemPurchase(std::string item);
    float iapGetItemCount();
    lua::LuaTable iapGetItemAt(float index);
    void iapSetItemDescription(float index, std::string text);
    void iapRestoreItems(std::string text);
    bool iapIsAllowed();
    void getPurchaseHistory();
    bool isPurchaseHistoryImplemented();
    void activateDebugConsole(std::string text);
    void deactivateDebugConsole();
    bool addNotificationAfter(std::string message, float delay, std::string second);
    bool removeNotification(std::string message);
    void removeAllNotifications();
    bool openProgram(std::string text);
    bool canOpenProgram(std::string text);
    std::string getOSName();
    std::string getOSVersion();
    std::string getModel();
    std::string getManufacturer();
    void captureMouse(bool on);
    bool isMouseCaptured();
    void setFullScreenMode(bool on);
    void setResolution(float width, float height);
    bool isInFullScreenMode();
    std::string getClipboardText();
    bool setMousePosition(int x, int y);
    void enableMotion(bool on);
    bool isMotionEnabled();
    void checkMainMenuAd(std::string text);
    void checkGameCompletionUpsell(std::string text);
    std::string exportLuaTableAsJSON(std::string name);
    void importJSONToLuaTable(std::string json, std::string name);
    void registerStoreStatusListener();
    /// Seconds since the epoch of a date table in local time; -1 outside
    /// 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC or for a field that
    /// does not fit.
    static int64_t dateToTime(const lua::LuaTable& date);

    // Advertising callbacks: nothing sends them on this platform.
    void bannerAdLoaded(void* ad, bool ready) override;
    void expandableAdHidden(void* ad) override;
    void expandableAdLoaded(void* ad, bool ready) override;
    void interstitialAdHidden(void* ad) override;

    // Update and installed-games checks (GameLuaChecks.cpp).
    void checkForUpdates();
    void callVersionUpdater();
    void checkInstalledApps(std::string url);
    void checkInstalledAppsOffline(std::string json);
    /// The body of an installed-games download thread.
    void getPossibleInstalledAppsProc(const std::string& url);
    /// The names of the listed games the launcher can open, joined with ",";
    /// also stores the list's ttl. "" with an error logged when malformed.
    std::string determineInstalledApps(const std::string& json);
    /// The body of the update-check thread.
    void updaterCheckWorker();
    int getInstalledAppsTtl() const { return installedAppsTtl; }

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
    /// A joint of types 1 to 4, in creation order.
    void addJointRecord(const JointRecord& record) { jointRecords.push_back(record); }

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
    /// Hands a downloaded game list over, as the download thread does.
    void setInstalledAppsResponse(const std::string& response);

    // Physics objects (GameLuaPhysics.cpp). Every number a script passes is
    // checked before it reaches Box2D; a refused call throws
    // lua::LuaException and changes nothing.
    void createBox(std::string name, std::string sprite, float x, float y, float width, float height,
                   float density, float friction, float restitution, bool collides, bool ignoredFlag,
                   float zOrder);
    void createCircle(std::string name, std::string sprite, float x, float y, float radius, float density,
                      float friction, float restitution, bool overrideVelocity, float zOrder);
    void createPolygon(std::string name, std::string sprite, float x, float y, lua::LuaTable points,
                       float density, float friction, float restitution, bool collides, bool ignoredFlag,
                       float zOrder);
    void resizeCircle(std::string name, float radius);
    void setColliderType(std::string name, int type);
    void setScale(std::string name, float scale);
    void setObjectParameter(std::string name, float parameter, float value);
    /// name, ix, iy [, px, py].
    int applyImpulse(lua::LuaState* state);
    void applyForceNative(std::string name, float fx, float fy, float px, float py);
    void setPosition(std::string name, float x, float y);
    void setRotation(std::string name, float angle);
    void setVelocity(std::string name, float vx, float vy);
    void setAngularVelocity(std::string name, float w);
    void setLinearDamping(std::string name, float damping);
    void setFriction(std::string name, float friction);
    void setRestitution(std::string name, float restitution);
    void setDensity(std::string name, float density);
    void setSleeping(std::string name, bool sleeping);
    /// Removes the object, then its joints and destroy links.
    void removeObject(std::string name);
    void setWorldGravity(float x, float y);
    void setPhysicsSimulationScale(float scale);
    void setEditing(bool on);
    void setWorldScale(float scale);
    void setTopLeft(float x, float y);
    void setBGColor(float r, float g, float b);
    void setAccelerometerActive(bool active);
    /// The script's text, logged verbatim.
    void printText(std::string text);
    /// The body of the named object, or null.
    b2Body* findBody(const std::string& name) const;
    const std::map<std::string, PhysicsObject*>& getPhysicsObjects() const { return physicsObjects; }

    // Joints and destroy links (GameLuaJoints.cpp).
    /// The joint table is the last argument.
    int createJoint(lua::LuaState* state);
    int setJointParameters(lua::LuaState* state);
    void checkJointLimits(std::string name);
    void destroyJoint(std::string name);
    const std::vector<JointRecord>& getJointRecords() const { return jointRecords; }
    const std::vector<JointRecord>& getDestroyLinks() const { return destroyLinks; }

    // Collisions (GameLuaCollision.cpp).
    static constexpr int COLLIDER_TYPES = 6;
    /// One entry of the collision matrix.
    struct CollisionHandler
    {
        bool enabled = true;
        /// void(b2Contact*)
        CallbackSlot onBegin;
        /// void(b2Contact*)
        CallbackSlot onEnd;
        /// void(b2Contact*, const b2Manifold*)
        CallbackSlot onPreSolve;
    };
    const CollisionHandler& getCollisionHandler(int a, int b) const { return collisionMatrix[a][b]; }
    /// The begin handler of every entry: damage, dead blocks and the score.
    void collisionDamage(b2Contact* contact);
    /// Takes objects.world, "deadBlocks" and "blockTable" for the contact
    /// handlers; each must be a table (lua::LuaException otherwise).
    void takeLevelTables();
    /// Set while a level loads: contacts change nothing.
    void setLevelLoading(bool loading) { levelLoading = loading; }

    // Interface drawing (GameLuaInterface.cpp).
    void drawRect(float r, float g, float b, float a, float x1, float y1, float x2, float y2, bool keepState);
    /// Draws nothing for an unknown sprite or a sheet without a texture.
    void drawTexturedRect(std::string sprite, float x1, float y1, float x2, float y2, bool ignored);
    void drawLine2D(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a);
    void drawRectLines(float x1, float y1, float x2, float y2, float width, float r, float g, float b,
                       float a);
    /// box, x, y, width, height, hAnchor, vAnchor [, colour].
    int drawBoxNative(lua::LuaState* state);
    /// element, x, y [, scaleX, scaleY [, rotation [, scale]]].
    int drawUITextNative(lua::LuaState* state);
    /// Wraps a text of the current font into clippedText.lines.
    void clipText(std::string group, std::string textId, float maxWidth);
    /// Whether any of `text` in the current font lies on the screen.
    bool isTextOnScreen(const std::string& text, float x, float y, float sx, float sy, int vertical,
                        int horizontal);

    // Water (GameLuaWater.cpp).
    /// Buoyancy, drag, splashes and sinking for every object, before each
    /// physics step; `dt` is the frame time.
    void waterStep(float dt);
    /// Time spent in the water step and in b2World::Step, for measurements.
    struct StepTimes
    {
        double waterSeconds = 0.0;
        double worldSeconds = 0.0;
        long steps = 0;
    };
    /// Off by default; turning it on starts the sums from zero.
    void setStepTiming(bool on)
    {
        stepTiming = on;
        stepTimes = StepTimes();
    }
    const StepTimes& getStepTimes() const { return stepTimes; }

    // Theme layers and scene drawing (GameLuaThemes.cpp).
    void setTheme(std::string theme);
    void createThemeSprite(std::string name, std::string sprite, float x, float y, float speedX, float scaleX,
                           float scaleY, float rotation, float layer);
    void removeThemeSprite(std::string name, float layer);
    void modifyThemeSprite(std::string name, float x, float y, float scaleX, float scaleY, float rotation,
                           float layer);
    void setThemeRectColour(int layer, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void setThemeForegroundOffsetY(int layer, float offset);
    void drawBackgroundNative();
    void drawForegroundNative();
    /// An index that names no layer, or a rectangle layer, draws nothing.
    void drawLayer(float index);
    /// Moves the background theme sprites and wraps them to the other side.
    void themeSpriteDrift(float dt);
    std::vector<ThemeLayer>& getBackgroundLayers() { return backgroundLayers; }
    std::vector<ThemeLayer>& getForegroundLayers() { return foregroundLayers; }

    // Lua files and levels (GameLuaLevels.cpp).
    /// Into `target`, or into a new object table stored as target[key].
    void loadLuaFileToObject(std::string path, lua::LuaTable target, std::string key);
    bool checkForLuaFile(std::string path);
    /// The data file `name` in the scripts' folder ("scriptPath"); with no
    /// folder set, `name` alone, so that it does not read as absolute.
    std::string scriptFile(const char* name);
    void loadParticleFile();
    /// Clears the world and loads the level into `loadedObjects`; a failure
    /// is logged. Refused with lua::LuaException while the world is locked.
    void loadLevel(std::string name, std::string key);
    /// Plain level text under the application's path.
    void saveLevel(std::string name);
    void checkLevelAvailabilityOnline();
    /// {status, today, timeToNext} of the last check.
    int getOnlineCheckStatus(lua::LuaState* state);
    void createDirectory(std::string path);
    bool checkDirectory(std::string path);
    bool isLevelLoading() const { return levelLoading; }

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
    std::vector<JointRecord> jointRecords;
    /// Type 5: links without a Box2D joint.
    std::vector<JointRecord> destroyLinks;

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
    std::vector<float2> trajectoryDots[6];
    std::vector<float2> trajectoryPuffs[6];
    int trajectorySet;
    std::vector<std::string> trajectorySpriteNames[2];
    lang::Ptr<MaskedImage> maskedImage;
    int levelLimits[2];

    std::vector<uint8_t> saveDataKey;
    /// Saves that exist but were not read whole (they did not decrypt, were
    /// past their bound or malformed), with why: moved aside before they are
    /// replaced, so a wrong key never wipes them.
    std::map<std::string, std::string> unreadableSaves;

    lang::Ptr<pf::VideoPlayer> videoPlayer;
    lang::Ptr<pf::AppSettings> appSettings;
    lang::Ptr<pf::LocalNotifications> localNotifications;
    std::string notificationCallback;
    lua::WebViewLuaInterface webViewInterface;

    bool safeToQuit;
    std::atomic<bool> updateResultReady;
    /// Written by the update-check worker and by callVersionUpdater.
    std::atomic<bool> updateAvailable;

    lang::Ptr<pf::Accelerometer> accelerometer;
    bool accelerometerActive;
    float filteredAccelerationX;

    bool updating;
    int64_t timerStart;
    Clock clock;

    std::unique_ptr<DynamicHandler> dynamicHandler;
    std::unique_ptr<DebugConsole> debugConsole;

    /// The installed-games download; kept until a later start finds it
    /// ended.
    struct InstalledAppsWorker
    {
        GameLua* game;
        std::string url;
        std::atomic<bool> done{false};
        lang::Ptr<lang::Thread> thread;
        void run();
    };
    /// At most one download runs: a start while it runs does nothing.
    std::unique_ptr<InstalledAppsWorker> installedAppsWorker;
    /// Set once GameLua goes: pending transfers abort through their
    /// progress slots, the updater is no longer waited for, and no check
    /// starts.
    std::atomic<bool> checksCancelled{false};
    std::string installedAppsResponse;
    bool installedAppsReady = false;
    int installedAppsTtl = 0;
    lang::Ptr<lang::Thread> updaterThread;
    /// Guards the installed-games response and its flag.
    std::mutex checkMutex;
    /// The progress slot of the downloads; false aborts.
    bool downloadProgress(double downloadTotal, double downloaded, double uploadTotal, double uploaded);

    ContactHandler* contactHandler;
    /// An exception of a contact callback, held until the world is unlocked.
    std::exception_ptr contactError;

    /// Deleted after the world.
    std::unique_ptr<Particles> particles;
    /// The members of object passes 2 to 4 during drawGameNative; kept for
    /// their storage.
    std::vector<const PhysicsObject*> passLists[3];

    void registerNatives();
    void registerServiceNatives();
    void registerCheckNatives();
    /// Cancels the checks, then joins both kinds of check worker.
    void stopCheckWorkers();
    /// Hands a downloaded game list to `setInstalledApps`.
    void handOverInstalledApps();
    void registerInterfaceNatives();
    void registerThemeNatives();
    void registerLevelNatives();
    /// Written by the level-check worker under `mutex`.
    LevelCheck::Result levelAvailability;
    lang::Mutex mutex;
    std::vector<ThemeLayer> backgroundLayers;
    std::vector<ThemeLayer> foregroundLayers;
    /// r, g, b in 0..255.
    float themeColour[3] = {0.0f, 0.0f, 0.0f};
    float groundColour[3] = {0.0f, 0.0f, 0.0f};
    /// The layer a theme-sprite function's index names, or null.
    ThemeLayer* themeLayerAt(float index);
    /// One warning per layer and theme.
    void reportUntileable(ThemeLayer& layer);
    /// `factor` scales the camera's x for the sprites' translation.
    void drawThemeSprites(const ThemeLayer& layer, float factor);
    /// Screen y of the ground's top edge.
    float groundLine() const;
    void drawGround(float groundY);
    /// The foreground tiles from layer x `x`, then the layer's theme sprites.
    void drawForegroundLayerTiles(ThemeLayer& layer, float x);
    /// Starts a splash and calls playWaterSplash; false when the object is
    /// gone afterwards.
    bool waterSplash(const std::string& name, PhysicsObject* object, const char* particleName);
    /// One warning per level for an unusable waterMaxBuoyancyDepth.
    bool waterDepthWarned = false;
    /// One warning per level for a water force beyond the bounds of a force.
    bool waterForceWarned = false;
    bool stepTiming = false;
    StepTimes stepTimes;
    void registerObjectNatives();
    /// Draws `object`'s sprite with its pivot at (x, y).
    void drawObjectSprite(const PhysicsObject& object, float x, float y);
    /// Runs one contact callback unless an earlier one of this step failed.
    template <class F> void bridgeContact(F callback);
    void physicsSteps(float dt);
    /// The drawn poses, the timed destruction and the objects' tables, in
    /// one walk of the objects.
    void exportObjects(float dt);
    void exportJoints();
    void exportTouches();
    void startAudioWithFocus();
    void playRollingSounds();
    /// Moves the file aside as "<path>.unreadable" when it was not read
    /// whole, the copies kept before as "<path>.unreadable.2" and on.
    void preserveUnreadable(const std::string& path);
    PhysicsObject* findObject(const std::string& name) const;

    CollisionHandler collisionMatrix[COLLIDER_TYPES][COLLIDER_TYPES];
    /// Whether any entry has an end or a pre-solve handler; kept with the
    /// matrix.
    bool endHandlers = false;
    bool preSolveHandlers = false;

    void registerPhysicsNatives();
    void initCollisionMatrix();
    /// Removes the joint records and destroy links that have `name` as an end.
    void removeJointsOf(const std::string& name);
    /// The new object's shared part of createBox, createCircle, createPolygon.
    void addCreatedObject(PhysicsObject* object, lua::LuaTable& worldTable);
    /// addCreatedObject after refusing (and deleting) an object whose
    /// density gives it no usable mass.
    void addCheckedObject(const char* function, PhysicsObject* object, lua::LuaTable& worldTable);
    /// Refuses `argument` when `object` with `shape` at `density` would have
    /// no usable mass, or a joint of it an end too light for the solver.
    void checkMassChange(const char* function, const char* argument, const PhysicsObject& object,
                         const b2Shape& shape, float density);
    /// Refuses `argument` when `body` with `mass` would leave one of its
    /// joints an end too light for the solver.
    void checkJointEnds(const char* function, const std::string& name, const char* argument,
                        const b2Body* body, const physics_checks::ShapeMass& mass) const;
    /// The name of the joint record of `joint`.
    std::string jointName(const b2Joint* joint) const;
    /// Applies `force` at `point` unless the forces of the step would then
    /// pass the bounds of PhysicsChecks; returns whether it did.
    bool applyForce(PhysicsObject& object, const b2Vec2& force, const b2Vec2& point);
    /// The world's ClearForces, and the sums kept beside it.
    void clearForces();
    /// Puts back, after each step, the bodies whose pose left its bounds.
    PoseGuard poseGuard;
    /// Rebuilds the joints of the bodies put back for a value that was not
    /// finite, stops the static ones, and warns once per object.
    void reportRestored(const std::vector<PoseGuard::Restored>& restored);
    bool matrixShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) const;
    void matrixBeginContact(b2Contact* contact);
    void matrixEndContact(b2Contact* contact);
    void matrixPreSolve(b2Contact* contact, const b2Manifold* oldManifold);
};
