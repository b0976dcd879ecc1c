#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioReader.h"
#include "io/ByteArrayInputStream.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace audiotest
{

using test::Bytes;

inline lang::Ptr<io::InputStream> streamOf(const Bytes& bytes)
{
    return lang::Ptr<io::InputStream>(new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
}

inline lang::Ptr<audio::AudioReader> openReader(const Bytes& bytes, int fileFormat)
{
    return lang::Ptr<audio::AudioReader>(new audio::AudioReader(streamOf(bytes), fileFormat));
}

/// Reads `count` bytes at `position` and keeps what was delivered.
inline Bytes readAt(audio::AudioReader& reader, int position, int count)
{
    Bytes out(static_cast<size_t>(count));
    const int got = reader.readData(out.data(), count, position);
    out.resize(static_cast<size_t>(got < 0 ? 0 : got));
    return out;
}

/// Everything from `position` on, read in pieces of `piece` bytes until a
/// read delivers nothing (a bound guards against a reader that never ends).
inline Bytes readAll(audio::AudioReader& reader, int position = 0, int piece = 4096)
{
    Bytes all;
    for (int i = 0; i < 100000; ++i)
    {
        Bytes more = readAt(reader, position, piece);
        if (more.empty())
            return all;
        position += static_cast<int>(more.size());
        test::append(all, more);
    }
    ADD_FAILURE() << "the reader never ended";
    return all;
}

/// The message of the lang::Exception that `f` throws, "<none>" otherwise.
template <class F>
std::string messageOf(F f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "<none>";
}

} // namespace audiotest
