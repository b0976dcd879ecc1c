// The composite sprite reader on one in-memory container, resolving parts
// against a fixed sheet; every composition is then drawn unturned and turned.

#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/Sprite.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "support/FakeContext.h"

#include <cstddef>
#include <cstdint>

namespace
{

// Answers every part lookup of the compositions from one fixed sheet, so each part name resolves
// against the three sprites added below.
class SheetProvider : public game::SpriteProvider
{
public:
    explicit SheetProvider(test::FakeContext* context)
        : sheet(new game::SpriteSheet(
              lang::Ptr<gfx::Image>(context->createImage(64, 64, 0, gfx::SurfaceFormat::A8R8G8B8, 0))))
    {
        sheet->addSprite("a", 0, 0, 10, 10, 5, 5);
        sheet->addSprite("b", 10, 0, 4, 6, 1, 2);
        sheet->addSprite("c", 0, 10, -3, 7, 20, -4);
    }
    game::Sprite* getSprite(const std::string& name) override { return sheet->getSprite(name); }

private:
    lang::Ptr<game::SpriteSheet> sheet;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above 16 MiB are skipped, since the stream takes the length as an int.
    if (size > (1u << 24))
        return 0;
    // Made once per process with log recording off, so all runs share it; the provider below keeps
    // a pointer to it.
    static lang::Ptr<test::FakeContext> context = []
    {
        lang::Ptr<test::FakeContext> c(new test::FakeContext);
        c->log.recording = false;
        return c;
    }();
    static SheetProvider provider(context.get());
    try
    {
        io::ByteArrayInputStream in(data, static_cast<int>(size));
        lang::Ptr<game::CompoSpriteSet> set(new game::CompoSpriteSet(&provider, in));
        // Every composition is drawn unturned and at 0.75, with each of the five anchor values.
        for (float angle : {0.0f, 0.75f})
        {
            context->getRenderState().setRotation(angle);
            for (const auto& entry : set->getCompositions())
                for (int anchor = 0; anchor < 5; ++anchor)
                    entry.second->draw(context.get(), 10, 20, gfx::Alignment(anchor, anchor));
        }
    }
    catch (const lang::Exception&)
    {
        // Refusing a file is the expected answer to most inputs.
    }
    // Rotation and recorded sprite calls are reset after every run, thrown or not, so one input's
    // state never reaches the next and the call list does not grow.
    context->getRenderState().setRotation(0);
    context->spriteCalls.clear();
    return 0;
}
