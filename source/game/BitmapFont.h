#pragma once

#include "game/IFont.h"
#include "game/SpriteSheet.h"
#include "lang/Ptr.h"

#include <map>
#include <string>
#include <vector>

namespace game
{

class ContainerReader;
class Sprite;

/// A font whose glyphs are sprites of a sheet over a glyph image, read from
/// "FONT" chunks or the legacy layout. `start` and `count` count code points.
class BitmapFont : public IFont
{
public:
    /// Reads the font file at `path` in the data folder. Throws as the
    /// sprite sheet reader does; no font is left behind.
    BitmapFont(const std::string& path, gfx::Context* context);
    ~BitmapFont() override;

    void drawString(gfx::Context* context, const std::string& text, int start, int count, float x, float y,
                    gfx::Alignment anchors) override;
    void drawString(gfx::Context* context, const std::string& text, float x, float y,
                    gfx::Alignment anchors) override;
    std::string filterString(const std::string& text) const override;
    bool hasCharacter(int codePoint) const override;
    int getStringWidth(const std::string& text, int start, int count) const override;
    int getMaxAscending() const override { return maxAscending; }
    int getMaxDescending() const override { return maxDescending; }
    int getLeading() const override { return leading; }
    int getTracking() const override { return tracking; }

    /// The sheet of the last "FONT" chunk.
    SpriteSheet* getSheet() const { return sheet.get(); }
    /// Null when the font has no glyph for the code point.
    Sprite* getGlyph(int codePoint) const;

private:
    void readBody(ContainerReader& reader, const std::string& path, gfx::Context* context);
    int rangeWidth(const std::u32string& codePoints, int start, int count) const;

    /// Plain pointers into the sheets below.
    std::map<int, Sprite*> glyphs;
    lang::Ptr<SpriteSheet> sheet;
    /// Every sheet the file made: a later "FONT" chunk does not redefine
    /// every glyph, and the others keep pointing into earlier sheets.
    std::vector<lang::Ptr<SpriteSheet>> sheets;
    int tracking;
    int maxAscending;
    int maxDescending;
    int leading;
};

} // namespace game
