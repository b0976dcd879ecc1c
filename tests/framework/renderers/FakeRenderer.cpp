// A renderer library whose context records instead of drawing.
#include "gfx/PlatformId.h"
#include "support/FakeContext.h"

extern "C" __attribute__((visibility("default"))) gfx::Context* createContext(int width, int height, int,
                                                                              void*, void*)
{
    return new test::FakeContext(width, height, gfx::PLATFORM_GLES1);
}
