/*
 * Checks isGLSLVersionSupported against version strings, including malformed, oversized, empty and
 * null input.
 */
#include "gfx/gl/GLSLVersion.h"

#include <gtest/gtest.h>

TEST(GLSLVersion, NeedsVersion120)
{
    struct Case
    {
        const char* version;
        bool supported;
    };
    // Minor numbers compare as whole numbers, so "1.2" reads as minor 2, below 20; text after the
    // number is ignored, and huge values still count as supported.
    const Case cases[] = {
        {"1.10", false},
        {"1.20", true},
        {"2.00", true},
        {"1.2", false}, // minor 2 is below 20
        {"4.50", true},
        {"4.60 NVIDIA", true},
        {"1.30.10", true},
        {"0.99", false},
        {"120", true}, // no '.': nothing to compare
        {"", true},
        {nullptr, false}, // what drivers give for a broken override
        {"99999999999999999999.0", true},
        {"1.99999999999999999999", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version ? c.version : "null");
        EXPECT_EQ(c.supported, gfx::gl2::isGLSLVersionSupported(c.version));
    }
}
