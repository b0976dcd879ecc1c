#pragma once

#include "framework/App.h"

/// The application until the game exists: clears the window every frame.
class FrameClearingApp : public framework::App
{
public:
    explicit FrameClearingApp(framework::OSInterface* os);

    void update(float dt, gfx::Context* context, int flags) override;
};
