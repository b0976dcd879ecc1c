/*
 * Declares the CPU-memory primitive used in tests. Its state lives in per-type byte streams, a
 * 16-bit index array and plain fields; the Primitive setters and getters reach that state either
 * directly or through the converters in the .cpp. Three public fields expose the lock bookkeeping
 * for tests to check. For those fields the order of calls matters: lock with a write mode, write,
 * unlock and then render gives a draw with drawnBeforeUpload false.
 */
#pragma once

#include "gfx/Primitive.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <vector>

namespace test
{

class FakeContext;

/// A primitive that stores its vertices in CPU memory, one packed stream per
/// data type in the format's element format, and records a FakeDraw in its
/// context for each render call.
///
/// Writing past the vertex or index count throws gfx::GraphicsException
/// "fake primitive: write past the end", so a caller's overrun fails a test
/// instead of corrupting memory.
class FakePrimitive : public gfx::Primitive
{
public:
    FakePrimitive(FakeContext* context, int type, const gfx::VertexFormat& format, int vertexCount,
                  int indexCount);
    ~FakePrimitive() override;

    void lock(int mode) override;
    void unlock() override;

    void setShader(gfx::Shader* shader) override;
    void setPositions(int first, const float4* positions, int count) override;
    // Stored only; render does not read the rect.
    void setRect(const float4& rect) override { this->rect = rect; }
    void setTransformedPositions(int first, const float4* positions, int count) override;
    void setNormals(int first, const float4* normals, int count) override;
    void setDiffuseColours(int first, const float4* colours, int count) override;
    void setSpecularColours(int first, const float4* colours, int count) override;
    void setTangents(int first, const float4* tangents, int count) override;
    void setBoneWeights(int first, const float4* weights, int count) override;
    void setBoneIndices(int first, const float4* indices, int count) override;
    void setTextureCoordinates(int first, int set, const float4* coords, int count) override;
    // Stored only; isScaleBiasDefault compares it with (1,0,0,0).
    void setScaleBias(const float4& scaleBias) override { this->scaleBias = scaleBias; }
    void setVertexData(gfx::VertexFormat::DataType dataType, int first, const void* source,
                       gfx::VertexFormat::ElementFormat sourceFormat, int count) override;
    void setIndices(int first, const void* source, int sourceType, int count) override;
    void setIndices(int first, const int32_t* source, int count) override;
    // No-op: the fake keeps no bone statistics.
    void countUsedBones() override {}
    void setUserData(const void* data, int length) override;
    void render() override;
    void getVertexStream(gfx::VertexFormat::DataType dataType, void** data, int* stride) override;
    void getIndexStream(void** data, int* stride) override;
    // The range setters store values unchecked; render treats an empty or reversed range as no
    // vertices and zero-fills vertices outside the data.
    void setVertexRangeBegin(int first) override { vertexRangeBegin = first; }
    void setVertexRangeEnd(int end) override { vertexRangeEnd = end; }
    void setIndexRangeBegin(int first) override { indexRangeBegin = first; }
    void setIndexRangeEnd(int end) override { indexRangeEnd = end; }
    void setBounds(const float3& minimum, const float3& maximum, float radius) override;
    int getVertexRangeBegin() const override { return vertexRangeBegin; }
    int getVertexRangeEnd() const override { return vertexRangeEnd; }
    int getIndexRangeBegin() const override { return indexRangeBegin; }
    int getIndexRangeEnd() const override { return indexRangeEnd; }
    // Null when no user data is stored, including after setUserData with a null pointer or a
    // length whose low eight bits are zero.
    const void* getUserData() const override { return userData.empty() ? nullptr : userData.data(); }
    int getPrimitiveType() const override { return type; }
    int getUserDataLength() const override { return static_cast<int>(userData.size()); }
    gfx::Shader* getShader() const override { return shader.get(); }
    int getVertexCount() const override { return vertexCount; }
    // Counts the stored indices, which can differ from the index range.
    int getIndexCount() const override { return static_cast<int>(indices.size()); }
    const gfx::VertexFormat& getVertexFormat() const override { return format; }
    void getPositions(int first, float4* positions, int count) const override;
    void getNormals(int first, float4* normals, int count) const override;
    void getDiffuseColours(int first, float4* colours, int count) const override;
    void getSpecularColours(int first, float4* colours, int count) const override;
    void getTangents(int first, float4* tangents, int count) const override;
    void getBoneWeights(int first, float4* weights, int count) const override;
    void getBoneIndices(int first, float4* indices, int count) const override;
    void getTextureCoordinates(int first, int set, float4* coords, int count) const override;
    void getVertexData(gfx::VertexFormat::DataType dataType, int first, float4* destination,
                       int count) const override;
    void getIndices(int first, int32_t* destination, int count) const override;
    bool isScaleBiasDefault() const override;
    const float4& getScaleBias() const override { return scaleBias; }
    const float4& getRect() const override { return rect; }
    const float3& getBoundsMin() const override { return boundsMin; }
    const float3& getBoundsMax() const override { return boundsMax; }
    float getBoundsRadius() const override { return boundsRadius; }
    void allocateData(const gfx::VertexFormat& format, int vertexCount, int indexCount) override;
    void freeData() override;

    FakeContext* fakeContext() const;

    /// Makes the primitive fit a new request of the context's pool.
    void reuse(int type, const gfx::VertexFormat& format, int vertexCount, int indexCount);

    /// The stored bytes of one data type, element after element.
    const std::vector<uint8_t>& stream(gfx::VertexFormat::DataType dataType) const
    {
        // Indexed directly by the data type; each vector holds vertexCount elements in the
        // format's element format, or is empty after freeData.
        return streams[dataType];
    }

    /// 0 while unlocked.
    int lockMode;
    /// Vertex writes made while the primitive was not locked for writing.
    int writesOutsideLock;
    /// Written since the last unlock: render would draw stale data on a back end.
    bool pendingUpload;

private:
    void checkRange(int first, int count, int size) const;

    int type;
    gfx::VertexFormat format;
    int vertexCount;
    // One stream per DataType value, including types the format lacks.
    std::vector<uint8_t> streams[gfx::VertexFormat::DT_COUNT];
    // Held as 16 bits: setIndices keeps only the low 16 bits of each value.
    std::vector<uint16_t> indices;
    // At most 255 bytes, since setUserData keeps only the low eight bits of the length.
    std::vector<uint8_t> userData;
    // The shader given to setShader; render reads it for the FakeDraw.
    lang::Ptr<gfx::Shader> shader;
    // Each end is one past the last element; allocateData resets the ranges to cover all the data.
    int vertexRangeBegin, vertexRangeEnd, indexRangeBegin, indexRangeEnd;
    float4 scaleBias;
    float4 rect;
    // Stored by setBounds and returned as given; nothing here computes them from the positions.
    float3 boundsMin, boundsMax;
    float boundsRadius;
};

} // namespace test
