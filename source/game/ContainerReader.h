#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"

#include <cstdint>
#include <functional>
#include <string>

namespace game
{

/// The frame of the engine's resource containers, shared by the sprite
/// sheet, composite sprite, bitmap font and text readers: an in-memory copy
/// of the file read through a big-endian io::DataInputStream, the "VX3D"
/// magic, the header length check and the walk over tagged chunks.
///
/// Sizes in the file are unsigned 32-bit, while stream skips take an int:
/// every skip here compares the size with the bytes left as unsigned, and a
/// size that reaches past the end moves to the end, so a hostile size never
/// moves the read backwards.
class ContainerReader
{
public:
    /// Four ASCII characters as one big-endian integer.
    static constexpr uint32_t tag(const char (&name)[5])
    {
        return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
    }
    /// "VX3D".
    static constexpr uint32_t MAGIC = 0x56583344;

    struct Chunk
    {
        uint32_t id;
        uint32_t size;
    };

    /// Reads the whole file at `path` in the data folder; `path` names the
    /// file in messages. A missing file throws the stream's io::IOException.
    explicit ContainerReader(const std::string& path);
    /// Reads the rest of `source`; its text names it in messages.
    explicit ContainerReader(io::InputStream& source);
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    io::DataInputStream& in() { return data; }
    /// The path or stream text that messages give.
    const std::string& getName() const { return name; }
    /// Bytes not yet read.
    uint32_t remaining();

    /// Reads the first four bytes: true for the magic; otherwise the read
    /// goes back to offset 0 for a legacy layout. Data shorter than four
    /// bytes is legacy too.
    bool readMagic();
    /// Reads the header length; io::IOException "Malformed VX3D file: <name>"
    /// when it is greater than the bytes that follow.
    void readLength();
    /// Magic and length together; a missing magic is malformed too.
    void readHeader();

    /// The next chunk's id and size; false when no byte is left.
    bool nextChunk(Chunk& chunk);
    /// Passes over `count` bytes, or to the end when fewer are left.
    void skip(uint32_t count);
    /// Ends the walk: nothing after this point is read.
    void skipToEnd() { skip(remaining()); }

    /// The walk of a reader that handles chunks `id`: for each of them reads
    /// the i16 version and, when `accepts` takes it, calls `readBody` with it
    /// to read the fields; other versions and other chunks are skipped by
    /// their size. Runs to the end of the data.
    void walk(uint32_t id, const std::function<bool(int)>& accepts, const std::function<void(int)>& readBody);

    /// "Malformed VX3D file: <name>".
    [[noreturn]] void throwMalformed() const;

private:
    std::string name;
    io::ByteArrayInputStream bytes;
    io::DataInputStream data;
};

} // namespace game
