/*
 * Drives the SDL host with fake window and context objects and a recording application. It covers
 * mapping SDL keys and scan codes to KeyCode values and characters, and how Host::handleEvent
 * turns key, button, wheel, finger, motion and window events into application calls and window
 * requests. Further tests pin FrameTimer's clamp and frame limiter, Host::stepFrame with a ready
 * or unready context, and window title building. The host is never handed the application, yet a
 * RecordingApp built after it still receives calls; results are read from the call lists the app
 * and window fakes record.
 */
#include "HostTestSupport.h"

#include "framework/AppConfig.h"
#include "framework/KeyCode.h"
#include "framework/sdl/FrameTimer.h"
#include "framework/sdl/Host.h"
#include "framework/sdl/KeyMap.h"
#include "lang/Ptr.h"
#include "lang/UTF.h"
#include "pf/TextInput.h"
#include "support/CapturingLogListener.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using framework::Host;
using framework::KeyCode;
using hosttest::buttonEvent;
using hosttest::FakeWindowSystem;
using hosttest::keyEvent;
using hosttest::RecordingApp;
using hosttest::windowEvent;

// Zero-fills the keysym so modifier and other fields hold no stray values when it is mapped.
SDL_Keysym keysym(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN)
{
    SDL_Keysym key;
    SDL_zero(key);
    key.sym = sym;
    key.scancode = scancode;
    return key;
}

// Letters map by key code, so an AZERTY a on the Q position is still A, while the number row and
// minus map by scan code, so the AZERTY ampersand key is 1. Keypad digits share the digit codes,
// the left and right shift, ctrl and alt keys each collapse to one code, and F13, caps lock, comma
// and keypad period give NONE.
TEST(KeyMap, SdlKeysMapToKeyCodes)
{
    struct Case
    {
        const char* name;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        int code;
    };
    const Case cases[] = {
        {"a", SDLK_a, SDL_SCANCODE_A, KeyCode::A},
        {"z", SDLK_z, SDL_SCANCODE_Z, KeyCode::Z},
        {"letter by key code (AZERTY a on the Q key)", SDLK_a, SDL_SCANCODE_Q, KeyCode::A},
        {"number row 1", SDLK_1, SDL_SCANCODE_1, KeyCode::KEY_1},
        {"number row by scan code (AZERTY &)", SDLK_AMPERSAND, SDL_SCANCODE_1, KeyCode::KEY_1},
        {"number row 0 (AZERTY a-grave)", 0xE0, SDL_SCANCODE_0, KeyCode::KEY_0},
        {"number row 9", SDLK_9, SDL_SCANCODE_9, KeyCode::KEY_9},
        {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, KeyCode::KEY_0},
        {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, KeyCode::KEY_9},
        {"keypad multiply", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KeyCode::MULTIPLY},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KeyCode::ADD},
        {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KeyCode::SUBTRACT},
        {"keypad divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KeyCode::DIVIDE},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KeyCode::PAGEDOWN},
        {"page up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KeyCode::PAGEUP},
        {"home", SDLK_HOME, SDL_SCANCODE_HOME, KeyCode::HOME},
        {"end", SDLK_END, SDL_SCANCODE_END, KeyCode::END},
        {"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KeyCode::INSERT},
        {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KeyCode::DELETE},
        {"return", SDLK_RETURN, SDL_SCANCODE_RETURN, KeyCode::RETURN},
        {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KeyCode::RETURN},
        {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KeyCode::SHIFT},
        {"right shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KeyCode::SHIFT},
        {"left ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, KeyCode::CONTROL},
        {"right ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KeyCode::CONTROL},
        {"tab", SDLK_TAB, SDL_SCANCODE_TAB, KeyCode::TAB},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, KeyCode::SPACE},
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KeyCode::BACKSPACE},
        {"pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KeyCode::PAUSE},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KeyCode::ESCAPE},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KeyCode::F1},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, KeyCode::F12},
        {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, KeyCode::LEFT},
        {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KeyCode::RIGHT},
        {"up", SDLK_UP, SDL_SCANCODE_UP, KeyCode::UP},
        {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, KeyCode::DOWN},
        {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, KeyCode::KEY_ALT},
        {"right alt", SDLK_RALT, SDL_SCANCODE_RALT, KeyCode::KEY_ALT},
        {"minus by scan code", SDLK_RIGHTPAREN, SDL_SCANCODE_MINUS, KeyCode::DASH},
        {"F13 is no key", SDLK_F13, SDL_SCANCODE_F13, KeyCode::NONE},
        {"caps lock is no key", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KeyCode::NONE},
        {"comma is no key", SDLK_COMMA, SDL_SCANCODE_COMMA, KeyCode::NONE},
        {"keypad period is no key", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KeyCode::NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Goes through the virtual-key layer, so each case checks sdlKeyToVirtualKey and
        // mapVirtualKey together.
        EXPECT_EQ(c.code, KeyCode::mapVirtualKey(framework::sdlKeyToVirtualKey(keysym(c.sym, c.scancode))));
    }
}

// Letters come out upper-case, control keys give their ASCII control values (backspace 8, tab 9,
// return and keypad enter 13, escape 27), keypad keys give the character printed on them, keys
// with no character give 0, and a code above ASCII passes through unchanged.
TEST(KeyMap, KeyToChar)
{
    struct Case
    {
        const char* name;
        SDL_Keycode sym;
        unsigned character;
    };
    const Case cases[] = {
        {"letters upper-case", SDLK_a, 'A'},
        {"z", SDLK_z, 'Z'},
        {"digit", SDLK_1, '1'},
        {"space", SDLK_SPACE, ' '},
        {"comma", SDLK_COMMA, ','},
        {"backspace", SDLK_BACKSPACE, 8},
        {"tab", SDLK_TAB, 9},
        {"return", SDLK_RETURN, 13},
        {"keypad enter", SDLK_KP_ENTER, 13},
        {"escape", SDLK_ESCAPE, 27},
        {"keypad 0", SDLK_KP_0, '0'},
        {"keypad 7", SDLK_KP_7, '7'},
        {"keypad multiply", SDLK_KP_MULTIPLY, '*'},
        {"keypad plus", SDLK_KP_PLUS, '+'},
        {"keypad minus", SDLK_KP_MINUS, '-'},
        {"keypad divide", SDLK_KP_DIVIDE, '/'},
        {"delete", SDLK_DELETE, 0},
        {"F1", SDLK_F1, 0},
        {"left", SDLK_LEFT, 0},
        {"shift", SDLK_LSHIFT, 0},
        {"non-ASCII key (e acute)", 0xE9, 0xE9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.character, framework::keyToChar(keysym(c.sym)));
    }
}

// Members are built in declaration order, so window exists before host takes its address and is
// destroyed after it.
class HostEvents : public ::testing::Test
{
protected:
    HostEvents() : host(&window) {}

    void feed(const std::vector<SDL_Event>& events)
    {
        for (const SDL_Event& e : events)
            host.handleEvent(e);
    }

    FakeWindowSystem window;
    Host host;
    RecordingApp app;
};

// The fixture's app persists across cases, so each case must end with every key up, and the loop
// after each case reports any key left down. Auto-repeats add no keyDown, a key pressed while Alt
// is held is dropped though Alt itself and a key already down still report, Ctrl with right Alt
// passes keys through, and leaving the window sends keyUp for each held button so the later button
// release adds nothing. X1 gives no call.
TEST_F(HostEvents, KeySequences)
{
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> calls;
    };
    const Uint16 alt = KMOD_LALT;
    const Case cases[] = {
        {"auto-repeat gives one keyDown",
         {keyEvent(true, SDLK_a, SDL_SCANCODE_A), keyEvent(true, SDLK_a, SDL_SCANCODE_A, 0, true),
          keyEvent(true, SDLK_a, SDL_SCANCODE_A, 0, true), keyEvent(false, SDLK_a, SDL_SCANCODE_A)},
         {"keyDown(A)", "keyUp(A)"}},
        {"Alt pressed and released",
         {keyEvent(true, SDLK_LALT, SDL_SCANCODE_LALT, alt), keyEvent(false, SDLK_LALT, SDL_SCANCODE_LALT)},
         {"keyDown(KEY_ALT)", "keyUp(KEY_ALT)"}},
        {"a key released while Alt is held comes up",
         {keyEvent(true, SDLK_a, SDL_SCANCODE_A), keyEvent(true, SDLK_LALT, SDL_SCANCODE_LALT, alt),
          keyEvent(false, SDLK_a, SDL_SCANCODE_A, alt), keyEvent(false, SDLK_LALT, SDL_SCANCODE_LALT)},
         {"keyDown(A)", "keyDown(KEY_ALT)", "keyUp(A)", "keyUp(KEY_ALT)"}},
        {"Alt swallows other key presses",
         {keyEvent(true, SDLK_LALT, SDL_SCANCODE_LALT, alt), keyEvent(true, SDLK_b, SDL_SCANCODE_B, alt),
          keyEvent(false, SDLK_b, SDL_SCANCODE_B, alt), keyEvent(false, SDLK_LALT, SDL_SCANCODE_LALT)},
         {"keyDown(KEY_ALT)", "keyUp(KEY_ALT)"}},
        {"Ctrl+Alt types as on Windows",
         {keyEvent(true, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LCTRL),
          keyEvent(false, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LCTRL)},
         {"keyDown(Q)", "keyUp(Q)"}},
        {"number row on AZERTY",
         {keyEvent(true, SDLK_AMPERSAND, SDL_SCANCODE_1), keyEvent(false, SDLK_AMPERSAND, SDL_SCANCODE_1)},
         {"keyDown(1)", "keyUp(1)"}},
        {"keys without a code",
         {keyEvent(true, SDLK_F13, SDL_SCANCODE_F13), keyEvent(false, SDLK_F13, SDL_SCANCODE_F13)},
         {}},
        {"mouse buttons are keys",
         {buttonEvent(true, SDL_BUTTON_LEFT), buttonEvent(true, SDL_BUTTON_MIDDLE),
          buttonEvent(true, SDL_BUTTON_RIGHT), buttonEvent(true, SDL_BUTTON_X1), buttonEvent(false, SDL_BUTTON_LEFT),
          buttonEvent(false, SDL_BUTTON_MIDDLE), buttonEvent(false, SDL_BUTTON_RIGHT)},
         {"keyDown(LBUTTON)", "keyDown(MBUTTON)", "keyDown(RBUTTON)", "keyUp(LBUTTON)", "keyUp(MBUTTON)",
          "keyUp(RBUTTON)"}},
        {"leaving the window releases the buttons",
         {buttonEvent(true, SDL_BUTTON_LEFT), buttonEvent(true, SDL_BUTTON_RIGHT),
          windowEvent(SDL_WINDOWEVENT_LEAVE), buttonEvent(false, SDL_BUTTON_LEFT)},
         {"keyDown(LBUTTON)", "keyDown(RBUTTON)", "keyUp(LBUTTON)", "keyUp(RBUTTON)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        app.calls.clear();
        feed(c.events);
        EXPECT_EQ(c.calls, app.calls);
        for (int key = 0; key < KeyCode::COUNT; ++key)
            EXPECT_FALSE(app.isKeyDown(key)) << "stuck: " << KeyCode::getName(key);
    }
}

// Alt+Return toggles fullscreen together with the input grab on a press, the repeat of that press
// does not toggle again, and a second press toggles back. Neither Return press reaches the
// application, and no quit is requested.
TEST_F(HostEvents, AltEnterTogglesFullscreenOncePerPress)
{
    feed({keyEvent(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
          keyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
          keyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true)});
    EXPECT_TRUE(host.isFullscreen());
    feed({keyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)});
    EXPECT_FALSE(host.isFullscreen());
    EXPECT_EQ((std::vector<std::string>{"setFullscreen(on)", "setGrab(on)", "setFullscreen(off)", "setGrab(off)"}),
              window.calls);
    EXPECT_EQ((std::vector<std::string>{"keyDown(KEY_ALT)"}), app.calls);
    EXPECT_FALSE(host.isQuitRequested());
}

TEST_F(HostEvents, RefusedFullscreenKeepsTheFlag)
{
    window.fullscreenRefused = true;
    host.toggleFullscreen(true);
    EXPECT_FALSE(host.isFullscreen());
}

// A fresh host per case, so a quit flag left by one case cannot satisfy the next; each path must
// quit with status 0. F4 without Alt, fed to the fixture host afterwards, is an ordinary key.
TEST_F(HostEvents, QuitRequests)
{
    struct Case
    {
        const char* name;
        SDL_Event event;
    };
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    const Case cases[] = {
        {"Alt+F4", keyEvent(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT)},
        {"window close", windowEvent(SDL_WINDOWEVENT_CLOSE)},
        {"quit (also SIGTERM and SIGINT)", quit},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Host fresh(&window);
        fresh.handleEvent(c.event);
        EXPECT_TRUE(fresh.isQuitRequested());
        EXPECT_EQ(0, fresh.getExitStatus());
    }
    feed({keyEvent(true, SDLK_F4, SDL_SCANCODE_F4)});
    EXPECT_FALSE(host.isQuitRequested());
    EXPECT_EQ((std::vector<std::string>{"keyDown(F4)"}), app.calls);
}

// A flipped wheel negates the notch count, so y 1 flipped reports -1, and y 0 makes no call.
TEST_F(HostEvents, WheelNotches)
{
    struct Case
    {
        int y;
        Uint32 direction;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, {"mouseWheel(1)"}},
        {-2, SDL_MOUSEWHEEL_NORMAL, {"mouseWheel(-2)"}},
        {1, SDL_MOUSEWHEEL_FLIPPED, {"mouseWheel(-1)"}},
        {-3, SDL_MOUSEWHEEL_FLIPPED, {"mouseWheel(3)"}},
        {0, SDL_MOUSEWHEEL_NORMAL, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        app.calls.clear();
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = c.y;
        event.wheel.direction = c.direction;
        host.handleEvent(event);
        EXPECT_EQ(c.calls, app.calls);
    }
}

// Positions are scaled by the window size and truncated: with the 320 by 240 size the expected
// values imply, 0.5 and 0.25 give 160 and 60, and 0.999 by 320 is 319.68, giving 319. The id
// 0x100000003 comes out as 3, its low 32 bits. After the up of 9 and the last down, two touches
// remain.
TEST_F(HostEvents, FingersAreScaledToTheWindow)
{
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    };
    feed({finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 9, 0.0f, 1.0f),
          finger(SDL_FINGERMOTION, 7, 0.999f, 0.5f), finger(SDL_FINGERUP, 9, 0.0f, 1.0f),
          finger(SDL_FINGERDOWN, 0x100000003LL, 0.1f, 0.1f)});
    EXPECT_EQ((std::vector<std::string>{"touchDown(7,160,60)", "touchDown(9,0,240)", "touchMove(7,319,120)",
                                        "touchUp(9,0,240)", "touchDown(3,32,24)"}),
              app.calls);
    ASSERT_EQ(2u, app.getTouches().size());
}

TEST_F(HostEvents, MouseMotion)
{
    SDL_Event motion;
    SDL_zero(motion);
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 200;
    motion.motion.y = 50;
    host.handleEvent(motion);
    host.setMouseCaptured(true);
    host.handleEvent(motion);
    // Uncaptured, motion reports the position as is; captured, it reports the offset from the
    // centre, 200 - 160 = 40 and 50 - 120 = -70, and hides the cursor.
    EXPECT_EQ((std::vector<std::string>{"cursorMoved(200,50)", "cursorMoved(40,-70)"}), app.calls);
    EXPECT_FALSE(window.cursorVisible);
    // Released again so the capture does not outlive the test.
    host.setMouseCaptured(false);
}

// A repeated focus loss makes no second call; each real change gives activate followed by
// audioFocusChanged.
TEST_F(HostEvents, ActivationOnlyWhenItChanges)
{
    feed({windowEvent(SDL_WINDOWEVENT_SHOWN), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
          windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_EQ((std::vector<std::string>{"activate(true)", "audioFocusChanged(true)", "activate(false)",
                                        "audioFocusChanged(false)"}),
              app.calls);
    EXPECT_FALSE(host.isActive());
}

// In fullscreen, gaining focus restores the window and grabs input, and losing it minimises the
// window and releases the grab.
TEST_F(HostEvents, FullscreenMinimisesOnDeactivationAndRestoresOnActivation)
{
    host.toggleFullscreen(true);
    window.calls.clear();
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_EQ((std::vector<std::string>{"restore", "setGrab(on)", "minimize", "setGrab(off)"}), window.calls);
}

// The host still tracks activity after a fatal error but calls nothing on the application.
TEST_F(HostEvents, AfterAFatalErrorActivationReachesNoApplication)
{
    host.setFatalError();
    feed({windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_TRUE(host.isActive());
    EXPECT_TRUE(app.calls.empty());
}

// A resize reaches the application only with a context attached, a non-zero drawable size and no
// fatal error. Then the context takes the drawable size, the app gets resolutionChanged and an
// update with frame time 0, and the title gains the size.
TEST_F(HostEvents, ResizeRunsAnUpdateAndRetitles)
{
    // The config is a global instance, so the name set here is reset at the end for later tests.
    framework::AppConfig::getInstance().name = "Game";
    feed({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480)});
    EXPECT_TRUE(app.calls.empty()) << "no context yet";

    lang::Ptr<test::FakeContext> context(new test::FakeContext(320, 240));
    host.setContext(context.get());
    window.drawableWidth = 640;
    window.drawableHeight = 480;
    feed({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480)});
    EXPECT_EQ(640, context->getWidth());
    EXPECT_EQ(480, context->getHeight());
    EXPECT_EQ((std::vector<std::string>{"resolutionChanged", "update(1)"}), app.calls);
    ASSERT_EQ(1u, app.frameTimes.size());
    EXPECT_EQ(0.0f, app.frameTimes[0]);
    EXPECT_EQ((std::vector<std::string>{"setTitle(Game (640x480))"}), window.calls);

    app.calls.clear();
    window.drawableHeight = 0;
    feed({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 0)});
    EXPECT_TRUE(app.calls.empty()) << "minimised";
    window.drawableHeight = 480;
    host.setFatalError();
    feed({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480)});
    EXPECT_TRUE(app.calls.empty()) << "after a fatal error";
    // Detaches the context before the Ptr releases it at the end of the test.
    host.setContext(nullptr);
    framework::AppConfig::getInstance().reset();
}

TEST_F(HostEvents, RaiseRequestRestoresRaisesAndLogs)
{
    test::CapturingLogListener log;
    // Any user event type serves once it is given to setRaiseEventType.
    Uint32 type = SDL_USEREVENT + 3;
    host.setRaiseEventType(type);
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    host.handleEvent(event);
    EXPECT_EQ((std::vector<std::string>{"restore", "raise"}), window.calls);
    // Exactly one INFO record on the Framework channel, logged from the function named run.
    std::vector<test::CapturedRecord> records = log.on("Framework", lang::log::INFO);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("run", records[0].function);
}

TEST_F(HostEvents, KeyPressesFeedTheActiveTextInput)
{
    lang::Ptr<pf::TextInput> input(new pf::TextInput);
    input->begin("", nullptr);
    feed({keyEvent(true, SDLK_h, SDL_SCANCODE_H), keyEvent(true, SDLK_h, SDL_SCANCODE_H, 0, true),
          keyEvent(false, SDLK_h, SDL_SCANCODE_H), keyEvent(true, SDLK_KP_5, SDL_SCANCODE_KP_5),
          keyEvent(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
          keyEvent(true, SDLK_i, SDL_SCANCODE_I, KMOD_LALT)});
    EXPECT_EQ("HH", input->getText());
    feed({keyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN)});
    EXPECT_FALSE(input->isActive());
}

// A null application is ignored, a key-up for a key that is not down makes no call, and a second
// key-down for a key already down makes none either.
TEST(HostDispatch, KeyStateWithoutApplicationDoesNothing)
{
    Host::dispatchKeyState(true, nullptr, KeyCode::A);
    RecordingApp app;
    Host::dispatchKeyState(false, &app, KeyCode::A);
    EXPECT_TRUE(app.calls.empty());
    Host::dispatchKeyState(true, &app, KeyCode::A);
    Host::dispatchKeyState(true, &app, KeyCode::A);
    EXPECT_TRUE(app.isKeyDown(KeyCode::A));
    Host::dispatchKeyState(false, &app, KeyCode::A);
    EXPECT_EQ((std::vector<std::string>{"keyDown(A)", "keyUp(A)"}), app.calls);
}

// The clamp keeps frame time within 0 to 0.1 seconds; NaN gives 0 and infinity gives 0.1.
TEST(HostFrame, FrameTimeIsClamped)
{
    struct Case
    {
        float seconds;
        float expected;
    };
    const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.05f, 0.05f}, {0.1f, 0.1f}, {2.0f, 0.1f},
                          {NAN, 0.0f},   {INFINITY, 0.1f}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, framework::FrameTimer::clampFrameTime(c.seconds)) << c.seconds;
}

// A clock in microseconds driven by the test: now returns the field, and each sleep counts itself
// and adds 1037, so a wait ends within one sleep past its target.
class ScriptedTimer : public framework::FrameTimer
{
public:
    int64_t time = 5000000;
    int sleeps = 0;
    int64_t now() override { return time; }
    void sleepOneMillisecond() override
    {
        ++sleeps;
        time += 1000 + 37;
    }
};

TEST(HostFrame, LimiterWaitsForTheFrameShare)
{
    struct Case
    {
        int framerate;
        int64_t spentBefore;
        int64_t minimum;
        bool sleeps;
    };
    // Worked: at 60 frames per second a frame is 1000000 / 60 = 16666 microseconds, so from 0 or
    // 10000 spent the timer sleeps until that share has passed, while at 20000 spent it returns
    // without sleeping. A framerate of 0 or below sets no limit.
    const Case cases[] = {
        {60, 0, 16666, true},     {60, 10000, 16666, true}, {60, 20000, 20000, false},
        {30, 0, 33333, true},     {0, 0, 0, false},         {-5, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.framerate);
        ScriptedTimer timer;
        int64_t start = timer.time;
        timer.time += c.spentBefore;
        timer.waitForFrameEnd(start, c.framerate);
        EXPECT_GE(timer.time - start, c.minimum);
        // The end time may pass the larger of the share and the time already spent by at most
        // about one 1037-microsecond sleep.
        EXPECT_LT(timer.time - start, std::max<int64_t>(c.minimum, c.spentBefore) + 1100);
        EXPECT_EQ(c.sleeps, timer.sleeps > 0);
    }
}

class HostStep : public ::testing::Test
{
protected:
    // Every step test gets a ready 320 by 240 context attached; the destructor detaches it before
    // the Ptr member releases it.
    HostStep() : host(&window), context(new test::FakeContext(320, 240)) { host.setContext(context.get()); }
    ~HostStep() override { host.setContext(nullptr); }

    FakeWindowSystem window;
    Host host;
    lang::Ptr<test::FakeContext> context;
};

// Frame times 2, -1 and 0.05 clamp to 0.1, 0 and 0.05, and the context clock advances by their
// sum, 0.15.
TEST_F(HostStep, FrameAdvancesTheClockWithTheClampedTime)
{
    RecordingApp app;
    host.stepFrame(2.0f);
    host.stepFrame(-1.0f);
    host.stepFrame(0.05f);
    EXPECT_EQ((std::vector<float>{0.1f, 0.0f, 0.05f}), app.frameTimes);
    EXPECT_EQ((std::vector<std::string>{"update(3)", "update(3)", "update(3)"}), app.calls);
    EXPECT_FLOAT_EQ(0.15f, context->getTime());
    EXPECT_FALSE(host.isQuitRequested());
}

// The first step runs before any application exists and the second with an unready context;
// neither updates the app nor advances the clock.
TEST_F(HostStep, NoFrameWithoutApplicationOrWhileNotReady)
{
    host.stepFrame(0.05f);
    RecordingApp app;
    context->ready = false;
    host.stepFrame(0.05f);
    EXPECT_TRUE(app.calls.empty());
    EXPECT_EQ(0.0f, context->getTime());
}

// An exit request made during update quits with status 0 and releases the mouse capture.
TEST_F(HostStep, ExitRequestQuitsWithStatusZero)
{
    RecordingApp app;
    app.exitOnUpdate = true;
    host.stepFrame(0.01f);
    EXPECT_TRUE(host.isQuitRequested());
    EXPECT_EQ(0, host.getExitStatus());
    EXPECT_EQ((std::vector<std::string>{"captureMouse(off)"}), window.calls);
}

// While captured, a ready frame warps the mouse to the centre of the 320 by 240 context,
// (160,120), and an unready frame releases the capture.
TEST_F(HostStep, CapturedMouseIsHeldAtTheCentre)
{
    RecordingApp app;
    host.setMouseCaptured(true);
    host.stepFrame(0.01f);
    context->ready = false;
    host.stepFrame(0.01f);
    EXPECT_EQ((std::vector<std::string>{"captureMouse(on)", "warpMouse(160,120)", "captureMouse(off)"}),
              window.calls);
}

// The size suffix follows the name, and the whole title is cut to 255 UTF-16 units: 300 letters
// give 255. Each emoji sequence is a surrogate pair, so 127 pairs fill 254 units and the 255th
// would split a pair; it is dropped and no high surrogate is left last.
TEST(HostTitle, SizeSuffixAndLengthLimit)
{
    EXPECT_EQ("Game (320x240)", Host::makeWindowTitle("Game", 320, 240));
    EXPECT_EQ("\xC3\xA9t\xC3\xA9 (1x2)", Host::makeWindowTitle("\xC3\xA9t\xC3\xA9", 1, 2));

    std::string longTitle = Host::makeWindowTitle(std::string(300, 'a'), 320, 240);
    EXPECT_EQ(255u, longTitle.size());

    std::string emoji;
    for (int i = 0; i < 200; ++i)
        emoji += "\xF0\x9F\x98\x80";
    std::u16string units = lang::utf8ToUtf16(Host::makeWindowTitle(emoji, 320, 240));
    EXPECT_EQ(254u, units.size()) << "a surrogate pair is never split";
    EXPECT_FALSE(units.back() >= 0xD800 && units.back() <= 0xDBFF);
}

} // namespace
