#pragma once

#include "GameAppBase.h"

#include "framework/KeyCode.h"
#include "lang/Ptr.h"

#include <memory>
#include <string>
#include <vector>

namespace flurry
{
class Flurry;
class FlurryLuaInterface;
} // namespace flurry

namespace game
{
class LuaResources;
}

namespace gfx
{
class Context;
class Shader;
} // namespace gfx

namespace lua
{
class LuaState;
}

class GameLua;

/// The game application: owns the interpreter, the resource table `res`,
/// GameLua and the analytics objects; its constructor runs the game's
/// start-up and `update` one frame. Main thread only.
class GameApp : public GameAppBase
{
public:
    /// Throws lang::Exception (naming the entry) before anything is read
    /// when a data key of the configuration is missing or malformed.
    /// `context` is not owned; the host keeps it alive.
    GameApp(framework::OSInterface* os, gfx::Context* context);
    /// GameLua's destructor saves the settings files.
    ~GameApp() override;

    void update(float dt, gfx::Context* context, int flags) override;
    void keyDown(int key) override;
    void keyUp(int key) override;
    void orientationChanged() override;
    void resolutionChanged() override;
    void cursorMoved(int x, int y) override;
    void mouseWheel(int notches) override;
    void activate(bool active) override;
    bool audioFocusChanged(bool hasFocus) override;
    bool isSafeToQuit() override;
    void endZoomTween() override;

    GameLua* getGameLua() const { return game.get(); }
    game::LuaResources* getLuaResources() const { return luaResources.get(); }
    const std::vector<lang::Ptr<gfx::Shader>>& getEffects() const { return effects; }
    /// -1 while no tween runs.
    float getTweenElapsed() const { return tweenElapsed; }
    float getTweenEnd() const { return tweenEnd; }
    float getTweenDuration() const { return tweenDuration; }

    /// c * ((t / d - 1)^3 + 1) + b, in single precision.
    static float easeOutCubic(float t, float b, float c, float d);

private:
    gfx::Context* context;
    float tweenEnd;
    float tweenElapsed;
    float tweenDuration;
    /// The zoom below which a wheel step extends a running tween. Nothing
    /// sets it: at 0 every wheel step starts a fresh tween.
    float tweenExtendBound;

    lang::Ptr<lua::LuaState> state;
    std::unique_ptr<GameLua> game;
    lang::Ptr<flurry::Flurry> analytics;
    lang::Ptr<flurry::FlurryLuaInterface> analyticsTable;
    lang::Ptr<game::LuaResources> luaResources;
    std::vector<lang::Ptr<gfx::Shader>> effects;
    unsigned char pressed[framework::KeyCode::COUNT];
    unsigned char released[framework::KeyCode::COUNT];

    bool pinchActive;
    float pinchDistance;
    float pinchZoom;

    void pinch();
    void advanceTween(float dt);
    /// Starts or extends the zoom tween by a wheel step.
    void stepZoom(int notches);
    void exportKeys();
    void volumeKeys();
    void changeVolume(float step);
};
