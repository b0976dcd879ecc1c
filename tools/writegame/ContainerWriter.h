#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writegame
{

/// One named rectangle of a sprite image and its pivot, in pixels.
struct Frame
{
    std::string name;
    int x, y, width, height, pivotX, pivotY;
};

/// Writes the engine's resource container ("VX3D" and its chunks) in memory.
/// Every integer is big-endian; a chunk's size is its body's exact length.
class ContainerWriter
{
public:
    using Bytes = std::vector<uint8_t>;

    static void putBE16(Bytes& b, uint32_t v);
    static void putBE32(Bytes& b, uint32_t v);
    /// A 16-bit length and the bytes as they are.
    static void putUTF(Bytes& b, const std::string& text);
    /// Four ASCII characters in order.
    static void putTag(Bytes& b, const char* tag);
    /// Tag, the body's size, body.
    static Bytes chunk(const char* tag, const Bytes& body);
    /// The magic, the length of everything after it plus `lengthExtra`, and the chunks.
    static Bytes container(const std::vector<Bytes>& chunks, uint32_t lengthExtra = 0);
    /// A sprite sheet: one "SPRT" chunk of version 1 naming `texture` (beside
    /// the sheet file) and its frames. The caller keeps every value in the
    /// 16-bit fields and at most 32767 frames.
    static Bytes spriteSheet(const std::string& texture, const std::vector<Frame>& frames);
};

} // namespace writegame
