#pragma once

#include "gfx/ContextObject.h"
#include "gfx/VertexFormat.h"
#include "lang/float3.h"
#include "lang/float4.h"

#include <cstdint>

namespace gfx
{

class Shader;

/// A store of vertices and 16-bit indices that draws itself with a shader.
/// Writes go between lock(LOCK_WRITE) and unlock, which uploads them.
class Primitive : public ContextObject
{
public:
    /// The `type` of createPrimitive, getDynamicPrimitive and getPrimitiveType.
    enum PrimitiveType
    {
        POINT_LIST = 0,
        LINE_LIST = 1,
        LINE_STRIP = 2,
        TRIANGLE_LIST = 3,
        TRIANGLE_STRIP = 4,
        TRIANGLE_FAN = 5
    };

    explicit Primitive(Context* context) : ContextObject(context) {}
    ~Primitive() override;

    /// The shader render draws with; retained by the primitive.
    virtual void setShader(Shader* shader) = 0;

    // The typed setters take four floats per vertex, converted into the
    // primitive's element format of their data type.
    virtual void setPositions(int first, const float4* positions, int count) = 0;
    virtual void setRect(const float4& rect) = 0;
    virtual void setTransformedPositions(int first, const float4* positions, int count) = 0;
    virtual void setNormals(int first, const float4* normals, int count) = 0;
    virtual void setDiffuseColours(int first, const float4* colours, int count) = 0;
    virtual void setSpecularColours(int first, const float4* colours, int count) = 0;
    virtual void setTangents(int first, const float4* tangents, int count) = 0;
    virtual void setBoneWeights(int first, const float4* weights, int count) = 0;
    virtual void setBoneIndices(int first, const float4* indices, int count) = 0;
    /// Data of DT_TEX0 + set, set 0 to 3.
    virtual void setTextureCoordinates(int first, int set, const float4* coords, int count) = 0;
    virtual void setScaleBias(const float4& scaleBias) = 0;
    /// `count` elements of `sourceFormat`, packed, converted into the
    /// primitive's format for `dataType`; nothing when the format lacks it.
    virtual void setVertexData(VertexFormat::DataType dataType, int first, const void* source,
                               VertexFormat::ElementFormat sourceFormat, int count) = 0;
    /// `sourceType` is the bytes per source index (1, 2 or 4); indices keep
    /// their low 16 bits.
    virtual void setIndices(int first, const void* source, int sourceType, int count) = 0;
    virtual void setIndices(int first, const int32_t* source, int count) = 0;
    virtual void countUsedBones() = 0;
    /// Copies `length` bytes (0 to 255).
    virtual void setUserData(const void* data, int length) = 0;

    /// Draws the vertex range with the shader's current pass; called once per
    /// pass between beginPass and endPass.
    virtual void render() = 0;

    /// The start of one data type's stream and the bytes between its
    /// elements; null and 0 when the format lacks it.
    virtual void getVertexStream(VertexFormat::DataType dataType, void** data, int* stride) = 0;
    virtual void getIndexStream(void** data, int* stride) = 0;
    /// The drawn range runs from begin up to, not including, end.
    virtual void setVertexRangeBegin(int first) = 0;
    virtual void setVertexRangeEnd(int end) = 0;
    virtual void setIndexRangeBegin(int first) = 0;
    virtual void setIndexRangeEnd(int end) = 0;
    virtual void setBounds(const float3& minimum, const float3& maximum, float radius) = 0;
    virtual int getVertexRangeBegin() const = 0;
    virtual int getVertexRangeEnd() const = 0;
    virtual int getIndexRangeBegin() const = 0;
    virtual int getIndexRangeEnd() const = 0;
    virtual const void* getUserData() const = 0;
    /// A PrimitiveType.
    virtual int getPrimitiveType() const = 0;
    virtual int getUserDataLength() const = 0;
    virtual Shader* getShader() const = 0;
    virtual int getVertexCount() const = 0;
    virtual int getIndexCount() const = 0;
    virtual const VertexFormat& getVertexFormat() const = 0;

    // The typed getters give four floats per vertex, (0, 0, 0, 0) for a data
    // type the format lacks.
    virtual void getPositions(int first, float4* positions, int count) const = 0;
    virtual void getNormals(int first, float4* normals, int count) const = 0;
    virtual void getDiffuseColours(int first, float4* colours, int count) const = 0;
    virtual void getSpecularColours(int first, float4* colours, int count) const = 0;
    virtual void getTangents(int first, float4* tangents, int count) const = 0;
    virtual void getBoneWeights(int first, float4* weights, int count) const = 0;
    virtual void getBoneIndices(int first, float4* indices, int count) const = 0;
    virtual void getTextureCoordinates(int first, int set, float4* coords, int count) const = 0;
    virtual void getVertexData(VertexFormat::DataType dataType, int first, float4* destination,
                               int count) const = 0;
    virtual void getIndices(int first, int32_t* destination, int count) const = 0;

    virtual bool isScaleBiasDefault() const = 0;
    virtual const float4& getScaleBias() const = 0;
    virtual const float4& getRect() const = 0;
    virtual const float3& getBoundsMin() const = 0;
    virtual const float3& getBoundsMax() const = 0;
    virtual float getBoundsRadius() const = 0;

    /// Storage for the counts in the format; run when the primitive is created.
    virtual void allocateData(const VertexFormat& format, int vertexCount, int indexCount) = 0;
    virtual void freeData() = 0;
};

} // namespace gfx
