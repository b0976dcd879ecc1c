/*
 * Loads named composite sprites from a container stream. The constructor checks the header, then
 * walks the "COMP" chunks of version 1 or 2, passing each to readBody. readBody builds one
 * CompoSprite per entry, resolving each part's sprite name through the provider. getComposition
 * then looks compositions up by name.
 */
#include "game/CompoSpriteSet.h"

#include "game/CompoSprite.h"
#include "game/ContainerReader.h"
#include "game/SpriteProvider.h"
#include "lang/Exception.h"

namespace game
{

CompoSpriteSet::CompoSpriteSet() {}

CompoSpriteSet::CompoSpriteSet(SpriteProvider* provider, io::InputStream& in)
{
    ContainerReader reader(in);
    reader.readHeader();
    reader.walk(
        ContainerReader::tag("COMP"), [](int version) { return version == 1 || version == 2; },
        [&](int version) { readBody(reader, provider, version); });
}

CompoSpriteSet::~CompoSpriteSet() {}

void CompoSpriteSet::readBody(ContainerReader& reader, SpriteProvider* provider, int version)
{
    io::DataInputStream& in = reader.in();
    // The entry count is a signed 16-bit value; a negative count reads no entry.
    const int count = in.readShort();
    for (int i = 0; i < count; ++i)
    {
        lang::Ptr<CompoSprite> composition(new CompoSprite);
        const std::string name = in.readUTF();
        const int partCount = in.readShort();
        for (int k = 0; k < partCount; ++k)
        {
            const std::string spriteName = in.readUTF();
            // An unknown sprite stops the load by throwing, so the constructor never returns a
            // half-read set.
            Sprite* sprite = provider->getSprite(spriteName);
            if (!sprite)
                throw lang::Exception(lang::Format("Sprite \"{0}\" not loaded while loading {1}", spriteName,
                                                   reader.getName()));
            // File positions are 16-bit integers widened to float.
            const float x = in.readShort();
            const float y = in.readShort();
            composition->addPart(spriteName, sprite, x, y);
        }
        // Version 2 adds a list of a name and two 16-bit values per entry; they are read only to
        // move past them.
        if (version == 2)
        {
            const int extraCount = in.readShort();
            for (int k = 0; k < extraCount; ++k)
            {
                in.readUTF();
                in.readShort();
                in.readShort();
            }
        }
        // A repeated name replaces the composition read earlier under it.
        compositions[name] = composition;
    }
}

CompoSprite* CompoSpriteSet::getComposition(const std::string& name) const
{
    auto it = compositions.find(name);
    return it == compositions.end() ? nullptr : it->second.get();
}

} // namespace game
