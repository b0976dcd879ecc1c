#pragma once

// Builders of the engine's resource container files ("VX3D" chunks and the
// legacy layouts) in memory: sprite sheets, composite sprites, bitmap fonts
// and text groups. Used by the game tests and to write the fuzzers' seeds.
// Every integer is big-endian; chunk sizes are the exact body lengths.

#include "support/ImageFixtures.h"
#include "writegame/ContainerWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test
{

// The writing steps are write_game's own; these names keep the tests short.
inline void putBE16(Bytes& b, uint32_t v)
{
    writegame::ContainerWriter::putBE16(b, v);
}

inline void putBE32(Bytes& b, uint32_t v)
{
    writegame::ContainerWriter::putBE32(b, v);
}

/// A 16-bit length and the bytes as they are.
inline void putUTF(Bytes& b, const std::string& text)
{
    writegame::ContainerWriter::putUTF(b, text);
}

/// Four ASCII characters in order.
inline void putTag(Bytes& b, const char* tag)
{
    writegame::ContainerWriter::putTag(b, tag);
}

/// A chunk (or sub-chunk): tag, the body's exact size, body.
inline Bytes chunk(const char* tag, const Bytes& body)
{
    return writegame::ContainerWriter::chunk(tag, body);
}

/// A chunk whose size field says `size` whatever the body holds.
inline Bytes chunkWithSize(const char* tag, uint32_t size, const Bytes& body)
{
    Bytes b;
    putTag(b, tag);
    putBE32(b, size);
    append(b, body);
    return b;
}

/// The magic, the length of everything after it plus `lengthExtra`, and the chunks.
inline Bytes container(const std::vector<Bytes>& chunks, uint32_t lengthExtra = 0)
{
    return writegame::ContainerWriter::container(chunks, lengthExtra);
}

/// An i16 version followed by `fields`.
inline Bytes versioned(int version, const Bytes& fields)
{
    Bytes b;
    putBE16(b, static_cast<uint32_t>(version));
    append(b, fields);
    return b;
}

// ---------------------------------------------------------------- sprite sheets

using SpriteRecord = writegame::Frame;

/// texture UTF, count i16, records, with `count` written as the count.
inline Bytes spriteFieldsWithCount(const std::string& texture, const std::vector<SpriteRecord>& sprites,
                                   int count)
{
    Bytes b;
    putUTF(b, texture);
    putBE16(b, static_cast<uint32_t>(count));
    for (const SpriteRecord& s : sprites)
    {
        putUTF(b, s.name);
        for (int v : {s.x, s.y, s.width, s.height, s.pivotX, s.pivotY})
            putBE16(b, static_cast<uint32_t>(v));
    }
    return b;
}

/// The "SPRT" body without its version, which is also the whole legacy file.
inline Bytes spriteFields(const std::string& texture, const std::vector<SpriteRecord>& sprites)
{
    return spriteFieldsWithCount(texture, sprites, static_cast<int>(sprites.size()));
}

inline Bytes sprtChunk(const std::string& texture, const std::vector<SpriteRecord>& sprites, int version = 1)
{
    return chunk("SPRT", versioned(version, spriteFields(texture, sprites)));
}

// ---------------------------------------------------------------- composite sprites

struct CompoPartRecord
{
    std::string spriteName;
    int x, y;
};

struct CompositionRecord
{
    std::string name;
    std::vector<CompoPartRecord> parts;
    /// Version 2 only: records read and dropped.
    std::vector<CompoPartRecord> extras;
};

inline Bytes compChunk(const std::vector<CompositionRecord>& compositions, int version = 1)
{
    Bytes b;
    putBE16(b, static_cast<uint32_t>(version));
    putBE16(b, static_cast<uint32_t>(compositions.size()));
    for (const CompositionRecord& c : compositions)
    {
        putUTF(b, c.name);
        putBE16(b, static_cast<uint32_t>(c.parts.size()));
        for (const CompoPartRecord& p : c.parts)
        {
            putUTF(b, p.spriteName);
            putBE16(b, static_cast<uint32_t>(p.x));
            putBE16(b, static_cast<uint32_t>(p.y));
        }
        if (version == 2)
        {
            putBE16(b, static_cast<uint32_t>(c.extras.size()));
            for (const CompoPartRecord& e : c.extras)
            {
                putUTF(b, e.spriteName);
                putBE16(b, static_cast<uint32_t>(e.x));
                putBE16(b, static_cast<uint32_t>(e.y));
            }
        }
    }
    return chunk("COMP", b);
}

// ---------------------------------------------------------------- bitmap fonts

struct GlyphRecord
{
    uint32_t code;
    int x, y, width, height, baseline;
};

/// image UTF, leading, tracking, count, records: the "FONT" body without its
/// version, which is also the whole legacy file.
inline Bytes fontFields(const std::string& image, int leading, int tracking,
                        const std::vector<GlyphRecord>& glyphs)
{
    Bytes b;
    putUTF(b, image);
    putBE16(b, static_cast<uint32_t>(leading));
    putBE16(b, static_cast<uint32_t>(tracking));
    putBE16(b, static_cast<uint32_t>(glyphs.size()));
    for (const GlyphRecord& g : glyphs)
    {
        putBE16(b, g.code);
        for (int v : {g.x, g.y, g.width, g.height, g.baseline})
            putBE16(b, static_cast<uint32_t>(v));
    }
    return b;
}

inline Bytes fontChunk(const std::string& image, int leading, int tracking,
                       const std::vector<GlyphRecord>& glyphs, int version = 1)
{
    return chunk("FONT", versioned(version, fontFields(image, leading, tracking, glyphs)));
}

// ---------------------------------------------------------------- text groups

struct TextFileFixture
{
    std::vector<std::string> languages;
    std::vector<std::string> ids;
    /// One list per language, in id order.
    std::vector<std::vector<std::string>> texts;
};

inline Bytes namesBody(const std::vector<std::string>& names)
{
    Bytes b;
    putBE16(b, static_cast<uint32_t>(names.size()));
    for (const std::string& n : names)
        putUTF(b, n);
    return b;
}

inline Bytes ldatChunk(const std::vector<std::string>& languages)
{
    return chunk("LDAT", namesBody(languages));
}

inline Bytes lidsChunk(const std::vector<std::string>& ids)
{
    return chunk("LIDS", namesBody(ids));
}

inline Bytes txgpChunk(const std::vector<std::string>& texts)
{
    Bytes b;
    for (const std::string& t : texts)
        putUTF(b, t);
    return chunk("TXGP", b);
}

/// The "TEXT" chunk of version 1 over the given sub-chunks; the size covers them.
inline Bytes textChunk(const std::vector<Bytes>& subChunks, int version = 1)
{
    Bytes b;
    putBE16(b, static_cast<uint32_t>(version));
    for (const Bytes& c : subChunks)
        append(b, c);
    return chunk("TEXT", b);
}

/// The usual sub-chunks: LDAT, LIDS, then one TXGP per language.
inline std::vector<Bytes> textSubChunks(const TextFileFixture& s)
{
    std::vector<Bytes> subs = {ldatChunk(s.languages), lidsChunk(s.ids)};
    for (const auto& texts : s.texts)
        subs.push_back(txgpChunk(texts));
    return subs;
}

inline Bytes textFile(const TextFileFixture& s)
{
    return container({textChunk(textSubChunks(s))});
}

/// The legacy layout. `languageCount` < -128 writes the real count; other
/// values are written as the signed count byte (the names still follow).
/// `offsetOverride` replaces every text offset when set.
inline Bytes legacyTextFile(const TextFileFixture& s, int languageCount = -1000, bool overrideOffsets = false,
                            uint32_t offsetOverride = 0)
{
    Bytes block;
    put8(block,
         static_cast<uint32_t>(languageCount < -128 ? static_cast<int>(s.languages.size()) : languageCount));
    for (const std::string& n : s.languages)
        putUTF(block, n);
    Bytes b;
    put8(b, 0); // reserved
    putBE32(b, static_cast<uint32_t>(block.size()));
    append(b, block);
    putBE16(b, static_cast<uint32_t>(s.ids.size()));
    for (const std::string& id : s.ids)
        putUTF(b, id);
    std::vector<Bytes> blocks;
    for (const auto& texts : s.texts)
    {
        Bytes t;
        for (const std::string& text : texts)
            putUTF(t, text);
        blocks.push_back(t);
    }
    // Entry k counts from its own end to language k's texts.
    const size_t languages = s.texts.size();
    for (size_t k = 0; k < languages; ++k)
    {
        size_t distance = 4 * (languages - k - 1);
        for (size_t j = 0; j < k; ++j)
            distance += blocks[j].size();
        putBE32(b, overrideOffsets ? offsetOverride : static_cast<uint32_t>(distance));
    }
    for (const Bytes& t : blocks)
        append(b, t);
    return b;
}

} // namespace test
