/*
 * Loads a bitmap font (an image name, leading, tracking and a table of glyph rectangles) and
 * measures or draws UTF-8 text with it. The constructor reads either a bare body or one wrapped in
 * a FONT container chunk of version 1. readBody turns each glyph into a sprite on a sheet over the
 * font image. Measuring and drawing decode the text to code points, clamp the requested range and
 * skip code points that have no glyph.
 */
#include "game/BitmapFont.h"

#include "game/Anchors.h"
#include "game/ContainerReader.h"
#include "game/Sprite.h"
#include "gfx/LoadImage.h"
#include "io/PathName.h"
#include "lang/UTF.h"

#include <algorithm>
#include <climits>
#include <string>

namespace game
{

namespace
{

/// Clamps start to [0, length] and count to what remains after it.
void clampRange(int length, int& start, int& count)
{
    // For example, length 5 with start 3 and count 10 becomes start 3, count 2. A negative start
    // becomes 0.
    start = std::max(0, std::min(start, length));
    count = std::max(0, std::min(count, length - start));
}

} // namespace

BitmapFont::BitmapFont(const std::string& path, gfx::Context* context)
    : tracking(0), maxAscending(0), maxDescending(0), leading(0)
{
    ContainerReader reader(path);
    // Without the container magic, the file is read directly as a font body.
    if (!reader.readMagic())
    {
        readBody(reader, path, context);
        return;
    }
    reader.readLength();
    // The version filter accepts only 1, and the accepted FONT chunk is read with the same body
    // reader.
    reader.walk(
        ContainerReader::tag("FONT"), [](int version) { return version == 1; },
        [&](int) { readBody(reader, path, context); });
}

BitmapFont::~BitmapFont()
{
    glyphs.clear();
}

void BitmapFont::readBody(ContainerReader& reader, const std::string& path, gfx::Context* context)
{
    io::DataInputStream& in = reader.in();
    const std::string imageName = in.readUTF();
    // The image name is taken relative to the folder of the font file.
    const io::PathName imagePath(io::PathName(path).getParent().toString(), imageName);
    lang::Ptr<gfx::Image> image(gfx::loadImage(imagePath.toString(), context));
    sheet = new SpriteSheet(image);
    sheets.push_back(sheet);
    leading = in.readShort();
    tracking = in.readShort();
    const int count = in.readShort();
    for (int i = 0; i < count; ++i)
    {
        // The code is read as unsigned 16-bit, so a stored -1 maps to code point 65535.
        const int code = static_cast<uint16_t>(in.readShort());
        const int x = in.readShort();
        const int y = in.readShort();
        const int width = in.readShort();
        const int height = in.readShort();
        const int baseline = in.readShort();
        // For example, a glyph of height 12 with baseline 9 reaches 9 above and 3 below. The
        // maxima over all glyphs drive the vertical anchoring in drawString.
        maxAscending = std::max(maxAscending, baseline);
        maxDescending = std::max(maxDescending, height - baseline);
        // A repeated code replaces the earlier entry in glyphs.
        glyphs[code] = sheet->addSprite(std::to_string(code), x, y, width, height, 0, baseline);
    }
}

Sprite* BitmapFont::getGlyph(int codePoint) const
{
    auto it = glyphs.find(codePoint);
    return it == glyphs.end() ? nullptr : it->second;
}

bool BitmapFont::hasCharacter(int codePoint) const
{
    return glyphs.count(codePoint) != 0;
}

int BitmapFont::rangeWidth(const std::u32string& codePoints, int start, int count) const
{
    // 64-bit sum, then clamped: i16 widths and tracking of a long text can
    // pass the int range.
    long long width = static_cast<long long>(count - 1) * tracking;
    for (int i = start; i < start + count; ++i)
        if (const Sprite* glyph = getGlyph(static_cast<int>(codePoints[i])))
            width += glyph->getWidth();
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, width)));
}

int BitmapFont::getStringWidth(const std::string& text, int start, int count) const
{
    // Empty text measures 0 without being decoded.
    if (text.empty())
        return 0;
    const std::u32string codePoints = lang::utf8ToUtf32(text);
    clampRange(static_cast<int>(codePoints.size()), start, count);
    return rangeWidth(codePoints, start, count);
}

void BitmapFont::drawString(gfx::Context* context, const std::string& text, int start, int count, float x,
                            float y, gfx::Alignment anchors)
{
    if (text.empty())
        return;
    const std::u32string codePoints = lang::utf8ToUtf32(text);
    clampRange(static_cast<int>(codePoints.size()), start, count);
    switch (anchors.vertical)
    {
    case TOP:
        y += static_cast<float>(maxAscending);
        break;
    case VCENTER:
        // VCENTER puts the middle of the tallest extent on y. Ascent 9 and descent 3 give y + 9 -
        // 6 = y + 3.
        y += static_cast<float>(maxAscending - ((maxAscending + maxDescending) >> 1));
        break;
    case BOTTOM:
        y -= static_cast<float>(maxDescending);
        break;
    // BASELINE, VPIVOT and any other value put the baseline on y.
    default:
        break;
    }
    if (anchors.horizontal == HCENTER)
        x -= static_cast<float>(rangeWidth(codePoints, start, count) >> 1);
    else if (anchors.horizontal == RIGHT)
        x -= static_cast<float>(rangeWidth(codePoints, start, count));
    // Every glyph is drawn at its pivot on the pen position, so the shifts above apply to all
    // glyphs alike.
    const gfx::Alignment atPivot(HPIVOT, VPIVOT);
    for (int i = start; i < start + count; ++i)
    {
        const Sprite* glyph = getGlyph(static_cast<int>(codePoints[i]));
        if (!glyph)
            continue;
        glyph->draw(context, x, y, atPivot);
        // The pen advances by the glyph width plus tracking. Code points without a glyph add
        // neither.
        x += static_cast<float>(glyph->getWidth() + tracking);
    }
}

void BitmapFont::drawString(gfx::Context* context, const std::string& text, float x, float y,
                            gfx::Alignment anchors)
{
    // clampRange cuts INT_MAX down to the text length, so the whole string is drawn.
    drawString(context, text, 0, INT_MAX, x, y, anchors);
}

std::string BitmapFont::filterString(const std::string& text) const
{
    std::u32string kept;
    // Code points without a glyph are dropped. With a font of digits only, "a1b2" becomes "12".
    for (char32_t c : lang::utf8ToUtf32(text))
        if (hasCharacter(static_cast<int>(c)))
            kept.push_back(c);
    return lang::utf32ToUtf8(kept);
}

} // namespace game
