// Writes the fuzzers' seed corpora from the test fixture builders:
//   fuzz_seeds <folder>   creates <folder>/<target>/<name> for every seed.
// Valid files give the fuzzer every branch of each format to start from;
// the malformed ones mark the refusals.

#include "support/ContainerFixtures.h"
#include "support/AudioFixtures.h"
#include "support/ImageFixtures.h"

#include "FuzzKey.h"
#include "util/AES.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using test::Bytes;

namespace
{

std::filesystem::path root;

// Creates root/target when it is missing, so no writer needs setup, then writes the bytes
// unchanged in binary mode. An existing file with the same name is truncated and rewritten, so
// running the tool again into the same folder refreshes the seeds in place.
void write(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path folder = root / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes the buffer by value and resizes that copy, keeping its first size bytes, to make a file
// that ends early; the caller's buffer stays whole.
Bytes cut(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Each fixture below is either a fresh one or a copy of rgb changed field by field, so a seed
// differs from its source only in the fields set after the copy.
void writeBmp()
{
    test::BmpFixture rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.pixels = test::pattern(16);
    write("bmp", "rgb24.bmp", test::makeBmp(rgb));
    write("bmp", "rgb24-cut.bmp", cut(test::makeBmp(rgb), 60));

    test::BmpFixture nibbles;
    nibbles.width = 9;
    nibbles.height = 2;
    // Nine 4-bit pixels take 36 bits, so each row ends halfway through its fifth byte; the 16
    // pattern bytes give two rows of 8.
    nibbles.bitsPerPixel = 4;
    nibbles.coloursUsed = 16;
    // Entry i is i * 0x111111: 1 gives 0x111111 and 15 gives 0xFFFFFF, so the 16 colours step
    // evenly with the same value in each byte.
    for (uint32_t i = 0; i < 16; ++i)
        nibbles.palette.push_back(i * 0x111111);
    nibbles.pixels = test::pattern(16);
    write("bmp", "p4.bmp", test::makeBmp(nibbles));

    test::BmpFixture indexed;
    indexed.width = 3;
    indexed.height = 2;
    // Three 8-bit indices per row, but pixels holds 8 bytes for two rows, so each row carries 4
    // bytes. Indices 0 to 3 all fall inside the four-colour palette.
    indexed.bitsPerPixel = 8;
    indexed.coloursUsed = 4;
    indexed.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    indexed.gap = 6;
    indexed.pixels = {0, 1, 2, 0, 3, 2, 1, 0};
    write("bmp", "p8.bmp", test::makeBmp(indexed));

    test::BmpFixture core;
    core.headerSize = 12;
    core.width = 2;
    core.height = 1;
    // Two 24-bit pixels are 6 bytes; the 8 pattern bytes fill the one row.
    core.bitsPerPixel = 24;
    core.pixels = test::pattern(8);
    write("bmp", "core-rgb24.bmp", test::makeBmp(core));

    // wide is changed in place, so the 32-bit seed keeps the 2x2 size from rgb. Its 4 pixels take
    // 8 bytes at 16 bits and 16 bytes at 32 bits.
    test::BmpFixture wide = rgb;
    wide.bitsPerPixel = 16;
    wide.pixels = test::pattern(8);
    write("bmp", "rgb16.bmp", test::makeBmp(wide));
    wide.headerSize = 64;
    wide.bitsPerPixel = 32;
    wide.pixels = test::pattern(16);
    write("bmp", "rgb32-header64.bmp", test::makeBmp(wide));

    test::BmpFixture topDown = rgb;
    // Only the sign of the height differs from rgb.
    topDown.height = -2;
    write("bmp", "top-down.bmp", test::makeBmp(topDown));
    test::BmpFixture fields = rgb;
    // Only the compression field differs from rgb.
    fields.compression = 3;
    write("bmp", "bitfields.bmp", test::makeBmp(fields));
}

void writeTga()
{
    test::TgaFixture rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.pixels = test::pattern(12);
    write("tga", "rgb24.tga", test::makeTga(rgb));
    // The same fixture is written again. The second file differs only in descriptor and in its
    // four-byte id.
    rgb.descriptor = 0x20;
    rgb.id = {'s', 'e', 'e', 'd'};
    write("tga", "rgb24-top-down-id.tga", test::makeTga(rgb));

    test::TgaFixture mapped;
    mapped.colourMapType = 1;
    mapped.imageType = 1;
    // Three map entries of 24 bits need 9 bytes. Pixels 2, 1 and 0 pick those entries in reverse
    // order across the width of 3.
    mapped.mapLength = 3;
    mapped.mapEntryBits = 24;
    mapped.colourMap = test::pattern(9, 0x40);
    mapped.width = 3;
    mapped.depth = 8;
    mapped.pixels = {2, 1, 0};
    write("tga", "mapped24.tga", test::makeTga(mapped));
    // 16-bit entries shrink the map to 6 bytes. With type 9 the pixels become packets: 0x02 has
    // its high bit clear, so it is a raw packet of 0x02 + 1 = 3 indices, namely 2, 1 and 0.
    mapped.mapEntryBits = 16;
    mapped.colourMap = test::pattern(6, 0x40);
    mapped.imageType = 9;
    mapped.pixels = {0x02, 2, 1, 0};
    write("tga", "mapped16-rle.tga", test::makeTga(mapped));

    test::TgaFixture grey;
    grey.imageType = 11;
    grey.width = 4;
    grey.height = 2;
    grey.depth = 8;
    // 0x83 has its high bit set, so it repeats 50 for 3 + 1 = 4 pixels. Then 0x04 is a raw packet
    // of five literal values.
    grey.pixels = {0x83, 50, 0x04, 1, 2, 3, 4, 5};
    write("tga", "grey-rle.tga", test::makeTga(grey));
    write("tga", "grey-rle-cut.tga", cut(test::makeTga(grey), 20));

    test::TgaFixture argb;
    argb.imageType = 10;
    argb.width = 3;
    argb.depth = 32;
    // 0x81 repeats the 4-byte pixel 1, 2, 3, 4 twice, and 0x00 adds one raw pixel, so together
    // they fill the width of 3.
    argb.pixels = {0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8};
    write("tga", "argb32-rle.tga", test::makeTga(argb));
    // argb is reused with width 3 kept. Type 2 drops the packets, and the 6 bytes are three 16-bit
    // pixels.
    argb.imageType = 2;
    argb.depth = 16;
    argb.pixels = test::pattern(6);
    write("tga", "rgb16.tga", test::makeTga(argb));
}

void writeJpeg()
{
    // s is reused for the progressive seed, which keeps quality 50.
    test::JpegFixture s;
    s.width = 16;
    s.height = 16;
    s.quality = 50;
    s.subsampled = true;
    s.pixels = test::quadrants(16, 16);
    write("jpeg", "baseline.jpg", test::makeJpeg(s));
    // Builds the same fixture again as a named copy, so both cut seeds can be taken from it;
    // jpegScanOffset gives the offset they are measured from.
    const Bytes baseline = test::makeJpeg(s);
    const size_t scan = test::jpegScanOffset(baseline);
    // Stops halfway between the scan offset and the end. With the scan at 600 of 1000 bytes, the
    // file keeps 600 + 400 / 2 = 800 bytes. The next seed stops exactly at the scan offset.
    write("jpeg", "cut-in-scan.jpg", cut(baseline, scan + (baseline.size() - scan) / 2));
    write("jpeg", "cut-before-scan.jpg", cut(baseline, scan));

    s.width = 8;
    s.height = 24;
    s.subsampled = false;
    // Turns off subsampling and turns on progressive coding for a 8x24 image, whose pixels are
    // rebuilt at that size.
    s.progressive = true;
    s.pixels = test::quadrants(8, 24);
    write("jpeg", "progressive.jpg", test::makeJpeg(s));

    test::JpegFixture grey;
    grey.quality = 50;
    grey.components = 1;
    grey.pixels = test::pattern(64);
    write("jpeg", "grey.jpg", test::makeJpeg(grey));
}

void writePng()
{
    test::PngFixture rgb;
    rgb.width = 4;
    rgb.height = 4;
    // 48 bytes are 16 pixels of 3 bytes each.
    rgb.pixels = test::pattern(48);
    const Bytes plain = test::makePng(rgb);
    write("png", "rgb.png", plain);
    Bytes crc = plain;
    // Flips bit 0x40 in a byte nine past the IDAT offset. That byte lies in data the chunk's CRC
    // covers, so the stored CRC stops matching.
    crc[test::pngChunkOffset(crc, "IDAT") + 9] ^= 0x40;
    write("png", "idat-corrupt.png", crc);
    // Drops the last 20 bytes: PNG's 12-byte IEND chunk and 8 bytes before it.
    write("png", "cut.png", cut(plain, plain.size() - 20));

    test::PngFixture rgba;
    rgba.width = 5;
    rgba.height = 5;
    rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.interlaced = true;
    // 25 pixels of 4 bytes make 100 bytes, spread over interlaced passes.
    rgba.pixels = test::pattern(100);
    write("png", "rgba-interlaced.png", test::makePng(rgba));

    test::PngFixture indexed;
    indexed.width = 5;
    indexed.height = 2;
    indexed.colorType = PNG_COLOR_TYPE_PALETTE;
    // Five 4-bit indices round up to 3 bytes per row, so two rows take 6 bytes. 0x01 unpacks to
    // indices 0 and 1, and the largest index, 2, stays inside the three-colour palette.
    // transparency holds values for the first two entries only.
    indexed.bitDepth = 4;
    indexed.palette = {0x102030, 0x405060, 0x708090};
    indexed.transparency = {0, 128};
    indexed.pixels = {0x01, 0x20, 0x10, 0x21, 0x00, 0x20};
    write("png", "palette4-trns.png", test::makePng(indexed));
    // At 8 bits each index takes a byte, so two rows of five take 10 bytes.
    indexed.bitDepth = 8;
    indexed.pixels = {0, 1, 2, 1, 0, 2, 2, 1, 0, 0};
    write("png", "palette8-trns.png", test::makePng(indexed));

    test::PngFixture grey;
    grey.width = 2;
    grey.height = 2;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 16;
    // A single grey value stands for transparency; the 8 pixel bytes are four 16-bit samples.
    grey.transparency = {0x0102};
    grey.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    write("png", "grey16-trns.png", test::makePng(grey));
    // Grey plus alpha at 8 bits reads the same 8 bytes as 4 pixels of two channels. The
    // transparency list is cleared because PNG allows none for that colour type.
    grey.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grey.bitDepth = 8;
    grey.transparency.clear();
    write("png", "grey-alpha.png", test::makePng(grey));
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    // Nine 1-bit pixels need 2 bytes per row, so 4 bytes cover both rows.
    grey.bitDepth = 1;
    grey.width = 9;
    grey.pixels = {0xA5, 0x80, 0x5A, 0x00};
    write("png", "grey1.png", test::makePng(grey));

    // Chunks whose length says far more than the file holds.
    for (const char* type : {"tEXt", "iTXt", "zTXt", "pCAL", "sCAL", "sPLT", "eXIf", "iCCP", "IDAT"})
        write("png", std::string("long-") + type + ".png", test::pngWithLongChunk(type, 0x3fffffff));
}

void writePvr()
{
    test::Pvr3Fixture dxt;
    dxt.width = 8;
    dxt.height = 8;
    dxt.mips = 2;
    // 32 + 8 bytes fit 8-byte blocks of 4x4 pixels: four blocks for the 8x8 level and one for the
    // next level.
    dxt.data = test::pattern(32 + 8);
    write("pvr", "v3-dxt1-mips.pvr", test::makePvr3(dxt));
    write("pvr", "v3-dxt1-cut.pvr", cut(test::makePvr3(dxt), 80));

    test::Pvr3Fixture cube;
    // Six faces with one 16-byte block each.
    cube.faces = 6;
    cube.pixelFormat = 11;
    cube.data = test::pattern(6 * 16);
    write("pvr", "v3-dxt5-cube.pvr", test::makePvr3(cube));

    test::Pvr3Fixture rgba;
    // The format is built from channel names and bit widths. Four 8-bit channels on 2x2 pixels
    // make 16 bytes, with 12 bytes of metadata.
    rgba.pixelFormat = test::pvr3Channels("rgba", 8, 8, 8, 8);
    rgba.width = 2;
    rgba.height = 2;
    rgba.metadataSize = 12;
    rgba.data = test::pattern(16);
    write("pvr", "v3-rgba8888-metadata.pvr", test::makePvr3(rgba));
    // 5 + 6 + 5 bits make 2 bytes per pixel, so 2x2 pixels take 8 bytes; the metadata is dropped.
    rgba.pixelFormat = test::pvr3Channels("rgb", 5, 6, 5);
    rgba.metadataSize = 0;
    rgba.data = test::pattern(8);
    write("pvr", "v3-rgb565.pvr", test::makePvr3(rgba));

    test::Pvr3Fixture etc;
    etc.pixelFormat = 6;
    // A width of 6 rounds up to two 4-pixel blocks. Over a height of 4 the 16 bytes give 8 per
    // block.
    etc.width = 6;
    etc.height = 4;
    etc.data = test::pattern(16);
    write("pvr", "v3-etc1.pvr", test::makePvr3(etc));

    test::Pvr3Fixture pvrtc;
    pvrtc.pixelFormat = 3;
    pvrtc.width = 8;
    pvrtc.height = 8;
    // 32 bytes for 64 pixels is four bits per pixel.
    pvrtc.data = test::pattern(32);
    write("pvr", "v3-pvrtc4.pvr", test::makePvr3(pvrtc));

    test::PvrLegacyFixture legacy;
    legacy.width = 4;
    legacy.height = 4;
    legacy.mipCount = 1;
    // 4x4 pixels of 4 bytes make 64 bytes, and one more 2x2 level adds 16.
    legacy.data = test::pattern(64 + 16);
    write("pvr", "legacy-8888-mips.pvr", test::makePvrLegacy(legacy));
    // legacy is changed step by step, so each later seed keeps every field not reset. This one
    // keeps 4x4, so its 32 bytes give 2 bytes per pixel.
    legacy.headerSize = 44;
    legacy.flags = 0x13;
    legacy.mipCount = 0;
    legacy.data = test::pattern(32);
    write("pvr", "legacy44-565.pvr", test::makePvrLegacy(legacy));
    legacy.headerSize = 52;
    legacy.flags = 0x8018;
    // 128 pixels in 32 bytes is two bits per pixel. Header size 52 and mip count 0 carry into the
    // cube seed.
    legacy.width = 16;
    legacy.height = 8;
    legacy.data = test::pattern(32);
    write("pvr", "legacy-pvrtc2-alpha.pvr", test::makePvrLegacy(legacy));
    legacy.flags = 0x1012;
    legacy.width = 2;
    legacy.height = 2;
    // Six 2x2 surfaces share 96 bytes, 16 each.
    legacy.surfaces = 6;
    legacy.data = test::pattern(96);
    write("pvr", "legacy-cube.pvr", test::makePvrLegacy(legacy));
}

// Header: destination, source, destination palette and source palette
// format ids, width - 1, height - 1, operation (0 convert, 1 run, 2 one
// pixel), pixel; then palettes and pixels.
void writeSurface()
{
    struct Seed
    {
        // Seed pairs a file name with the 8-byte header described above.
        const char* name;
        Bytes header;
    };
    // For example argb-from-rgb565 reads destination 3, source 7, no palettes, width 3 + 1 = 4,
    // height 2 + 1 = 3, operation 0 and pixel 5. pixel-of-dxt1 uses operation 2 with pixel 0x25.
    const Seed seeds[] = {
        {"argb-from-rgb565", {3, 7, 0, 0, 3, 2, 0, 5}},
        {"p4-from-argb", {10, 3, 3, 0, 8, 1, 0, 0}},
        {"argb-from-p8", {3, 11, 0, 6, 4, 4, 0, 0}},
        {"half-from-float", {36, 39, 0, 0, 2, 2, 0, 0}},
        {"argb-from-dxt5", {3, 28, 0, 0, 7, 7, 0, 0}},
        {"rgb-from-etc1", {1, 33, 0, 0, 5, 5, 0, 0}},
        {"abgr-from-pvrtc2", {6, 30, 0, 0, 15, 7, 0, 0}},
        {"l8-from-a1r5g5b5-run", {12, 14, 0, 0, 9, 0, 1, 0}},
        {"pixel-of-dxt1", {0, 26, 0, 0, 7, 7, 2, 0x25}},
        {"pixel-of-p4", {0, 10, 0, 3, 6, 1, 2, 3}},
    };
    for (const Seed& s : seeds)
    {
        Bytes bytes = s.header;
        // The same 200 pattern bytes follow each header, so palettes and pixels always have data
        // to read.
        test::append(bytes, test::pattern(200, 0x31));
        write("surface", s.name, bytes);
    }
}

// ---------------------------------------------------------------- containers

Bytes withLength(Bytes file, uint32_t length)
{
    // Puts length into bytes 4 to 7, most significant byte first: 0x00000102 gives 0, 0, 1, 2.
    // file needs at least 8 bytes.
    file[4] = static_cast<uint8_t>(length >> 24);
    file[5] = static_cast<uint8_t>(length >> 16);
    file[6] = static_cast<uint8_t>(length >> 8);
    file[7] = static_cast<uint8_t>(length);
    return file;
}

void writeSpriteSheet()
{
    // The name a appears twice, and b and c carry negative fields.
    const std::vector<test::SpriteRecord> sprites = {{"a", 0, 0, 10, 12, 5, 6},
                                                     {"b", 8, 4, 16, 8, -2, 3},
                                                     {"c", 30, 0, -5, 5, 0, 0},
                                                     {"a", 1, 1, 2, 2, 1, 1}};
    const Bytes chunk = test::sprtChunk("tiles.png", sprites);
    write("spritesheet", "legacy", test::spriteFields("tiles.png", sprites));
    write("spritesheet", "container", test::container({chunk}));
    // A chunk of unknown type comes first, then a second sprite chunk built with an extra argument
    // of 2, then the usual chunk.
    write("spritesheet", "unknown-and-v2",
          test::container(
              {test::chunk("JUNK", test::pattern(6)), test::sprtChunk("more.png", sprites, 2), chunk}));
    write("spritesheet", "two-sheets",
          test::container({chunk, test::sprtChunk("more.png", {{"b", 1, 2, 3, 4, 5, 6}})}));
    write("spritesheet", "negative-count", test::spriteFieldsWithCount("tiles.png", sprites, -1));
    // Declares 0xFFFFFFFF bytes over 4 real ones, ahead of a valid chunk.
    write("spritesheet", "huge-chunk",
          test::container({test::chunkWithSize("JUNK", 0xFFFFFFFF, test::pattern(4)), chunk}));
    write("spritesheet", "length-past-end", test::container({chunk}, 1));
    const Bytes whole = test::container({chunk});
    // Drops the last 5 bytes and zeroes bytes 4 to 7.
    write("spritesheet", "cut", withLength(cut(whole, whole.size() - 5), 0));
}

void writeCompoSprites()
{
    const std::vector<test::CompositionRecord> compositions = {
        {"pair", {{"a", 0, 0}, {"b", 20, -3}}, {{"extra", 1, 2}}},
        {"single", {{"c", -7, 9}}, {}},
        {"pair", {{"b", 1, 1}, {"a", 2, 2}, {"c", 3, 3}}, {}},
    };
    write("composprite", "v1", test::container({test::compChunk(compositions, 1)}));
    write("composprite", "v2", test::container({test::compChunk(compositions, 2)}));
    // Two compositions in separate chunks with an unknown chunk between, then the whole list again
    // with 7 as the last argument.
    write("composprite", "chunks-and-unknown",
          test::container({test::compChunk({compositions[0]}), test::chunk("JUNK", test::pattern(3)),
                           test::compChunk({compositions[1]}, 2), test::compChunk(compositions, 7)}));
    write("composprite", "missing-sprite",
          test::container({test::compChunk({{"bad", {{"nobody", 0, 0}}, {}}})}));
    // The composition chunk alone, with no container around it.
    write("composprite", "no-magic", test::compChunk(compositions));
    write("composprite", "huge-chunk",
          test::container(
              {test::chunkWithSize("COMP", 0xFFFFFFFF, Bytes{0, 3}), test::compChunk(compositions)}));
}

void writeBitmapFont()
{
    // A appears twice with different widths, and codes 0xE9 and 0x20AC lie above seven bits.
    const std::vector<test::GlyphRecord> glyphs = {{'A', 0, 0, 10, 16, 12},  {'B', 10, 0, 12, 16, 12},
                                                   {0xE9, 22, 0, 8, 18, 20}, {'C', 30, 0, 6, 4, 10},
                                                   {'A', 0, 0, 9, 16, 12},   {0x20AC, 40, 0, 11, 16, 13}};
    const Bytes chunk = test::fontChunk("glyphs.png", 3, 2, glyphs);
    write("bitmapfont", "legacy", test::fontFields("glyphs.png", 3, 2, glyphs));
    write("bitmapfont", "container", test::container({test::chunk("JUNK", test::pattern(5)), chunk}));
    // Three font chunks; the second passes -1 and a single glyph.
    write("bitmapfont", "two-fonts",
          test::container({chunk, test::fontChunk("more.png", 1, -1, {{'B', 0, 0, 7, 8, 8}}),
                           test::fontChunk("more.png", 0, 0, glyphs, 2)}));
    write("bitmapfont", "length-past-end", test::container({chunk}, 1));
    const Bytes whole = test::container({chunk});
    // Drops the last 3 bytes and zeroes bytes 4 to 7.
    write("bitmapfont", "cut", withLength(cut(whole, whole.size() - 3), 0));
}

void writeTextGroup()
{
    // Two languages and two keys, with one row of two texts per language.
    const test::TextFileFixture setup = {
        {"en", "fi"}, {"hello", "score"}, {{"Hello {s}", "Score: {s}"}, {"Hei {s}", "Pisteet: {s}"}}};
    write("textgroup", "container", test::textFile(setup));
    write("textgroup", "legacy", test::legacyTextFile(setup));
    write("textgroup", "legacy-negative-count", test::legacyTextFile(setup, -2));
    write("textgroup", "legacy-huge-offset", test::legacyTextFile(setup, -1000, true, 0xFFFFFFFF));
    // Puts the txgp chunk between ldat and lids.
    write("textgroup", "txgp-before-lids",
          test::container(
              {test::textChunk({test::ldatChunk({"en"}), test::txgpChunk({"x"}), test::lidsChunk({"a"})})}));
    // Counts disagree: lids and txgp list two names while ldat lists three, with an unknown NOTE
    // chunk mixed in.
    write("textgroup", "fewer-txgp",
          test::container(
              {test::chunk("JUNK", test::pattern(2)),
               test::textChunk({test::lidsChunk({"a", "b"}), test::chunk("NOTE", test::pattern(4)),
                                test::txgpChunk({"A", "B"}), test::ldatChunk({"one", "two", "three"})})}));
    // A sub-chunk declaring 0xFFFFFFFF bytes sits in the middle of the text chunk.
    write("textgroup", "huge-sub-chunk",
          test::container(
              {test::textChunk({test::ldatChunk({"en"}), test::lidsChunk({"a"}),
                                test::chunkWithSize("JUNK", 0xFFFFFFFF, Bytes{}), test::txgpChunk({"A"})})}));
    write("textgroup", "version-2", test::container({test::textChunk(test::textSubChunks(setup), 2)}));
}

void writeWav()
{
    using test::WavChunk;
    // Format bodies reused by the hand-built seeds: mono 8000 Hz 8-bit and stereo 22050 Hz 16-bit,
    // both with format tag 1.
    const Bytes fmt8 = test::wavFormatBody(1, 1, 8000, 8);
    const Bytes fmt16 = test::wavFormatBody(1, 2, 22050, 16);
    write("wav", "mono8.wav", test::makePcmWav(1, 8000, 8, test::pattern(64)));
    write("wav", "stereo16.wav", test::makePcmWav(2, 22050, 16, test::pattern(64)));
    write("wav", "list-between.wav",
          test::makeWav({{"fmt ", fmt16}, {"LIST", test::pattern(26, 0x41)}, {"data", test::pattern(32)}}));
    write("wav", "fmt18.wav", test::makeWav({{"fmt ", test::wavFormatBody(1, 2, 22050, 16, true)}, {"data", test::pattern(32)}}));
    // Five bytes is an odd size, which RIFF pads to an even one; the next seed turns that pad byte
    // off.
    write("wav", "odd-chunk-padded.wav", test::makeWav({{"fmt ", fmt8}, {"LIST", test::pattern(5)}, {"data", test::pattern(16)}}));
    WavChunk unpadded{"LIST", test::pattern(5)};
    unpadded.pad = false;
    write("wav", "odd-chunk-unpadded.wav", test::makeWav({{"fmt ", fmt8}, unpadded, {"data", test::pattern(16)}}));
    WavChunk streaming{"data", test::pattern(48)};
    // Declares 0xFFFFFFFF bytes while only 48 follow.
    streaming.declaredSize = 0xFFFFFFFF;
    write("wav", "streaming-size.wav", test::makeWav({{"fmt ", fmt8}, streaming}));
    WavChunk huge{"LIST", test::pattern(4)};
    // 0x80000000 is 2^31, the sign bit of a 32-bit length, over just 4 real bytes.
    huge.declaredSize = 0x80000000;
    write("wav", "huge-chunk.wav", test::makeWav({{"fmt ", fmt8}, huge, {"data", test::pattern(16)}}));
    write("wav", "data-before-fmt.wav", test::makeWav({{"data", test::pattern(8)}, {"fmt ", fmt8}}));
    // Format tag 3 with 32-bit samples, instead of tag 1.
    write("wav", "float.wav", test::makeWav({{"fmt ", test::wavFormatBody(3, 1, 8000, 32)}, {"data", test::pattern(8)}}));
    write("wav", "short-fmt.wav", test::makeWav({{"fmt ", test::pattern(14)}, {"data", test::pattern(8)}}));
    // 11 bytes end inside the 12-byte RIFF header.
    write("wav", "cut.wav", cut(test::makePcmWav(1, 8000, 8, test::pattern(64)), 11));
}

void writeMp3()
{
    write("mp3", "silent-frames.mp3", test::makeSilentMp3Frames(20));
    write("mp3", "single-frame.mp3", test::makeSilentMp3Frames(1));
    Bytes tagged = test::makeId3Tag(32);
    test::append(tagged, test::makeSilentMp3Frames(6));
    write("mp3", "id3-tag.mp3", tagged);
    write("mp3", "tone-mono-8000.mp3", test::makeMp3Tone(8000, 1, 4000));
    const Bytes stereo = test::makeMp3Tone(44100, 2, 8000);
    write("mp3", "tone-stereo-44100.mp3", stereo);
    // Keeps the first half of the stereo tone, so the file ends mid-stream.
    write("mp3", "tone-cut.mp3", cut(stereo, stereo.size() / 2));
}

Bytes textBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string readWhole(const std::filesystem::path& path)
{
    // An unopened file yields an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Effect files: each shipped effect with the GLSL files it names appended
// as "@@@ <name>" sections (see EffectFileFuzz.cpp), and small texts of
// the loader tests.
void writeEffect()
{
    // The shader folder comes from a build-time macro.
    const std::filesystem::path shaders = TARVOLO_SHADER_DIR;
    for (const char* effect : {"2d-sprite", "2d-sprite-alpha", "2d-vertexcolor", "2d-vertexcolor-alpha",
                               "2d-sprite-alpha-masked"})
    {
        std::string text = readWhole(shaders / (std::string(effect) + ".fx"));
        // Every .vs and .fs file in the folder is appended to each effect, not only the ones it
        // names. directory_iterator order is unspecified, so section order can differ between
        // systems.
        for (const auto& entry : std::filesystem::directory_iterator(shaders))
        {
            const std::string ext = entry.path().extension().string();
            if (ext == ".vs" || ext == ".fs")
                text += "\n@@@ " + entry.path().filename().string() + "\n" + readWhole(entry.path());
        }
        write("effect", std::string(effect) + ".fx", textBytes(text));
    }
    // A one-pass technique shared as the tail of most seeds below.
    const char* const pass = "technique T { pass P { VertexShader = a.vs ; PixelShader = a.fs ; } }\n";
    write("effect", "properties", textBytes("priority = 300 ;\r\nsort = BackToFront ;\r\n"));
    // With A defined and B not, the inner #ifdef B skips its brace and the #else skips the other,
    // so neither stray brace is seen when both branches are handled right.
    write("effect", "ifdef-else", textBytes("#define A\n#ifdef A\n#ifdef B\n}\n#endif\n#else\n}\n#endif\n" +
                                            std::string(pass)));
    write("effect", "pass-keys", textBytes("technique T { pass P { #pragma X VertexShader = a.vs ; "
                                           "PixelShader = a.fs ; CullFace = FRONT_AND_BACK ; "
                                           "BlendEquation = FUNC_REVERSE_SUBTRACT ; DepthFunc = GEQUAL ; } }"));
    // a.vs includes sub/b.h, and that section includes c.h.
    write("effect", "includes", textBytes(std::string(pass) + "\n@@@ a.vs\n#include \"sub/b.h\"\nvoid main() {}"
                                          "\n@@@ sub/b.h\n#include \"c.h\"\n@@@ c.h\nfloat f;"));
    // a.vs includes itself.
    write("effect", "cyclic", textBytes(std::string(pass) + "\n@@@ a.vs\n#include \"a.vs\""));
    write("effect", "moveuv", textBytes("#define ENABLE_MOVEUV\n" + std::string(pass)));
    write("effect", "unclosed", textBytes("technique T { pass P {"));
    write("effect", "compile-error", textBytes(std::string(pass) + "\n@@@ a.fs\nFAIL_COMPILE"));
}

void writeInstalledGames()
{
    // huge-count uses 1e300, far past any integer count, and the last two texts are not JSON at
    // all.
    const std::pair<const char*, const char*> seeds[] = {
        {"two-games.json", R"({"ttl":3600,"gameCount":2,"game_0":{"name":"A"},"game_1":{"name":"B"}})"},
        {"missing-entry.json", R"({"ttl":77,"gameCount":2,"game_0":{"name":"A"}})"},
        {"no-count.json", R"({"ttl":12})"},
        {"name-not-text.json", R"({"gameCount":1,"game_0":{"name":5}})"},
        {"huge-count.json", R"({"ttl":1e300,"gameCount":1e300,"game_0":{"name":"A"}})"},
        {"negative-count.json", R"({"ttl":-5,"gameCount":-3})"},
        {"not-an-object.json", R"([{"name":"A"}])"},
        {"not-json.txt", "x"},
        {"empty.txt", ""},
    };
    for (const auto& seed : seeds)
        write("installedgames", seed.first,
              Bytes(seed.second, seed.second + std::char_traits<char>::length(seed.second)));
}

void writeParticles()
{
    const char* const seeds[][2] = {
        {"all-emitters.lua",
         "particles = {\n"
         "  dust = { sprites = {\"P1\", \"P2\"}, lifeTime = 1.5, gravityY = 40, minAngleVel = -2, maxAngleVel = 2,\n"
         "           minScaleBegin = 0.5, maxScaleBegin = 1, minScaleEnd = 0, maxScaleEnd = 0.2,\n"
         "           emitter_box = { minVelX = -20, maxVelX = 20, minVelY = -60, maxVelY = -10 } },\n"
         "  ring = { sprites = {\"P3\"}, lifeTime = 2, randomizeBirthPosition = false, minScaleBegin = 1,\n"
         "           maxScaleBegin = 1, minScaleEnd = 2, maxScaleEnd = 3,\n"
         "           emitter_circle = { minVel = 10, maxVel = 40, minAngleEmitter = 0, maxAngleEmitter = 180 } },\n"
         "  bats = { sprites = {\"P1\", \"P2\", \"P3\", \"P4\"}, animation = \"lifeTime\", animationLoop = 3,\n"
         "           lifeTime = 2, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1,\n"
         "           emitter_bat = { targetX = 0.5, targetY = 0.25 } },\n"
         "}\n"},
        {"missing-tables.lua",
         "particles = { nosprites = { lifeTime = 1, emitter_box = {} }, nobat = { sprites = {\"P1\"} },\n"
         "  ok = { sprites = {\"P1\"}, lifeTime = 1, minScaleBegin = 1, maxScaleBegin = 1, emitter_box = {} } }\n"},
        {"odd-numbers.lua",
         "particles = { odd = { sprites = {\"P2\", \"NOPE\"}, animation = \"lifeTime\", animationLoop = 1e30,\n"
         "  lifeTime = 0, minScaleBegin = 0, maxScaleBegin = 1e-30, minScaleEnd = 1/0, maxScaleEnd = -1/0,\n"
         "  gravityX = 0/0, emitter_circle = { minVel = 1e30, maxVel = -1e30, minAngleEmitter = 0/0 } },\n"
         "  empty = { sprites = {}, emitter_box = {} } }\n"},
        {"empty.lua", ""},
        {"not-a-table.lua", "particles = 5\n"},
        {"endless-loop.lua", "while true do end\n"},
    };
    for (const auto& seed : seeds)
    {
        const std::string text = seed[1];
        write("particles", seed[0], Bytes(text.begin(), text.end()));
    }
}

// Saved tables: plain texts that the target encrypts, and raw files ('R').
void writeSavedTable()
{
    write("savedtable", "valid", textBytes("count = 3\nname = \"a \\\"b\\\"\\nc\"\nt = {a = 1, b = {2, 3}}\n"));
    write("savedtable", "error-after-fields", textBytes("a = 1\nb = {c = 2}\nerror('broken')\nd = 4\n"));
    write("savedtable", "syntax-error", textBytes("a = = 1\n"));
    write("savedtable", "endless-loop", textBytes("n = 0\nwhile true do n = n + 1 end\n"));
    write("savedtable", "numbers", textBytes("a = 1e999\nb = -1e999\nc = 0/0\nd = 1234567\ne = 0.1\n"));
    write("savedtable", "keys", textBytes("_G = 1\nthis = 2\nx = {[1] = 'one', [2.5] = 'half', ['not id'] = 3}\n"));
    // The explicit length of 12 keeps the zero bytes a plain literal would end at.
    write("savedtable", "precompiled", textBytes(std::string("\x1bLuaQ\0\x01\x04\x08\x04\x08\0", 12)));
    // 16 characters follow R, against 5 and none in the next two seeds.
    write("savedtable", "raw-bad-padding", textBytes("R0123456789abcdef"));
    write("savedtable", "raw-short", textBytes("R12345"));
    write("savedtable", "raw-empty", textBytes("R"));
    // Code that would work or grow for long if it ran, and the forms of the
    // table text that the reader takes besides the writer's own.
    write("savedtable", "comparison-loop",
          textBytes("a=1 local x='x' for i=1,22 do x=x..x end local s,t=x..'a',x..'b' while true do if s<t then end end"));
    write("savedtable", "kept-strings",
          textBytes("t = {} local x = 'x' for i = 1, 20 do x = x .. x end for i = 1, 200 do t[i] = x .. i end"));
    write("savedtable", "expression", textBytes("a = 1 + 1\nb = 2\n"));
    write("savedtable", "older-infinities", textBytes("v = {\n    1/0,-1/0,0/0,\n}\n"));
    write("savedtable", "lua-forms",
          textBytes("a = 1; b = { 'x'; y = 2; [3] = \"z\", [-1e999] = true }\r\n"
                    "s = '\\'\\a\\b\\f\\t\\v\\q\\065\\\nx'\n"));
    // Together with too-deep, this forms a pair one nesting level apart: 200 braces against 201.
    write("savedtable", "deepest", textBytes("a = " + std::string(200, '{') + std::string(200, '}') + "\n"));
    write("savedtable", "too-deep", textBytes("a = " + std::string(201, '{') + std::string(201, '}') + "\n"));
    // What Lua's lexer and compiler make of a text, which the reader follows.
    write("savedtable", "comment-ended-by-cr", textBytes("a = 1\nb = true -- c\r\rand false\n"));
    const char zeroAfterNumber[] = "a = 1\0/2\nb = 1\0* 2\n";
    // sizeof minus one drops only the final terminator; the zero bytes inside are kept.
    write("savedtable", "zero-after-number",
          textBytes(std::string(zeroAfterNumber, sizeof zeroAfterNumber - 1)));
    write("savedtable", "lua-constants",
          textBytes("a = { -0, 1/0, 16777217.000000001, [1] = 2 }\nb = 1, 2\n"));
}

} // namespace

Bytes bytesOf(const std::string& text)
{
    // Same as textBytes, but outside the unnamed namespace.
    return Bytes(text.begin(), text.end());
}

Bytes encrypted(const std::vector<uint8_t>& key, const std::string& text)
{
    std::vector<uint8_t> cipher;
    // The key length comes from the key itself, so the 16-character level key gives a 16-byte key.
    util::AES(key, util::KEYLENGTH_FROM_KEY).encrypt(std::vector<uint8_t>(text.begin(), text.end()), cipher);
    return Bytes(cipher.begin(), cipher.end());
}

/// `mode` byte, then `rest`.
Bytes withMode(uint8_t mode, const Bytes& rest)
{
    // Brace initialisation makes a one-byte buffer holding mode.
    Bytes out{mode};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

void writeLuaFiles()
{
    const std::vector<uint8_t> key = fuzz::testKey();
    const std::string table = "a = 1\nb = { c = 'x', 2, 3, [\"d e\"] = { f = true } }\ns = 'q\\\"\\n'\nn = 1.5e+006\n";
    write("luafile", "plain-table", withMode(1, bytesOf(table)));
    write("luafile", "cipher-table", withMode(0, encrypted(key, table)));
    // 17 bytes are one 16-byte AES block plus one byte; the next seed keeps exactly one block.
    write("luafile", "cipher-17-bytes", withMode(0, cut(encrypted(key, table), 17)));
    write("luafile", "cipher-one-block", withMode(0, cut(encrypted(key, table), 16)));
    write("luafile", "precompiled", withMode(1, bytesOf("\x1bLua\x51")));
    write("luafile", "error", withMode(1, bytesOf("a = 1 error('stop') b = 2")));
    write("luafile", "endless", withMode(1, bytesOf("while true do end")));
    write("luafile", "particles",
          withMode(1, bytesOf("particles = { splash = { sprites = {'P1'}, lifeTime = 5, emitter_box = {} } }")));

    const std::string level = "filename = 'level1.lua'\nworld = { a = { x = 1, y = 2, definition = 'box' } }\n";
    const std::string levelKey = "0123456789abcdef";
    write("level", "plain", withMode(1, bytesOf(level)));
    write("level", "cipher", withMode(0, encrypted(key, level)));
    write("level", "other-name", withMode(1, bytesOf("filename = 'level4.lua'")));
    write("level", "no-name", withMode(1, bytesOf("x = 1")));
    // These seeds put the 16-character key in front of the level text: plain text with mode 3, and
    // text encrypted under that same key with mode 2.
    write("level", "own-key-plain", withMode(3, bytesOf(levelKey + level)));
    Bytes ownKeyCipher = bytesOf(levelKey);
    const Bytes cipher = encrypted(std::vector<uint8_t>(levelKey.begin(), levelKey.end()), level);
    ownKeyCipher.insert(ownKeyCipher.end(), cipher.begin(), cipher.end());
    write("level", "own-key-cipher", withMode(2, ownKeyCipher));
    write("level", "precompiled", withMode(1, bytesOf("\x1bLua")));

    // Comma-separated texts, including an empty one, an 11-digit number and runs of empty fields.
    const char* answers[] = {"today,Monday,seconds-to-next,3600", "today,Friday,seconds-to-next", "",
                             "seconds-to-next,99999999999", "seconds-to-next,-12x,today,,", ",,,"};
    int index = 0;
    // Files are named answer0 to answer5 in array order.
    for (const char* answer : answers)
        write("levelcheck", "answer" + std::to_string(index++), bytesOf(answer));
}

Bytes floatBytes(float value)
{
    Bytes out(4);
    // Copies the float's 4 bytes in host byte order.
    std::memcpy(out.data(), &value, 4);
    return out;
}

void writeClipText()
{
    struct Seed
    {
        const char* name;
        float maxWidth;
        int advance;
        const char* text;
    };
    // The unicode text is split into two literals so the 5 does not join the hex escape before it.
    const Seed seeds[] = {{"words", 75.0f, 10, "aaa bbb ccc"},
                          {"hyphen", 50.0f, 10, "aaa-bbb"},
                          {"line-feeds", 1000.0f, 10, "aa\nbb\n\ncc"},
                          {"spaces", 30.0f, 10, "aa    bb\xe2\x80\x8b cc"},
                          {"too-wide", 5.0f, 10, "abc"},
                          {"zero", 0.0f, 10, "ab c"},
                          {"nan", std::nanf(""), 10, "ab\nc"},
                          {"negative-advance", 20.0f, -3, "abc def"},
                          {"unicode", 25.0f, 7, "caf\xc3\xa9 \xe2\x82\xac" "5 \xf0\x9f\x98\x80"}};
    for (const Seed& s : seeds)
    {
        Bytes out = floatBytes(s.maxWidth);
        // Sixteen advance bytes of advance + i % 3. Advance 10 gives 10, 11, 12, 10 and so on; -3
        // gives -3, -2, -1, stored as 253, 254, 255.
        for (int i = 0; i < 16; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<int8_t>(s.advance + (i % 3))));
        const std::string text = s.text;
        out.insert(out.end(), text.begin(), text.end());
        write("cliptext", s.name, out);
    }
}

void writeThemes()
{
    struct Seed
    {
        const char* name;
        float x, y, scale;
        uint8_t water;
        const char* blocks;
    };
    // One theme text shared by three seeds that differ only in position, zoom and the water byte.
    const char* full = "themes = { t = { color = {r = 10, g = 20, b = 30}, groundColor = {r = 0, g = 128, b = 0},\n"
                       " bgLayers = { {rect = {r = 0, g = 0, b = 255, a = 255}}, {'far', 'WIDE', 0.5, 1, true, 3},\n"
                       "  {'one', 'WIDE', 1, 2, false}, {'rect0', rect = {a = 0}} },\n"
                       " fgLayers = { {'ground', 'WIDE', 1, 1, v = 3, scaleWobbleY = 0.1},\n"
                       "  {'water', 'WIDE', 1, 1, water = true, scaleWobbleY = 0.2} } } }\n";
    const Seed seeds[] = {
        {"full", 250.0f, 10.0f, 1.0f, 1, full},
        {"full-no-water", 250.0f, 10.0f, 1.0f, 0, full},
        {"tiny-zoom", 0.0f, 0.0f, 1e-6f, 1, full},
        {"degenerate",
         -30.0f,
         5.0f,
         0.5f,
         1,
         "themes = { t = { color = {}, groundColor = {}, bgLayers = { {'n', 'NEG'}, {'z', 'ZERO', 1, 0},\n"
         " {'p', 'ONE', 0/0, 1} }, fgLayers = { {'z', 'ZERO'}, {'n', 'NEG', 1, 0}, {'o', 'ONE', 0/0} } } }\n"},
        {"missing-ground", 0.0f, 0.0f, 1.0f, 0, "themes = { t = { color = {}, bgLayers = {}, fgLayers = {} } }"},
        {"no-theme", 0.0f, 0.0f, 1.0f, 0, "themes = {}"},
    };
    for (const Seed& s : seeds)
    {
        // Layout: three 4-byte floats, x, y and scale, then the water byte, so the text starts at
        // byte 13.
        Bytes out = floatBytes(s.x);
        Bytes y = floatBytes(s.y);
        Bytes scale = floatBytes(s.scale);
        out.insert(out.end(), y.begin(), y.end());
        out.insert(out.end(), scale.begin(), scale.end());
        out.push_back(s.water);
        const std::string text = s.blocks;
        out.insert(out.end(), text.begin(), text.end());
        write("theme", s.name, out);
    }
}

int main(int argc, char** argv)
{
    // Needs exactly one argument; otherwise prints usage and exits with 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // root must be set before any writer runs.
    root = argv[1];
    writeBmp();
    writeTga();
    writeJpeg();
    writePng();
    writePvr();
    writeSurface();
    writeSpriteSheet();
    writeCompoSprites();
    writeBitmapFont();
    writeTextGroup();
    writeWav();
    writeMp3();
    writeInstalledGames();
    writeEffect();
    writeLuaFiles();
    writeClipText();
    writeThemes();
    writeParticles();
    writeSavedTable();
    return 0;
}
