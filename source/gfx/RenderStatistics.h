#pragma once

#include <cstdint>

namespace gfx
{

/// Per-frame counters of a context. The game zeroes them once per frame,
/// right after present; nothing in the program reads them.
class RenderStatistics
{
public:
    enum Counter
    {
        // Counters 0 and 1 are not used by this system.
        UNUSED0 = 0,
        UNUSED1 = 1,
        VERTICES = 2,
        TRIANGLES = 3,
        DRAW_CALLS = 4,
        SPRITES = 5,
        SPRITE_BATCHES = 6,
        TEXTURE_BYTES = 7,
        TEXTURES = 8,
        IMAGE_BYTES = 9,
        IMAGES = 10,
        COUNTER_COUNT = 11
    };

    RenderStatistics() { reset(); }

    void reset()
    {
        for (int32_t& c : counters)
            c = 0;
    }

    /// Adds `amount`; a counter that runs past the int range wraps.
    void add(Counter counter, int32_t amount = 1)
    {
        counters[counter] =
            static_cast<int32_t>(static_cast<uint32_t>(counters[counter]) + static_cast<uint32_t>(amount));
    }

    int32_t get(Counter counter) const { return counters[counter]; }

    int32_t counters[COUNTER_COUNT];
};

} // namespace gfx
