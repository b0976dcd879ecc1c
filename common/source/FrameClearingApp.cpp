/*
 * Each frame clears the target to 0xFF000000 inside a scene, closes the scene at the end of the
 * block and then presents.
 */
#include "FrameClearingApp.h"

#include "gfx/Context.h"
#include "gfx/SceneGuard.h"

FrameClearingApp::FrameClearingApp(framework::OSInterface* os) : framework::App(os) {}

void FrameClearingApp::update(float, gfx::Context* context, int)
{
    {
        gfx::SceneGuard scene(context);
        context->clear(0xFF000000u, true, true, true);
    }
    context->present();
}
