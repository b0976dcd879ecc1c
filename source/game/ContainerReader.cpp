/*
 * Implements the container frame. Both constructors turn the source into an in-memory byte stream
 * with a big-endian reader on top of it. readHeader checks the magic and the header length. walk
 * then loops over chunks through nextChunk: it hands matching ids with accepted versions to the
 * body reader and skips everything else through skip, which never passes the end of the data.
 */
#include "game/ContainerReader.h"

#include "io/BundleInputStream.h"
#include "io/IOException.h"
#include "lang/Ptr.h"

#include <climits>

namespace game
{

// Checks at compile time that tag builds the same value as the magic constant.
static_assert(ContainerReader::tag("VX3D") == ContainerReader::MAGIC, "magic spelled as a tag");

namespace
{

lang::Ptr<io::InputStream> openBundleFile(const std::string& path)
{
    return lang::Ptr<io::InputStream>(new io::BundleInputStream(path));
}

} // namespace

ContainerReader::ContainerReader(const std::string& path)
    : name(path), bytes(*openBundleFile(path)), data(&bytes)
{
}

ContainerReader::ContainerReader(io::InputStream& source)
    : name(source.toString()), bytes(source), data(&bytes)
{
}

uint32_t ContainerReader::remaining()
{
    // A negative count of available bytes is taken as none left.
    const int left = bytes.available();
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

bool ContainerReader::readMagic()
{
    // With fewer than four bytes, nothing is read and the data is treated as legacy. On a
    // mismatch, the seek back to 0 lets a legacy reader start at the first byte.
    if (remaining() >= 4 && static_cast<uint32_t>(data.readInt()) == MAGIC)
        return true;
    bytes.seek(0, 0);
    return false;
}

void ContainerReader::readLength()
{
    // The length is only checked, not kept: with 80 bytes left, a length of 100 throws, and
    // reading goes on right after the length.
    const uint32_t length = static_cast<uint32_t>(data.readInt());
    if (length > remaining())
        throwMalformed();
}

void ContainerReader::readHeader()
{
    if (!readMagic())
        throwMalformed();
    readLength();
}

bool ContainerReader::nextChunk(Chunk& chunk)
{
    if (remaining() == 0)
        return false;
    chunk.id = static_cast<uint32_t>(data.readInt());
    chunk.size = static_cast<uint32_t>(data.readInt());
    return true;
}

void ContainerReader::skip(uint32_t count)
{
    // remaining() fits an int, so the clamped count does too.
    const uint32_t left = remaining();
    bytes.skip(static_cast<int>(count < left ? count : left));
}

void ContainerReader::walk(uint32_t id, const std::function<bool(int)>& accepts,
                           const std::function<void(int)>& readBody)
{
    Chunk chunk;
    while (nextChunk(chunk))
    {
        if (chunk.id != id)
        {
            skip(chunk.size);
            continue;
        }
        // The body reader must read the whole rest of the chunk itself, since walk moves on to the
        // next chunk header right after it returns.
        const int version = data.readShort();
        if (accepts(version))
            readBody(version);
        else
            // A size below 2 wraps to a huge count, which ends the walk.
            skip(chunk.size - 2);
    }
}

void ContainerReader::throwMalformed() const
{
    throw io::IOException(lang::Format("Malformed VX3D file: {0}", name));
}

} // namespace game
