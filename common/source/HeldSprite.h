#pragma once

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "lang/Ptr.h"

/// A sprite held together with the sheet it points into. Scripts can
/// release a sheet (or reload it) while objects and particles still draw its
/// sprites; holding both keeps the old sprite drawable until it is replaced.
/// Reads as a plain sprite pointer.
class HeldSprite
{
public:
    HeldSprite() = default;
    HeldSprite(game::Sprite* sprite) { *this = sprite; }

    HeldSprite& operator=(game::Sprite* sprite)
    {
        this->sprite = sprite;
        sheet = sprite != nullptr ? sprite->getSheet() : nullptr;
        return *this;
    }

    game::Sprite* get() const { return sprite.get(); }
    game::Sprite* operator->() const { return sprite.get(); }
    operator game::Sprite*() const { return sprite.get(); }

private:
    lang::Ptr<game::Sprite> sprite;
    lang::Ptr<game::SpriteSheet> sheet;
};
