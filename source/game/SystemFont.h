#pragma once

#include "game/IFont.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game
{

/// "Normal" (0), "Bold" (1), "Italic" (2), "Unknown" for any other style.
const char* fontStyleName(int style);

/// Text in a font family installed on the machine, rasterised once per
/// distinct text into a label of the process-wide game::LabelPool and drawn
/// from there. `start` and `count` count bytes of the UTF-8 text.
///
/// Sizes are points at 96 pixels per inch, whatever the display. Colours are
/// 0xAARRGGBB. Main thread only.
class SystemFont : public IFont
{
public:
    class Impl;

    /// Throws lang::Exception "Font <family> is not available." for a family
    /// that is not installed, and "Style Normal is not available for font
    /// <family>." when it has no upright regular face.
    SystemFont(const std::string& family, int size, uint32_t colour);
    ~SystemFont() override;

    /// (x, y) is the top-left corner of the text's box unless the anchors
    /// say otherwise; BASELINE is the first line's baseline.
    void drawString(gfx::Context* context, const std::string& text, int start, int count, float x, float y,
                    gfx::Alignment anchors) override;
    void drawString(gfx::Context* context, const std::string& text, float x, float y,
                    gfx::Alignment anchors) override;
    /// The text unchanged: missing characters come from other installed fonts.
    std::string filterString(const std::string& text) const override;
    bool hasCharacter(int codePoint) const override;
    int getStringWidth(const std::string& text, int start, int count) const override;
    /// Ascent, descent and line height in pixels.
    int getMaxAscending() const override;
    int getMaxDescending() const override;
    int getLeading() const override;
    /// 0.
    int getTracking() const override;

    /// The installed families, each once, sorted by bytes. Built on first use.
    static const std::vector<std::string>& getAvailableFonts();

private:
    lang::Ptr<Impl> impl;
};

} // namespace game
