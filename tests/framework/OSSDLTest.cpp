/*
 * Tests OSSDL, the OS interface over a framework::Host backed by FakeWindowSystem, together with
 * the non-interactive message box presenter. Each test checks its effect through the fake window's
 * recorded calls, RecordingApp's calls or the host's state.
 */
#include "HostTestSupport.h"

#include "framework/sdl/Host.h"
#include "framework/sdl/MessageBox.h"
#include "framework/sdl/OSSDL.h"
#include "lang/Ptr.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using hosttest::FakeWindowSystem;
using hosttest::RecordingApp;

class OSSDLTest : public ::testing::Test
{
protected:
    // Members are built in declaration order: window, then host over it, then os over host, then
    // app given os. Each pointer therefore refers to an object that already exists.
    OSSDLTest() : host(&window), os(&host), app(&os) {}

    FakeWindowSystem window;
    framework::Host host;
    framework::OSSDL os;
    RecordingApp app;
};

TEST_F(OSSDLTest, OrientationNeedsAContext)
{
    // With no context set, changing the orientation must produce nothing the application can see.
    os.setOrientation(2);
    EXPECT_TRUE(app.calls.empty());
    lang::Ptr<test::FakeContext> context(new test::FakeContext(320, 240));
    host.setContext(context.get());
    // Once a context is set, the orientation reaches it, and the application hears
    // orientationChanged before resolutionChanged.
    os.setOrientation(2);
    EXPECT_EQ(2, context->getOrientation());
    EXPECT_EQ((std::vector<std::string>{"orientationChanged", "resolutionChanged"}), app.calls);
    // Detaches the context from the host before the test's own reference goes out of scope.
    host.setContext(nullptr);
}

TEST_F(OSSDLTest, WindowServices)
{
    EXPECT_EQ("", os.getBasePath());
    EXPECT_FALSE(os.shouldDisableAudio());
    EXPECT_FALSE(os.setMousePosition(1, 2));
    os.setResolution(640, 480);
    os.setFullScreenMode(true);
    EXPECT_TRUE(os.isInFullScreenMode());
    // Capturing the mouse is expected to hide the cursor, which the fake records in cursorVisible
    // rather than in calls.
    EXPECT_TRUE(os.captureMouse(true));
    EXPECT_TRUE(os.isMouseCaptured());
    EXPECT_FALSE(window.cursorVisible);
    EXPECT_TRUE(os.captureMouse(false));
    os.setCursor("DEFAULT");
    EXPECT_TRUE(window.cursorVisible);
    os.setCursor("EMPTY");
    EXPECT_FALSE(window.cursorVisible);
    // Capture on is expected as setGrab(on), and capture off as captureMouse(off). The list pins
    // that exact pairing and order.
    EXPECT_EQ((std::vector<std::string>{"setClientSize(640,480)", "setFullscreen(on)", "setGrab(on)",
                                        "captureMouse(off)", "setCursor(DEFAULT)", "setCursor(EMPTY)"}),
              window.calls);
}

TEST_F(OSSDLTest, PauseAndResumeTellTheApplication)
{
    // Each of resume and pause is expected to give activate followed by audioFocusChanged with the
    // same flag.
    os.resume();
    EXPECT_TRUE(host.isActive());
    os.pause();
    EXPECT_FALSE(host.isActive());
    EXPECT_EQ((std::vector<std::string>{"activate(true)", "audioFocusChanged(true)", "activate(false)",
                                        "audioFocusChanged(false)"}),
              app.calls);
}

TEST(MessageBox, NonInteractivePresenterWritesAndAborts)
{
    // The variable is overwritten and stays set for the rest of the test process.
    setenv("TARVOLO_NONINTERACTIVE", "1", 1);
    EXPECT_TRUE(framework::isNonInteractive());
    testing::internal::CaptureStderr();
    lang::ReportChoice choice = framework::presentInMessageBox("C++ Exception Generated!", "it broke");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lang::ReportChoice::Abort, choice);
    // The non-interactive presenter writes "title: message" and a newline to stderr, then chooses
    // Abort.
    EXPECT_EQ("C++ Exception Generated!: it broke\n", text);
}

} // namespace
