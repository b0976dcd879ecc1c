#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framework
{

/// The services the host offers the application: window size, orientation,
/// fullscreen, mouse capture and position, cursor, pause and resume. Not
/// reference counted; the host owns the one instance. Main thread only.
class OSInterface
{
public:
    virtual ~OSInterface();

    virtual void reservedHookA(int32_t a, int32_t b) = 0;
    /// The operating system's base path of the application's files.
    virtual std::string getBasePath() = 0;
    /// Client size in pixels.
    virtual void setResolution(int width, int height) = 0;
    /// 0 to 3.
    virtual void setOrientation(int orientation) = 0;
    virtual void setGameOff(bool off) = 0;
    virtual bool shouldDisableAudio() = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void setFullScreenMode(bool on) = 0;
    virtual bool isInFullScreenMode() = 0;
    /// Takes effect from the next frame.
    virtual bool captureMouse(bool on) = 0;
    virtual bool isMouseCaptured() = 0;
    virtual bool setMousePosition(int x, int y) = 0;
    /// "DEFAULT", "EMPTY" or the path of a cursor image.
    virtual void setCursor(const std::string& name) = 0;

    /// The command-line arguments, the program path first.
    const std::vector<std::string>& getArguments() const { return arguments; }
    void setArguments(const std::vector<std::string>& list) { arguments = list; }

private:
    std::vector<std::string> arguments;
};

} // namespace framework
