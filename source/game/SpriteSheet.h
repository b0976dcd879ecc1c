#pragma once

#include "gfx/Image.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace gfx
{
class Context;
} // namespace gfx

namespace game
{

class ContainerReader;
class Sprite;

/// One image with named rectangles in it, the sprites.
class SpriteSheet : public lang::Object
{
public:
    /// Reads the container file at `path` in the data folder: "SPRT" chunks
    /// of version 1, or the legacy layout. Throws io::IOException for a
    /// malformed or truncated file and passes on the errors of the stream
    /// and of gfx::loadImage.
    SpriteSheet(const std::string& path, gfx::Context* context);
    /// An empty sheet over `image` (which may be null).
    explicit SpriteSheet(lang::Ptr<gfx::Image> image);
    ~SpriteSheet() override;

    /// Creates a sprite over the current image and stores it under `name`,
    /// replacing (and releasing) one of that name. The sheet keeps it.
    Sprite* addSprite(const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY);
    void removeSprite(const std::string& name);
    /// Null when there is none of that name.
    Sprite* getSprite(const std::string& name) const;
    gfx::Image* getImage() const { return image.get(); }
    const std::map<std::string, lang::Ptr<Sprite>>& getSprites() const { return sprites; }

private:
    void readBody(ContainerReader& reader, const std::string& path, gfx::Context* context);

    lang::Ptr<gfx::Image> image;
    std::map<std::string, lang::Ptr<Sprite>> sprites;
};

} // namespace game
