/*
 * Runs the SDL host with the game's configuration reader and application factory, with the logger
 * alive for the whole run.
 */
#include "ApplicationFactory.h"
#include "ConfigurationReader.h"
#include "framework/DebugOutputLogger.h"
#include "framework/sdl/HostMain.h"

int main(int argc, char** argv)
{
    framework::DebugOutputLogger logger;
    return framework::run(argc, argv, &readConfiguration, &createApplication);
}
