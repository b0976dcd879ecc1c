#pragma once

#include "framework/OSInterface.h"

namespace framework
{

class Host;

/// The services of the SDL host to the application.
class OSSDL : public OSInterface
{
public:
    /// `host` is not owned and must outlive this object.
    explicit OSSDL(Host* host);
    ~OSSDL() override;

    void reservedHookA(int32_t a, int32_t b) override;
    /// Always "": the program's files are found from the working directory.
    std::string getBasePath() override;
    /// The new size shows from the next event (the window system queues it).
    void setResolution(int width, int height) override;
    void setOrientation(int orientation) override;
    void setGameOff(bool off) override;
    bool shouldDisableAudio() override;
    void resume() override;
    void pause() override;
    void setFullScreenMode(bool on) override;
    bool isInFullScreenMode() override;
    bool captureMouse(bool on) override;
    bool isMouseCaptured() override;
    bool setMousePosition(int x, int y) override;
    void setCursor(const std::string& name) override;

private:
    Host* host;
    std::string basePath;
};

} // namespace framework
