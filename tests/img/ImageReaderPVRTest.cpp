/*
 * Checks the PVR reader on version 3 and legacy headers built by makePvr3 and makePvrLegacy. A
 * test opens a reader and checks the reported format, mip level count, surface count and cube map
 * flag. It then reads each surface in turn and compares it with the slice of fixture data where
 * that surface was stored. Reading a surface moves the reader on to the next one, so the tests
 * query width, height and level index again after each read. Bad headers, unsupported formats and
 * short data go through readAll and must throw the reader's own message, an IO exception or a
 * general one as each test states.
 */
#include "ImageTestSupport.h"

#include "io/FileFormat.h"

using namespace imgtest;
using gfx::SurfaceFormat;
using test::Pvr3Fixture;
using test::PvrLegacyFixture;

namespace
{

// Reads every level in the file's own format and returns them in order.
std::vector<Bytes> readLevels(img::ImageReader& reader)
{
    std::vector<Bytes> levels;
    // The loop asks for width and height again on each pass, because each readSurface leaves the
    // reader on the next surface, which can be a smaller mip level or another face.
    for (int i = 0; i < reader.getSurfaceCount(); ++i)
    {
        const int w = reader.getWidth();
        const int h = reader.getHeight();
        // getDataSize takes the height before the width; the buffer holds h rows, and the pitch
        // below is the same call for one row of w pixels.
        Bytes out(static_cast<size_t>(SurfaceFormat::getDataSize(reader.getFormat(), h, w)));
        reader.readSurface(out.data(), SurfaceFormat::getDataSize(reader.getFormat(), 1, w), w, h,
                           reader.getFormat(), nullptr, SurfaceFormat::UNKNOWN);
        levels.push_back(out);
    }
    return levels;
}

} // namespace

TEST(ImageReaderPVR, Version3DXT1MipChain)
{
    Pvr3Fixture s;
    s.pixelFormat = 7;
    s.width = 64;
    s.height = 64;
    s.mips = 3;
    // DXT1 stores 8 bytes per 4 x 4 block: 64 x 64 is 256 blocks, or 2048 bytes, followed by 512
    // bytes at 32 x 32 and 128 bytes at 16 x 16, all back to back.
    s.data = test::pattern(2048 + 512 + 128);
    lang::Ptr<img::ImageReader> reader = openImage(test::makePvr3(s), io::PVR);
    EXPECT_EQ(SurfaceFormat::DXT1, reader->getFormat());
    EXPECT_EQ(3, reader->getMipLevels());
    EXPECT_EQ(3, reader->getSurfaceCount());
    EXPECT_FALSE(reader->isCubeMap());

    const int sizes[] = {64, 32, 16};
    const size_t bytes[] = {2048, 512, 128};
    size_t offset = 0;
    for (int level = 0; level < 3; ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(level, reader->getLevelIndex());
        EXPECT_EQ(sizes[level], reader->getWidth());
        EXPECT_EQ(sizes[level], reader->getHeight());
        const Bytes out = readLevel(*reader, SurfaceFormat::DXT1);
        ASSERT_EQ(bytes[level], out.size());
        EXPECT_EQ(Bytes(s.data.begin() + static_cast<std::ptrdiff_t>(offset),
                        s.data.begin() + static_cast<std::ptrdiff_t>(offset + bytes[level])),
                  out);
        // Each level must be the next slice of the data, with no padding between levels.
        offset += bytes[level];
    }
}

TEST(ImageReaderPVR, Version3ChannelFormats)
{
    struct Case
    {
        const char* name;
        uint64_t pixelFormat;
        SurfaceFormat format;
    };
    // Channel formats are built from channel names and bit sizes; the small numbers are compressed
    // format ids. Both rgba and bgra at 8 bits are accepted, and each maps to the surface format
    // with the same byte order.
    const Case cases[] = {
        {"rgba 4444", test::pvr3Channels("rgba", 4, 4, 4, 4), SurfaceFormat::R4G4B4A4},
        {"rgba 8888", test::pvr3Channels("rgba", 8, 8, 8, 8), SurfaceFormat::A8B8G8R8},
        {"bgra 8888", test::pvr3Channels("bgra", 8, 8, 8, 8), SurfaceFormat::A8R8G8B8},
        {"rgb 888", test::pvr3Channels("rgb", 8, 8, 8), SurfaceFormat::B8G8R8},
        {"rgb 565", test::pvr3Channels("rgb", 5, 6, 5), SurfaceFormat::R5G6B5},
        {"rgba 5551", test::pvr3Channels("rgba", 5, 5, 5, 1), SurfaceFormat::R5G5B5A1},
        {"l 8", test::pvr3Channels("l", 8), SurfaceFormat::L8},
        {"a 8", test::pvr3Channels("a", 8), SurfaceFormat::A8},
        {"la 88", test::pvr3Channels("la", 8, 8), SurfaceFormat::A8L8},
        {"PVRTC 2 bits", 0, SurfaceFormat::RGB_PVRTC_GL_2BPP},
        {"PVRTC 2 bits with alpha", 1, SurfaceFormat::RGBA_PVRTC_GL_2BPP},
        {"PVRTC 4 bits", 2, SurfaceFormat::RGB_PVRTC_GL_4BPP},
        {"PVRTC 4 bits with alpha", 3, SurfaceFormat::RGBA_PVRTC_GL_4BPP},
        {"ETC1", 6, SurfaceFormat::ETC1_RGB_4BPP},
        {"DXT3", 9, SurfaceFormat::DXT3},
        {"DXT5", 11, SurfaceFormat::DXT5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pvr3Fixture s;
        s.pixelFormat = c.pixelFormat;
        s.width = 8;
        s.height = 8;
        // The data is sized for exactly one 8 x 8 level of the expected format, so it must come
        // back byte for byte, unconverted.
        s.data = test::pattern(static_cast<size_t>(SurfaceFormat::getDataSize(c.format, 8, 8)));
        lang::Ptr<img::ImageReader> reader = openImage(test::makePvr3(s), io::PVR);
        EXPECT_EQ(c.format, reader->getFormat());
        EXPECT_EQ(s.data, readLevel(*reader, c.format));
    }
}

TEST(ImageReaderPVR, UncompressedLevelsAreConverted)
{
    Pvr3Fixture s;
    s.pixelFormat = test::pvr3Channels("rgba", 8, 8, 8, 8);
    s.width = 2;
    s.height = 1;
    // 11 bytes of metadata sit before the pixels; the expected output below shows that none of
    // them were taken as pixels.
    s.metadataSize = 11;
    s.data = {1, 2, 3, 4, 5, 6, 7, 8};
    // A8B8G8R8 (bytes R, G, B, A) into A8R8G8B8 (bytes B, G, R, A), past the metadata.
    EXPECT_EQ((Bytes{3, 2, 1, 4, 7, 6, 5, 8}),
              readImage(test::makePvr3(s), io::PVR, SurfaceFormat::A8R8G8B8));
}

TEST(ImageReaderPVR, CompressedLevelsAreDecodedForOtherFormats)
{
    // One DXT1 block with c0 = c1 = pure red and all indices 0.
    Pvr3Fixture s;
    s.pixelFormat = 7;
    s.width = 4;
    s.height = 4;
    // 0x00, 0xF8 is the 565 colour 0xF800 in little-endian order: red 31, green 0, blue 0. The
    // four index bytes are 0, so all 16 pixels take c0.
    s.data = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const Bytes out = readImage(test::makePvr3(s), io::PVR, SurfaceFormat::A8R8G8B8);
    // 4 x 4 pixels at 4 bytes each.
    ASSERT_EQ(64u, out.size());
    // Each pixel is B 0, G 0, R 255, A 255: a red of 31 widens to 255, and index 0 is opaque.
    for (size_t i = 0; i < 64; i += 4)
        EXPECT_EQ((Bytes{0, 0, 255, 255}), Bytes(out.begin() + static_cast<std::ptrdiff_t>(i),
                                                 out.begin() + static_cast<std::ptrdiff_t>(i + 4)));
}

TEST(ImageReaderPVR, Version3CubeMapHandsOutEveryFaceWithItsMipChain)
{
    // Stored mip level by mip level, each with six faces: 8 bytes per face at
    // 4 x 4 and 2 x 2 (one DXT1 block each).
    Pvr3Fixture s;
    s.pixelFormat = 7;
    s.width = 4;
    s.height = 4;
    s.faces = 6;
    s.mips = 2;
    s.data = test::pattern(12 * 8);
    lang::Ptr<img::ImageReader> reader = openImage(test::makePvr3(s), io::PVR);
    EXPECT_TRUE(reader->isCubeMap());
    EXPECT_EQ(2, reader->getMipLevels());
    // Six faces times two mip levels.
    EXPECT_EQ(12, reader->getSurfaceCount());

    const std::vector<Bytes> levels = readLevels(*reader);
    ASSERT_EQ(12u, levels.size());
    for (int face = 0; face < 6; ++face)
        for (int mip = 0; mip < 2; ++mip)
        {
            SCOPED_TRACE(testing::Message() << "face " << face << " mip " << mip);
            // The file is stored mip by mip, but the reader hands out each face with its whole
            // chain, so surface face*2+mip comes from stored block mip*6+face; for example, face 1
            // at mip 1 is surface 3, taken from bytes 56 to 63.
            const size_t stored = static_cast<size_t>(mip * 6 + face) * 8;
            EXPECT_EQ(test::pattern(8, static_cast<uint8_t>(stored)),
                      levels[static_cast<size_t>(face * 2 + mip)]);
        }
}

TEST(ImageReaderPVR, LegacyHeaders)
{
    struct Case
    {
        const char* name;
        uint32_t headerSize;
        uint32_t flags;
        uint32_t surfaces;
        SurfaceFormat format;
        int surfaceCount;
        bool cubeMap;
    };
    // In these cases the low byte of the flags is the pixel type, 0x8000 turns a PVRTC type into
    // its alpha form, and 0x1000 with six surfaces makes a cube map. A mip count of 1 yields 2
    // levels, a surface count of 0 is read as 1, and headers of both 52 and 44 bytes are accepted.
    const Case cases[] = {
        {"4444", 52, 0x10, 1, SurfaceFormat::R4G4B4A4, 2, false},
        {"5551", 52, 0x11, 1, SurfaceFormat::R5G5B5A1, 2, false},
        {"8888", 52, 0x12, 1, SurfaceFormat::A8B8G8R8, 2, false},
        {"565", 52, 0x13, 1, SurfaceFormat::R5G6B5, 2, false},
        {"888", 52, 0x15, 1, SurfaceFormat::B8G8R8, 2, false},
        {"grey", 52, 0x16, 1, SurfaceFormat::L8, 2, false},
        {"grey with alpha", 52, 0x17, 1, SurfaceFormat::A8L8, 2, false},
        {"PVRTC 2 bits", 52, 0x18, 1, SurfaceFormat::RGB_PVRTC_GL_2BPP, 2, false},
        {"PVRTC 2 bits with alpha", 52, 0x8018, 1, SurfaceFormat::RGBA_PVRTC_GL_2BPP, 2, false},
        {"PVRTC 4 bits", 52, 0x19, 1, SurfaceFormat::RGB_PVRTC_GL_4BPP, 2, false},
        {"PVRTC 4 bits with alpha", 52, 0x8019, 1, SurfaceFormat::RGBA_PVRTC_GL_4BPP, 2, false},
        {"BGRA 8888", 52, 0x1A, 1, SurfaceFormat::A8R8G8B8, 2, false},
        {"DXT1", 52, 0x20, 1, SurfaceFormat::DXT1, 2, false},
        {"DXT3", 52, 0x22, 1, SurfaceFormat::DXT3, 2, false},
        {"DXT5", 52, 0x24, 1, SurfaceFormat::DXT5, 2, false},
        {"ETC1", 52, 0x36, 1, SurfaceFormat::ETC1_RGB_4BPP, 2, false},
        {"cube map", 52, 0x1012, 6, SurfaceFormat::A8B8G8R8, 12, true},
        {"surface count 0 as 1", 52, 0x12, 0, SurfaceFormat::A8B8G8R8, 2, false},
        {"44-byte header", 44, 0x12, 1, SurfaceFormat::A8B8G8R8, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PvrLegacyFixture s;
        s.headerSize = c.headerSize;
        s.width = 8;
        s.height = 8;
        s.mipCount = 1;
        s.flags = c.flags;
        s.surfaces = c.surfaces;
        // One surface's chain: the 8 x 8 level plus the 4 x 4 level.
        const size_t chain = static_cast<size_t>(SurfaceFormat::getDataSize(c.format, 8, 8)) +
                             static_cast<size_t>(SurfaceFormat::getDataSize(c.format, 4, 4));
        // surfaceCount / 2 is the number of stored surfaces, since each has two levels: 1 for a
        // plain file and 6 for the cube map.
        s.data = test::pattern(chain * static_cast<size_t>(c.surfaceCount / 2));
        lang::Ptr<img::ImageReader> reader = openImage(test::makePvrLegacy(s), io::PVR);
        EXPECT_EQ(c.format, reader->getFormat());
        EXPECT_EQ(2, reader->getMipLevels());
        EXPECT_EQ(c.surfaceCount, reader->getSurfaceCount());
        EXPECT_EQ(c.cubeMap, reader->isCubeMap());

        // Surface by surface, each with its mip levels, in the stored order.
        Bytes all;
        // Unlike the version 3 cube map, no reordering happens here, so the concatenation must
        // equal the whole data.
        for (const Bytes& level : readLevels(*reader))
            test::append(all, level);
        EXPECT_EQ(s.data, all);
    }
}

TEST(ImageReaderPVR, UnsupportedPixelFormatsThrowTheGeneralException)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::string format;
    };
    Pvr3Fixture id4;
    id4.pixelFormat = 4;
    Pvr3Fixture rgba16;
    rgba16.pixelFormat = test::pvr3Channels("rgba", 16, 16, 16, 16);
    Pvr3Fixture argb8;
    argb8.pixelFormat = test::pvr3Channels("argb", 8, 8, 8, 8);
    PvrLegacyFixture type5;
    type5.flags = 0x05;
    // These failures are general exceptions, not IO ones. Numeric ids print in decimal, and
    // channel-built formats print as their 64-bit value in 16 hex digits. argb at 8 bits is
    // refused even though rgba and bgra are accepted.
    const Case cases[] = {
        {"version 3 id 4", test::makePvr3(id4), "4"},
        {"version 3 rgba 16161616", test::makePvr3(rgba16), "1010101061626772"},
        {"version 3 argb 8888", test::makePvr3(argb8), "0808080862677261"},
        {"legacy type 5", test::makePvrLegacy(type5), "5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectThrows([&] { readAll(c.file, io::PVR); }, Thrown::GENERAL,
                     "Unsupported surface format " + c.format + " while reading PVR texture: " + STREAM);
    }
}

TEST(ImageReaderPVR, MalformedFilesAreRejectedBeforeTheirDataIsRead)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::string message;
    };
    // Each case starts from a default fixture with 8 bytes of data and changes one thing through a
    // capture-free lambda, so only that change can cause the failure; the messages show the
    // default size as 4 x 4.
    auto v3 = [](void (*change)(Pvr3Fixture&))
    {
        Pvr3Fixture s;
        s.data = test::pattern(8);
        change(s);
        return test::makePvr3(s);
    };
    // The legacy default carries 64 bytes of data, and the legacy too high message shows its width
    // as 4.
    auto legacy = [](void (*change)(PvrLegacyFixture&))
    {
        PvrLegacyFixture s;
        s.data = test::pattern(64);
        change(s);
        return test::makePvrLegacy(s);
    };
    // A single message covers a level count of zero and a count that is too large, whether it
    // comes from mips, faces or surfaces.
    const std::string levelCount = "Invalid PVR level count in " + STREAM;
    // Sizes in the messages print as floating-point values, so 0x80000000 reads 2.14748e+009 and
    // 8192 x 8192 x 4 bytes reads 2.68435e+008.
    const Case cases[] = {
        {"too wide", v3([](Pvr3Fixture& s) { s.width = 20000; }),
         "Invalid image size 20000 x 4 in " + STREAM},
        {"huge", v3([](Pvr3Fixture& s) { s.width = s.height = 0x80000000u; }),
         "Invalid image size 2.14748e+009 x 2.14748e+009 in " + STREAM},
        {"zero height", v3([](Pvr3Fixture& s) { s.height = 0; }), "Invalid image size 4 x 0 in " + STREAM},
        {"volume", v3([](Pvr3Fixture& s) { s.depth = 2; }), "Unsupported PVR volume texture in " + STREAM},
        {"no mip levels", v3([](Pvr3Fixture& s) { s.mips = 0; }), levelCount},
        {"no faces", v3([](Pvr3Fixture& s) { s.faces = 0; }), levelCount},
        {"40 mip levels", v3([](Pvr3Fixture& s) { s.mips = 40; }), levelCount},
        {"many surfaces", v3([](Pvr3Fixture& s) { s.surfaces = 0x40000000; }), levelCount},
        {"many surfaces and faces",
         v3(
             [](Pvr3Fixture& s)
             {
                 // As a 32-bit product, 0xFFFFFF01 surfaces times 0xFFFFFFFF faces wraps to 255,
                 // and times 32 mips to 8160, a small count; the reader must still refuse it.
                 s.surfaces = 0xFFFFFF01;
                 s.faces = 0xFFFFFFFF;
                 s.mips = 32;
             }),
         levelCount},
        {"legacy surfaces",
         legacy(
             [](PvrLegacyFixture& s)
             {
                 s.surfaces = 0xFFFFFFFF;
                 // A legacy mip count leaves out the top level, so 30 here means 31 levels for
                 // each of 0xFFFFFFFF surfaces; in the mip count case below, 0xFFFFFFFF plus the
                 // top level wraps to 0 in 32 bits.
                 s.mipCount = 31 - 1;
             }),
         levelCount},
        {"more data than the stream",
         v3(
             [](Pvr3Fixture& s)
             {
                 // 8192 x 8192 at 4 bytes is 268435456 bytes; this size passes the header checks
                 // and fails only when the read finds just the fixture's few bytes.
                 s.width = s.height = 8192;
                 s.pixelFormat = test::pvr3Channels("rgba", 8, 8, 8, 8);
             }),
         "Failed to read 2.68435e+008 bytes from " + STREAM},
        {"more than the size limit",
         v3(
             [](Pvr3Fixture& s)
             {
                 // Two surfaces of 16384 x 16384 at 4 bytes, 1 GiB each, are refused as an invalid
                 // size before any data is read.
                 s.width = s.height = 16384;
                 s.surfaces = 2;
                 s.pixelFormat = test::pvr3Channels("rgba", 8, 8, 8, 8);
             }),
         "Invalid image size 16384 x 16384 in " + STREAM},
        {"data cut", v3([](Pvr3Fixture& s) { s.data.resize(5); }), "Failed to read 8 bytes from " + STREAM},
        {"version 3 header cut", Bytes{0x50, 0x56, 0x52, 0x03, 0, 0},
         "Failed to read 48 bytes from " + STREAM},
        {"legacy header size 60", legacy([](PvrLegacyFixture& s) { s.headerSize = 60; }),
         "PVR " + STREAM + " header corrupted, header wrong size"},
        {"PNG signature", test::makePng(test::PngFixture{1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0}, {}, {}}),
         "PVR " + STREAM + " header corrupted, header wrong size"},
        {"legacy header cut", Bytes{52, 0, 0, 0, 1, 2}, "Failed to read 48 bytes from " + STREAM},
        {"legacy mip count", legacy([](PvrLegacyFixture& s) { s.mipCount = 0xFFFFFFFF; }), levelCount},
        {"legacy too high", legacy([](PvrLegacyFixture& s) { s.height = 70000; }),
         "Invalid image size 4 x 70000 in " + STREAM},
        {"legacy data cut", legacy([](PvrLegacyFixture& s) { s.data.resize(63); }),
         "Failed to read 64 bytes from " + STREAM},
        {"empty", Bytes{}, "Failed to read 4 bytes from " + STREAM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case must end in an IO exception, unlike the general exception for an unsupported
        // format.
        expectThrows([&] { readAll(c.file, io::PVR); }, Thrown::IO, c.message);
    }
}

TEST(ImageReaderPVR, PVRTCLevelOfNoPowerOfTwoSizeFailsCleanly)
{
    Pvr3Fixture s;
    // Id 2 is 4-bit PVRTC without alpha. A width of 12 is not a power of two, yet the header is
    // accepted, so only decoding the level must throw.
    s.pixelFormat = 2;
    s.width = 12;
    s.height = 8;
    s.data = test::pattern(
        static_cast<size_t>(SurfaceFormat::getDataSize(SurfaceFormat::RGB_PVRTC_GL_4BPP, 8, 12)));
    lang::Ptr<img::ImageReader> reader = openImage(test::makePvr3(s), io::PVR);
    EXPECT_THROW(readLevel(*reader, SurfaceFormat::A8B8G8R8), lang::Exception);
}
