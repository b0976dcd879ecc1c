#pragma once

#include "ThemeSprite.h"

#include <cstdint>
#include <string>
#include <vector>

/// One background or foreground layer of a theme: a repeated sprite or, in
/// the background, a plain rectangle. Every field starts defined, since the
/// frame update reads some of them for any background layer.
struct ThemeLayer
{
    std::string name;
    std::string spriteName;
    float spriteHeight = 0.0f;
    /// The horizontal repeat period in layer units.
    float spriteWidth = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float parallax = 1.0f;
    float scale = 1.0f;
    float phase = 0.0f;
    bool tiled = true;
    bool water = false;
    bool isRect = false;
    /// r, g, b, a; the alpha also fades a sprite layer.
    uint8_t colour[4] = {255, 255, 255, 255};
    float scrollSpeed = 0.0f;
    float scaleWobbleY = 0.0f;
    float xOffset = 4.0f;
    float yOffset = 0.0f;
    std::vector<ThemeSprite> sprites;
    /// Set once a warning said that the layer cannot be tiled.
    bool untileableReported = false;
};
