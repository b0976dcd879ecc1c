/*
 * Checks the gfx::VertexFormat tables and conversion routines against hand-worked values. The
 * tests cover the per-format size, component and name tables, and how a format object records one
 * element format per data type and derives vertex size from its alignments. They also cover the
 * static routines that read, write, copy, convert and bound packed element data. The read and
 * write cases are the reference for the copy tests: a run of elements must give the same bytes as
 * reading each element to a float4 and writing it back.
 */
#include "gfx/VertexFormat.h"
#include "gfx/GraphicsException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using gfx::VertexFormat;

namespace
{

// Raw byte buffer used both as element source data and as expected output.
typedef std::vector<uint8_t> Bytes;

// Lays the floats out in host byte order, 4 bytes each, so the result is what a V*_32 element of
// that many components holds in memory.
Bytes floatBytes(std::initializer_list<float> values)
{
    Bytes bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Same as floatBytes for 16-bit integers, matching the layout of S_16 and V*_16 elements.
Bytes shortBytes(std::initializer_list<int16_t> values)
{
    Bytes bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// EXPECT_FLOAT_EQ allows a few units in the last place per component and treats equal infinities
// as equal, which the V4_16F read case relies on.
void expectFloat4(const float4& expected, const float4& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
    EXPECT_FLOAT_EQ(expected.w, actual.w);
}

} // namespace

TEST(VertexFormatTest, ElementFormatTable)
{
    // One row per element format; the last two columns are the aligned size at alignment 4 and the
    // stream size for 5 elements.
    struct Case
    {
        VertexFormat::ElementFormat format;
        const char* name;
        int size, components, alignedTo4, streamOf5;
    };
    // The stream sizes are 5 times the element size rounded up to a multiple of 4, e.g. V3_16
    // gives 5 * 6 = 30, stored as 32, and S_8 gives 5, stored as 8.
    const Case cases[] = {
        {VertexFormat::NONE, "NONE", 0, 0, 0, 0},      {VertexFormat::S_32, "S_32", 4, 1, 4, 20},
        {VertexFormat::S_16, "S_16", 2, 1, 4, 12},     {VertexFormat::S_8, "S_8", 1, 1, 4, 8},
        {VertexFormat::V2_32, "V2_32", 8, 2, 8, 40},   {VertexFormat::V2_16, "V2_16", 4, 2, 4, 20},
        {VertexFormat::V2_8, "V2_8", 2, 2, 4, 12},     {VertexFormat::V3_32, "V3_32", 12, 3, 12, 60},
        {VertexFormat::V3_16, "V3_16", 6, 3, 8, 32},   {VertexFormat::V3_8, "V3_8", 3, 3, 4, 16},
        {VertexFormat::V4_32, "V4_32", 16, 4, 16, 80}, {VertexFormat::V4_16, "V4_16", 8, 4, 8, 40},
        {VertexFormat::V4_8, "V4_8", 4, 4, 4, 20},     {VertexFormat::V4_5, "V4_5", 2, 4, 4, 12},
        {VertexFormat::V2_16F, "V2_16F", 4, 2, 4, 20}, {VertexFormat::V3_16F, "V3_16F", 6, 3, 8, 32},
        {VertexFormat::V4_16F, "V4_16F", 8, 4, 8, 40},
    };
    // Each name must survive a round trip through getElementFormatName and findElementFormat, and
    // alignment 1 must leave the size unchanged.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, VertexFormat::getElementFormatName(c.format));
        EXPECT_EQ(c.format, VertexFormat::findElementFormat(c.name));
        EXPECT_EQ(c.size, VertexFormat::getElementSize(c.format));
        EXPECT_EQ(c.components, VertexFormat::getComponentCount(c.format));
        EXPECT_EQ(c.size, VertexFormat::getAlignedElementSize(c.format, 1));
        EXPECT_EQ(c.alignedTo4, VertexFormat::getAlignedElementSize(c.format, 4));
        EXPECT_EQ(c.streamOf5, VertexFormat::getStreamSize(5, c.format));
    }
    // 3 * 2 = 6 bytes of S_16 round up to 8.
    EXPECT_EQ(8, VertexFormat::getStreamSize(3, VertexFormat::S_16));
    EXPECT_EQ(16, VertexFormat::getStreamSize(5, VertexFormat::V3_8));
    // Alignment 0 is treated as no alignment, leaving the 12 bytes of V3_32 as they are.
    EXPECT_EQ(12, VertexFormat::getAlignedElementSize(VertexFormat::V3_32, 0));
    // Alignment need not be a power of two: 12 rounds up to the next multiple of 5, which is 15.
    EXPECT_EQ(15, VertexFormat::getAlignedElementSize(VertexFormat::V3_32, 5));
    // The largest alignment still rounds up instead of overflowing.
    EXPECT_EQ(INT_MAX, VertexFormat::getAlignedElementSize(VertexFormat::V4_32, INT_MAX));
}

// Formats and data types outside their tables answer with 0 sizes and an empty name rather than
// reading past a table.
TEST(VertexFormatTest, ValuesOutsideTheTablesHaveNoSizeAndNoName)
{
    // 17 is one past V4_16F, the last row of the table above.
    const auto bad = static_cast<VertexFormat::ElementFormat>(17);
    const auto negative = static_cast<VertexFormat::ElementFormat>(-1);
    for (VertexFormat::ElementFormat f : {bad, negative})
    {
        EXPECT_EQ(0, VertexFormat::getElementSize(f));
        EXPECT_EQ(0, VertexFormat::getComponentCount(f));
        EXPECT_EQ(0, VertexFormat::getAlignedElementSize(f, 4));
        EXPECT_EQ(0, VertexFormat::getStreamSize(10, f));
        EXPECT_STREQ("", VertexFormat::getElementFormatName(f));
    }
    EXPECT_STREQ("", VertexFormat::getDataTypeName(VertexFormat::DT_COUNT));
    EXPECT_STREQ("", VertexFormat::getDataTypeName(static_cast<VertexFormat::DataType>(-1)));
    EXPECT_STREQ("", VertexFormat::getDataTypeName(static_cast<VertexFormat::DataType>(28)));
}

// Lookups are exact and case-sensitive; a name that is not found gives the value one past the last
// entry (17 for element formats, 12 for data types), and a name from the other table is not found
// either.
TEST(VertexFormatTest, FindByExactName)
{
    EXPECT_EQ(16, VertexFormat::findElementFormat("V4_16F"));
    EXPECT_EQ(17, VertexFormat::findElementFormat("v4_16f"));
    EXPECT_EQ(17, VertexFormat::findElementFormat("DT_POSITION"));
    EXPECT_EQ(11, VertexFormat::findDataType("DT_TANGENT"));
    EXPECT_EQ(12, VertexFormat::findDataType("dt_tangent"));
    EXPECT_EQ(12, VertexFormat::findDataType("V3_32"));
    // Every data type name must map back to its own index.
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
        EXPECT_EQ(t, VertexFormat::findDataType(
                         VertexFormat::getDataTypeName(static_cast<VertexFormat::DataType>(t))));
}

// A default format has no elements, and both alignments start at 1, which leaves sizes unrounded.
TEST(VertexFormatTest, NewFormatIsEmpty)
{
    const VertexFormat f;
    EXPECT_EQ("()", f.toString());
    EXPECT_EQ(0, f.getVertexSize());
    EXPECT_EQ(0, f.getTextureCoordinateCount());
    EXPECT_EQ(1, f.getVertexAlignment());
    EXPECT_EQ(1, f.getElementAlignment());
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
        EXPECT_FALSE(f.isUsed(static_cast<VertexFormat::DataType>(t)));
}

// addTextureCoordinates takes the lowest texture coordinate set that has no format yet.
TEST(VertexFormatTest, TextureCoordinatesFillTheFirstFreeSet)
{
    VertexFormat f;
    f.setPositionFormat(VertexFormat::V3_32);
    f.addTextureCoordinates(VertexFormat::V2_32);
    f.addTextureCoordinates(VertexFormat::V2_32);
    EXPECT_EQ(VertexFormat::V2_32, f.getFormat(VertexFormat::DT_TEX0));
    EXPECT_EQ(VertexFormat::V2_32, f.getFormat(VertexFormat::DT_TEX1));
    EXPECT_EQ(2, f.getTextureCoordinateCount());
    // 12 bytes of V3_32 plus two 8-byte V2_32 sets give 28.
    EXPECT_EQ(28, f.getVertexSize());
    EXPECT_EQ("(DT_POSITION=V3_32, DT_TEX0=V2_32, DT_TEX1=V2_32)", f.toString());

    f.addTextureCoordinates(VertexFormat::V2_16);
    f.addTextureCoordinates(VertexFormat::V4_16F);
    EXPECT_EQ(4, f.getTextureCoordinateCount());
    // Four sets are filled at this point, so the copy captures the full state before a fifth add.
    const VertexFormat full = f;
    // With every set taken, the fifth add changes nothing, as the toString comparison shows.
    f.addTextureCoordinates(VertexFormat::S_8);
    EXPECT_EQ(full.toString(), f.toString());
    EXPECT_EQ(VertexFormat::V4_16F, f.getTextureCoordinateFormat(3));
    // Set indices outside 0..3 read as NONE instead of failing.
    EXPECT_EQ(VertexFormat::NONE, f.getTextureCoordinateFormat(4));
    EXPECT_EQ(VertexFormat::NONE, f.getTextureCoordinateFormat(-1));
}

// The count stops at the first set without a format, so sets after a gap are not counted.
TEST(VertexFormatTest, AGapEndsTheTextureCoordinateCount)
{
    VertexFormat f;
    f.setFormat(VertexFormat::DT_TEX0, VertexFormat::V2_32);
    f.setFormat(VertexFormat::DT_TEX2, VertexFormat::V2_32);
    // TEX0 is set and TEX1 is empty, so the count is 1 although TEX2 is set.
    EXPECT_EQ(1, f.getTextureCoordinateCount());
    f.addTextureCoordinates(VertexFormat::V2_16);
    EXPECT_EQ(VertexFormat::V2_16, f.getFormat(VertexFormat::DT_TEX1));
    // Filling TEX1 closes the gap, so TEX0 to TEX2 now count as 3.
    EXPECT_EQ(3, f.getTextureCoordinateCount());
}

// Guards against a setter writing into the wrong slot of the per-data-type table.
TEST(VertexFormatTest, EachSetterTouchesOnlyItsOwnDataType)
{
    // Pointer to member so each named setter can be driven by the same loop.
    typedef void (VertexFormat::*Setter)(VertexFormat::ElementFormat);
    struct Case
    {
        const char* name;
        Setter setter;
        VertexFormat::DataType type;
    };
    const Case cases[] = {
        {"position", &VertexFormat::setPositionFormat, VertexFormat::DT_POSITION},
        {"transformed position", &VertexFormat::setTransformedPositionFormat, VertexFormat::DT_POSITIONT},
        {"normal", &VertexFormat::setNormalFormat, VertexFormat::DT_NORMAL},
        {"diffuse", &VertexFormat::setDiffuseFormat, VertexFormat::DT_DIFFUSE},
        {"specular", &VertexFormat::setSpecularFormat, VertexFormat::DT_SPECULAR},
        {"tangent", &VertexFormat::setTangentFormat, VertexFormat::DT_TANGENT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Start from every data type set, so a neighbour overwritten shows.
        VertexFormat f;
        for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
            f.setFormat(static_cast<VertexFormat::DataType>(t), VertexFormat::V4_8);
        (f.*c.setter)(VertexFormat::V4_16F);
        // Only the setter's own type may read back as V4_16F; every other type must still hold
        // V4_8.
        for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
            EXPECT_EQ(t == c.type ? VertexFormat::V4_16F : VertexFormat::V4_8,
                      f.getFormat(static_cast<VertexFormat::DataType>(t)))
                << VertexFormat::getDataTypeName(static_cast<VertexFormat::DataType>(t));
    }

    // setBoneFormats sets two data types in one call: the first argument becomes DT_BONEWEIGHTS
    // and the second DT_BONEINDICES.
    VertexFormat bones;
    bones.setBoneFormats(VertexFormat::V4_32, VertexFormat::V4_8);
    EXPECT_EQ("(DT_BONEWEIGHTS=V4_32, DT_BONEINDICES=V4_8)", bones.toString());
}

// Invalid data types and element formats are dropped without touching the rest of the object,
// including alignments set earlier.
TEST(VertexFormatTest, OutOfRangeDataTypesAndFormatsAreIgnored)
{
    VertexFormat f;
    // Set first so the test also shows that the ignored calls leave this alignment alone.
    f.setVertexAlignment(8);
    f.setFormat(static_cast<VertexFormat::DataType>(12), VertexFormat::V3_32);
    f.setFormat(static_cast<VertexFormat::DataType>(-1), VertexFormat::V3_32);
    // 17 lies outside the element format table, so DT_POSITION stays unset.
    f.setFormat(VertexFormat::DT_POSITION, static_cast<VertexFormat::ElementFormat>(17));
    EXPECT_EQ("()", f.toString());
    EXPECT_EQ(8, f.getVertexAlignment());
    EXPECT_EQ(1, f.getElementAlignment());
    EXPECT_EQ(VertexFormat::NONE, f.getFormat(static_cast<VertexFormat::DataType>(12)));
    EXPECT_FALSE(f.isUsed(static_cast<VertexFormat::DataType>(100)));
}

// Element alignment rounds each element, and vertex alignment rounds the total.
TEST(VertexFormatTest, AlignmentsRoundElementsAndVertices)
{
    VertexFormat f;
    f.setNormalFormat(VertexFormat::V3_8);
    // V3_8 is 3 bytes with the default alignment of 1.
    EXPECT_EQ(3, f.getVertexSize());
    f.setElementAlignment(4);
    // The single 3-byte element is padded to 4.
    EXPECT_EQ(4, f.getVertexSize());

    VertexFormat g;
    g.setPositionFormat(VertexFormat::V3_32);
    g.addTextureCoordinates(VertexFormat::V2_32);
    g.addTextureCoordinates(VertexFormat::V2_32);
    g.setVertexAlignment(16);
    // 28 bytes round up to the next multiple of 16, which is 32.
    EXPECT_EQ(32, g.getVertexSize());
    g.setVertexAlignment(0);
    // Vertex alignment 0 turns rounding off again, back to the 12 + 8 + 8 bytes.
    EXPECT_EQ(28, g.getVertexSize());

    VertexFormat h;
    h.setPositionFormat(VertexFormat::V3_32);
    h.setDiffuseFormat(VertexFormat::V4_8);
    h.addTextureCoordinates(VertexFormat::V2_32);
    // 12 + 4 + 8 = 24.
    EXPECT_EQ(24, h.getVertexSize());
    EXPECT_EQ("(DT_POSITION=V3_32, DT_DIFFUSE=V4_8, DT_TEX0=V2_32)", h.toString());
}

// Two formats compare equal when their element formats per data type match, even if their
// alignments differ.
TEST(VertexFormatTest, EqualityIgnoresAlignments)
{
    VertexFormat a, b;
    a.setPositionFormat(VertexFormat::V3_32);
    b.setPositionFormat(VertexFormat::V3_32);
    b.setVertexAlignment(16);
    b.setElementAlignment(4);
    EXPECT_TRUE(a == b);
    b.setFormat(VertexFormat::DT_TANGENT, VertexFormat::V4_16F);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
}

// Reads one element into a float4; components the format lacks come back as 0, integers are signed
// and not normalised, and NONE reads nothing.
TEST(VertexFormatTest, ReadElement)
{
    struct Case
    {
        const char* name;
        VertexFormat::ElementFormat format;
        Bytes bytes;
        float4 expected;
    };
    // The literal byte cases are paired with the floats they must read as; V4_5 packs three
    // five-bit fields and a one-bit w into two bytes.
    const Case cases[] = {
        {"S_32", VertexFormat::S_32, floatBytes({2.5f}), float4(2.5f, 0, 0, 0)},
        {"V3_32 leaves w 0", VertexFormat::V3_32, floatBytes({1, -2, 3}), float4(1, -2, 3, 0)},
        {"V4_32", VertexFormat::V4_32, floatBytes({1, 2, 3, 4}), float4(1, 2, 3, 4)},
        {"S_16 is signed", VertexFormat::S_16, shortBytes({-300}), float4(-300, 0, 0, 0)},
        {"V4_16", VertexFormat::V4_16, shortBytes({32767, -32768, 0, 1}), float4(32767, -32768, 0, 1)},
        {"S_8 is not normalised", VertexFormat::S_8, {0xff}, float4(-1, 0, 0, 0)},
        {"V2_8", VertexFormat::V2_8, {0xff, 0x02}, float4(-1, 2, 0, 0)},
        {"V4_8", VertexFormat::V4_8, {0x80, 0x7f, 0x00, 0x01}, float4(-128, 127, 0, 1)},
        {"V4_5 single bits", VertexFormat::V4_5, {0x21, 0x84}, float4(1, 1, 1, 1)},
        {"V4_5 full fields without w", VertexFormat::V4_5, {0xff, 0x7f}, float4(31, 31, 31, 0)},
        {"V2_16F", VertexFormat::V2_16F, {0x00, 0x3c, 0x00, 0xc0}, float4(1, -2, 0, 0)},
        {"V4_16F",
         VertexFormat::V4_16F,
         {0x00, 0x38, 0x00, 0x00, 0x00, 0x3c, 0x00, 0x7c},
         float4(0.5f, 0, 1, std::numeric_limits<float>::infinity())},
        {"NONE", VertexFormat::NONE, {1, 2, 3, 4}, float4(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectFloat4(c.expected, VertexFormat::readElement(c.format, c.bytes.data()));
    }
}

// Writes one element from a float4; integer formats truncate toward zero and keep only their low
// bits, and components the format lacks are ignored.
TEST(VertexFormatTest, WriteElement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        VertexFormat::ElementFormat format;
        float4 value;
        Bytes expected;
    };
    // Examples: 65537 in S_16 keeps its low 16 bits, giving 1, and 300 in S_8 gives 300 - 256 =
    // 44; for V3_16F, 65520 is written as the same bytes the read test takes as infinity.
    const Case cases[] = {
        {"V2_32", VertexFormat::V2_32, float4(1.5f, -2, 9, 9), floatBytes({1.5f, -2})},
        {"V2_16 truncates toward zero", VertexFormat::V2_16, float4(1.9f, -1.9f, 0, 0), shortBytes({1, -1})},
        {"S_16 keeps the low bits", VertexFormat::S_16, float4(65537, 0, 0, 0), shortBytes({1})},
        {"S_8 keeps the low bits", VertexFormat::S_8, float4(300, 0, 0, 0), {44}},
        {"V3_8 negative", VertexFormat::V3_8, float4(-1, -128.7f, 127.2f, 0), {0xff, 0x80, 0x7f}},
        {"NaN and huge values store 0", VertexFormat::V3_16, float4(nan, 1e20f, -1e20f, 0),
         shortBytes({0, 0, 0})},
        {"V4_5 low five bits", VertexFormat::V4_5, float4(33, 1, 31.9f, 0.5f), {0x21, 0x7c}},
        {"V4_5 w set", VertexFormat::V4_5, float4(0, 0, 0, -3), {0x00, 0x80}},
        {"V3_16F", VertexFormat::V3_16F, float4(1, -2, 65520, 7), {0x00, 0x3c, 0x00, 0xc0, 0x00, 0x7c}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two extra guard bytes of 0xcd after the element show any write beyond the element's
        // size.
        Bytes out(c.expected.size() + 2, 0xcd);
        VertexFormat::writeElement(c.format, c.value, out.data());
        EXPECT_EQ(c.expected, Bytes(out.begin(), out.end() - 2));
        EXPECT_EQ(Bytes(2, 0xcd), Bytes(out.end() - 2, out.end())) << "wrote past the element";
    }
    // NONE and an out-of-range format must leave the buffer untouched.
    Bytes untouched(4, 0xcd);
    VertexFormat::writeElement(VertexFormat::NONE, float4(1, 2, 3, 4), untouched.data());
    VertexFormat::writeElement(static_cast<VertexFormat::ElementFormat>(40), float4(1, 2, 3, 4),
                               untouched.data());
    EXPECT_EQ(Bytes(4, 0xcd), untouched);
}

// Argument order for copyElements is dst, count, src, dst stride, dst format, src stride, src
// format.
TEST(VertexFormatTest, CopyElementsOfEqualFormats)
{
    const Bytes src = floatBytes({1, 2, 3, 4, 5, 6});
    Bytes packed(24, 0);
    // Strides equal to the element size pack the elements back to back, so the output must equal
    // the input byte for byte.
    VertexFormat::copyElements(packed.data(), 3, src.data(), 8, VertexFormat::V2_32, 8, VertexFormat::V2_32);
    EXPECT_EQ(src, packed);

    // Into a stride of 12: the gaps stay as they were.
    Bytes strided(36, 0xcd);
    // Only each element's 8 bytes are written; the 4-byte gap after each one keeps its 0xcd fill.
    VertexFormat::copyElements(strided.data(), 3, src.data(), 12, VertexFormat::V2_32, 8,
                               VertexFormat::V2_32);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Bytes(src.begin() + i * 8, src.begin() + i * 8 + 8),
                  Bytes(strided.begin() + i * 12, strided.begin() + i * 12 + 8));
        EXPECT_EQ(Bytes(4, 0xcd), Bytes(strided.begin() + i * 12 + 8, strided.begin() + i * 12 + 12));
    }
}

TEST(VertexFormatTest, CopyElementsConvertsBetweenFormats)
{
    // V3_32 positions 16 bytes apart into V3_16 elements 8 bytes apart.
    const Bytes src = floatBytes({1.5f, -2.5f, 3, 99, 400, 0, -7, 99});
    Bytes dst(16, 0xcd);
    // Each source element is 16 bytes apart, so the 99 after each position is skipped; values
    // truncate toward zero, 1.5 and -2.5 becoming 1 and -2.
    VertexFormat::copyElements(dst.data(), 2, src.data(), 8, VertexFormat::V3_16, 16, VertexFormat::V3_32);
    const Bytes first = shortBytes({1, -2, 3});
    const Bytes second = shortBytes({400, 0, -7});
    EXPECT_EQ(first, Bytes(dst.begin(), dst.begin() + 6));
    EXPECT_EQ(second, Bytes(dst.begin() + 8, dst.begin() + 14));
    // Bytes 6-7 and 14-15 are padding in the 8-byte destination stride and must stay unwritten.
    EXPECT_EQ(0xcd, dst[6]);
    EXPECT_EQ(0xcd, dst[15]);
}

// Every pair of different formats converts run by run exactly as element by
// element through readElement and writeElement, under both names.
TEST(VertexFormatTest, RunsConvertAsSingleElements)
{
    // Values that truncate, wrap and fall outside every integer range.
    const float values[] = {0.f,
                            1.9f,
                            -1.9f,
                            255.f,
                            255.9f,
                            256.f,
                            300.f,
                            -129.f,
                            32767.5f,
                            -1e10f,
                            3e9f,
                            -2.2e9f,
                            65504.f,
                            1e-8f,
                            -0.f,
                            128.f,
                            127.f,
                            -128.5f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            17.25f,
                            4096.f,
                            99.f};
    // Five elements exercise the run loop over more than one element.
    const int count = 5;
    const int srcStride = 20; // room for the largest element and a gap
    // 18 is at least the largest element size, so destination elements never overlap.
    const int dstStride = 18;
    for (int from = VertexFormat::S_32; from < VertexFormat::ELEMENTFORMAT_COUNT; ++from)
    {
        for (int to = VertexFormat::S_32; to < VertexFormat::ELEMENTFORMAT_COUNT; ++to)
        {
            if (from == to)
                continue;
            const VertexFormat::ElementFormat src = static_cast<VertexFormat::ElementFormat>(from);
            const VertexFormat::ElementFormat dst = static_cast<VertexFormat::ElementFormat>(to);
            SCOPED_TRACE(testing::Message() << VertexFormat::getElementFormatName(src) << " to "
                                            << VertexFormat::getElementFormatName(dst));
            Bytes in(count * srcStride);
            // Non-float sources get arbitrary bit patterns; the gaps between elements keep these
            // bytes too.
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = static_cast<uint8_t>(i * 37 + 11);
            // Float sources take real values from the list instead, cycling through its 24
            // entries, so the tricky cases reach the converter.
            if (from == VertexFormat::S_32 || from == VertexFormat::V2_32 || from == VertexFormat::V3_32 ||
                from == VertexFormat::V4_32)
            {
                for (int e = 0, v = 0; e < count; ++e)
                    for (int c = 0; c < VertexFormat::getComponentCount(src); ++c, ++v)
                        std::memcpy(&in[e * srcStride + c * 4], &values[v % (sizeof(values) / 4)], 4);
            }
            // The expected bytes come from the single-element routines, with the same 0xcd fill in
            // the gaps as the copied buffers.
            Bytes expected(count * dstStride, 0xcd);
            for (int e = 0; e < count; ++e)
                VertexFormat::writeElement(dst, VertexFormat::readElement(src, &in[e * srcStride]),
                                           &expected[e * dstStride]);
            Bytes copied(expected.size(), 0xcd);
            // copyElements and convertElements take the same arguments in the same order and must
            // both match the per-element result.
            VertexFormat::copyElements(copied.data(), count, in.data(), dstStride, dst, srcStride, src);
            EXPECT_EQ(expected, copied);
            Bytes converted(expected.size(), 0xcd);
            VertexFormat::convertElements(converted.data(), count, in.data(), dstStride, dst, srcStride, src);
            EXPECT_EQ(expected, converted);
        }
    }
}

// Each component is multiplied by the last float4 and then has the float4 before dst added.
TEST(VertexFormatTest, CopyElementsScaleBias)
{
    // The two V4_8 elements read as (1, 2, -1, 16) and (0, 0, 0, 0).
    const Bytes src = {0x01, 0x02, 0xff, 0x10, 0x00, 0x00, 0x00, 0x00};
    Bytes dst(2 * 16);
    // Two V4_8 elements, scaled and biased per component, into V4_32.
    VertexFormat::copyElementsScaleBias(2, src.data(), float4(0.5f, 0, 0, 1), dst.data(), 16,
                                        VertexFormat::V4_32, 4, VertexFormat::V4_8, float4(2, 3, 4, 5));
    std::vector<float> out(8);
    std::memcpy(out.data(), dst.data(), dst.size());
    // First element: 1*2+0.5, 2*3+0, -1*4+0 and 16*5+1; the zero element gives the added float4
    // itself.
    const std::vector<float> expected = {2.5f, 6, -4, 81, 0.5f, 0, 0, 1};
    EXPECT_EQ(expected, out);
}

// scaleBias.x scales every coordinate and y, z and w are added to x, y and z; radius is half the
// diagonal of the resulting box, and w of min and max is 0.
TEST(VertexFormatTest, ComputeBounds)
{
    struct Case
    {
        const char* name;
        VertexFormat::ElementFormat format;
        Bytes positions;
        int count;
        float4 scaleBias;
        float4 min, max;
        float radius;
    };
    // For scale and bias, the points become (10,20,30), (14,20,30) and (12,28,26), and the box
    // diagonal (4,8,4) has half-length sqrt(24).
    const Case cases[] = {
        {"two points", VertexFormat::V3_32, floatBytes({0, 0, 0, 2, 0, 0}), 2, float4(1, 0, 0, 0),
         float4(0, 0, 0, 0), float4(2, 0, 0, 0), 1},
        {"scale and bias", VertexFormat::V3_32, floatBytes({0, 0, 0, 2, 0, 0, 1, 4, -2}), 3,
         float4(2, 10, 20, 30), float4(10, 20, 26, 0), float4(14, 28, 30, 0), std::sqrt(24.f)},
        {"V3_16", VertexFormat::V3_16, shortBytes({-3, 0, 4, 3, 0, -4}), 2, float4(1, 0, 0, 0),
         float4(-3, 0, -4, 0), float4(3, 0, 4, 0), 5},
        {"V3_16F",
         VertexFormat::V3_16F,
         {0x00, 0x3c, 0x00, 0x3c, 0x00, 0x3c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         2,
         float4(0.5f, 1, 1, 1),
         float4(1, 1, 1, 0),
         float4(1.5f, 1.5f, 1.5f, 0),
         std::sqrt(3 * 0.0625f)},
        {"no positions",
         VertexFormat::V3_32,
         {},
         0,
         float4(1, 5, 5, 5),
         float4(0, 0, 0, 0),
         float4(0, 0, 0, 0),
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Outputs are preset to -9 so a value that is left unwritten shows up.
        float4 min(-9, -9, -9, -9), max(-9, -9, -9, -9);
        float radius = -9;
        VertexFormat::computeBounds(c.positions.data(), c.format, c.count, c.scaleBias, min, max, radius);
        expectFloat4(c.min, min);
        expectFloat4(c.max, max);
        EXPECT_FLOAT_EQ(c.radius, radius);
    }
}

// Only the three-component position formats are bounded; V4_32 leaves min, max and radius as they
// were.
TEST(VertexFormatTest, ComputeBoundsLeavesOtherFormatsAlone)
{
    const Bytes positions = floatBytes({1, 2, 3, 4});
    float4 min(-9, -9, -9, -9), max(-9, -9, -9, -9);
    float radius = -9;
    VertexFormat::computeBounds(positions.data(), VertexFormat::V4_32, 1, float4(1, 0, 0, 0), min, max,
                                radius);
    expectFloat4(float4(-9, -9, -9, -9), min);
    expectFloat4(float4(-9, -9, -9, -9), max);
    EXPECT_EQ(-9, radius);
}

// Stream sizes are ints, so an element count that is negative, or whose total byte count exceeds
// INT_MAX, throws.
TEST(VertexFormatTest, StreamSizeRejectsCountsThatDoNotFit)
{
    EXPECT_EQ(0, VertexFormat::getStreamSize(0, VertexFormat::V4_32));
    EXPECT_THROW(VertexFormat::getStreamSize(-1, VertexFormat::S_8), gfx::GraphicsException);
    // 200000000 * 16 bytes is 3.2e9, above INT_MAX.
    EXPECT_THROW(VertexFormat::getStreamSize(200000000, VertexFormat::V4_32), gfx::GraphicsException);
}
