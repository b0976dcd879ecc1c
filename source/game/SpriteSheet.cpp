/*
 * Builds a sheet from a container file, or wraps an image that already exists, and keeps its
 * sprites in a map by name. Both file layouts go through readBody. It loads the image the file
 * names, then adds each listed sprite. Sprites are added only after the image is set, so their
 * texture coordinates come from that image.
 */
#include "game/SpriteSheet.h"

#include "game/ContainerReader.h"
#include "game/Sprite.h"
#include "gfx/LoadImage.h"
#include "io/PathName.h"

namespace game
{

SpriteSheet::SpriteSheet(const std::string& path, gfx::Context* context)
{
    ContainerReader reader(path);
    // Without the container magic, the file is read as one bare body in the legacy layout.
    if (!reader.readMagic())
    {
        readBody(reader, path, context);
        return;
    }
    reader.readLength();
    // Only chunks tagged "SPRT" whose version is 1 reach readBody.
    reader.walk(
        ContainerReader::tag("SPRT"), [](int version) { return version == 1; },
        [&](int) { readBody(reader, path, context); });
}

SpriteSheet::SpriteSheet(lang::Ptr<gfx::Image> image) : image(image) {}

SpriteSheet::~SpriteSheet()
{
    // Sprites before the image they were cut from.
    sprites.clear();
}

void SpriteSheet::readBody(ContainerReader& reader, const std::string& path, gfx::Context* context)
{
    io::DataInputStream& in = reader.in();
    const std::string texture = in.readUTF();
    // The bundle is the program's own read-only data, so ".." in a name
    // needs no check beyond the folding of io::PathName.
    const io::PathName fullPath(io::PathName(path).getParent().toString(), texture);
    image = gfx::loadImage(fullPath.toString(), context);
    const int count = in.readShort();
    // A count of zero or less adds no sprites.
    for (int i = 0; i < count; ++i)
    {
        const std::string name = in.readUTF();
        const int x = in.readShort();
        const int y = in.readShort();
        const int width = in.readShort();
        const int height = in.readShort();
        const int pivotX = in.readShort();
        const int pivotY = in.readShort();
        addSprite(name, x, y, width, height, pivotX, pivotY);
    }
}

Sprite* SpriteSheet::addSprite(const std::string& name, int x, int y, int width, int height, int pivotX,
                               int pivotY)
{
    lang::Ptr<Sprite> sprite(new Sprite(this, name, x, y, width, height, pivotX, pivotY));
    // A name repeated in the file keeps only its last entry.
    sprites[name] = sprite;
    return sprite.get();
}

void SpriteSheet::removeSprite(const std::string& name)
{
    sprites.erase(name);
}

Sprite* SpriteSheet::getSprite(const std::string& name) const
{
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : it->second.get();
}

} // namespace game
