// The sprite sheet reader on one container file, then every sprite the seeds
// name drawn at each anchor through the fake context.

#include "FuzzDataFolder.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "lang/Exception.h"
#include "support/FakeContext.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::DataFolder folder({"tiles.png", "more.png"});
    static lang::Ptr<test::FakeContext> context = []
    {
        lang::Ptr<test::FakeContext> c(new test::FakeContext);
        c->log.recording = false;
        c->decodedWidth = 48;
        c->decodedHeight = 20;
        c->powerOfTwoTextures = true;
        return c;
    }();
    folder.write("sheet.dat", data, size);
    try
    {
        lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet("sheet.dat", context.get()));
        for (const char* name : {"a", "b", "c"})
            if (game::Sprite* sprite = sheet->getSprite(name))
                for (int anchor = 0; anchor < 5; ++anchor)
                    sprite->draw(context.get(), 10, 20, gfx::Alignment(anchor, anchor));
    }
    catch (const lang::Exception&)
    {
        // Refusing a file is the expected answer to most inputs.
    }
    context->spriteCalls.clear();
    return 0;
}
