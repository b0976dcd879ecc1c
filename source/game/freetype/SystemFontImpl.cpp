/*
 * Lays out and rasterises text in an installed font for drawing as cached labels. The Impl
 * constructor resolves the family through FontLibrary, opens the primary FontFace and derives cell
 * metrics from the OS/2 and hhea tables. renderText and measure select a byte range and look it up
 * in LabelPool first. On a miss, layout splits the text into lines and layoutLine resolves
 * directions, groups characters into runs by face through faceFor (fallbacks load lazily) and
 * shapes each run with HarfBuzz in 26.6 units. rasterise blends glyph bitmaps into a coverage mask
 * and tints it into an A8B8G8R8 image. widthOf and heightOf turn a Layout into the pixel sizes
 * that measure and rasterise share.
 */
#include "game/freetype/SystemFontImpl.h"

#include "game/Anchors.h"
#include "gfx/Context.h"
#include "gfx/Image.h"
#include "gfx/SurfaceFormat.h"
#include "lang/Exception.h"
#include "lang/FloatToInt.h"
#include "lang/UTF.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace game
{

namespace
{

// Rounds toward positive infinity for a positive denominator, where C++ division truncates toward
// zero. ceilDiv(7, 3) gives q = 2, and since 6 < 7 the result is 3. ceilDiv(-7, 3) gives q = -2,
// and -6 is not below -7, so the result stays -2.
int64_t ceilDiv(int64_t numerator, int64_t denominator)
{
    const int64_t q = numerator / denominator;
    return q * denominator < numerator ? q + 1 : q;
}

// floorDiv(-7, 3): q = -2, and since -6 > -7 the result is -3.
int64_t floorDiv(int64_t numerator, int64_t denominator)
{
    const int64_t q = numerator / denominator;
    return q * denominator > numerator ? q - 1 : q;
}

/// 26.6 to the nearest whole pixel.
int64_t roundPixels(int64_t value)
{
    // Half a pixel is added before flooring, so halves round up. For example, 95 (1.48 px) gives
    // 1, -32 gives 0 and -33 gives -1.
    return floorDiv(value + 32, 64);
}

/// The selected bytes: start clamped to the text, a negative count as 0,
/// the count cut to what remains.
std::string_view selectBytes(const std::string& text, int start, int count)
{
    // Computed in int64 so that negative start and count compare without wrapping. For a 5-byte
    // text with start 3 and count 10, from is 3 and taken is 2.
    const int64_t length = static_cast<int64_t>(text.size());
    const int64_t from = std::clamp<int64_t>(start, 0, length);
    const int64_t taken = std::clamp<int64_t>(count, 0, length - from);
    return std::string_view(text).substr(static_cast<size_t>(from), static_cast<size_t>(taken));
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

/// Marks, joiners and variation selectors stay in the face of the
/// character before them, so a fallback never splits a cluster.
bool joinsPrevious(char32_t c)
{
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c))
    {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

/// The direction of each character of a left-to-right line: that of its
/// script; blanks, digits and punctuation take the direction of the
/// characters around them when both sides agree and left to right
/// otherwise; marks and joiners that of the character before them.
std::vector<hb_direction_t> resolveDirections(const std::u32string& line, size_t length)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    // INVALID marks characters whose script has no direction of its own (common, inherited or
    // unknown); the second pass fills them.
    std::vector<hb_direction_t> directions(length, HB_DIRECTION_INVALID);
    for (size_t i = 0; i < length; ++i)
    {
        const hb_script_t script = hb_unicode_script(unicode, line[i]);
        if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
            directions[i] = hb_script_get_horizontal_direction(script);
    }
    // The line start counts as left to right. For a stretch of neutrals, `before` is the last
    // strong direction and `after` the next one, or left to right at the end of the line. So a
    // space between two right-to-left letters becomes right to left, and a trailing full stop
    // after them becomes left to right.
    hb_direction_t before = HB_DIRECTION_LTR;
    for (size_t i = 0; i < length;)
    {
        if (directions[i] != HB_DIRECTION_INVALID)
        {
            before = directions[i++];
            continue;
        }
        size_t j = i;
        while (j < length && directions[j] == HB_DIRECTION_INVALID)
            ++j;
        const hb_direction_t after = j < length ? directions[j] : HB_DIRECTION_LTR;
        for (; i < j; ++i)
            directions[i] = before == after ? before : HB_DIRECTION_LTR;
    }
    // Runs after the neutrals are resolved, so a mark after a space copies the space's result. It
    // starts at 1, so a leading mark keeps its own direction.
    for (size_t i = 1; i < length; ++i)
        if (joinsPrevious(line[i]))
            directions[i] = directions[i - 1];
    return directions;
}

/// Adds a glyph's coverage as one more layer of the same colour.
void blend(std::vector<uint8_t>& coverage, int width, int height, const FT_Bitmap& bitmap, int64_t left,
           int64_t top)
{
    // Only grey and 1-bit bitmaps are blended; other pixel modes leave the glyph out.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    const int rows = static_cast<int>(bitmap.rows), columns = static_cast<int>(bitmap.width);
    const unsigned char* first = bitmap.buffer;
    if (!first)
        return;
    // An upward bitmap starts with its bottom row.
    if (bitmap.pitch < 0)
        first -= static_cast<ptrdiff_t>(bitmap.pitch) * (rows - 1);
    // Scales the grey levels to 0..255: with 256 levels the divisor is 255, so every value maps to
    // itself.
    const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    for (int r = 0; r < rows; ++r)
    {
        const int64_t y = top + r;
        if (y < 0 || y >= height)
            continue;
        const unsigned char* row = first + static_cast<ptrdiff_t>(bitmap.pitch) * r;
        for (int c = 0; c < columns; ++c)
        {
            const int64_t x = left + c;
            if (x < 0 || x >= width)
                continue;
            int source;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                source = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
            else
                source = row[c] * 255 / grays;
            uint8_t& target = coverage[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
            // Over-compositing in one channel: target + source × (1 − target), rounded, so the sum
            // never passes 255. With target 128 and source 128 this is 128 + (16256 + 127) / 255 =
            // 192.
            target = static_cast<uint8_t>(target + (source * (255 - target) + 127) / 255);
        }
    }
}

} // namespace

// style stays 0, and the constructor accepts only a family that has an upright regular face.
SystemFont::Impl::Impl(int size, const std::string& name, uint32_t colour)
    : name(name), size(size), colour(colour), style(0), ascent(0), descent(0), lineHeight(0),
      fallbacksLoaded(false), buffer(nullptr), emPixels(0), ascentPixels(0), spacingPixels(0)
{
    bool normal = false;
    if (!FontLibrary::findFamily(name, file, normal))
        throw lang::Exception(lang::Format("Font {0} is not available.", name));
    if (!normal)
        throw lang::Exception(
            lang::Format("Style {0} is not available for font {1}.", fontStyleName(style), file.family));
    primary = FontFace::open(file, size);
    // A zero units-per-em would divide by zero in the metrics below.
    if (!primary || primary->getFace()->units_per_EM == 0)
        throw lang::Exception(
            lang::Format("Size {0} is not available for font {1}.", std::to_string(size), file.family));

    // The cell is the Windows ascent and descent of the OS/2 table (what the
    // Windows text API measures with), not FreeType's typographic ascender.
    FT_Face face = primary->getFace();
    int64_t winAscent = face->ascender, winDescent = -face->descender;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Without a usable OS/2 table, FreeType's ascender and descender stay as the cell.
    if (os2 && os2->version != 0xFFFF)
    {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // The gap comes from hhea, or else from the face's height minus its ascender-to-descender
    // span, and is never negative.
    const int64_t lineGap =
        std::max<int64_t>(0, hhea ? hhea->Line_Gap : face->height - (face->ascender - face->descender));
    const int64_t unitsPerEm = face->units_per_EM;

    // Pixels per em = points × 96 / 72 = points × 4 / 3, kept exact for the ceilings.
    ascent = static_cast<int>(ceilDiv(winAscent * size * 4, 3 * unitsPerEm));
    // Example: 12 points, winAscent 1854, 2048 units: 88992 / 6144 = 14.48, which rounds up to an
    // ascent of 15.
    descent = static_cast<int>(ceilDiv(winDescent * size * 4, 3 * unitsPerEm));
    lineHeight = static_cast<int>(ceilDiv((winAscent + winDescent + lineGap) * size * 4, 3 * unitsPerEm));
    // The fractional values place baselines in rasterise; the integer ascent and descent are used
    // for anchoring in renderText.
    emPixels = size * 4.0 / 3.0;
    ascentPixels = static_cast<double>(winAscent) * emPixels / static_cast<double>(unitsPerEm);
    spacingPixels =
        static_cast<double>(winAscent + winDescent + lineGap) * emPixels / static_cast<double>(unitsPerEm);

    // One HarfBuzz buffer serves every shaping call of this font; layoutLine clears it for each
    // run.
    buffer = hb_buffer_create();
    // Paired with fontDestroyed in the destructor.
    LabelPool::fontCreated();
}

SystemFont::Impl::~Impl()
{
    LabelPool::fontDestroyed();
    hb_buffer_destroy(buffer);
}

std::vector<std::string> SystemFont::Impl::listFamilies()
{
    return FontLibrary::listFamilies();
}

void SystemFont::Impl::renderText(const std::string& text, int start, int count, gfx::Context* context,
                                  float x, float y, gfx::Alignment anchors)
{
    const std::string_view selected = selectBytes(text, start, count);
    if (selected.empty())
        return;
    // The cache key includes colour, so the same text in another colour is rasterised again.
    lang::Ptr<LabelPool::Label> label = LabelPool::find(name, size, colour, selected, style);
    if (!label)
    {
        label = rasterise(selected, context);
        // Blanks and line breaks only: nothing to show, nothing to keep.
        if (!label)
            return;
        // Stored only when rasterising produced a label, so blank texts are laid out again on each
        // draw.
        LabelPool::add(selected, colour, name, size, style, label);
    }

    switch (anchors.vertical)
    {
    case VCENTER:
        // Example: ascent 15 and descent 4 move y up by 7 + 4 = 11.
        y -= static_cast<float>((ascent >> 1) + descent);
        break;
    case BASELINE:
        y -= static_cast<float>(ascent);
        break;
    case BOTTOM:
        y -= static_cast<float>(ascent + descent);
        break;
    default:
        break;
    }
    // The label's width is the measured width: a cached text needs no layout.
    switch (anchors.horizontal)
    {
    case HCENTER:
        // Integer halving: a width of 101 shifts x by 50.
        x -= static_cast<float>(label->getWidth() >> 1);
        break;
    case RIGHT:
        x -= static_cast<float>(label->getWidth());
        break;
    default:
        break;
    }
    label->draw(context, lang::floatToInt(x), lang::floatToInt(y));
}

int SystemFont::Impl::measure(const std::string& text, int start, int count)
{
    const std::string_view selected = selectBytes(text, start, count);
    if (selected.empty())
        return 0;
    // A cached label's width comes from widthOf, padding included, so cached and fresh
    // measurements agree.
    if (const LabelPool::Label* label = LabelPool::find(name, size, colour, selected, style))
        return label->getWidth();
    Layout result;
    // Without glyph placement only the widest pen position is kept.
    layout(selected, result, false);
    return widthOf(result);
}

void SystemFont::Impl::layout(std::string_view text, Layout& result, bool placeGlyphs)
{
    const std::u32string codePoints = lang::utf8ToUtf32(std::string(text));
    std::u32string line;
    int lineIndex = 0;
    for (size_t i = 0;; ++i)
    {
        const bool end = i == codePoints.size();
        // Reaching the end also lays out the last line, even when it is empty.
        if (end || codePoints[i] == U'\n' || codePoints[i] == U'\r')
        {
            layoutLine(line, lineIndex, result, placeGlyphs);
            if (end)
                break;
            // "\r\n" is one break but "\n\r" is two: "a\r\nb" has 2 lines and "a\n\rb" has 3.
            if (codePoints[i] == U'\r' && i + 1 < codePoints.size() && codePoints[i + 1] == U'\n')
                ++i;
            line.clear();
            ++lineIndex;
            continue;
        }
        line.push_back(codePoints[i]);
    }
    // Breaks plus one, counting empty lines: "a\n" has 2 lines for heightOf.
    result.lines = lineIndex + 1;
}

void SystemFont::Impl::layoutLine(const std::u32string& line, int lineIndex, Layout& result, bool placeGlyphs)
{
    size_t length = line.size();
    // Trailing blanks add no width; leading blanks are kept and shaped.
    while (length > 0 && isBlank(line[length - 1]))
        --length;
    // An empty or blank line adds nothing but still counts toward the lines in layout. Longer
    // lines are skipped because HarfBuzz takes int lengths.
    if (length == 0 || line.size() > static_cast<size_t>(INT_MAX))
        return;

    const std::vector<hb_direction_t> directions = resolveDirections(line, length);
    struct Run
    {
        FontFace* face;
        hb_direction_t direction;
        unsigned start;
        unsigned end;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < length; ++i)
    {
        // A joining character stays in the face of the run before it. The first character of a
        // line always goes through faceFor.
        FontFace* face = !runs.empty() && joinsPrevious(line[i]) ? runs.back().face : faceFor(line[i]);
        // A new run starts whenever the face or the direction changes.
        if (!runs.empty() && runs.back().face == face && runs.back().direction == directions[i])
            runs.back().end = static_cast<unsigned>(i + 1);
        else
            runs.push_back(Run{face, directions[i], static_cast<unsigned>(i), static_cast<unsigned>(i + 1)});
    }
    // Runs of one direction follow each other left to right in stored
    // order; inside a right-to-left stretch the face runs go right to left.
    for (size_t i = 0; i < runs.size();)
    {
        size_t j = i + 1;
        while (j < runs.size() && runs[j].direction == runs[i].direction)
            ++j;
        // Example: runs A (LTR), B and C (RTL, two faces), then D (LTR) are placed as A, C, B, D.
        if (runs[i].direction == HB_DIRECTION_RTL)
            std::reverse(runs.begin() + static_cast<ptrdiff_t>(i), runs.begin() + static_cast<ptrdiff_t>(j));
        i = j;
    }

    const uint32_t* text = reinterpret_cast<const uint32_t*>(line.data());
    const int textLength = static_cast<int>(line.size());
    int64_t pen = 0;
    for (const Run& run : runs)
    {
        // The rest of the line stays as context for joining.
        hb_buffer_clear_contents(buffer);
        // The whole line goes in as context, but only start..end is shaped, so joining across run
        // edges still sees its neighbours.
        hb_buffer_add_utf32(buffer, text, textLength, run.start, static_cast<int>(run.end - run.start));
        hb_buffer_set_direction(buffer, run.direction);
        // Direction is already set, so the guess fills in only script and language.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(run.face->getShaper(), buffer, nullptr, 0);
        unsigned glyphCount = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);
        for (unsigned g = 0; g < glyphCount; ++g)
        {
            if (placeGlyphs)
                result.glyphs.push_back(PlacedGlyph{run.face, infos[g].codepoint, pen + positions[g].x_offset,
                                                    positions[g].y_offset, lineIndex});
            pen += positions[g].x_advance;
        }
    }
    // Each line's pen starts at 0; the layout keeps the widest line.
    result.width = std::max(result.width, pen);
}

FontFace* SystemFont::Impl::faceFor(uint32_t codePoint)
{
    if (primary->hasGlyph(codePoint))
        return primary.get();
    // The fallback list is built once, on the first character the primary lacks; each face opens
    // only when first needed.
    if (!fallbacksLoaded)
    {
        fallbacks = FontLibrary::fallbacks(file);
        fallbackFaces.assign(fallbacks.size(), lang::Ptr<FontFace>());
        fallbackTried.assign(fallbacks.size(), false);
        fallbacksLoaded = true;
    }
    for (size_t i = 0; i < fallbacks.size(); ++i)
    {
        if (!fallbacks[i].covers(codePoint))
            continue;
        // An open is tried once per fallback; a failed open stays null and is not retried.
        if (!fallbackTried[i])
        {
            fallbackTried[i] = true;
            fallbackFaces[i] = FontFace::open(fallbacks[i].getFile(), size);
        }
        // fontconfig's character set says the font should have the character; hasGlyph confirms it
        // in the opened face.
        if (fallbackFaces[i] && fallbackFaces[i]->hasGlyph(codePoint))
            return fallbackFaces[i].get();
    }
    // Nobody has it: the font's own missing-glyph box.
    return primary.get();
}

int SystemFont::Impl::widthOf(const Layout& layout) const
{
    // Zero width makes rasterise return no label, even though heightOf is nonzero for a blank
    // line.
    if (layout.width <= 0)
        return 0;
    // 1/6 em of padding on each side.
    const double width = std::ceil(static_cast<double>(layout.width) / 64.0 + emPixels / 3.0);
    // Example: 640 units (10 px) at 12 points, where emPixels is 16: 10 + 5.33 rounds up to 16.
    return width < static_cast<double>(INT_MAX) ? static_cast<int>(width) : INT_MAX;
}

int SystemFont::Impl::heightOf(const Layout& layout) const
{
    // Example: spacing 18.4 over 2 lines gives 36.8, which rounds up to 37.
    const double height = std::ceil(layout.lines * spacingPixels);
    return height < static_cast<double>(INT_MAX) ? static_cast<int>(height) : INT_MAX;
}

lang::Ptr<LabelPool::Label> SystemFont::Impl::rasterise(std::string_view text, gfx::Context* context)
{
    Layout result;
    layout(text, result, true);
    const int width = widthOf(result), height = heightOf(result);
    if (width <= 0 || height <= 0)
        return lang::Ptr<LabelPool::Label>();
    // A label past the int range of pixel bytes cannot be made: the text
    // is not drawn, as when the renderer cannot make an image.
    if (static_cast<int64_t>(width) * height * 4 > INT_MAX)
        return lang::Ptr<LabelPool::Label>();
    const gfx::SurfaceFormat format(gfx::SurfaceFormat::A8B8G8R8);
    const int bytes = gfx::SurfaceFormat::getDataSize(format, height, width);

    std::vector<uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
    // One-sixth em in 26.6 units: with emPixels 16, 16 / 6 × 64 = 170.67, which rounds to 171.
    const int64_t padding = std::llround(emPixels / 6.0 * 64.0);
    for (const PlacedGlyph& glyph : result.glyphs)
    {
        FT_Face face = glyph.face->getFace();
        // Hinted greyscale: anti-aliased and grid-fitted.
        if (FT_Load_Glyph(face, glyph.glyph, FT_LOAD_DEFAULT) != 0)
            continue;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const int64_t baseline = std::llround(glyph.line * spacingPixels + ascentPixels);
        const int64_t originX = roundPixels(padding + glyph.x);
        // HarfBuzz y offsets grow upward and image rows grow downward, so the offset is
        // subtracted.
        const int64_t originY = baseline - roundPixels(glyph.y);
        // bitmap_top is the height above the origin, so it is subtracted to find the top row.
        blend(coverage, width, height, slot->bitmap, originX + slot->bitmap_left, originY - slot->bitmap_top);
    }

    // The colour with alpha scaled by coverage, premultiplied, in the byte
    // order of A8B8G8R8 (R, G, B, A).
    const uint32_t a = colour >> 24, r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // One entry per coverage level. For example, colour 0xFFFF0000 at coverage 128 gives alpha 128
    // and red 255 × 128 / 255 = 128, so (128, 0, 0, 128).
    uint8_t shades[256][4];
    for (uint32_t c = 0; c < 256; ++c)
    {
        const uint32_t alpha = a * c / 255;
        shades[c][0] = static_cast<uint8_t>(r * alpha / 255);
        shades[c][1] = static_cast<uint8_t>(g * alpha / 255);
        shades[c][2] = static_cast<uint8_t>(b * alpha / 255);
        shades[c][3] = static_cast<uint8_t>(alpha);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    for (size_t i = 0; i < coverage.size(); ++i)
        std::copy(shades[coverage[i]], shades[coverage[i]] + 4,
                  pixels.begin() + static_cast<ptrdiff_t>(i * 4));

    // When the context makes no image, no label is returned; renderText then draws nothing and
    // caches nothing.
    lang::Ptr<gfx::Image> image = context->createImage(width, height, 0, format, 0);
    if (!image)
        return lang::Ptr<LabelPool::Label>();
    lang::Ptr<LabelPool::Label> label = new LabelPool::Label(image);
    label->setPixels(pixels.data());
    return label;
}

} // namespace game
