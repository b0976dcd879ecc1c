#pragma once

#include "HeldSprite.h"

#include <string>

/// A decoration sprite of a theme layer. The sprite is held with its sheet,
/// so releasing the sheet leaves it drawable.
struct ThemeSprite
{
    /// Null when no sprite had the name.
    HeldSprite sprite;
    /// Multiplied by the physics simulation scale when drawn.
    float x = 0.0f;
    float y = 0.0f;
    /// Horizontal drift of background sprites, per second.
    float speedX = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    /// Radians.
    float rotation = 0.0f;
    std::string name;
};
