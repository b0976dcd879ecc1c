/*
 * Checks framework::getClipboardText against SDL: empty while the video subsystem is down, and the
 * same bytes SDL stored once it is up. The second test shuts video down again, leaving it as the
 * first test expects.
 */
#include "framework/Clipboard.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(Clipboard, WithoutVideoTheTextIsEmpty)
{
    ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_EQ("", framework::getClipboardText());
}

TEST(Clipboard, TextComesBackByteForByte)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // The test run provides a display (Xvfb when there is none).
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    const std::string text = "h\xC3\xA9llo";
    ASSERT_EQ(0, SDL_SetClipboardText(text.c_str())) << SDL_GetError();
    EXPECT_EQ(text, framework::getClipboardText());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
