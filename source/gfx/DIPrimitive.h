#pragma once

#include "gfx/Primitive.h"
#include "lang/float4x4.h"

#include <cstdint>
#include <vector>

namespace gfx
{

/// The CPU copy of a primitive's vertices and 16-bit indices, under the
/// drawable primitives of the renderer back ends: one zero-filled block of
/// planar streams (one per data type, each element at its aligned stride)
/// followed by the indices. Back ends supply the shader, the primitive type
/// and render, and run `create` from their constructor.
///
/// Ranges are checked: a first + count beyond the vertex or index count
/// throws gfx::GraphicsException, as does an index count above 65,535.
class DIPrimitive : public Primitive
{
public:
    static constexpr int MAX_INDICES = 65535;

    explicit DIPrimitive(Context* context);
    ~DIPrimitive() override;

    DIPrimitive(const DIPrimitive&) = delete;
    DIPrimitive& operator=(const DIPrimitive&) = delete;

    /// Resets everything, then takes the format and counts and allocates the
    /// block through the virtual allocateData (so a back end makes its
    /// buffers too).
    void create(const VertexFormat& format, int vertexCount, int indexCount);
    /// Resets counts, ranges, format and user data and frees the block.
    void clear();

    void setPositions(int first, const float4* positions, int count) override;
    void setRect(const float4& rect) override { this->rect = rect; }
    void setTransformedPositions(int first, const float4* positions, int count) override;
    void setNormals(int first, const float4* normals, int count) override;
    void setDiffuseColours(int first, const float4* colours, int count) override;
    void setSpecularColours(int first, const float4* colours, int count) override;
    void setTangents(int first, const float4* tangents, int count) override;
    void setBoneWeights(int first, const float4* weights, int count) override;
    void setBoneIndices(int first, const float4* indices, int count) override;
    void setTextureCoordinates(int first, int set, const float4* coords, int count) override;
    /// The default flag is set exactly for (1, 0, 0, 0).
    void setScaleBias(const float4& scaleBias) override;
    void setVertexData(VertexFormat::DataType dataType, int first, const void* source,
                       VertexFormat::ElementFormat sourceFormat, int count) override;
    /// Source types 1, 2 and 4; any other writes nothing.
    void setIndices(int first, const void* source, int sourceType, int count) override;
    void setIndices(int first, const int32_t* source, int count) override;
    /// Replaces the user data by the ascending list of bones that carry
    /// weight and rewrites every bone index to its place in that list.
    void countUsedBones() override;
    /// Keeps the low 8 bits of the length.
    void setUserData(const void* data, int length) override;

    void getVertexStream(VertexFormat::DataType dataType, void** data, int* stride) override;
    void getIndexStream(void** data, int* stride) override;
    void setVertexRangeBegin(int first) override { vertexRangeBegin = first; }
    void setVertexRangeEnd(int end) override { vertexRangeEnd = end; }
    void setIndexRangeBegin(int first) override { indexRangeBegin = first & 0xFFFF; }
    void setIndexRangeEnd(int end) override { indexRangeEnd = end & 0xFFFF; }
    void setBounds(const float3& minimum, const float3& maximum, float radius) override;
    int getVertexRangeBegin() const override { return vertexRangeBegin; }
    int getVertexRangeEnd() const override { return vertexRangeEnd; }
    int getIndexRangeBegin() const override { return indexRangeBegin; }
    int getIndexRangeEnd() const override { return indexRangeEnd; }
    const void* getUserData() const override { return userData; }
    int getUserDataLength() const override { return userDataLength; }
    int getVertexCount() const override { return vertexCount; }
    int getIndexCount() const override { return indexCount; }
    const VertexFormat& getVertexFormat() const override { return format; }

    void getPositions(int first, float4* positions, int count) const override;
    void getNormals(int first, float4* normals, int count) const override;
    void getDiffuseColours(int first, float4* colours, int count) const override;
    void getSpecularColours(int first, float4* colours, int count) const override;
    void getTangents(int first, float4* tangents, int count) const override;
    void getBoneWeights(int first, float4* weights, int count) const override;
    void getBoneIndices(int first, float4* indices, int count) const override;
    void getTextureCoordinates(int first, int set, float4* coords, int count) const override;
    /// A data type the format lacks reads (0, 0, 0, 0).
    void getVertexData(VertexFormat::DataType dataType, int first, float4* destination,
                       int count) const override;
    void getIndices(int first, int32_t* destination, int count) const override;

    bool isScaleBiasDefault() const override { return scaleBiasDefault; }
    const float4& getScaleBias() const override { return scaleBias; }
    const float4& getRect() const override { return rect; }
    const float3& getBoundsMin() const override { return boundsMin; }
    const float3& getBoundsMax() const override { return boundsMax; }
    float getBoundsRadius() const override { return boundsRadius; }

    void allocateData(const VertexFormat& format, int vertexCount, int indexCount) override;
    void freeData() override;

    // Depth sorts of an indexed triangle list, run by back ends before they
    // draw one whose effect asks for it. `scratch` is the caller's reusable
    // buffer. Bone matrices are row vectors with the translation in row 3
    // (the skinned key dots rows 0 to 2 with x, y, z and adds row 3); a bone
    // index at or past `boneCount` is skipped.
    /// Farthest triangle first from `camera`.
    static void sortBackToFront(std::vector<uint8_t>& scratch, DIPrimitive* primitive, const float4& camera,
                                const float4x4& world, const float4x4* bones, int boneCount);
    /// Nearest triangle first.
    static void sortFrontToBack(std::vector<uint8_t>& scratch, DIPrimitive* primitive, const float4& camera,
                                const float4x4& world, const float4x4* bones, int boneCount);
    /// Triangles nearest the centre of the positions' box first.
    static void sortInsideOut(std::vector<uint8_t>& scratch, DIPrimitive* primitive);
    /// Triangles farthest from the centre of the positions' box first.
    static void sortOutsideIn(std::vector<uint8_t>& scratch, DIPrimitive* primitive);
    /// Runs the sort of `mode` (1 to 4; others do nothing).
    static void sort(int mode, std::vector<uint8_t>& scratch, DIPrimitive* primitive, const float4& camera,
                     const float4x4& world, const float4x4* bones, int boneCount);

protected:
    /// Data of one type as stored: start and stride; null and 0 when absent.
    uint8_t* stream(int dataType) const { return streams[dataType]; }
    int strideOf(int dataType) const;
    uint16_t* indexData() const { return indices; }

private:
    void checkVertices(int first, int count) const;
    void checkIndices(int first, int count) const;
    void reset();
    void freeBlock();

    static void sortTriangles(std::vector<uint8_t>& scratch, DIPrimitive* primitive, const float4& reference,
                              const float4x4& matrix, const float4x4* bones, int boneCount, bool descending);

    float4 rect;
    float4 scaleBias;
    float3 boundsMin;
    float3 boundsMax;
    float boundsRadius;
    uint8_t* block;
    uint8_t* streams[VertexFormat::DT_COUNT];
    uint16_t* indices;
    uint8_t* userData;
    int vertexCount;
    int indexCount;
    int vertexRangeBegin;
    int vertexRangeEnd;
    int indexRangeBegin;
    int indexRangeEnd;
    VertexFormat format;
    uint8_t userDataLength;
    bool scaleBiasDefault;
};

} // namespace gfx
