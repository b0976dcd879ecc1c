/*
 * Hands the host a new GameApp built on its interface and renderer context.
 */
#include "ApplicationFactory.h"

#include "GameApp.h"

framework::App* createApplication(framework::OSInterface* os, gfx::Context* context)
{
    return new GameApp(os, context);
}
