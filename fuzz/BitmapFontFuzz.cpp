// The bitmap font reader on one container file, then measuring, drawing and
// filtering a fixed text through the fake context.

#include "FuzzDataFolder.h"

#include "game/BitmapFont.h"
#include "lang/Exception.h"
#include "support/FakeContext.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::DataFolder folder({"glyphs.png", "more.png"});
    static lang::Ptr<test::FakeContext> context = []
    {
        lang::Ptr<test::FakeContext> c(new test::FakeContext);
        c->log.recording = false;
        return c;
    }();
    folder.write("font.dat", data, size);
    const std::string text = "AB\xC3\xA9 C\xE2\x82\xAC!";
    try
    {
        lang::Ptr<game::BitmapFont> font(new game::BitmapFont("font.dat", context.get()));
        for (int anchor = 0; anchor < 5; ++anchor)
            font->drawString(context.get(), text, 1, 4, 0, 0, gfx::Alignment(anchor, anchor));
        font->drawString(context.get(), text, 0, 0, gfx::Alignment());
        font->getStringWidth(text, 0, 100);
        font->filterString(text);
    }
    catch (const lang::Exception&)
    {
        // Refusing a file is the expected answer to most inputs.
    }
    context->spriteCalls.clear();
    return 0;
}
