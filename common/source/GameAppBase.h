#pragma once

#include "framework/App.h"

/// The part of the game application that GameLua reads and writes: the
/// zoom with its tween start and the audio focus. GameApp derives from it;
/// tests derive a stand-in without the start-up.
class GameAppBase : public framework::App
{
public:
    explicit GameAppBase(framework::OSInterface* os) : framework::App(os) {}

    /// Stops a running zoom tween where the zoom stands, so that a zoom set
    /// from a script is not carried on to the tween's end.
    virtual void endZoomTween() {}

    /// The view scale that the frame update exports.
    float zoom = 1.0f;
    /// The zoom at the last wheel step.
    float previousZoom = 1.0f;
    /// The starting value of the zoom tween.
    float tweenStart = 1.0f;
    /// The last value given to audioFocusChanged.
    bool audioFocus = false;
};
