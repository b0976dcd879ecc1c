/*
 * Checks that SDLWindowSystem::setCursor reports an unreadable cursor file with an exception
 * naming the file, and accepts the built-in name EMPTY without any file.
 */
#include "framework/sdl/SDLWindowSystem.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(SDLWindowSystem, UnreadableCursorFileNamesItself)
{
    framework::SDLWindowSystem windows;
    try
    {
        windows.setCursor("no-such-cursor.png");
        FAIL() << "no error";
    }
    catch (const lang::Exception& e)
    {
        EXPECT_EQ(0u, std::string(e.what()).find("Setting cursor \"no-such-cursor.png\" failed! Code: ")) << e.what();
    }
    // Known names need no file.
    EXPECT_NO_THROW(windows.setCursor("EMPTY"));
}

} // namespace
