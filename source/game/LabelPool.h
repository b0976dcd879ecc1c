#pragma once

#include "gfx/Image.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gfx
{
class Context;
}

namespace game
{

/// The process-wide cache of rasterised system-font texts. Every distinct
/// (font name, size, colour, text, style) is rasterised once into an image,
/// a label, and drawn from here afterwards. The pool holds at most
/// MAX_BYTES of label pixels and evicts in the order labels were added.
///
/// Labels leave the pool only by eviction or when the last system font goes
/// (fontDestroyed): the pool's own teardown at exit touches no image, since
/// the renderer that made them may be gone by then. Main thread only.
class LabelPool
{
public:
    /// A rasterised text: an image and the size it was made with.
    class Label : public lang::Object
    {
    public:
        /// Width and height from the image; offsets 0.
        explicit Label(const lang::Ptr<gfx::Image>& image);
        ~Label() override;

        /// The whole image at (x - offsetX, y - offsetY), at its own size.
        void draw(gfx::Context* context, int x, int y) const;
        /// Bytes of the label's pixels in the image's format.
        int getByteSize() const;
        /// Uploads width x height pixels of A8B8G8R8, rows packed.
        void setPixels(const void* pixels);

        gfx::Image* getImage() const { return image.get(); }
        int getWidth() const { return width; }
        int getHeight() const { return height; }

        /// Whether the label was made for exactly this font and text: two
        /// texts whose keys collide must not share a label.
        bool matches(std::string_view fontName, int size, uint32_t colour, std::string_view text,
                     int style) const;
        void setIdentity(std::string_view fontName, int size, uint32_t colour, std::string_view text,
                         int style);

    private:
        lang::Ptr<gfx::Image> image;
        int width;
        int height;
        int offsetX;
        int offsetY;
        // What the label shows; compared on lookup.
        std::string fontName;
        std::string text;
        int size;
        uint32_t colour;
        int style;
    };

    static const int MAX_BYTES = 5242880;

    /// The 32-bit hash of a label's identity, with wrap-around: djb2 over the
    /// bytes of the name and then of the text, then size, colour and style.
    static uint32_t makeKey(std::string_view fontName, int size, uint32_t colour, std::string_view text,
                            int style);
    /// The label stored under `key`, or null. Does not change the eviction order.
    static Label* find(uint32_t key);
    /// The label for exactly this identity, or null (a key collision is a miss).
    static Label* find(std::string_view fontName, int size, uint32_t colour, std::string_view text,
                       int style);
    /// Stores `label` as the newest, first evicting the oldest labels until it
    /// fits (a label larger than the limit ends up alone). A label of the same
    /// key is replaced.
    static void add(std::string_view text, uint32_t colour, std::string_view fontName, int size, int style,
                    const lang::Ptr<Label>& label);

    /// Counts the live system fonts; the last one's destruction empties the pool.
    static void fontCreated();
    static void fontDestroyed();

    /// The static set-up and the teardown at exit.
    static void initCache();
    static void destroyCache();

    static int getTotalBytes();
    static int getLabelCount();
    static int getFontCount();

private:
    struct State;
    static State* pool;
    static State& state();
    static void clear();
};

} // namespace game
