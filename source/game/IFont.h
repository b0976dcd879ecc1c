#pragma once

#include "gfx/Alignment.h"
#include "lang/Object.h"

#include <string>

namespace gfx
{
class Context;
} // namespace gfx

namespace game
{

/// A font that draws and measures UTF-8 text. What `start` and `count`
/// count is up to the implementation (code points or bytes); both clamp
/// start to [0, text length] and count to what remains after start.
class IFont : public lang::Object
{
public:
    IFont() {}
    ~IFont() override;

    /// Draws `count` characters of `text` from `start`, placed at (x, y) by
    /// the anchors.
    virtual void drawString(gfx::Context* context, const std::string& text, int start, int count, float x,
                            float y, gfx::Alignment anchors) = 0;
    /// The whole text: start 0 and count INT_MAX.
    virtual void drawString(gfx::Context* context, const std::string& text, float x, float y,
                            gfx::Alignment anchors) = 0;
    /// The text without the characters the font cannot draw.
    virtual std::string filterString(const std::string& text) const = 0;
    virtual bool hasCharacter(int codePoint) const = 0;
    /// Width in pixels of `count` characters from `start`.
    virtual int getStringWidth(const std::string& text, int start, int count) const = 0;
    /// Pixels from the baseline up to the top of the tallest character.
    virtual int getMaxAscending() const = 0;
    /// Pixels from the baseline down to the lowest character bottom.
    virtual int getMaxDescending() const = 0;
    virtual int getLeading() const = 0;
    /// Extra pixels between characters.
    virtual int getTracking() const = 0;
};

} // namespace game
