/*
 * TestPrimitive fills in the abstract parts of DIPrimitive with no-ops, so the tests can reach its
 * CPU-side buffer directly. In that buffer each vertex element has its own planar stream, each
 * laid after the previous one, with 16-bit indices at the end. Each stride is rounded up to the
 * format's element alignment. Values are converted on every set and get, and ranges are checked
 * against the vertex and index counts. Beyond layout, the tests cover user data, scale-bias
 * defaults, packing used bones into a palette, and the static triangle sorts by camera distance,
 * by box centre and with skinning.
 */
#include "gfx/DIPrimitive.h"
#include "gfx/GraphicsException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using gfx::VertexFormat;

// DIPrimitive leaves shader, type and drawing to the back end.
class TestPrimitive : public gfx::DIPrimitive
{
public:
    // The format is copied so the element alignment can be set before create() sizes the streams.
    // By default every element is padded to four bytes.
    TestPrimitive(const VertexFormat& format, int vertices, int indices, int alignment = 4)
        : DIPrimitive(nullptr)
    {
        VertexFormat aligned = format;
        aligned.setElementAlignment(alignment);
        create(aligned, vertices, indices);
    }
    ~TestPrimitive() override {}
    // Shader, primitive type and rendering are stubbed, since only the data layout and sorting are
    // under test.
    void setShader(gfx::Shader*) override {}
    void render() override {}
    int getPrimitiveType() const override { return TRIANGLE_LIST; }
    gfx::Shader* getShader() const override { return nullptr; }
};

VertexFormat positionsAndTex()
{
    VertexFormat f;
    f.setPositionFormat(VertexFormat::V3_32);
    f.addTextureCoordinates(VertexFormat::V2_32);
    return f;
}

void expectFloat4(const float4& expected, const float4& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
    EXPECT_FLOAT_EQ(expected.w, actual.w);
}

TEST(DIPrimitive, LaysOutPlanarStreamsAndIndices)
{
    TestPrimitive p(positionsAndTex(), 4, 6);
    void* positions = nullptr;
    void* tex = nullptr;
    // The non-null start value shows that asking for an absent stream writes null into it.
    void* normals = reinterpret_cast<void*>(1);
    void* indices = nullptr;
    int stride = -1;
    p.getVertexStream(VertexFormat::DT_POSITION, &positions, &stride);
    // V3_32 takes 12 bytes and V2_32 takes 8. The texture stream starts after 4 × 12 position
    // bytes, and the indices start after 4 × 8 texture bytes.
    EXPECT_EQ(12, stride);
    p.getVertexStream(VertexFormat::DT_TEX0, &tex, &stride);
    EXPECT_EQ(8, stride);
    EXPECT_EQ(static_cast<uint8_t*>(positions) + 4 * 12, tex);
    p.getIndexStream(&indices, &stride);
    EXPECT_EQ(2, stride);
    EXPECT_EQ(static_cast<uint8_t*>(tex) + 4 * 8, indices);
    p.getVertexStream(VertexFormat::DT_NORMAL, &normals, &stride);
    EXPECT_EQ(nullptr, normals);
    // An absent element also reports a stride of 0.
    EXPECT_EQ(0, stride);
    EXPECT_EQ(4, p.getVertexRangeEnd());
    EXPECT_EQ(6, p.getIndexRangeEnd());
}

TEST(DIPrimitive, StridesFollowTheElementAlignment)
{
    struct Case
    {
        const char* name;
        VertexFormat::ElementFormat format;
        int stride;
    };
    // Sizes round up to the alignment of 4: three bytes become 4, six become 8, and a single byte
    // becomes 4.
    const Case cases[] = {{"V3_8", VertexFormat::V3_8, 4},
                          {"V3_16", VertexFormat::V3_16, 8},
                          {"V4_8", VertexFormat::V4_8, 4},
                          {"S_8", VertexFormat::S_8, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexFormat f;
        f.setPositionFormat(c.format);
        TestPrimitive p(f, 3, 0);
        void* data = nullptr;
        int stride = 0;
        p.getVertexStream(VertexFormat::DT_POSITION, &data, &stride);
        EXPECT_EQ(c.stride, stride);
    }
}

TEST(DIPrimitive, ConvertsOnSetAndGet)
{
    TestPrimitive p(positionsAndTex(), 4, 6);
    const float4 in(1.5f, 2.5f, 3.5f, 9.0f);
    p.setPositions(1, &in, 1);
    float4 out;
    p.getPositions(1, &out, 1);
    // Only three components are stored, so w comes back as 0. Normals are not in the format and
    // read as zeros.
    expectFloat4(float4(1.5f, 2.5f, 3.5f, 0.0f), out);
    p.getNormals(0, &out, 1);
    expectFloat4(float4(0, 0, 0, 0), out);

    VertexFormat colours;
    colours.setDiffuseFormat(VertexFormat::V4_8);
    TestPrimitive c(colours, 1, 0);
    // V4_8 stores each component as one byte: 255 is 0xFF and 128 is 0x80.
    const float4 colour(255.0f, 128.0f, 0.0f, 255.0f);
    c.setDiffuseColours(0, &colour, 1);
    void* data = nullptr;
    int stride = 0;
    c.getVertexStream(VertexFormat::DT_DIFFUSE, &data, &stride);
    EXPECT_EQ(0xFF, static_cast<uint8_t*>(data)[0]);
    EXPECT_EQ(0x80, static_cast<uint8_t*>(data)[1]);
    EXPECT_EQ(0xFF, static_cast<uint8_t*>(data)[3]);
}

TEST(DIPrimitive, SetsIndicesFromEachSourceType)
{
    TestPrimitive p(positionsAndTex(), 4, 6);
    const uint8_t bytes[] = {255, 1};
    // The third argument is the byte size of each source element: 1 for bytes and 2 for shorts.
    // The three-argument call takes 32-bit ints.
    p.setIndices(2, bytes, 1, 2);
    const uint16_t shorts[] = {7, 65535};
    p.setIndices(0, shorts, 2, 2);
    const int32_t ints[] = {0x12345, 3};
    p.setIndices(4, ints, 2);
    p.setIndices(0, bytes, 3, 2); // no such source type: nothing written
    int32_t out[6];
    p.getIndices(0, out, 6);
    // The int 0x12345 is kept in a 16-bit index, so only 0x2345 survives.
    const int32_t expected[] = {7, 65535, 255, 1, 0x2345, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], out[i]) << i;
}

TEST(DIPrimitive, RejectsRangesBeyondTheCounts)
{
    TestPrimitive p(positionsAndTex(), 4, 6);
    const float4 in[2] = {};
    const uint16_t indices[2] = {};
    float4 out[2];
    // A start of 3 plus a count of 2 runs past 4 vertices, and a negative start is rejected.
    EXPECT_THROW(p.setPositions(3, in, 2), gfx::GraphicsException);
    EXPECT_THROW(p.getPositions(-1, out, 1), gfx::GraphicsException);
    EXPECT_THROW(p.setIndices(5, indices, 2, 2), gfx::GraphicsException);
    // A start of 4 plus a count of 2 ends exactly at 6 indices, so it is accepted.
    EXPECT_NO_THROW(p.setIndices(4, indices, 2, 2));
}

TEST(DIPrimitive, RejectsMoreThan65535Indices)
{
    // Indices are stored in 16 bits, so 65535 is the largest count allowed.
    EXPECT_THROW(TestPrimitive(positionsAndTex(), 4, 65536), gfx::GraphicsException);
    EXPECT_NO_THROW(TestPrimitive(positionsAndTex(), 4, 65535));
}

TEST(DIPrimitive, KeepsUserDataAndScaleBias)
{
    TestPrimitive p(positionsAndTex(), 1, 0);
    const uint8_t data[] = {1, 2, 3};
    p.setUserData(data, 3);
    ASSERT_EQ(3, p.getUserDataLength());
    EXPECT_EQ(2, static_cast<const uint8_t*>(p.getUserData())[1]);
    // A length of zero clears the pointer instead of keeping an empty block.
    p.setUserData(data, 0);
    EXPECT_EQ(nullptr, p.getUserData());
    EXPECT_EQ(0, p.getUserDataLength());

    // (1, 0, 0, 0) counts as the default, and any difference, even in w, makes it non-default.
    p.setScaleBias(float4(1, 0, 0, 0));
    EXPECT_TRUE(p.isScaleBiasDefault());
    p.setScaleBias(float4(1, 0, 0, 0.0001f));
    EXPECT_FALSE(p.isScaleBiasDefault());
}

TEST(DIPrimitive, CountsUsedBonesIntoAPalette)
{
    VertexFormat f;
    f.setPositionFormat(VertexFormat::V3_32);
    f.setBoneFormats(VertexFormat::V4_32, VertexFormat::V4_8);
    TestPrimitive p(f, 2, 0);
    const float4 bones[2] = {float4(3, 7, 0, 0), float4(7, 9, 0, 0)};
    const float4 weights[2] = {float4(0.5f, 0.5f, 0, 0), float4(1, 0, 0, 0)};
    p.setBoneIndices(0, bones, 2);
    p.setBoneWeights(0, weights, 2);
    // Bone 9 carries zero weight, so only 3 and 7 enter the palette, which is stored in the user
    // data in first-use order. The indices are then rewritten as palette positions: (3, 7) becomes
    // (0, 1), and (7, 9) becomes (1, 0), with the unweighted slot set to 0.
    p.countUsedBones();
    ASSERT_EQ(2, p.getUserDataLength());
    EXPECT_EQ(3, static_cast<const uint8_t*>(p.getUserData())[0]);
    EXPECT_EQ(7, static_cast<const uint8_t*>(p.getUserData())[1]);
    float4 out[2];
    p.getBoneIndices(0, out, 2);
    expectFloat4(float4(0, 1, 0, 0), out[0]);
    expectFloat4(float4(1, 0, 0, 0), out[1]);
}

// Two triangles along x: the first centred at x = 1, the second at x = 3.
VertexFormat positionsOnly()
{
    VertexFormat f;
    f.setPositionFormat(VertexFormat::V3_32);
    return f;
}

void fillTwoTriangles(TestPrimitive& p)
{
    const float4 positions[6] = {float4(0, -1, 0, 1), float4(1, 1, 0, 1), float4(2, 0, 0, 1),
                                 float4(2, -1, 0, 1), float4(3, 1, 0, 1), float4(4, 0, 0, 1)};
    p.setPositions(0, positions, 6);
    const int32_t indices[6] = {0, 1, 2, 3, 4, 5};
    p.setIndices(0, indices, 6);
}

TEST(DIPrimitive, DepthSortsOrderTrianglesByMode)
{
    struct Case
    {
        const char* name;
        int mode;
        float4 camera;
        int firstIndex;
    };
    // Mode 2 sorts front to back, 1 sorts back to front, and 0 leaves the order alone. From the
    // origin the triangle at x = 1 is nearer, and from x = 4 the one at x = 3 is. A first index of
    // 3 means the second triangle moved ahead.
    const Case cases[] = {
        {"front to back from the origin", 2, float4(0, 0, 0, 0), 0},
        {"back to front from the origin", 1, float4(0, 0, 0, 0), 3},
        {"front to back from x = 4", 2, float4(4, 0, 0, 0), 3},
        {"no sort", 0, float4(4, 0, 0, 0), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestPrimitive p(positionsOnly(), 6, 6);
        fillTwoTriangles(p);
        std::vector<uint8_t> scratch;
        gfx::DIPrimitive::sort(c.mode, scratch, &p, c.camera, float4x4(1.0f), nullptr, 0);
        int32_t out[6];
        p.getIndices(0, out, 6);
        EXPECT_EQ(c.firstIndex, out[0]);
        // Checking out[2] as well shows the whole triangle moved, not just one index.
        EXPECT_EQ(c.firstIndex + 2, out[2]);
    }
}

TEST(DIPrimitive, InsideOutStartsAtTheMiddleOfTheBox)
{
    VertexFormat f;
    f.setPositionFormat(VertexFormat::V3_32);
    // The three unindexed vertices at the origin still widen the box down to x = 0. That puts its
    // centre at 5, where the middle triangle sits.
    TestPrimitive p(f, 9, 6);
    // A rim triangle at x = 9 and a middle one around x = 5; the box spans 0 to 10.
    const float4 positions[9] = {float4(9, 0, 0, 0), float4(9, 1, 0, 0), float4(10, 0, 0, 0),
                                 float4(4, 0, 0, 0), float4(5, 1, 0, 0), float4(6, -1, 0, 0),
                                 float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0)};
    p.setPositions(0, positions, 9);
    const int32_t indices[6] = {0, 1, 2, 3, 4, 5};
    std::vector<uint8_t> scratch;
    int32_t out[6];
    p.setIndices(0, indices, 6);
    // Inside-out puts the triangle nearest the box centre first. Outside-in, below, puts the rim
    // triangle first.
    gfx::DIPrimitive::sortInsideOut(scratch, &p);
    p.getIndices(0, out, 6);
    EXPECT_EQ(3, out[0]);
    p.setIndices(0, indices, 6);
    gfx::DIPrimitive::sortOutsideIn(scratch, &p);
    p.getIndices(0, out, 6);
    EXPECT_EQ(0, out[0]);
}

TEST(DIPrimitive, SkinnedSortSkipsBonesPastTheList)
{
    VertexFormat f;
    f.setPositionFormat(VertexFormat::V3_32);
    f.setBoneFormats(VertexFormat::V4_32, VertexFormat::V4_32);
    TestPrimitive p(f, 6, 6);
    const float4 positions[6] = {float4(1, 0, 0, 0), float4(1, 0, 0, 0), float4(1, 0, 0, 0),
                                 float4(3, 0, 0, 0), float4(3, 0, 0, 0), float4(3, 0, 0, 0)};
    p.setPositions(0, positions, 6);
    std::vector<float4> weights(6, float4(1, 0, 0, 0));
    p.setBoneWeights(0, weights.data(), 6);
    // The first triangle names bone 200, which the list of one lacks.
    const float4 bones[6] = {float4(200, 0, 0, 0), float4(200, 0, 0, 0), float4(200, 0, 0, 0),
                             float4(0, 0, 0, 0),   float4(0, 0, 0, 0),   float4(0, 0, 0, 0)};
    p.setBoneIndices(0, bones, 6);
    const int32_t indices[6] = {0, 1, 2, 3, 4, 5};
    p.setIndices(0, indices, 6);
    float4x4 bone(1.0f);
    bone.m[3][0] = 10.0f; // row-vector translation
    std::vector<uint8_t> scratch;
    // A list holding one bone matrix translates x by 10. It moves the second triangle from 3 to
    // 13, so sorting back to front from the origin puts that triangle first.
    gfx::DIPrimitive::sortBackToFront(scratch, &p, float4(0, 0, 0, 0), float4x4(1.0f), &bone, 1);
    int32_t out[6];
    p.getIndices(0, out, 6);
    // Skinned triangle 2 sits at x = 13; triangle 1 has no bone and sits at 0.
    EXPECT_EQ(3, out[0]);
}

TEST(DIPrimitive, SortWithoutIndicesChangesNothing)
{
    VertexFormat f;
    f.setPositionFormat(VertexFormat::V3_32);
    TestPrimitive p(f, 6, 0);
    std::vector<uint8_t> scratch;
    // Without indices the sort returns before it ever uses the scratch buffer.
    gfx::DIPrimitive::sortBackToFront(scratch, &p, float4(0, 0, 0, 0), float4x4(1.0f), nullptr, 0);
    EXPECT_TRUE(scratch.empty());
}

} // namespace
