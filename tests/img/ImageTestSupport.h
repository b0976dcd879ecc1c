#pragma once

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace imgtest
{

using test::Bytes;

/// The name every reader puts into its messages for a stream over bytes.
const std::string STREAM = "ByteArrayInputStream";

inline lang::Ptr<io::InputStream> streamOf(const Bytes& file)
{
    return lang::Ptr<io::InputStream>(
        new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size())));
}

inline lang::Ptr<img::ImageReader> openImage(const Bytes& file, int fileFormat)
{
    lang::Ptr<io::InputStream> stream = streamOf(file);
    return lang::Ptr<img::ImageReader>(new img::ImageReader(stream.get(), fileFormat));
}

/// The next level of `reader` in `format`, rows packed without gaps.
inline Bytes readLevel(img::ImageReader& reader, gfx::SurfaceFormat format, const void* palette = nullptr,
                       gfx::SurfaceFormat paletteFormat = gfx::SurfaceFormat())
{
    const int w = reader.getWidth();
    const int h = reader.getHeight();
    Bytes out(static_cast<size_t>(gfx::SurfaceFormat::getDataSize(format, h, w)), 0xCD);
    reader.readSurface(out.data(), gfx::SurfaceFormat::getDataSize(format, 1, w), w, h, format, palette,
                       paletteFormat);
    return out;
}

/// The single level of an image file in `format`.
inline Bytes readImage(const Bytes& file, int fileFormat, gfx::SurfaceFormat format)
{
    lang::Ptr<img::ImageReader> reader = openImage(file, fileFormat);
    return readLevel(*reader, format);
}

enum class Thrown
{
    IO,      ///< io::IOException
    GENERAL, ///< lang::Exception that is not an io::IOException
};

/// Runs `action` and checks that it throws the kind of exception with the message.
inline void expectThrows(const std::function<void()>& action, Thrown kind, const std::string& message)
{
    try
    {
        action();
        ADD_FAILURE() << "nothing thrown, expected \"" << message << "\"";
    }
    catch (const io::IOException& e)
    {
        EXPECT_EQ(kind, Thrown::IO) << e.what();
        EXPECT_EQ(message, e.what());
    }
    catch (const lang::Exception& e)
    {
        EXPECT_EQ(kind, Thrown::GENERAL) << e.what();
        EXPECT_EQ(message, e.what());
    }
}

/// Serves `bytes` and throws io::IOException from the read that would pass
/// `limit` bytes. Its length is unknown to the reader (available() < 0).
class ThrowingStream : public io::InputStream
{
public:
    ThrowingStream(const Bytes& bytes, size_t limit) : bytes(bytes), limit(limit), position(0) {}

    int read(void* buffer, int length) override
    {
        if (length <= 0)
            return 0;
        if (position + static_cast<size_t>(length) > limit)
            throw io::IOException(lang::Format("ThrowingStream: the disk went away"));
        const size_t n = std::min(static_cast<size_t>(length), bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int skip(int count) override
    {
        const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), bytes.size() - position);
        position += n;
        return static_cast<int>(n);
    }
    bool seek(int, int) override { return false; }
    int available() override { return -1; }
    std::string toString() const override { return "ThrowingStream"; }

private:
    Bytes bytes;
    size_t limit;
    size_t position;
};

/// Serves `bytes` a few at a time, as a decrypting or piped stream may: reads
/// and skips pass over 1 to 7 bytes, however many are asked for.
class ShortReadStream : public io::InputStream
{
public:
    explicit ShortReadStream(const Bytes& bytes) : bytes(bytes), position(0), step(0) {}

    int read(void* buffer, int length) override
    {
        const size_t n = next(length);
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int skip(int count) override
    {
        const size_t n = next(count);
        position += n;
        return static_cast<int>(n);
    }
    bool seek(int, int) override { return false; }
    int available() override { return static_cast<int>(bytes.size() - position); }
    std::string toString() const override { return "ShortReadStream"; }

private:
    size_t next(int wanted)
    {
        step = step % 7 + 1;
        return std::min({static_cast<size_t>(std::max(wanted, 0)), step, bytes.size() - position});
    }

    Bytes bytes;
    size_t position;
    size_t step;
};

/// Every level of the image in the file's own format, one after the other.
inline Bytes readLevels(io::InputStream* stream, int fileFormat)
{
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream, fileFormat));
    Bytes all;
    for (int i = 0; i < reader->getSurfaceCount(); ++i)
    {
        const Bytes level =
            readLevel(*reader, reader->getFormat(), reader->getPalette(), reader->getPaletteFormat());
        all.insert(all.end(), level.begin(), level.end());
    }
    return all;
}

/// Opens the stream and reads every level in the file's own format.
inline void readAll(io::InputStream* stream, int fileFormat)
{
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream, fileFormat));
    for (int i = 0; i < reader->getSurfaceCount(); ++i)
        readLevel(*reader, reader->getFormat(), reader->getPalette(), reader->getPaletteFormat());
}

/// Opens the file and reads every level in the file's own format.
inline void readAll(const Bytes& file, int fileFormat)
{
    readAll(streamOf(file).get(), fileFormat);
}

} // namespace imgtest
