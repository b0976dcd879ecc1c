#include "io/ByteArrayInputStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace io
{

ByteArrayInputStream::ByteArrayInputStream() : position(0) {}

ByteArrayInputStream::ByteArrayInputStream(const void* data, int length) : position(0)
{
    setData(data, length);
}

ByteArrayInputStream::ByteArrayInputStream(InputStream& source) : name(source.toString()), position(0)
{
    drain(source);
}

ByteArrayInputStream::~ByteArrayInputStream() {}

void ByteArrayInputStream::drain(InputStream& source)
{
    const int step = 1024;
    int expected = source.available();
    if (expected == 0)
        return;
    // A known length is read until it is complete or the source ends (a
    // source may return short counts); an unknown one in steps until the
    // source ends. Either way only the bytes actually read are kept.
    size_t total = 0;
    for (;;)
    {
        int want = step;
        if (expected > 0)
        {
            if (total >= static_cast<size_t>(expected))
                break;
            want = static_cast<int>(expected - total);
        }
        else if (total > static_cast<size_t>(INT_MAX - step))
        {
            // The position is an int: stop before the size passes INT_MAX.
            break;
        }
        bytes.resize(total + want);
        int got = source.read(bytes.data() + total, want);
        if (got <= 0)
            break;
        total += std::min(got, want);
    }
    bytes.resize(total);
}

void ByteArrayInputStream::setData(const void* data, int length)
{
    bytes.clear();
    position = 0;
    if (length <= 0)
        return;
    if (data)
        bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    else
        bytes.assign(length, 0);
}

const uint8_t* ByteArrayInputStream::data() const
{
    return bytes.empty() ? nullptr : bytes.data();
}

int ByteArrayInputStream::read(void* buffer, int length)
{
    if (length <= 0 || !buffer)
        return 0;
    int count = std::min(length, available());
    if (count > 0)
    {
        memcpy(buffer, bytes.data() + position, count);
        position += count;
    }
    return count;
}

int ByteArrayInputStream::skip(int count)
{
    if (count <= 0)
        return 0;
    int passed = std::min(count, available());
    position += passed;
    return passed;
}

bool ByteArrayInputStream::seek(int offset, int whence)
{
    // 64-bit so that offset arithmetic cannot overflow before the clamp.
    long long target = position;
    if (whence == 0)
        target = offset;
    else if (whence == 1)
        target = static_cast<long long>(position) + offset;
    else if (whence == 2)
        target = static_cast<long long>(bytes.size()) + offset;
    target = std::max(0LL, std::min(target, static_cast<long long>(bytes.size())));
    position = static_cast<int>(target);
    return true;
}

int ByteArrayInputStream::available()
{
    return static_cast<int>(bytes.size()) - position;
}

std::string ByteArrayInputStream::toString() const
{
    return name.empty() ? std::string("ByteArrayInputStream") : name;
}

} // namespace io
