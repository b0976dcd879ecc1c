#include "ApplicationFactory.h"

#include "FrameClearingApp.h"

framework::App* createApplication(framework::OSInterface* os, gfx::Context*)
{
    return new FrameClearingApp(os);
}
