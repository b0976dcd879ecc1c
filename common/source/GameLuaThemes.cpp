/*
 * Loads a theme from the blockTable script data into background and foreground ThemeLayer lists,
 * then draws those lists with parallax, scrolling, accelerometer tilt and horizontal tiling, plus
 * the ground and water fills. setTheme must run first: it clears and refills both lists, and every
 * other native here reads them. Lua names a layer by one float index that runs through the
 * background list and continues into the foreground list, and themeLayerAt resolves it. Tile
 * counts go through tileCount, so a bad scale, zoom or offset skips the layer with a warning given
 * once per layer instead of drawing without end.
 */
#include "GameLua.h"

#include "ThemeLayer.h"

#include "game/Anchors.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "gfx/Context.h"
#include "gfx/RenderState.h"
#include "lang/FloatToInt.h"
#include "lang/Log.h"

#include <cmath>

namespace
{

/// More tiles than this in one layer means a zoom or scale the layer was
/// not made for.
const double MAX_TILES = 65536.0;

// The alignment shared by every sprite draw in this file.
const gfx::Alignment PIVOT(game::HPIVOT, game::VPIVOT);

/// Tiles from `first` in steps of `step` while below `right`; -1 when the
/// repeat cannot end or would need more than MAX_TILES.
int64_t tileCount(double first, double right, double step)
{
    // A step that is zero, negative or NaN fails the first test, as do edges that are infinite or
    // NaN.
    if (!(step > 0.0) || !std::isfinite(first) || !std::isfinite(right))
        return -1;
    if (!(first < right))
        return 0;
    // Example: first -300, right 1000 and step 256 give ceil(1300 / 256) = ceil(5.08) = 6 tiles.
    const double count = std::ceil((right - first) / step);
    // A difference that overflows gives an infinite count, which fails this test.
    if (!(count <= MAX_TILES))
        return -1;
    return static_cast<int64_t>(count);
}

} // namespace

void GameLua::registerThemeNatives()
{
    setMethod("setTheme", this, &GameLua::setTheme);
    setMethod("createThemeSprite", this, &GameLua::createThemeSprite);
    setMethod("removeThemeSprite", this, &GameLua::removeThemeSprite);
    setMethod("modifyThemeSprite", this, &GameLua::modifyThemeSprite);
    setMethod("setThemeRectColour", this, &GameLua::setThemeRectColour);
    setMethod("setThemeForegroundOffsetY", this, &GameLua::setThemeForegroundOffsetY);
    setMethod("drawBackgroundNative", this, &GameLua::drawBackgroundNative);
    setMethod("drawForegroundNative", this, &GameLua::drawForegroundNative);
    setMethod("drawLayer", this, &GameLua::drawLayer);
}

// blocks.lua is loaded into blockTable on first use only. Colour values are copied as the script
// gives them, with no range check. Both layer lists are replaced, which drops any sprites created
// on the old layers.
void GameLua::setTheme(std::string theme)
{
    if (!isTable("blockTable"))
        loadLuaFile(scriptFile("blocks.lua"), "blockTable");
    lua::LuaTable chosen = getTable("blockTable").getTable("themes").getTable(theme);
    lua::LuaTable colour = chosen.getTable("color");
    themeColour[0] = colour.getNumber("r");
    themeColour[1] = colour.getNumber("g");
    themeColour[2] = colour.getNumber("b");
    lua::LuaTable ground = chosen.getTable("groundColor");
    lua::LuaTable background = chosen.getTable("bgLayers");
    lua::LuaTable foreground = chosen.getTable("fgLayers");
    groundColour[0] = ground.getNumber("r");
    groundColour[1] = ground.getNumber("g");
    groundColour[2] = ground.getNumber("b");

    foregroundLayers.clear();
    backgroundLayers.clear();

    // Sprite layers are read by position: [1] name, [2] sprite, [3] parallax (default 1) and [4]
    // scale (default 1). Scroll speed comes from key v and wobble from scaleWobbleY, both
    // defaulting to 0. Size and pivot are taken from the resources for the named sprite.
    auto readSprite = [&](ThemeLayer& layer, const lua::LuaTable& table)
    {
        layer.name = table.getString(1);
        layer.spriteName = table.getString(2);
        layer.spriteWidth = static_cast<float>(resources->getSpriteWidth(layer.spriteName));
        layer.spriteHeight = static_cast<float>(resources->getSpriteHeight(layer.spriteName));
        layer.pivotX = static_cast<float>(resources->getSpritePivotX(layer.spriteName));
        layer.pivotY = static_cast<float>(resources->getSpritePivotY(layer.spriteName));
        layer.parallax = table.isNumber(3) ? table.getNumber(3) : 1.0f;
        layer.scale = table.isNumber(4) ? table.getNumber(4) : 1.0f;
        layer.scrollSpeed = table.isNumber("v") ? table.getNumber("v") : 0.0f;
        layer.scaleWobbleY = table.isNumber("scaleWobbleY") ? table.getNumber("scaleWobbleY") : 0.0f;
        layer.phase = 0.0f;
        layer.yOffset = 0.0f;
    };

    // Entries are read from index 1 until the first missing one, so a gap ends the list.
    for (int i = 1; background.isTable(i); ++i)
    {
        lua::LuaTable table = background.getTable(i);
        ThemeLayer layer;
        // A rect entry is a full-screen fill. Its channels are integers cut to their low 8 bits,
        // so 256 becomes 0, 300 becomes 44 and -1 becomes 255.
        if (table.isTable("rect"))
        {
            lua::LuaTable rect = table.getTable("rect");
            layer.isRect = true;
            const char* keys[] = {"r", "g", "b", "a"};
            for (int c = 0; c < 4; ++c)
                layer.colour[c] = static_cast<uint8_t>(lang::floatToInt(rect.getNumber(keys[c])) & 0xFF);
        }
        else
        {
            readSprite(layer, table);
            // Background sprite layers tile unless [5] is false. [6] sets xOffset (default 4),
            // which places an untiled layer and bounds themeSpriteDrift.
            layer.tiled = table.isBoolean(5) ? table.getBoolean(5) : true;
            layer.xOffset = table.isNumber(6) ? table.getNumber(6) : 4.0f;
        }
        backgroundLayers.push_back(layer);
    }
    for (int i = 1; foreground.isTable(i); ++i)
    {
        lua::LuaTable table = foreground.getTable(i);
        ThemeLayer layer;
        readSprite(layer, table);
        // Foreground entries have no rect form, and water is set only when the key holds true.
        layer.water = table.isBoolean("water") && table.getBoolean("water");
        foregroundLayers.push_back(layer);
    }
}

ThemeLayer* GameLua::themeLayerAt(float index)
{
    const double count = static_cast<double>(backgroundLayers.size());
    const double i = index;
    if (i < count)
    {
        const double n = std::trunc(i);
        return n >= 0.0 ? &backgroundLayers[static_cast<size_t>(n)] : nullptr;
    }
    const double n = std::trunc(i - count);
    if (!(n >= 0.0 && n < static_cast<double>(foregroundLayers.size())))
        return nullptr;
    return &foregroundLayers[static_cast<size_t>(n)];
}

// Ignored when layer names no layer. Names need not be unique; removeThemeSprite and
// modifyThemeSprite act on the first match only.
void GameLua::createThemeSprite(std::string name, std::string sprite, float x, float y, float speedX, float scaleX,
                                float scaleY, float rotation, float layer)
{
    ThemeLayer* target = themeLayerAt(layer);
    if (target == nullptr)
        return;
    ThemeSprite entry;
    entry.sprite = resources->getSprite(sprite);
    entry.x = x;
    entry.y = y;
    entry.speedX = speedX;
    entry.scaleX = scaleX;
    entry.scaleY = scaleY;
    entry.rotation = rotation;
    entry.name = name;
    target->sprites.push_back(entry);
}

void GameLua::removeThemeSprite(std::string name, float layer)
{
    ThemeLayer* target = themeLayerAt(layer);
    if (target == nullptr)
        return;
    for (auto it = target->sprites.begin(); it != target->sprites.end(); ++it)
    {
        if (it->name == name)
        {
            target->sprites.erase(it);
            return;
        }
    }
}

// speedX keeps its old value; only position, scale and rotation change.
void GameLua::modifyThemeSprite(std::string name, float x, float y, float scaleX, float scaleY, float rotation,
                                float layer)
{
    ThemeLayer* target = themeLayerAt(layer);
    if (target == nullptr)
        return;
    for (ThemeSprite& entry : target->sprites)
    {
        if (entry.name == name)
        {
            entry.x = x;
            entry.y = y;
            entry.scaleX = scaleX;
            entry.scaleY = scaleY;
            entry.rotation = rotation;
            return;
        }
    }
}

// Indexes the background list directly from 0, not through themeLayerAt. It also accepts sprite
// layers, whose alpha drawBackgroundNative applies as a fade.
void GameLua::setThemeRectColour(int layer, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    if (layer < 0 || static_cast<size_t>(layer) >= backgroundLayers.size())
        return;
    uint8_t* colour = backgroundLayers[static_cast<size_t>(layer)].colour;
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

// Indexes the foreground list from 0. drawForegroundNative adds the offset to the camera y and
// divides the sum by the layer scale.
void GameLua::setThemeForegroundOffsetY(int layer, float offset)
{
    if (layer < 0 || static_cast<size_t>(layer) >= foregroundLayers.size())
        return;
    foregroundLayers[static_cast<size_t>(layer)].yOffset = offset;
}

// The flag stays set on that ThemeLayer until setTheme rebuilds the lists, so each layer warns
// once.
void GameLua::reportUntileable(ThemeLayer& layer)
{
    if (layer.untileableReported)
        return;
    LANG_LOG_WARNING("Theme layer %s (sprite %s) cannot be tiled at this scale and zoom; skipped\n",
                     layer.name.c_str(), layer.spriteName.c_str());
    layer.untileableReported = true;
}

// factor scales only the horizontal camera offset: background layers pass their parallax and
// foreground callers pass 1. Positions in physics units are multiplied by physicsSimulationScale.
// Translation and position are divided by the sprite's own scale because the render-state scale
// multiplies them back.
void GameLua::drawThemeSprites(const ThemeLayer& layer, float factor)
{
    gfx::RenderState& state = context->getRenderState();
    for (const ThemeSprite& entry : layer.sprites)
    {
        // Without a sprite or with a zero scale there is nothing to place.
        if (entry.sprite.get() == nullptr || entry.scaleX == 0.0f || entry.scaleY == 0.0f)
            continue;
        const game::Sprite& sprite = *entry.sprite.get();
        state.setScale(float2(worldScale * entry.scaleX, worldScale * entry.scaleY));
        state.setTranslation(float2(-topLeft.x * factor / entry.scaleX, -topLeft.y / entry.scaleY));
        state.setOrigin(float2(static_cast<float>(sprite.getPivotX()), static_cast<float>(sprite.getPivotY())));
        state.setRotation(entry.rotation);
        sprite.draw(context, entry.x * physicsSimulationScale / entry.scaleX,
                    entry.y * physicsSimulationScale / entry.scaleY, PIVOT);
    }
}

// Clears to the theme colour, then draws the background layers in list order. Each layer resets
// rotation. Rect layers also reset scale and translation, since they fill the screen in screen
// pixels.
void GameLua::drawBackgroundNative()
{
    setBGColor(themeColour[0], themeColour[1], themeColour[2]);
    gfx::RenderState& state = context->getRenderState();
    state.setTranslation(float2(-topLeft.x, -topLeft.y));
    const float wc = static_cast<float>(context->getWidth());
    const float hc = static_cast<float>(context->getHeight());
    // Tilt shifts a layer in proportion to 1 - parallax, so a layer with parallax 1 does not move
    // with the accelerometer.
    const float tilt = filteredAccelerationX * 500.0f;
    for (ThemeLayer& layer : backgroundLayers)
    {
        state.setRotation(0.0f);
        if (layer.isRect)
        {
            if (layer.colour[3] != 0)
            {
                state.setScale(float2(1.0f, 1.0f));
                state.setTranslation(float2(0.0f, 0.0f));
                drawRect(layer.colour[0] / 255.0f, layer.colour[1] / 255.0f, layer.colour[2] / 255.0f,
                         layer.colour[3] / 255.0f, 0.0f, 0.0f, wc, hc, false);
            }
            continue;
        }
        const float s = layer.scale;
        const float p = layer.parallax;
        const float w = layer.spriteWidth;
        const float k = 1.0f / s;
        const float layerTilt = tilt * (1.0f - p);
        state.setScale(float2(s * worldScale, s * worldScale));
        float off = 0.0f;
        // The scroll wraps at one tile width in parallax units, so off stays bounded however long
        // levelTime grows.
        if (layer.phase != 0.0f || layer.scrollSpeed != 0.0f)
            off = std::fmod(layer.scrollSpeed * levelTime + layer.phase, w * s / p);
        if (layer.scaleWobbleY != 0.0f)
            state.setScale(float2(s * worldScale, (std::sin(levelTime) * layer.scaleWobbleY + s) * worldScale));
        // x0 is the camera's offset within one tile. It keeps the first tile just left of the
        // screen however far the camera has moved.
        const float x0 = std::fmod(p * (topLeft.x + off) + layerTilt, w * s);
        const float right = wc * k / worldScale + layer.pivotX;
        const float ly = -topLeft.y * k;

        int64_t tiles = 1;
        float x = 0.0f;
        if (layer.tiled)
        {
            // Example: width 256, scale 1, parallax 0.5, topLeft.x 700, no scroll and no tilt give
            // x0 = fmod(350, 256) = 94, so x = -350.
            x = -(w * s + x0) * k;
            tiles = tileCount(std::trunc(x), right, w);
            if (tiles < 0)
            {
                reportUntileable(layer);
                continue;
            }
        }
        else
        {
            // An untiled layer draws once, at an offset built from the camera, xOffset and tilt. A
            // non-finite offset skips the layer.
            x = -topLeft.x * p * k + layer.xOffset - layerTilt * k;
            if (!std::isfinite(x))
                continue;
        }

        // An alpha other than 255 fades the whole layer, including its extra sprites, and is set
        // back to 1 afterwards.
        const bool faded = layer.colour[3] != 255;
        if (faded)
            state.setAlpha(layer.colour[3] / 255.0f);
        // The fraction goes into the translation and the whole part into the draw positions, so
        // every tile is drawn at a whole coordinate and the fraction is applied once.
        state.setTranslation(float2(x - std::trunc(x), ly));
        x = std::trunc(x);
        if (layer.tiled)
        {
            // Bounded by the count as well: a float step can stall far out.
            for (int64_t n = 0; x < right && n < tiles; ++n)
            {
                resources->drawSprite(layer.spriteName, x, 0.0f, PIVOT);
                x += w;
            }
        }
        else
        {
            resources->drawSprite(layer.spriteName, x, 0.0f, PIVOT);
        }
        drawThemeSprites(layer, p);
        if (faded)
            state.setAlpha(1.0f);
    }
}

// Returns the screen y of the ground top: the first foreground layer's height below its pivot,
// scaled and shifted by the camera. Without foreground layers it is the line at world y 0.
float GameLua::groundLine() const
{
    if (foregroundLayers.empty())
        return -topLeft.y * worldScale;
    const ThemeLayer& first = foregroundLayers.front();
    const float g = std::trunc(first.spriteHeight - first.pivotY);
    return (first.scale * g - topLeft.y) * worldScale;
}

// The fill runs from the floored ground line to one pixel past the bottom of the screen.
void GameLua::drawGround(float groundY)
{
    drawRect(groundColour[0] / 255.0f, groundColour[1] / 255.0f, groundColour[2] / 255.0f, 1.0f, 0.0f,
             std::floor(groundY), static_cast<float>(context->getWidth()),
             static_cast<float>(context->getHeight() + 1), false);
}

// Tiles step by the truncated sprite width in integer arithmetic, so positions stay whole even far
// from the origin. A non-finite start or a bad count warns and skips. The y translation set by the
// caller is kept.
void GameLua::drawForegroundLayerTiles(ThemeLayer& layer, float x)
{
    const float right = static_cast<float>(context->getWidth()) * (1.0f / layer.scale) / worldScale + layer.pivotX;
    const float step = std::trunc(layer.spriteWidth);
    const int64_t tiles = std::isfinite(x) ? tileCount(std::trunc(x), right, step) : -1;
    if (tiles < 0)
    {
        reportUntileable(layer);
        return;
    }
    gfx::RenderState& state = context->getRenderState();
    state.setTranslation(float2(x - std::trunc(x), state.getTranslation().y));
    const int64_t stepInt = static_cast<int64_t>(step);
    int64_t n = static_cast<int64_t>(std::trunc(x));
    for (int64_t i = 0; static_cast<float>(n) < right && i < tiles; ++i)
    {
        resources->drawSprite(layer.spriteName, static_cast<float>(n), 0.0f, PIVOT);
        n += stepInt;
    }
    drawThemeSprites(layer, 1.0f);
}

// Fills the ground first, then draws each foreground layer in order. Water layers sit lower by
// waterLevel, converted by physicsSimulationScale and the layer scale, and their height wobbles
// with levelTime. Once any water layer is drawn, a translucent fill covers the screen from the
// ground line down.
void GameLua::drawForegroundNative()
{
    const float groundY = groundLine();
    drawGround(groundY);
    const bool hasWaterLevel = objectsTable.isNumber("waterLevel");
    const float waterLevel = hasWaterLevel ? objectsTable.getNumber("waterLevel") : 0.0f;
    bool waterDrawn = false;
    gfx::RenderState& state = context->getRenderState();
    const float tilt = filteredAccelerationX * 500.0f;
    for (ThemeLayer& layer : foregroundLayers)
    {
        const float s = layer.scale;
        const float p = layer.parallax;
        const float w = layer.spriteWidth;
        const float k = 1.0f / s;
        state.setScale(float2(s * worldScale, s * worldScale));
        float off = 0.0f;
        if (layer.phase != 0.0f || layer.scrollSpeed != 0.0f)
            off = std::fmod(layer.scrollSpeed * levelTime + layer.phase, w * s / p);
        const float x0 = std::fmod((topLeft.x + off) * p + tilt * (1.0f - p), w * s);
        float ly = (layer.yOffset - topLeft.y) * k;
        if (layer.water)
        {
            // Without objects.waterLevel, a water layer is skipped and the warning repeats on
            // every call.
            if (!hasWaterLevel)
            {
                LANG_LOG_WARNING("Layer marked as water but no objects.waterLevel defined - drawSprite() skipped\n");
                continue;
            }
            ly = ly - waterLevel * physicsSimulationScale * k;
            state.setScale(float2(s * worldScale, (std::sin(levelTime) * layer.scaleWobbleY + s) * worldScale));
            waterDrawn = true;
        }
        state.setTranslation(float2(0.0f, ly));
        drawForegroundLayerTiles(layer, -(w * s + x0) * k);
    }
    if (waterDrawn)
        drawRect(0.43137255f, 0.627451f, 0.6745098f, 0.99f, 0.0f, std::floor(groundY),
                 static_cast<float>(context->getWidth()), static_cast<float>(context->getHeight() + 1), false);
}

// Draws one layer on its own, chosen as in themeLayerAt. A background layer here ignores scroll
// speed, tilt, parallax and fade, and stores its wrapped phase back. A foreground layer fills the
// ground first and tiles as drawForegroundNative does, but without tilt or scrolling.
void GameLua::drawLayer(float index)
{
    ThemeLayer* layer = themeLayerAt(index);
    // No layer, or a rectangle, which has no sprite to repeat.
    if (layer == nullptr || layer->isRect)
        return;
    gfx::RenderState& state = context->getRenderState();
    const float s = layer->scale;
    const float p = layer->parallax;
    const float w = layer->spriteWidth;
    const float k = 1.0f / s;
    const float right = static_cast<float>(context->getWidth()) * k / worldScale + layer->pivotX;
    // Uses the same test on the raw index that themeLayerAt uses to pick the list.
    const bool background = static_cast<double>(index) < static_cast<double>(backgroundLayers.size());
    if (background)
    {
        setBGColor(themeColour[0], themeColour[1], themeColour[2]);
        state.setRotation(0.0f);
        state.setScale(float2(s * worldScale, s * worldScale));
        const float phase = layer->phase != 0.0f ? std::fmod(layer->phase, w * s) : 0.0f;
        const float x0 = std::fmod(topLeft.x + phase, w * s);
        // Floored here, so the start is already whole and the translation needs no fractional x.
        const float x = std::floor(-(w * s + x0) * k);
        const int64_t tiles = tileCount(x, right, w);
        if (tiles < 0)
        {
            reportUntileable(*layer);
            return;
        }
        layer->phase = phase;
        state.setTranslation(float2(0.0f, -topLeft.y * k));
        float tx = x;
        for (int64_t n = 0; tx < right && n < tiles; ++n)
        {
            resources->drawSprite(layer->spriteName, tx, 0.0f, PIVOT);
            tx += w;
        }
        drawThemeSprites(*layer, 1.0f);
        return;
    }

    drawGround(groundLine());
    state.setScale(float2(s * worldScale, s * worldScale));
    const float phase = layer->phase != 0.0f ? std::fmod(layer->phase, w * s / p) : 0.0f;
    const float x0 = std::fmod((topLeft.x + phase) * p, w * s);
    const float x = -(w * s + x0) * k;
    if (std::isfinite(phase))
        layer->phase = phase;
    state.setTranslation(float2(0.0f, -topLeft.y * k));
    drawForegroundLayerTiles(*layer, x);
}

// Moves each background sprite with a nonzero speed by dt * speedX, and wraps it to the opposite
// side once it is past an edge in its direction of travel. The edge test uses the position from
// before this step's move, so a sprite wraps one call after crossing.
void GameLua::themeSpriteDrift(float dt)
{
    const float scale = physicsSimulationScale;
    const float width = static_cast<float>(context->getWidth());
    for (ThemeLayer& layer : backgroundLayers)
    {
        for (ThemeSprite& entry : layer.sprites)
        {
            if (entry.speedX == 0.0f || entry.sprite.get() == nullptr)
                continue;
            const float pivot = static_cast<float>(entry.sprite->getPivotX()) * entry.scaleX;
            const float left = entry.x * scale - pivot;
            const float right = width / minWorldScale + layer.xOffset;
            const float leftLimit = layer.xOffset - layer.scale * layer.spriteWidth / 2.0f -
                                    1.1f * static_cast<float>(entry.sprite->getWidth()) * entry.scaleX;
            entry.x += dt * entry.speedX;
            // A zero scale has no place to wrap to.
            if (scale == 0.0f)
                continue;
            // The wrap inverts left = x * scale - pivot: x = (pivot + edge) / scale puts the
            // sprite's left side exactly on the opposite edge.
            if (left < leftLimit && entry.speedX < 0.0f)
                entry.x = (pivot + right) / scale;
            else if (left > right && entry.speedX > 0.0f)
                entry.x = (pivot + leftLimit) / scale;
        }
    }
}
