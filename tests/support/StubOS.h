/*
 * Answers the framework's OS calls for a windowless app with no effects: the base path comes from
 * a field the test sets, and every other call does nothing or returns a fixed value.
 */
#pragma once

#include "framework/OSInterface.h"

#include <cstdint>
#include <string>

namespace test
{

/// The host's answers for tests that run an app without a window.
class StubOS : public framework::OSInterface
{
public:
    // The only state; getBasePath returns it as set, so each test chooses the path the app sees.
    std::string basePath;

    void reservedHookA(int32_t, int32_t) override {}
    std::string getBasePath() override { return basePath; }
    void setResolution(int, int) override {}
    void setOrientation(int) override {}
    void setGameOff(bool) override {}
    bool shouldDisableAudio() override { return false; }
    void resume() override {}
    void pause() override {}
    void setFullScreenMode(bool) override {}
    bool isInFullScreenMode() override { return false; }
    // Reports success, yet isMouseCaptured still answers false.
    bool captureMouse(bool) override { return true; }
    bool isMouseCaptured() override { return false; }
    bool setMousePosition(int, int) override { return false; }
    void setCursor(const std::string&) override {}
};

} // namespace test
