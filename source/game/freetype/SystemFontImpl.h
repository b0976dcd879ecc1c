#pragma once

#include "game/LabelPool.h"
#include "game/SystemFont.h"
#include "game/freetype/FallbackFont.h"
#include "game/freetype/FontFace.h"
#include "gfx/Alignment.h"

#include <hb.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game
{

/// The text layer of a system font over FreeType, fontconfig and HarfBuzz.
///
/// Layout follows what the Windows text API gives for a string in its
/// default format, since games place their text by those sizes: lines break
/// at "\n", "\r\n" and "\r", nothing wraps, trailing blanks of a line do not
/// count, and 1/6 em of padding on each side widens the box and moves the
/// text right. HarfBuzz shapes each stretch of one direction with the script
/// it guesses, so joined and right-to-left scripts draw as written; the
/// stretches of a line that mixes directions follow each other left to
/// right in stored order (no full bidirectional algorithm). Characters the
/// font lacks come from the installed fonts fontconfig ranks next.
class SystemFont::Impl : public lang::Object
{
public:
    /// Throws lang::Exception when the family or its regular face is missing
    /// or the size is below 1 point or too large for FreeType.
    Impl(int size, const std::string& name, uint32_t colour);
    ~Impl() override;

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    /// Draws `count` bytes of `text` from `start` through the label pool.
    void renderText(const std::string& text, int start, int count, gfx::Context* context, float x, float y,
                    gfx::Alignment anchors);
    /// Width in pixels of `count` bytes from `start`, padding included; 0
    /// when the range holds nothing but blanks and line breaks.
    int measure(const std::string& text, int start, int count);

    static std::vector<std::string> listFamilies();

    const std::string name;
    const int size;
    const uint32_t colour;
    const int style;
    int ascent;
    int descent;
    int lineHeight;

private:
    struct PlacedGlyph
    {
        FontFace* face;
        uint32_t glyph;
        // 26.6 pixels: x from the left end of the line, y up from the baseline.
        int64_t x;
        int64_t y;
        int line;
    };

    struct Layout
    {
        std::vector<PlacedGlyph> glyphs;
        // 26.6 pixels, the widest line without its trailing blanks.
        int64_t width = 0;
        int lines = 1;
    };

    void layout(std::string_view text, Layout& result, bool placeGlyphs);
    void layoutLine(const std::u32string& line, int lineIndex, Layout& result, bool placeGlyphs);
    FontFace* faceFor(uint32_t codePoint);
    int widthOf(const Layout& layout) const;
    int heightOf(const Layout& layout) const;
    /// The label of the text, or null when it shows nothing.
    lang::Ptr<LabelPool::Label> rasterise(std::string_view text, gfx::Context* context);

    lang::Ptr<FontFace> primary;
    FontFile file;
    std::vector<FallbackFont> fallbacks;
    // Opened on first use, parallel to fallbacks; null where FreeType failed.
    std::vector<lang::Ptr<FontFace>> fallbackFaces;
    std::vector<bool> fallbackTried;
    bool fallbacksLoaded;
    hb_buffer_t* buffer;
    // Pixels per em and the line metrics in pixels, unrounded.
    double emPixels;
    double ascentPixels;
    double spacingPixels;
};

} // namespace game
