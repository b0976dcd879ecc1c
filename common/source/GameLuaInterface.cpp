/*
 * Provides the native drawing and text functions that Lua scripts call, which
 * registerInterfaceNatives binds onto this state. The plain methods receive arguments already
 * converted by setMethod. The raw ones read the Lua stack themselves through numberArgument and
 * stringArgument. All drawing goes through context for shapes and render state, and through
 * resources for sprites, fonts and strings. drawBoxNative builds a framed box from sprite names
 * held in a Lua table. drawUITextNative draws a text element either line by line, through each
 * line's own Lua draw function, or as one scaled and rotated string. clipText wraps a text and
 * leaves its lines in clippedText.
 */
#include "GameLua.h"

#include "TextWrapper.h"

#include "game/Anchors.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/Context.h"
#include "gfx/Image.h"
#include "gfx/RenderState.h"
#include "gfx/Texture.h"
#include "lang/FloatToInt.h"
#include "lang/UTF.h"
#include "lua/LuaState.h"

#include <climits>
#include <cmath>

namespace
{

/// Components truncated and OR-ed in without masking: a component above
/// 255 spills into its neighbour, as designed.
uint32_t packColour(float a, float r, float g, float b)
{
    // For example, a = 255, r = 128, g = 0, b = 0 packs to 0xFF800000. drawRect scales components
    // from 0–1 first; drawLine2D passes them as given.
    return static_cast<uint32_t>(lang::floatToInt(a)) << 24 | static_cast<uint32_t>(lang::floatToInt(r)) << 16 |
           static_cast<uint32_t>(lang::floatToInt(g)) << 8 | static_cast<uint32_t>(lang::floatToInt(b));
}

/// A number or a numeric string; anything else raises lua::LuaException.
float numberArgument(lua::LuaState* state, int index)
{
    // The type check runs only when the value is not already a number, so it is used just to raise
    // the error.
    if (!state->isNumber(index))
        state->checkType(index, LUA_TNUMBER);
    return static_cast<float>(lua_tonumber(state->getLuaState(), index));
}

std::string stringArgument(lua::LuaState* state, int index)
{
    state->checkType(index, LUA_TSTRING);
    return state->toString(index);
}

int floorInt(float value)
{
    // The value is floored before conversion, so -0.5 gives -1.
    return lang::floatToInt(std::floor(value));
}

gfx::Alignment anchorsOf(const lua::LuaTable& table)
{
    gfx::Alignment anchors;
    // Both anchor strings are parsed into the same Alignment.
    game::parseAnchor(table.getString("hanchor").c_str(), anchors);
    game::parseAnchor(table.getString("vanchor").c_str(), anchors);
    return anchors;
}

} // namespace

// The raw methods receive the LuaState and return the count of values they pushed; every raw
// method here pushes none.
void GameLua::registerInterfaceNatives()
{
    setMethod("drawRect", this, &GameLua::drawRect);
    setMethod("drawTexturedRect", this, &GameLua::drawTexturedRect);
    setMethod("drawLine2D", this, &GameLua::drawLine2D);
    setMethod("drawRectLines", this, &GameLua::drawRectLines);
    setRawMethod("drawBoxNative", this, &GameLua::drawBoxNative);
    setRawMethod("drawUITextNative", this, &GameLua::drawUITextNative);
    setMethod("clipText", this, &GameLua::clipText);
}

void GameLua::drawRect(float r, float g, float b, float a, float x1, float y1, float x2, float y2, bool keepState)
{
    // With keepState false, earlier scale, rotation or alpha changes do not affect the fill. The
    // size is the corner difference: x1 10 and x2 30 give a width of 20.
    if (!keepState)
        context->getRenderState().reset();
    context->fillRect(packColour(a * 255.0f, r * 255.0f, g * 255.0f, b * 255.0f), lang::floatToInt(x1),
                      lang::floatToInt(y1), lang::floatToInt(x2 - x1), lang::floatToInt(y2 - y1));
}

void GameLua::drawTexturedRect(std::string sprite, float x1, float y1, float x2, float y2, bool)
{
    // The render state is always reset, and the trailing flag is ignored.
    context->getRenderState().reset();
    game::Sprite* found = resources->getSprite(sprite);
    if (found == nullptr || found->getSheet() == nullptr)
        return;
    gfx::Image* image = found->getSheet()->getImage();
    gfx::Texture* texture = image != nullptr ? image->getTexture() : nullptr;
    if (texture == nullptr)
        return;
    // The texture rectangle holds the full texture size and an offset of topLeft minus the
    // sprite's position in its sheet.
    float4 textureRect(static_cast<float>(texture->getWidth()), static_cast<float>(texture->getHeight()),
                       topLeft.x - static_cast<float>(found->getX()), topLeft.y - static_cast<float>(found->getY()));
    context->drawTexturedRect(image, textureRect, lang::floatToInt(x1), lang::floatToInt(y1),
                              lang::floatToInt(x2 - x1), lang::floatToInt(y2 - y1));
}

void GameLua::drawLine2D(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a)
{
    context->drawLine(packColour(a, r, g, b), lang::floatToInt(x1), lang::floatToInt(y1), lang::floatToInt(x2),
                      lang::floatToInt(y2), lang::floatToInt(width));
}

void GameLua::drawRectLines(float x1, float y1, float x2, float y2, float width, float r, float g, float b,
                            float a)
{
    // The edges are drawn in order: top, left, bottom, right. Each one shares its end points with
    // its neighbours.
    drawLine2D(x1, y1, x2, y1, width, r, g, b, a);
    drawLine2D(x1, y1, x1, y2, width, r, g, b, a);
    drawLine2D(x1, y2, x2, y2, width, r, g, b, a);
    drawLine2D(x2, y1, x2, y2, width, r, g, b, a);
}

int GameLua::drawBoxNative(lua::LuaState* state)
{
    // The arguments are the box table, then x, y, w and h, then the horizontal and vertical anchor
    // names, and optionally a colour table at 8.
    state->checkType(1, LUA_TTABLE);
    lua::LuaTable box = state->toTable(1);
    const float x = numberArgument(state, 2);
    const float y = numberArgument(state, 3);
    const float w = numberArgument(state, 4);
    const float h = numberArgument(state, 5);
    const std::string hAnchor = stringArgument(state, 6);
    const std::string vAnchor = stringArgument(state, 7);

    gfx::RenderState& renderState = context->getRenderState();
    // The transform is cleared so that box coordinates are screen pixels.
    renderState.setTranslation(float2(0.0f, 0.0f));
    renderState.setScale(float2(1.0f, 1.0f));
    renderState.setRotation(0.0f);

    bool coloured = false;
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    if (state->getTop() >= 8 && state->isTable(8))
    {
        lua::LuaTable colour = state->toTable(8);
        coloured = true;
        // A missing colour component defaults to 1, so an empty colour table fills with opaque
        // white.
        auto component = [&](const char* key) { return colour.isNumber(key) ? colour.getNumber(key) : 1.0f; };
        red = component("red");
        green = component("green");
        blue = component("blue");
        alpha = component("alpha");
    }

    auto spriteName = [&](const char* key) { return box.isString(key) ? box.getString(key) : std::string(); };
    const std::string topMiddle = spriteName("topMiddle");
    const std::string bottomMiddle = spriteName("bottomMiddle");
    const std::string left = spriteName("left");
    const std::string right = spriteName("right");
    // A missing sprite name measures 0 and draws nothing.
    auto height = [&](const std::string& name)
    { return name.empty() ? 0.0f : static_cast<float>(resources->getSpriteHeight(name)); };
    auto width = [&](const std::string& name)
    { return name.empty() ? 0.0f : static_cast<float>(resources->getSpriteWidth(name)); };
    const float topH = height(topMiddle);
    const float bottomH = height(bottomMiddle);
    const float leftW = width(left);
    const float rightW = width(right);

    float ax = 0.0f;
    // For example, w 100 with HCENTER gives ax = -50, moving the box left by half its width.
    if (hAnchor == "HCENTER")
        ax = -w / 2.0f;
    else if (hAnchor == "RIGHT")
        ax = -w;
    float ay = 0.0f;
    if (vAnchor == "VCENTER")
        ay = -h / 2.0f;
    else if (vAnchor == "BOTTOM")
        ay = -h;

    // The box is skipped when its top edge is below the screen or its bottom edge is above it. For
    // example, a screen 600 high, y 650 and topH 20 gives 630 > 600, so nothing is drawn.
    if (context->getHeight() < floorInt(y - topH + ay) || floorInt(y + h + ay + bottomH) < 0)
        return 0;

    const gfx::Alignment leftTop(game::LEFT, game::TOP);
    // The edge sprites are stretched along the box sides and placed outside the box, at floored
    // positions and sizes.
    auto sized = [&](const std::string& name, float px, float py, float pw, float ph)
    {
        if (!name.empty())
            resources->drawSprite(name, static_cast<float>(floorInt(px)), static_cast<float>(floorInt(py)),
                                  static_cast<float>(floorInt(pw)), static_cast<float>(floorInt(ph)), leftTop);
    };
    sized(topMiddle, x + ax, y - topH + ay, w, topH);
    sized(bottomMiddle, x + ax, y + h + ay, w, bottomH);
    sized(left, x - leftW + ax, y + ay, leftW, h);
    sized(right, x + w + ax, y + ay, rightW, h);

    auto corner = [&](const char* key, float px, float py, int horizontal, int vertical)
    {
        std::string name = spriteName(key);
        if (!name.empty())
            resources->drawSprite(name, static_cast<float>(floorInt(px)), static_cast<float>(floorInt(py)),
                                  gfx::Alignment(horizontal, vertical));
    };
    // Each corner is anchored away from the box, so its sprite sits outside the matching corner.
    corner("topLeft", x + ax, y + ay, game::RIGHT, game::BOTTOM);
    corner("topRight", x + w + ax, y + ay, game::LEFT, game::BOTTOM);
    corner("bottomLeft", x + ax, y + h + ay, game::RIGHT, game::TOP);
    corner("bottomRight", x + w + ax, y + h + ay, game::LEFT, game::TOP);

    if (coloured)
    {
        // A colour fill takes the place of the center sprite. Its far corner is x + w - 1, so it
        // covers about w - 1 by h - 1 pixels. It also resets the render state.
        drawRect(red, green, blue, alpha, static_cast<float>(floorInt(x + ax)), static_cast<float>(floorInt(y + ay)),
                 static_cast<float>(floorInt(x + w - 1.0f + ax)), static_cast<float>(floorInt(y + h - 1.0f + ay)),
                 false);
    }
    else if (box.isString("center"))
    {
        // The center sprite is stretched to the unfloored w and h.
        resources->drawSprite(box.getString("center"), static_cast<float>(floorInt(x + ax)),
                              static_cast<float>(floorInt(y + ay)), w, h, leftTop);
    }
    return 0;
}

int GameLua::drawUITextNative(lua::LuaState* state)
{
    state->checkType(1, LUA_TTABLE);
    lua::LuaTable element = state->toTable(1);
    const float x = numberArgument(state, 2);
    const float y = numberArgument(state, 3);
    // The scales are read only when both are given; rotation comes from argument 6 and s from
    // argument 7.
    const int top = state->getTop();
    float sx = 1.0f, sy = 1.0f, rotation = 0.0f, s = 1.0f;
    if (top >= 5)
    {
        sx = numberArgument(state, 4);
        sy = numberArgument(state, 5);
    }
    if (top >= 6)
        rotation = numberArgument(state, 6);
    if (top >= 7)
        s = numberArgument(state, 7);

    // The element is drawn only when visible is the boolean true.
    if (!element.isBoolean("visible") || !element.getBoolean("visible"))
        return 0;
    // The element's own scale is multiplied by s and by the argument scale. An absent scaleX or
    // scaleY reads as 0.
    sx = element.getNumber("scaleX") * s * sx;
    sy = element.getNumber("scaleY") * s * sy;
    resources->useFont(element.isString("font") ? element.getString("font") : std::string("FONT_BASIC"));

    const float ex = element.getNumber("x");
    const float ey = element.getNumber("y");
    if (element.isBoolean("clipped") && element.getBoolean("clipped"))
    {
        lua::LuaTable lines = element.getTable("lines");
        // The walk stops at the first index holding nil or a number. Each line's position is used
        // only for culling; draw receives the element's origin.
        for (int i = 1; lines.isTable(i) || lines.isString(i) || lines.isBoolean(i); ++i)
        {
            lua::LuaTable line = lines.getTable(i);
            const float lx = (ex + line.getNumber("x")) * s + x;
            const float ly = (ey + line.getNumber("y")) * s + y;
            const gfx::Alignment anchors = anchorsOf(line);
            const std::string text = resources->getString(line.getString("group"), line.getString("text"));
            if (isTextOnScreen(text, lx, ly, sx, sy, anchors.vertical, anchors.horizontal))
                line.call("draw", line, ex * s + x, ey * s + y, sx, sy, rotation);
        }
        return 0;
    }

    // An absent scaleX reads 0: dividing by it would hand inf or NaN to the font.
    if (sx == 0.0f || sy == 0.0f)
        return 0;
    // The position is divided by the scale set on the render state below.
    float px = (ex * s + x) / sx;
    float py = (ey * s + y) / sy;
    float2 pivot(0.0f, 0.0f);
    if (element.isNumber("rotationPivotX") && element.isNumber("rotationPivotY"))
        pivot = float2(element.getNumber("rotationPivotX"), element.getNumber("rotationPivotY"));
    if (element.isBoolean("floorCoordinates") && element.getBoolean("floorCoordinates"))
    {
        px = std::floor(px);
        py = std::floor(py);
    }
    const gfx::Alignment anchors = anchorsOf(element);
    gfx::RenderState& renderState = context->getRenderState();
    // Alpha is changed only when it is below 1, and is put back to 1 after the string is drawn.
    const bool faded = element.isNumber("alpha") && element.getNumber("alpha") < 1.0f;
    if (faded)
        renderState.setAlpha(element.getNumber("alpha"));
    renderState.setScale(float2(sx, sy));
    renderState.setRotation(rotation);
    // The rotation pivot defaults to (0, 0) unless both pivot numbers are present.
    renderState.setOrigin(pivot);
    resources->drawString(element.getString("text"), element.getString("group"), px, py, anchors);
    if (faded)
        renderState.setAlpha(1.0f);
    return 0;
}

bool GameLua::isTextOnScreen(const std::string& text, float x, float y, float sx, float sy, int vertical,
                             int horizontal)
{
    // The height of the text is the font's largest ascent plus its largest descent, scaled by sy.
    // TOP spans downward from y, VCENTER shifts the span up by the ascent, and BOTTOM shifts it up
    // by the whole height.
    const float asc = static_cast<float>(resources->getFontMaxAscending()) * sy;
    const float desc = static_cast<float>(resources->getFontMaxDescending()) * sy;
    float top = y;
    float bottom = y + asc + desc;
    if (vertical == game::BOTTOM)
    {
        top -= asc + desc;
        bottom -= asc + desc;
    }
    else if (vertical == game::VCENTER)
    {
        top -= asc;
        bottom -= asc;
    }
    // With a screen 600 high, a TOP line at y 600 or below is hidden. So is one whose bottom is
    // above 0.
    if (!(top < static_cast<float>(context->getHeight())) || bottom < 0.0f)
        return false;
    // The width is the string's measured width times sx. RIGHT shifts the span left by the whole
    // width and HCENTER by half of it.
    const float w = static_cast<float>(resources->getStringWidth(text, 0, static_cast<int>(text.size()))) * sx;
    float left = x;
    float right = x + w;
    if (horizontal == game::RIGHT)
    {
        left -= w;
        right -= w;
    }
    else if (horizontal == game::HCENTER)
    {
        left -= w / 2.0f;
        right -= w / 2.0f;
    }
    return left < static_cast<float>(context->getWidth()) && !(right < 0.0f);
}

void GameLua::clipText(std::string group, std::string textId, float maxWidth)
{
    // The text is decoded to code points, so the wrapper can split it without cutting a UTF-8
    // sequence.
    const std::u32string text = lang::utf8ToUtf32(resources->getString(group, textId));
    // Each range measured as its own text: system fonts count bytes, bitmap
    // fonts code points.
    TextWrapper::Result wrapped = TextWrapper::wrap(text, maxWidth,
                                                    [&](size_t start, size_t count)
                                                    {
                                                        std::string part = lang::utf32ToUtf8(text.substr(start, count));
                                                        return resources->getStringWidth(
                                                            part, 0, static_cast<int>(part.size()));
                                                    });
    // The lines are stored from index 1, in the order that the wrapper returned them.
    lua::LuaTable lines(getState());
    int index = 1;
    for (const std::u32string& line : wrapped.lines)
        lines.set(index++, lang::utf32ToUtf8(line));
    // The result is left in clippedText rather than returned, replacing the previous widestLine
    // and lines.
    clippedText.set("widestLine", static_cast<float>(wrapped.widestLine));
    clippedText.set("lines", lines);
}
