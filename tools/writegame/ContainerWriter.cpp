/*
 * Builds the engine's resource container in a byte vector: the put helpers append big-endian
 * integers, length-prefixed strings and four-byte tags. chunk wraps a body with its tag and size,
 * container joins the chunks under the "VX3D" magic and a total length, and spriteSheet uses all
 * of these for a single "SPRT" chunk.
 */
#include "writegame/ContainerWriter.h"

namespace writegame
{

void ContainerWriter::putBE16(Bytes& b, uint32_t v)
{
    // High byte first; any bits above the low 16 of `v` are dropped.
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void ContainerWriter::putBE32(Bytes& b, uint32_t v)
{
    // The high half is written first, so 0x01020304 becomes 01 02 03 04.
    putBE16(b, v >> 16);
    putBE16(b, v);
}

void ContainerWriter::putUTF(Bytes& b, const std::string& text)
{
    // Only the low 16 bits of the size are written, so the caller keeps each text under 65536
    // bytes.
    putBE16(b, static_cast<uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

void ContainerWriter::putTag(Bytes& b, const char* tag)
{
    // Exactly four bytes are read and no terminator is written, so `tag` must have at least four
    // characters.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}

ContainerWriter::Bytes ContainerWriter::chunk(const char* tag, const Bytes& body)
{
    Bytes b;
    putTag(b, tag);
    // For example, a 10-byte body gives an 18-byte chunk: 4 for the tag, 4 for the size and 10 for
    // the body.
    putBE32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

ContainerWriter::Bytes ContainerWriter::container(const std::vector<Bytes>& chunks, uint32_t lengthExtra)
{
    Bytes body;
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    putTag(b, "VX3D");
    // The length counts only the joined chunks plus `lengthExtra`; one 18-byte chunk gives a
    // length of 18 and 26 bytes in all.
    putBE32(b, static_cast<uint32_t>(body.size()) + lengthExtra);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

ContainerWriter::Bytes ContainerWriter::spriteSheet(const std::string& texture,
                                                    const std::vector<Frame>& frames)
{
    Bytes body;
    // The sheet format's version number, written first in the body.
    putBE16(body, 1);
    putUTF(body, texture);
    putBE16(body, static_cast<uint32_t>(frames.size()));
    for (const Frame& f : frames)
    {
        putUTF(body, f.name);
        for (int v : {f.x, f.y, f.width, f.height, f.pivotX, f.pivotY})
            putBE16(body, static_cast<uint32_t>(v));
    }
    return container({chunk("SPRT", body)});
}

} // namespace writegame
