/*
 * Runs the game: the constructor sets the data keys, builds the Lua state, resources and GameLua,
 * and copies the configuration into the scripts. It then clears most of the settings paths, loads
 * the shaders and publishes the initial key tables. Each update applies pinch and tweened zoom,
 * publishes the key states latched by keyDown and keyUp, handles volume keys, draws through
 * GameLua, and presents. The zoom tween shares its start, end, elapsed and duration fields between
 * stepZoom, advanceTween and endZoomTween.
 */
#include "GameApp.h"

#include "ConfigurationSettings.h"
#include "DataKeys.h"
#include "GameLua.h"

#include "audio/AudioOutput.h"
#include "flurry/Flurry.h"
#include "flurry/FlurryLuaInterface.h"
#include "framework/OSInterface.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "gfx/Context.h"
#include "gfx/PlatformId.h"
#include "gfx/SceneGuard.h"
#include "gfx/Shader.h"
#include "io/AppDataOutputStream.h"
#include "io/DataFolders.h"
#include "io/PathName.h"
#include "io/URI.h"
#include "io/VFS.h"
#include "lang/Log.h"
#include "lang/Math.h"
#include "lua/LuaState.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

// Keeps the zoom within 0.01 to 100.
float clampZoom(float zoom)
{
    if (zoom < 0.01f)
        return 0.01f;
    if (zoom > 100.0f)
        return 100.0f;
    return zoom;
}

} // namespace

// Cubic ease-out from b to b + c over d: at t = 0, u = -1 and the result is b; at t = d it is b +
// c. With b = 1, c = 1, d = 0.5 and t = 0.25, u = -0.5 and the result is 1.875.
float GameApp::easeOutCubic(float t, float b, float c, float d)
{
    float u = t / d - 1.0f;
    return c * (u * u * u + 1.0f) + b;
}

GameApp::GameApp(framework::OSInterface* os, gfx::Context* context)
    : GameAppBase(os), context(context), tweenEnd(1.0f), tweenElapsed(-1.0f), tweenDuration(-1.0f),
      tweenExtendBound(0.0f), pinchActive(false), pinchDistance(0.0f), pinchZoom(1.0f)
{
    ConfigurationSettings& settings = ConfigurationSettings::getInstance();
    // Before any data or save file is read.
    setDataKeys(settings.scriptDataKey, settings.saveDataKey);

    zoom = 1.0f;
    previousZoom = 1.0f;
    audioFocus = false;
    std::memset(pressed, 0, sizeof(pressed));
    std::memset(released, 0, sizeof(released));

    state = new lua::LuaState;
    luaResources = new game::LuaResources(state.get(), context);
    setPath(settings.datapath);
    // A save that a kill interrupted leaves its temporary: they would pile up
    // in the two folders that saves go to. Those of another copy of the game
    // still saving stay.
    io::AppDataOutputStream::removeTemporaries(io::getAppDataPath());
    io::AppDataOutputStream::removeTemporaries(io::makeBundleFilePath(getPath("")));

    // Shaders come from a subfolder per renderer, and any renderer other than DX11 or GLES2 uses
    // "gl".
    std::string shaderFolder = getPath(settings.shaderPath);
    int platform = context->getPlatform();
    if (platform == gfx::PLATFORM_DX11)
        shaderFolder += "/dx11";
    else if (platform == gfx::PLATFORM_GLES2)
        shaderFolder += "/gles2";
    else
        shaderFolder += "/gl";
    context->setShaderPath(shaderFolder);
    luaResources->setPath(getPath(""));

    // GameLua needs the resources and the state that were set up above, so it is created after
    // them.
    game.reset(new GameLua(this, luaResources, state.get(), context));
    game->resetTimer();

    game->set("imagePath", settings.imagePath);
    game->set("fontPath", settings.fontPath);
    game->set("audioPath", settings.audioPath);
    game->set("localizationPath", settings.localizationPath);
    game->set("levelPath", settings.levelPath);
    game->set("scriptPath", settings.scriptPath);
    game->set("commonScriptPath", settings.commonScriptPath);
    game->set("deviceModel", settings.deviceModel);
    game->set("isLiteVersion", settings.isLiteVersion);
    game->set("isHDVersion", settings.isHDVersion);
    game->set("isBetaVersion", settings.isBetaVersion);

    game->loadLuaFile(settings.scriptPath + "/starLimits.lua", "starTable");
    game->updateValues(getPath(settings.commonScriptPath + "/gamelogic.lua"));
    io::mount(io::URI("bundle:///" + settings.datapath + "/levels/"), "/levels/");

    // Only the path and device strings are cleared; the edition flags and data-key texts stay in
    // the settings.
    settings.datapath.clear();
    settings.imagePath.clear();
    settings.fontPath.clear();
    settings.audioPath.clear();
    settings.localizationPath.clear();
    settings.levelPath.clear();
    settings.scriptPath.clear();
    settings.commonScriptPath.clear();
    settings.deviceModel.clear();

    if (platform == gfx::PLATFORM_DX11 || platform == gfx::PLATFORM_GLES2 || platform == gfx::PLATFORM_GL)
    {
        for (const char* name : {"2d-sprite-alpha-masked", "2d-sprite", "2d-sprite-alpha",
                                 "2d-vertexcolor-alpha", "2d-vertexcolor"})
            effects.push_back(
                context->createShader(io::PathName(context->getShaderPath(), name).toString(), 0));
    }

    lua::LuaTable keyPressed = game->getTable("keyPressed");
    lua::LuaTable keyReleased = game->getTable("keyReleased");
    lua::LuaTable keyHold = game->getTable("keyHold");
    // Every key code starts as false in the three tables, so scripts can read any key before its
    // first event.
    for (int key = 0; key < framework::KeyCode::COUNT; ++key)
    {
        const char* name = framework::KeyCode::getName(key);
        keyPressed.set(name, false);
        keyReleased.set(name, false);
        keyHold.set(name, false);
    }

    analytics = new flurry::Flurry;
    analyticsTable = new flurry::FlurryLuaInterface(state.get(), analytics.get());

    float volume = 1.0f;
    // The scripts' saved volume wins over the default of 1 when settings.volume is a number.
    if (game->isTable("settings") && game->getTable("settings").isNumber("volume"))
        volume = game->getTable("settings").getNumber("volume");
    luaResources->setMasterVolume(volume);

    if (os != nullptr && os->shouldDisableAudio() && game->isTable("settings"))
        game->getTable("settings").set("audioEnabled", false);

    if (game->isString("customerString"))
    {
        std::string customer = game->getString("customerString");
        lang::log::write(__FILE__, "GameApp::GameApp", std::string(), __LINE__, lang::log::INFO,
                         "Customer string: %s", customer.c_str());
        analytics->logEvent("ID", customer);
    }

    // Starts with no zoom tween running.
    tweenElapsed = -1.0f;
    tweenDuration = -1.0f;
    game->createStartUpAssets();
}

GameApp::~GameApp()
{
    flurry::Flurry::endSession();
    analyticsTable = nullptr;
    analytics = nullptr;
    ConfigurationSettings::getInstance().datapath.clear();
    effects.clear();
    luaResources = nullptr;
    game.reset();
    state = nullptr;
}

void GameApp::pinch()
{
    // A pinch needs exactly two touches; any other count ends it, and the next two-touch frame
    // starts a new one.
    const std::vector<framework::Touch>& touches = getTouches();
    if (touches.size() != 2)
    {
        pinchActive = false;
        return;
    }
    float dx = static_cast<float>(touches[0].x) - static_cast<float>(touches[1].x);
    float dy = static_cast<float>(touches[0].y) - static_cast<float>(touches[1].y);
    float distance = std::sqrt(dx * dx + dy * dy);
    // The first two-touch frame records the finger distance and the zoom it started from.
    if (!pinchActive)
    {
        pinchActive = true;
        pinchDistance = distance;
        pinchZoom = zoom;
    }
    // The zoom scales with the distance: a start of 100 at zoom 1 and a distance of 150 now give
    // 1.5. A start distance of 0 or infinity leaves the zoom unchanged.
    if (pinchDistance > FLT_MIN && pinchDistance < FLT_MAX)
        zoom = distance / pinchDistance * pinchZoom;
}

void GameApp::advanceTween(float dt)
{
    // A tween runs only while the elapsed time is above -1; the negated test also stops on NaN.
    if (!(tweenElapsed > -1.0f))
        return;
    tweenElapsed += dt;
    zoom = easeOutCubic(tweenElapsed, tweenStart, tweenEnd - tweenStart, tweenDuration);
    // Once the duration has passed, the tween stops and the zoom lands exactly on its target.
    if (tweenElapsed > tweenDuration)
    {
        tweenElapsed = -1.0f;
        zoom = tweenEnd;
    }
    zoom = clampZoom(zoom);
}

void GameApp::endZoomTween()
{
    tweenElapsed = -1.0f;
    tweenDuration = -1.0f;
    // Stops the tween and keeps the current zoom as the target.
    tweenEnd = zoom;
}

void GameApp::exportKeys()
{
    lua::LuaTable keyPressed = game->getTable("keyPressed");
    lua::LuaTable keyReleased = game->getTable("keyReleased");
    lua::LuaTable keyHold = game->getTable("keyHold");
    for (int key = 0; key < framework::KeyCode::COUNT; ++key)
    {
        const char* name = framework::KeyCode::getName(key);
        // Pressed and released flags stay latched from keyDown and keyUp until this call, so each
        // event shows up in exactly one update; hold is read live.
        keyPressed.set(name, pressed[key] != 0);
        keyReleased.set(name, released[key] != 0);
        keyHold.set(name, isKeyDown(key));
    }
    std::memset(pressed, 0, sizeof(pressed));
    std::memset(released, 0, sizeof(released));
}

void GameApp::changeVolume(float step)
{
    // The new volume goes through saturate and is written back to settings.volume, so the scripts
    // see the change.
    float volume = saturate(luaResources->getMasterVolume() + step);
    luaResources->setMasterVolume(volume);
    game->getTable("settings").set("volume", volume);
}

void GameApp::volumeKeys()
{
    // Reads the table that exportKeys has just filled, so it must run after exportKeys.
    lua::LuaTable keyPressed = game->getTable("keyPressed");
    if (keyPressed.getBoolean("VOLUME_UP") || keyPressed.getBoolean("ADD"))
        changeVolume(0.1f);
    if (keyPressed.getBoolean("VOLUME_DOWN") || keyPressed.getBoolean("SUBTRACT"))
        changeVolume(-0.1f);
}

void GameApp::update(float dt, gfx::Context*, int)
{
    pinch();
    advanceTween(dt);
    exportKeys();
    volumeKeys();
    // Drawing and the game step happen only while the game reports it is updating; present still
    // runs each frame.
    if (game->isUpdating())
    {
        gfx::SceneGuard scene(context);
        context->clear(game->getBackgroundColour(), true, true, true);
        game->update(dt);
    }
    // Taken before present: the back buffer is undefined after a swap.
    std::string capturePath;
    if (game->takeScreenshotRequest(capturePath))
        context->captureScreen(capturePath);
    context->present();
    // Statistics cover one frame.
    context->statistics.reset();
    // Cleared after the game step, so a wheel event is seen by one update only.
    game->getTable("cursor").set("wheelTriggered", false);
}

void GameApp::keyDown(int key)
{
    // Key codes outside the table are ignored.
    if (key >= 0 && key < framework::KeyCode::COUNT)
        pressed[key] = 1;
}

void GameApp::keyUp(int key)
{
    if (key >= 0 && key < framework::KeyCode::COUNT)
        released[key] = 1;
}

void GameApp::orientationChanged() {}

void GameApp::resolutionChanged()
{
    // Events can arrive before the game exists, so they are dropped until it does.
    if (game)
        game->call("resolutionChanged", static_cast<float>(game->getContext()->getWidth()),
                   static_cast<float>(game->getContext()->getHeight()));
}

void GameApp::cursorMoved(int x, int y)
{
    if (!game)
        return;
    lua::LuaTable cursor = game->getTable("cursor");
    cursor.set("x", static_cast<float>(x));
    cursor.set("y", static_cast<float>(y));
}

void GameApp::mouseWheel(int notches)
{
    // CONTROL keeps the zoom for the scripts' own use of the wheel.
    if (!isKeyDown(framework::KeyCode::CONTROL))
        stepZoom(notches);
    if (game)
    {
        lua::LuaTable cursor = game->getTable("cursor");
        cursor.set("wheel", static_cast<float>(notches));
        cursor.set("wheelTriggered", true);
    }
}

void GameApp::stepZoom(int notches)
{
    previousZoom = zoom;
    // The step is 0.1 below zoom 1 and 0.2 from 1 upward; SHIFT multiplies it by 0.05, so 0.2
    // becomes 0.01.
    float step = previousZoom < 1.0f ? 0.1f : 0.2f;
    if (isKeyDown(framework::KeyCode::SHIFT))
        step *= 0.05f;
    // In this branch a running tween is extended: the step is halved, the target keeps building on
    // the old target, and the duration becomes 1 minus the time elapsed so far, so 0.2 elapsed
    // gives 0.8.
    if (tweenElapsed > -1.0f && zoom > 0.6f && zoom < tweenExtendBound)
    {
        step *= 0.5f;
        tweenEnd = clampZoom(tweenEnd + static_cast<float>(notches) * step);
        tweenStart = zoom;
        tweenDuration = (0.5f - tweenElapsed) + 0.5f;
        tweenElapsed = 0.0f;
    }
    else
    {
        // Otherwise a new tween of 0.5 runs from the current zoom, so 2 notches from 1.0 aim at
        // 1.4.
        tweenEnd = clampZoom(zoom + static_cast<float>(notches) * step);
        tweenStart = zoom;
        tweenElapsed = 0.0f;
        tweenDuration = 0.5f;
    }
}

void GameApp::activate(bool active)
{
    GameAppBase::activate(active);
    if (game)
        game->focusChanged(active);
}

bool GameApp::audioFocusChanged(bool hasFocus)
{
    audioFocus = hasFocus;
    // Losing focus only records it and reports success.
    if (!hasFocus)
        return true;
    // Output starts only when settings.audioEnabled is absent or true; input starts whenever it
    // exists. The result is the output start's result, and true when output was not started.
    bool enabled = true;
    if (game && game->isTable("settings"))
    {
        lua::LuaTable settings = game->getTable("settings");
        if (settings.isBoolean("audioEnabled"))
            enabled = settings.getBoolean("audioEnabled");
    }
    game::Resources* resources = luaResources->getResources();
    bool started = true;
    if (enabled && resources->getAudioOutput() != nullptr)
        started = resources->startAudioOutput();
    if (resources->getAudioInput() != nullptr)
        resources->startAudioInput();
    return started;
}

bool GameApp::isSafeToQuit()
{
    // False while there is no game.
    return game && game->isSafeToQuit();
}
