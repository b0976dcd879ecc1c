/*
 * Appends writes to a byte vector. The vector is either owned by the stream and deleted with it,
 * or borrowed from the caller. `borrowed` records which, and a null target falls back to an owned
 * vector.
 */
#include "io/ByteArrayOutputStream.h"

namespace io
{

ByteArrayOutputStream::ByteArrayOutputStream(int initialCapacity)
    : bytes(new std::vector<uint8_t>), borrowed(false)
{
    if (initialCapacity > 0)
        bytes->reserve(initialCapacity);
}

ByteArrayOutputStream::ByteArrayOutputStream(std::vector<uint8_t>* target)
    : bytes(target), borrowed(target != nullptr)
{
    if (!bytes)
        bytes = new std::vector<uint8_t>;
    // A borrowed vector loses its earlier contents here.
    bytes->clear();
}

ByteArrayOutputStream::~ByteArrayOutputStream()
{
    if (!borrowed)
        delete bytes;
}

int ByteArrayOutputStream::write(const void* data, int length)
{
    if (length <= 0 || !data)
        return 0;
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + length);
    return length;
}

std::string ByteArrayOutputStream::toString() const
{
    return "ByteArrayOutputStream";
}

} // namespace io
