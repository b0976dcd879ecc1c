#pragma once

#include "lang/float4.h"

#include <cstdint>
#include <string>

namespace gfx
{

/// The element format of each kind of vertex data, and the byte layout that
/// follows from it. A value type; two formats are equal when their element
/// formats are, whatever their alignments.
class VertexFormat
{
public:
    enum DataType : int
    {
        DT_POSITION = 0,
        DT_POSITIONT = 1,
        DT_BONEWEIGHTS = 2,
        DT_BONEINDICES = 3,
        DT_NORMAL = 4,
        DT_DIFFUSE = 5,
        DT_SPECULAR = 6,
        DT_TEX0 = 7,
        DT_TEX1 = 8,
        DT_TEX2 = 9,
        DT_TEX3 = 10,
        DT_TANGENT = 11,
        /// Also what findDataType gives for an unknown name.
        DT_COUNT = 12
    };

    /// Components: _32 floats, _16 and _8 signed integers, _16F half floats;
    /// V4_5 packs x, y, z in three 5-bit fields (bits 0-4, 5-9, 10-14) and w in bit 15.
    enum ElementFormat : int
    {
        NONE = 0,
        S_32 = 1,
        S_16 = 2,
        S_8 = 3,
        V2_32 = 4,
        V2_16 = 5,
        V2_8 = 6,
        V3_32 = 7,
        V3_16 = 8,
        V3_8 = 9,
        V4_32 = 10,
        V4_16 = 11,
        V4_8 = 12,
        V4_5 = 13,
        V2_16F = 14,
        V3_16F = 15,
        V4_16F = 16,
        /// Also what findElementFormat gives for an unknown name.
        ELEMENTFORMAT_COUNT = 17
    };

    /// Every data type NONE, both alignments 1.
    VertexFormat();

    /// Data types outside DT_POSITION..DT_TANGENT and element formats
    /// outside NONE..V4_16F are ignored.
    void setFormat(DataType type, ElementFormat format);
    /// NONE for a data type outside the table.
    ElementFormat getFormat(DataType type) const;
    bool isUsed(DataType type) const { return getFormat(type) != NONE; }

    void setPositionFormat(ElementFormat format) { setFormat(DT_POSITION, format); }
    void setTransformedPositionFormat(ElementFormat format) { setFormat(DT_POSITIONT, format); }
    void setNormalFormat(ElementFormat format) { setFormat(DT_NORMAL, format); }
    void setDiffuseFormat(ElementFormat format) { setFormat(DT_DIFFUSE, format); }
    void setSpecularFormat(ElementFormat format) { setFormat(DT_SPECULAR, format); }
    void setTangentFormat(ElementFormat format) { setFormat(DT_TANGENT, format); }
    void setBoneFormats(ElementFormat weights, ElementFormat indices);

    /// Uses the first of DT_TEX0..DT_TEX3 still NONE; changes nothing when all are used.
    void addTextureCoordinates(ElementFormat format);
    /// Sets in use counted from DT_TEX0; a set that is NONE ends the count.
    int getTextureCoordinateCount() const;
    /// The format of DT_TEX0 + set, NONE for a set outside 0..3.
    ElementFormat getTextureCoordinateFormat(int set) const;

    /// Alignments are bytes; 0 counts as 1.
    void setVertexAlignment(int alignment) { vertexAlignment = static_cast<uint8_t>(alignment); }
    int getVertexAlignment() const { return vertexAlignment; }
    void setElementAlignment(int alignment) { elementAlignment = static_cast<uint8_t>(alignment); }
    int getElementAlignment() const { return elementAlignment; }

    /// The sum of the used elements' sizes, each rounded up to the element
    /// alignment, rounded up to the vertex alignment.
    int getVertexSize() const;

    /// "(DT_POSITION=V3_32, DT_DIFFUSE=V4_8)": the used data types in order.
    std::string toString() const;

    bool operator==(const VertexFormat& other) const;
    bool operator!=(const VertexFormat& other) const { return !(*this == other); }

    /// Bytes of one element; 0 for NONE and unknown values.
    static int getElementSize(ElementFormat format);
    /// The element size rounded up to a multiple of `alignment` (0 counts as 1).
    static int getAlignedElementSize(ElementFormat format, int alignment);
    static int getComponentCount(ElementFormat format);
    /// Bytes of `count` packed elements, rounded up to a multiple of 4.
    /// Throws GraphicsException for a negative count or one too large for an int size.
    static int getStreamSize(int count, ElementFormat format);

    /// The names of the tables; "" outside them.
    static const char* getDataTypeName(DataType type);
    static const char* getElementFormatName(ElementFormat format);
    /// Exact, case-sensitive matches; DT_COUNT or ELEMENTFORMAT_COUNT when none.
    static DataType findDataType(const std::string& name);
    static ElementFormat findElementFormat(const std::string& name);

    /// One element as (x, y, z, w); components the format lacks are 0.
    /// Integers convert by value (an S_8 of -1 reads -1.0). NONE and unknown
    /// formats give (0, 0, 0, 0).
    static float4 readElement(ElementFormat format, const void* src);
    /// Stores the components the format has. Integers are truncated toward
    /// zero and keep their low 16 or 8 bits (NaN and out-of-range values
    /// become 0 bits); NONE and unknown formats write nothing.
    static void writeElement(ElementFormat format, const float4& value, void* dst);

    /// Copies `count` elements; strides are bytes between elements. Equal
    /// formats are copied bytewise, others read and written through float4.
    static void copyElements(void* dst, int count, const void* src, int dstStride, ElementFormat dstFormat,
                             int srcStride, ElementFormat srcFormat);
    /// copyElements under the name the back ends use.
    static void convertElements(void* dst, int count, const void* src, int dstStride, ElementFormat dstFormat,
                                int srcStride, ElementFormat srcFormat)
    {
        copyElements(dst, count, src, dstStride, dstFormat, srcStride, srcFormat);
    }
    /// Copies `count` elements as value x scale + bias, component by component.
    static void copyElementsScaleBias(int count, const void* src, const float4& bias, void* dst,
                                      int dstStride, ElementFormat dstFormat, int srcStride,
                                      ElementFormat srcFormat, const float4& scale);

    /// Bounds of `count` packed positions (V3_32, V3_16 or V3_16F) after
    /// p x s + bias, with `scaleBias` = (s, bias x, bias y, bias z): min and
    /// max (w 0) and the radius around their midpoint. A count of 0 gives
    /// zeros; other formats leave the outputs unchanged.
    static void computeBounds(const void* positions, ElementFormat format, int count, const float4& scaleBias,
                              float4& outMin, float4& outMax, float& outRadius);

private:
    uint8_t formats[DT_COUNT];
    uint8_t vertexAlignment;
    uint8_t elementAlignment;
};

} // namespace gfx
