/*
 * Checks that each platform id maps to its short and long names through gfx::platformShortName and
 * gfx::platformLongName, and that ids outside the known range (negative, just past the table, far
 * beyond it) give empty strings.
 */
#include "gfx/PlatformId.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlatformId, ShortAndLongNames)
{
    struct Case
    {
        int id;
        const char* shortName;
        const char* longName;
    };
    const Case cases[] = {
        {gfx::PLATFORM_GLES1, "gles1", "OpenGL ES 1.1"},
        {gfx::PLATFORM_GLES2, "gles2", "OpenGL ES 2.0"},
        {gfx::PLATFORM_GL1, "gl1", "OpenGL 1.4"},
        {gfx::PLATFORM_GL, "gl", "OpenGL 2.0"},
        {gfx::PLATFORM_DX11, "dx11", "DirectX 11"},
        {gfx::PLATFORM_XNA, "xna", "XNA (interop)"},
        // Ids outside the table give no name instead of reading past it.
        {-1, "", ""},
        {6, "", ""},
        {1000, "", ""},
    };
    for (const Case& c : cases)
    {
        // Tags each failure with the id, so a failing row can be told apart from the others.
        SCOPED_TRACE(c.id);
        EXPECT_EQ(std::string(c.shortName), gfx::platformShortName(c.id));
        EXPECT_EQ(std::string(c.longName), gfx::platformLongName(c.id));
    }
}
