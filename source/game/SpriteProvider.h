#pragma once

#include <string>

namespace game
{

class Sprite;

/// Where the composite sprite reader finds the sprites its parts name (the
/// resource manager).
class SpriteProvider
{
public:
    /// Null when no loaded sheet has a sprite of that name.
    virtual Sprite* getSprite(const std::string& name) = 0;

protected:
    ~SpriteProvider() {}
};

} // namespace game
