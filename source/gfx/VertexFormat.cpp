/*
 * Describes a vertex as one element format per kind of data, and derives sizes, names and
 * conversions from that. Parallel tables indexed by the enums give each element format's size,
 * component count and storage type, plus the printable names. readElement and writeElement convert
 * any element to and from float4. copyElements builds on them, taking a bytewise copy for equal
 * formats, a direct path for V4_32 to V4_8, and the float4 round trip otherwise. computeBounds
 * reads positions through readElement, finds their min and max, and then measures a radius around
 * the box centre.
 */
#include "gfx/VertexFormat.h"

#include "gfx/GraphicsException.h"
#include "gfx/Half.h"
#include "lang/FloatToInt.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx
{

namespace
{

// Indexed by DataType; the order must match the enum for toString, getDataTypeName and
// findDataType to agree.
const char* const DATA_TYPE_NAMES[VertexFormat::DT_COUNT] = {
    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
    "DT_SPECULAR", "DT_TEX0",      "DT_TEX1",        "DT_TEX2",        "DT_TEX3",   "DT_TANGENT",
};

// Indexed by ElementFormat in enum order; formats[] bytes index it directly in toString.
const char* const ELEMENT_FORMAT_NAMES[VertexFormat::ELEMENTFORMAT_COUNT] = {
    "NONE", "S_32",  "S_16",  "S_8",  "V2_32", "V2_16",  "V2_8",   "V3_32",  "V3_16",
    "V3_8", "V4_32", "V4_16", "V4_8", "V4_5",  "V2_16F", "V3_16F", "V4_16F",
};

// The storage of one component: 4-byte float, signed 16 or 8 bits, 5-bit packed fields, or half
// float.
enum ComponentType
{
    FLOAT32,
    INT16,
    INT8,
    PACKED5,
    HALF
};

struct ElementInfo
{
    int size;
    int components;
    ComponentType type;
};

// Indexed by ElementFormat, so each row must sit at its enum value. The size is the element's
// bytes, e.g. V4_5 stores four components in 2 bytes.
const ElementInfo ELEMENTS[VertexFormat::ELEMENTFORMAT_COUNT] = {
    {0, 0, FLOAT32},  // NONE
    {4, 1, FLOAT32},  // S_32
    {2, 1, INT16},    // S_16
    {1, 1, INT8},     // S_8
    {8, 2, FLOAT32},  // V2_32
    {4, 2, INT16},    // V2_16
    {2, 2, INT8},     // V2_8
    {12, 3, FLOAT32}, // V3_32
    {6, 3, INT16},    // V3_16
    {3, 3, INT8},     // V3_8
    {16, 4, FLOAT32}, // V4_32
    {8, 4, INT16},    // V4_16
    {4, 4, INT8},     // V4_8
    {2, 4, PACKED5},  // V4_5
    {4, 2, HALF},     // V2_16F
    {6, 3, HALF},     // V3_16F
    {8, 4, HALF},     // V4_16F
};

// Guards every table lookup, since an int cast to the enum may hold any value.
bool isElementFormat(int format)
{
    return format >= 0 && format < VertexFormat::ELEMENTFORMAT_COUNT;
}

bool isDataType(int type)
{
    return type >= 0 && type < VertexFormat::DT_COUNT;
}

int roundUp(int value, int alignment)
{
    // Alignments 0 and 1 leave the value unchanged; otherwise e.g. roundUp(6, 4) = 9 / 4 x 4 = 8.
    if (alignment <= 1)
        return value;
    // In 64 bits: value + alignment overflows an int for alignments near
    // INT_MAX. The result fits, since value is at most a vertex size.
    return static_cast<int>((static_cast<int64_t>(value) + alignment - 1) / alignment * alignment);
}

uint16_t readUint16(const uint8_t* p)
{
    // memcpy reads unaligned data in native byte order.
    uint16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void writeUint16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, sizeof(v));
}

// Truncation toward zero with the platform's result for NaN and out-of-range values.
uint32_t truncate(float v)
{
    return static_cast<uint32_t>(lang::floatToInt(v));
}

// V4_32 to V4_8 without the float4 round trip, storing what
// writeElement(readElement(...)) stores: the colours of every batch.
void float4sToBytes(uint8_t* d, const uint8_t* s, int count, int dstStride, int srcStride)
{
#if defined(__SSE2__)
    // cvttps2dq truncates and gives INT32_MIN for NaN and out-of-range
    // values, as lang::floatToInt does; the low bytes are then packed
    // without saturation, since each is already 0 to 255.
    const __m128i lowByte = _mm_set1_epi32(0xff);
    for (int i = 0; i < count; ++i, d += dstStride, s += srcStride)
    {
        __m128i v = _mm_and_si128(_mm_cvttps_epi32(_mm_loadu_ps(reinterpret_cast<const float*>(s))), lowByte);
        v = _mm_packs_epi32(v, v);
        v = _mm_packus_epi16(v, v);
        // The four packed bytes land in the low 32 bits in component order, x first.
        const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        std::memcpy(d, &bytes, sizeof(bytes));
    }
#else
    for (int i = 0; i < count; ++i, d += dstStride, s += srcStride)
    {
        float v[4];
        // Copied out so an unaligned source is never read as floats in place.
        std::memcpy(v, s, sizeof(v));
        for (int c = 0; c < 4; ++c)
            d[c] = static_cast<uint8_t>(truncate(v[c]));
    }
#endif
}

} // namespace

VertexFormat::VertexFormat() : vertexAlignment(1), elementAlignment(1)
{
    // NONE is 0, so zeroing every byte marks every data type unused.
    std::memset(formats, NONE, sizeof(formats));
}

void VertexFormat::setFormat(DataType type, ElementFormat format)
{
    // Invalid types or formats are dropped without notice.
    if (isDataType(type) && isElementFormat(format))
        formats[type] = static_cast<uint8_t>(format);
}

VertexFormat::ElementFormat VertexFormat::getFormat(DataType type) const
{
    return isDataType(type) ? static_cast<ElementFormat>(formats[type]) : NONE;
}

void VertexFormat::setBoneFormats(ElementFormat weights, ElementFormat indices)
{
    setFormat(DT_BONEWEIGHTS, weights);
    setFormat(DT_BONEINDICES, indices);
}

void VertexFormat::addTextureCoordinates(ElementFormat format)
{
    // Takes the first NONE slot even when a later one is used: with only DT_TEX1 set, the new set
    // goes to DT_TEX0.
    for (int type = DT_TEX0; type <= DT_TEX3; ++type)
    {
        if (formats[type] == NONE)
        {
            setFormat(static_cast<DataType>(type), format);
            return;
        }
    }
}

int VertexFormat::getTextureCoordinateCount() const
{
    int count = 0;
    // Stops at the first NONE, so DT_TEX1 in use with DT_TEX0 unused counts 0.
    while (count < 4 && formats[DT_TEX0 + count] != NONE)
        ++count;
    return count;
}

VertexFormat::ElementFormat VertexFormat::getTextureCoordinateFormat(int set) const
{
    if (set < 0 || set > 3)
        return NONE;
    return static_cast<ElementFormat>(formats[DT_TEX0 + set]);
}

int VertexFormat::getVertexSize() const
{
    int size = 0;
    for (int type = 0; type < DT_COUNT; ++type)
    {
        if (formats[type] != NONE)
            size += getAlignedElementSize(static_cast<ElementFormat>(formats[type]), elementAlignment);
    }
    return roundUp(size, vertexAlignment);
}

std::string VertexFormat::toString() const
{
    std::string text = "(";
    for (int type = 0; type < DT_COUNT; ++type)
    {
        if (formats[type] == NONE)
            continue;
        // The text is longer than "(" only after an entry, so the separator comes before every
        // entry but the first. No used types gives "()".
        if (text.size() > 1)
            text += ", ";
        text += DATA_TYPE_NAMES[type];
        text += '=';
        text += ELEMENT_FORMAT_NAMES[formats[type]];
    }
    text += ')';
    return text;
}

bool VertexFormat::operator==(const VertexFormat& other) const
{
    // Compares only the element formats; the alignments are ignored.
    return std::equal(formats, formats + DT_COUNT, other.formats);
}

int VertexFormat::getElementSize(ElementFormat format)
{
    return isElementFormat(format) ? ELEMENTS[format].size : 0;
}

int VertexFormat::getAlignedElementSize(ElementFormat format, int alignment)
{
    return roundUp(getElementSize(format), alignment);
}

int VertexFormat::getComponentCount(ElementFormat format)
{
    return isElementFormat(format) ? ELEMENTS[format].components : 0;
}

int VertexFormat::getStreamSize(int count, ElementFormat format)
{
    // Computed in 64 bits so a large count cannot overflow before the check. For example, 3 V3_16
    // elements take 18 bytes, rounded to 20. NONE gives 0.
    const int64_t bytes = (static_cast<int64_t>(count) * getElementSize(format) + 3) / 4 * 4;
    if (count < 0 || bytes > INT_MAX)
        throw GraphicsException(lang::Format("Invalid vertex stream size: {0} elements", count));
    return static_cast<int>(bytes);
}

const char* VertexFormat::getDataTypeName(DataType type)
{
    return isDataType(type) ? DATA_TYPE_NAMES[type] : "";
}

const char* VertexFormat::getElementFormatName(ElementFormat format)
{
    return isElementFormat(format) ? ELEMENT_FORMAT_NAMES[format] : "";
}

VertexFormat::DataType VertexFormat::findDataType(const std::string& name)
{
    for (int type = 0; type < DT_COUNT; ++type)
    {
        if (name == DATA_TYPE_NAMES[type])
            return static_cast<DataType>(type);
    }
    return DT_COUNT;
}

VertexFormat::ElementFormat VertexFormat::findElementFormat(const std::string& name)
{
    for (int format = 0; format < ELEMENTFORMAT_COUNT; ++format)
    {
        if (name == ELEMENT_FORMAT_NAMES[format])
            return static_cast<ElementFormat>(format);
    }
    return ELEMENTFORMAT_COUNT;
}

float4 VertexFormat::readElement(ElementFormat format, const void* src)
{
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    // NONE and out-of-range formats read as all zeros without touching src.
    if (!isElementFormat(format) || format == NONE)
        return float4(v[0], v[1], v[2], v[3]);

    const ElementInfo& info = ELEMENTS[format];
    const uint8_t* p = static_cast<const uint8_t*>(src);
    switch (info.type)
    {
    case FLOAT32:
        std::memcpy(v, p, sizeof(float) * info.components);
        break;
    case INT16:
        for (int i = 0; i < info.components; ++i)
            v[i] = static_cast<int16_t>(readUint16(p + 2 * i));
        break;
    case INT8:
        for (int i = 0; i < info.components; ++i)
            v[i] = static_cast<int8_t>(p[i]);
        break;
    case PACKED5:
    {
        const uint16_t word = readUint16(p);
        // Fields read as unsigned 0 to 31 and w as 0 or 1; the word 0x8421 gives (1, 1, 1, 1).
        v[0] = static_cast<float>(word & 31);
        v[1] = static_cast<float>((word >> 5) & 31);
        v[2] = static_cast<float>((word >> 10) & 31);
        v[3] = (word & 0x8000) ? 1.f : 0.f;
        break;
    }
    case HALF:
        for (int i = 0; i < info.components; ++i)
            v[i] = halfToFloat(readUint16(p + 2 * i));
        break;
    }
    return float4(v[0], v[1], v[2], v[3]);
}

void VertexFormat::writeElement(ElementFormat format, const float4& value, void* dst)
{
    if (!isElementFormat(format) || format == NONE)
        return;

    const ElementInfo& info = ELEMENTS[format];
    const float v[4] = {value.x, value.y, value.z, value.w};
    uint8_t* p = static_cast<uint8_t*>(dst);
    switch (info.type)
    {
    case FLOAT32:
        std::memcpy(p, v, sizeof(float) * info.components);
        break;
    case INT16:
        for (int i = 0; i < info.components; ++i)
            writeUint16(p + 2 * i, static_cast<uint16_t>(truncate(v[i])));
        break;
    case INT8:
        for (int i = 0; i < info.components; ++i)
            p[i] = static_cast<uint8_t>(truncate(v[i]));
        break;
    case PACKED5:
        // Each of x, y, z is masked to 5 bits, so 33 stores 1. w sets bit 15 only if it is nonzero
        // after truncation, so 0.5 clears it.
        writeUint16(p, static_cast<uint16_t>((truncate(v[0]) & 31) | ((truncate(v[1]) & 31) << 5) |
                                             ((truncate(v[2]) & 31) << 10) |
                                             (truncate(v[3]) != 0 ? 0x8000 : 0)));
        break;
    case HALF:
        for (int i = 0; i < info.components; ++i)
            writeUint16(p + 2 * i, floatToHalf(v[i]));
        break;
    }
}

void VertexFormat::copyElements(void* dst, int count, const void* src, int dstStride, ElementFormat dstFormat,
                                int srcStride, ElementFormat srcFormat)
{
    if (count <= 0)
        return;
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);

    if (dstFormat == srcFormat)
    {
        const int size = getElementSize(srcFormat);
        // NONE and unknown formats copy nothing.
        if (size == 0)
            return;
        // Packed on both sides, the whole run is a single memcpy.
        if (dstStride == size && srcStride == size)
        {
            std::memcpy(d, s, static_cast<size_t>(count) * size);
            return;
        }
        for (int i = 0; i < count; ++i, d += dstStride, s += srcStride)
            std::memcpy(d, s, static_cast<size_t>(size));
        return;
    }

    // Gives the same bytes as the general loop, without the float4 round trip.
    if (srcFormat == V4_32 && dstFormat == V4_8)
    {
        float4sToBytes(d, s, count, dstStride, srcStride);
        return;
    }
    // Each element is converted on its own: components the source lacks read as 0, and those the
    // destination lacks are dropped.
    for (int i = 0; i < count; ++i, d += dstStride, s += srcStride)
        writeElement(dstFormat, readElement(srcFormat, s), d);
}

void VertexFormat::copyElementsScaleBias(int count, const void* src, const float4& bias, void* dst,
                                         int dstStride, ElementFormat dstFormat, int srcStride,
                                         ElementFormat srcFormat, const float4& scale)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    // A count of 0 or less skips the loop. Components are scaled and then biased, each by its own
    // scale and bias.
    for (int i = 0; i < count; ++i, d += dstStride, s += srcStride)
    {
        const float4 v = readElement(srcFormat, s);
        writeElement(dstFormat,
                     float4(v.x * scale.x + bias.x, v.y * scale.y + bias.y, v.z * scale.z + bias.z,
                            v.w * scale.w + bias.w),
                     d);
    }
}

void VertexFormat::computeBounds(const void* positions, ElementFormat format, int count,
                                 const float4& scaleBias, float4& outMin, float4& outMax, float& outRadius)
{
    // Checked before the format, so a count of 0 zeroes the outputs for any format.
    if (count <= 0)
    {
        outMin = float4(0.f, 0.f, 0.f, 0.f);
        outMax = float4(0.f, 0.f, 0.f, 0.f);
        outRadius = 0.f;
        return;
    }
    // Only these three position formats are measured; any other leaves outputs untouched.
    if (format != V3_32 && format != V3_16 && format != V3_16F)
        return;

    const uint8_t* p = static_cast<const uint8_t*>(positions);
    const int size = getElementSize(format);
    const float s = scaleBias.x;
    auto transformed = [&](int i)
    {
        const float4 v = readElement(format, p + static_cast<ptrdiff_t>(i) * size);
        return float4(v.x * s + scaleBias.y, v.y * s + scaleBias.z, v.z * s + scaleBias.w, 0.f);
    };

    // The scan runs over untransformed values. Its min and max are transformed once afterwards,
    // with the same s on every axis.
    float4 lo = readElement(format, p);
    float4 hi = lo;
    for (int i = 1; i < count; ++i)
    {
        const float4 v = readElement(format, p + static_cast<ptrdiff_t>(i) * size);
        for (int c = 0; c < 3; ++c)
        {
            if (v[c] < lo[c])
                lo[c] = v[c];
            if (v[c] > hi[c])
                hi[c] = v[c];
        }
    }
    outMin = float4(lo.x * s + scaleBias.y, lo.y * s + scaleBias.z, lo.z * s + scaleBias.w, 0.f);
    outMax = float4(hi.x * s + scaleBias.y, hi.y * s + scaleBias.z, hi.z * s + scaleBias.w, 0.f);

    // The radius is measured from the box centre, not the smallest enclosing sphere. Squared
    // distances are compared, with one sqrt at the end.
    const float cx = (outMin.x + outMax.x) * 0.5f;
    const float cy = (outMin.y + outMax.y) * 0.5f;
    const float cz = (outMin.z + outMax.z) * 0.5f;
    float largest = 0.f;
    for (int i = 0; i < count; ++i)
    {
        const float4 t = transformed(i);
        const float dx = t.x - cx, dy = t.y - cy, dz = t.z - cz;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d > largest)
            largest = d;
    }
    outRadius = std::sqrt(largest);
}

} // namespace gfx
