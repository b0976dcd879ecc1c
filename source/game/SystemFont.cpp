/*
 * Puts the IFont interface over an implementation object made from the family, size and colour.
 * Drawing and measuring are forwarded to that object, and the metrics are its stored values. The
 * list of installed families is built once per process and then cached.
 */
#include "game/SystemFont.h"

#include "game/freetype/SystemFontImpl.h"

#include <climits>

namespace game
{

const char* fontStyleName(int style)
{
    switch (style)
    {
    case 0:
        return "Normal";
    case 1:
        return "Bold";
    case 2:
        return "Italic";
    default:
        return "Unknown";
    }
}

SystemFont::SystemFont(const std::string& family, int size, uint32_t colour)
    : impl(new Impl(size, family, colour))
{
}

SystemFont::~SystemFont() {}

void SystemFont::drawString(gfx::Context* context, const std::string& text, int start, int count, float x,
                            float y, gfx::Alignment anchors)
{
    impl->renderText(text, start, count, context, x, y, anchors);
}

void SystemFont::drawString(gfx::Context* context, const std::string& text, float x, float y,
                            gfx::Alignment anchors)
{
    // The whole-text overload is the ranged call with start 0 and the largest int as its count.
    impl->renderText(text, 0, INT_MAX, context, x, y, anchors);
}

std::string SystemFont::filterString(const std::string& text) const
{
    return text;
}

bool SystemFont::hasCharacter(int) const
{
    // Every code point counts as present, which matches filterString returning the text unchanged.
    return true;
}

int SystemFont::getStringWidth(const std::string& text, int start, int count) const
{
    return impl->measure(text, start, count);
}

int SystemFont::getMaxAscending() const
{
    return impl->ascent;
}

int SystemFont::getMaxDescending() const
{
    return impl->descent;
}

int SystemFont::getLeading() const
{
    // The full line height is returned, not the gap between lines.
    return impl->lineHeight;
}

int SystemFont::getTracking() const
{
    return 0;
}

const std::vector<std::string>& SystemFont::getAvailableFonts()
{
    static std::vector<std::string> families;
    // An empty result is not cached: if no families are found, the list is asked for again on the
    // next call.
    if (families.empty())
        families = Impl::listFamilies();
    return families;
}

} // namespace game
