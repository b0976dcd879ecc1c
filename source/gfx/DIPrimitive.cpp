/*
 * A CPU-side primitive that keeps all its vertex streams and its 16-bit indices in one zeroed
 * block, converting between each stream's stored element format and float4 on every set and get.
 * create checks the counts, clears the old contents and lays the block out anew; the setters,
 * getters and raw stream accessors then work inside that layout. countUsedBones compacts the bone
 * indices into a palette kept as user data, and the sort functions reorder index triples by the
 * squared distance of each triangle's centre from a reference point, reusing a caller-owned
 * scratch buffer.
 */
#include "gfx/DIPrimitive.h"

#include "gfx/GraphicsException.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace gfx
{

namespace
{

// Float nearest one third, used to average the three corners of a triangle.
const float THIRD = 0.33333334f;

// One sort key per triangle: its squared distance and its triangle number, held in 16 bits.
struct SortEntry
{
    float key;
    uint16_t triangle;
};

// Matrix times column vector (m·v), unlike boneApply, which multiplies a row vector by the matrix.
float4 column(const float4x4& m, const float4& v)
{
    return float4(m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3] * v.w,
                  m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3] * v.w,
                  m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3] * v.w,
                  m.m[3][0] * v.x + m.m[3][1] * v.y + m.m[3][2] * v.z + m.m[3][3] * v.w);
}

// Row-vector convention: translation in row 3.
float3 boneApply(const float4x4& b, float x, float y, float z)
{
    // The point is taken with w = 1, so row 3 adds the translation.
    return float3(x * b.m[0][0] + y * b.m[1][0] + z * b.m[2][0] + b.m[3][0],
                  x * b.m[0][1] + y * b.m[1][1] + z * b.m[2][1] + b.m[3][1],
                  x * b.m[0][2] + y * b.m[1][2] + z * b.m[2][2] + b.m[3][2]);
}

} // namespace

// The scale-bias (1, 0, 0, 0) is the value setScaleBias treats as the default, which is why
// scaleBiasDefault starts true.
DIPrimitive::DIPrimitive(Context* context)
    : Primitive(context), rect(1, 0, 0, 0), scaleBias(1, 0, 0, 0), boundsMin(0, 0, 0), boundsMax(0, 0, 0),
      boundsRadius(0), block(nullptr), streams(), indices(nullptr), userData(nullptr), vertexCount(0),
      indexCount(0), vertexRangeBegin(0), vertexRangeEnd(0), indexRangeBegin(0), indexRangeEnd(0), format(),
      userDataLength(0), scaleBiasDefault(true)
{
}

// reset frees the user data and freeBlock frees the block that holds the streams and indices; both
// are needed to release everything.
DIPrimitive::~DIPrimitive()
{
    reset();
    freeBlock();
}

// Clears counts, ranges, format and user data but keeps the block; clear also frees the block.
void DIPrimitive::reset()
{
    userDataLength = 0;
    format = VertexFormat();
    vertexCount = 0;
    indexCount = 0;
    vertexRangeBegin = vertexRangeEnd = 0;
    indexRangeBegin = indexRangeEnd = 0;
    delete[] userData;
    userData = nullptr;
}

void DIPrimitive::clear()
{
    reset();
    freeBlock();
}

// Both counts are checked before any state changes, so a throw leaves the previous contents
// intact.
void DIPrimitive::create(const VertexFormat& newFormat, int newVertexCount, int newIndexCount)
{
    // A wrapped 16-bit capacity would be a primitive with no room at all.
    if (newIndexCount < 0 || newIndexCount > MAX_INDICES)
        throw GraphicsException(
            lang::Format("Index count {0} is outside 0 to {1}", newIndexCount, MAX_INDICES));
    if (newVertexCount < 0)
        throw GraphicsException(lang::Format("Negative vertex count {0}", newVertexCount));
    // Old user data and block go first; the new primitive then covers its whole vertex and index
    // range.
    reset();
    freeData();
    format = newFormat;
    vertexCount = newVertexCount;
    vertexRangeBegin = 0;
    vertexRangeEnd = newVertexCount;
    indexCount = newIndexCount;
    indexRangeBegin = 0;
    indexRangeEnd = newIndexCount;
    allocateData(newFormat, newVertexCount, newIndexCount);
}

// Bytes between consecutive elements of a stream: the stored format's size rounded up to the
// format's element alignment.
int DIPrimitive::strideOf(int dataType) const
{
    return VertexFormat::getAlignedElementSize(
        format.getFormat(static_cast<VertexFormat::DataType>(dataType)), format.getElementAlignment());
}

// Lays the block out in stream-type order: each used stream takes stride times vertex count bytes,
// then the indices take 2 bytes each. With 4 vertices, a 16-byte position stride and a 4-byte
// diffuse stride as the only used streams, positions start at 0, colours at 64 and indices at 80.
void DIPrimitive::allocateData(const VertexFormat& newFormat, int newVertexCount, int newIndexCount)
{
    freeBlock();
    const int alignment = newFormat.getElementAlignment();
    size_t size = 0;
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
        size += static_cast<size_t>(VertexFormat::getAlignedElementSize(
                    newFormat.getFormat(static_cast<VertexFormat::DataType>(t)), alignment)) *
                static_cast<size_t>(newVertexCount);
    size += 2 * static_cast<size_t>(newIndexCount);
    // At least one byte, so the block is never null even with no vertices and no indices; ()
    // zeroes it.
    block = new uint8_t[size == 0 ? 1 : size]();
    size_t position = 0;
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
    {
        const VertexFormat::ElementFormat f = newFormat.getFormat(static_cast<VertexFormat::DataType>(t));
        // Streams of unused types stay null (freeBlock cleared them), which the setters and
        // getters read as "absent".
        if (f == VertexFormat::NONE)
            continue;
        streams[t] = block + position;
        position += static_cast<size_t>(VertexFormat::getAlignedElementSize(f, alignment)) *
                    static_cast<size_t>(newVertexCount);
    }
    indices = newIndexCount > 0 ? reinterpret_cast<uint16_t*>(block + position) : nullptr;
}

void DIPrimitive::freeData()
{
    freeBlock();
}

// Nulls every stream pointer and the index pointer together with the block, so none points into
// freed memory.
void DIPrimitive::freeBlock()
{
    delete[] block;
    block = nullptr;
    for (uint8_t*& s : streams)
        s = nullptr;
    indices = nullptr;
}

// The sum is taken in 64 bits so a huge first plus count cannot wrap past the check; the end goes
// to the message as a double for the same reason.
void DIPrimitive::checkVertices(int first, int count) const
{
    if (first < 0 || count < 0 || static_cast<int64_t>(first) + count > vertexCount)
        throw GraphicsException(lang::Format("Vertices {0} to {1} outside the primitive's {2}", first,
                                             static_cast<double>(first) + count, vertexCount));
}

void DIPrimitive::checkIndices(int first, int count) const
{
    if (first < 0 || count < 0 || static_cast<int64_t>(first) + count > indexCount)
        throw GraphicsException(lang::Format("Indices {0} to {1} outside the primitive's {2}", first,
                                             static_cast<double>(first) + count, indexCount));
}

// Writes count tightly packed elements of sourceFormat, converted into the stream's own format and
// stride.
void DIPrimitive::setVertexData(VertexFormat::DataType dataType, int first, const void* source,
                                VertexFormat::ElementFormat sourceFormat, int count)
{
    // An unknown type or an absent stream is ignored without a range check or an error.
    if (dataType < 0 || dataType >= VertexFormat::DT_COUNT || streams[dataType] == nullptr)
        return;
    checkVertices(first, count);
    if (count == 0)
        return;
    const int stride = strideOf(dataType);
    const VertexFormat::ElementFormat f = format.getFormat(dataType);
    VertexFormat::convertElements(streams[dataType] + static_cast<size_t>(first) * stride, count, source,
                                  stride, f, VertexFormat::getElementSize(sourceFormat), sourceFormat);
}

// Unlike setVertexData, the range is checked first, even for an absent stream.
void DIPrimitive::getVertexData(VertexFormat::DataType dataType, int first, float4* destination,
                                int count) const
{
    checkVertices(first, count);
    // An absent or unknown stream reads as zero vectors, so callers always get count filled
    // entries.
    if (dataType < 0 || dataType >= VertexFormat::DT_COUNT || streams[dataType] == nullptr)
    {
        for (int i = 0; i < count; ++i)
            destination[i] = float4(0, 0, 0, 0);
        return;
    }
    if (count == 0)
        return;
    const int stride = strideOf(dataType);
    VertexFormat::convertElements(destination, count, streams[dataType] + static_cast<size_t>(first) * stride,
                                  sizeof(float4), VertexFormat::V4_32, stride, format.getFormat(dataType));
}

void DIPrimitive::setPositions(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_POSITION, first, p, VertexFormat::V4_32, count);
}
void DIPrimitive::setTransformedPositions(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_POSITIONT, first, p, VertexFormat::V4_32, count);
}
void DIPrimitive::setNormals(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_NORMAL, first, p, VertexFormat::V4_32, count);
}
void DIPrimitive::setDiffuseColours(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_DIFFUSE, first, p, VertexFormat::V4_32, count);
}
void DIPrimitive::setSpecularColours(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_SPECULAR, first, p, VertexFormat::V4_32, count);
}
void DIPrimitive::setTangents(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_TANGENT, first, p, VertexFormat::V4_32, count);
}
void DIPrimitive::setBoneWeights(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_BONEWEIGHTS, first, p, VertexFormat::V4_32, count);
}
void DIPrimitive::setBoneIndices(int first, const float4* p, int count)
{
    setVertexData(VertexFormat::DT_BONEINDICES, first, p, VertexFormat::V4_32, count);
}
// Only sets 0 to 3 exist, mapped onto DT_TEX0 onward; any other set is ignored.
void DIPrimitive::setTextureCoordinates(int first, int set, const float4* p, int count)
{
    if (set < 0 || set > 3)
        return;
    setVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set), first, p,
                  VertexFormat::V4_32, count);
}

void DIPrimitive::getPositions(int first, float4* p, int count) const
{
    getVertexData(VertexFormat::DT_POSITION, first, p, count);
}
void DIPrimitive::getNormals(int first, float4* p, int count) const
{
    getVertexData(VertexFormat::DT_NORMAL, first, p, count);
}
void DIPrimitive::getDiffuseColours(int first, float4* p, int count) const
{
    getVertexData(VertexFormat::DT_DIFFUSE, first, p, count);
}
void DIPrimitive::getSpecularColours(int first, float4* p, int count) const
{
    getVertexData(VertexFormat::DT_SPECULAR, first, p, count);
}
void DIPrimitive::getTangents(int first, float4* p, int count) const
{
    getVertexData(VertexFormat::DT_TANGENT, first, p, count);
}
void DIPrimitive::getBoneWeights(int first, float4* p, int count) const
{
    getVertexData(VertexFormat::DT_BONEWEIGHTS, first, p, count);
}
void DIPrimitive::getBoneIndices(int first, float4* p, int count) const
{
    getVertexData(VertexFormat::DT_BONEINDICES, first, p, count);
}
// An invalid set is passed as DT_COUNT, which getVertexData answers with zeros.
void DIPrimitive::getTextureCoordinates(int first, int set, float4* p, int count) const
{
    getVertexData(set < 0 || set > 3 ? VertexFormat::DT_COUNT
                                     : static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set),
                  first, p, count);
}

// The default flag is set only on an exact match with (1, 0, 0, 0).
void DIPrimitive::setScaleBias(const float4& value)
{
    scaleBias = value;
    scaleBiasDefault = value.x == 1.0f && value.y == 0.0f && value.z == 0.0f && value.w == 0.0f;
}

// sourceType is the byte width of each source index: 1, 2 or 4; any other width is ignored.
void DIPrimitive::setIndices(int first, const void* source, int sourceType, int count)
{
    if (sourceType != 1 && sourceType != 2 && sourceType != 4)
        return;
    checkIndices(first, count);
    // Each value is read with memcpy, so the source needs no alignment; 4-byte values keep only
    // their low 16 bits, turning 70000 into 4464.
    uint16_t* dst = indices + first;
    for (int i = 0; i < count; ++i)
    {
        if (sourceType == 1)
            dst[i] = static_cast<const uint8_t*>(source)[i];
        else if (sourceType == 2)
            std::memcpy(dst + i, static_cast<const uint8_t*>(source) + 2 * i, 2);
        else
        {
            uint32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(source) + 4 * i, 4);
            dst[i] = static_cast<uint16_t>(v);
        }
    }
}

void DIPrimitive::setIndices(int first, const int32_t* source, int count)
{
    setIndices(first, source, 4, count);
}

// Widens each stored 16-bit index to 32 bits.
void DIPrimitive::getIndices(int first, int32_t* destination, int count) const
{
    checkIndices(first, count);
    for (int i = 0; i < count; ++i)
        destination[i] = indices[first + i];
}

// The previous data is freed first; the bytes are copied, so the caller keeps its buffer.
void DIPrimitive::setUserData(const void* data, int length)
{
    delete[] userData;
    userData = nullptr;
    userDataLength = static_cast<uint8_t>(length);
    if (userDataLength > 0)
    {
        userData = new uint8_t[userDataLength];
        std::memcpy(userData, data, userDataLength);
    }
}

// Replaces each vertex's bone indices with slots in a palette of only the bones actually used, and
// stores that palette as user data. Primitives without a bone-index stream are left as they are.
void DIPrimitive::countUsedBones()
{
    if (!format.isUsed(VertexFormat::DT_BONEINDICES))
        return;
    std::vector<float4> weights(static_cast<size_t>(vertexCount));
    std::vector<float4> bones(static_cast<size_t>(vertexCount));
    getBoneWeights(0, weights.data(), vertexCount);
    getBoneIndices(0, bones.data(), vertexCount);
    bool used[256] = {};
    for (int v = 0; v < vertexCount; ++v)
        for (int k = 0; k < 4; ++k)
        {
            const int bone = static_cast<int>(bones[v][k]);
            // A bone counts as used only where its weight is positive and its index lies in 0 to
            // 255.
            if (weights[v][k] > 0.0f && bone >= 0 && bone < 256)
                used[bone] = true;
        }
    uint8_t palette[256];
    int place[256];
    int count = 0;
    // Builds the palette in ascending bone order and maps each used bone to its slot: if only
    // bones 3 and 7 are used, the palette is {3, 7} and indices 3 and 7 become 0 and 1.
    for (int b = 0; b < 256; ++b)
    {
        place[b] = 0;
        if (used[b])
        {
            place[b] = count;
            palette[count++] = static_cast<uint8_t>(b);
        }
    }
    setUserData(palette, count);
    for (int v = 0; v < vertexCount; ++v)
        for (int k = 0; k < 4; ++k)
        {
            const int bone = static_cast<int>(bones[v][k]);
            // Unused bones and out-of-range indices all map to slot 0.
            bones[v][k] = bone >= 0 && bone < 256 ? static_cast<float>(place[bone]) : 0.0f;
        }
    setBoneIndices(0, bones.data(), vertexCount);
}

// Raw access to one stream: its data pointer and stride, or null and 0 when the stream is absent
// or the type is unknown.
void DIPrimitive::getVertexStream(VertexFormat::DataType dataType, void** data, int* stride)
{
    const bool present = dataType >= 0 && dataType < VertexFormat::DT_COUNT && streams[dataType] != nullptr;
    *data = present ? streams[dataType] : nullptr;
    *stride = present ? strideOf(dataType) : 0;
}

// Indices are always 16-bit, so the stride is 2; data is null when the primitive has no indices.
void DIPrimitive::getIndexStream(void** data, int* stride)
{
    *data = indices;
    *stride = 2;
}

void DIPrimitive::setBounds(const float3& minimum, const float3& maximum, float radius)
{
    boundsMin = minimum;
    boundsMax = maximum;
    boundsRadius = radius;
}

// Reorders whole index triples by the squared distance of each triangle's centre from reference,
// largest first when descending. Indices beyond the last full triple keep their place.
void DIPrimitive::sortTriangles(std::vector<uint8_t>& scratch, DIPrimitive* p, const float4& reference,
                                const float4x4& matrix, const float4x4* bones, int boneCount, bool descending)
{
    const int triangles = p->indexCount / 3;
    if (triangles == 0)
        return;
    const size_t keyBytes = sizeof(SortEntry) * static_cast<size_t>(triangles);
    const size_t copyBytes = 2 * static_cast<size_t>(p->indexCount);
    // The scratch buffer only grows, holding the keys first and then a copy of the indices, so
    // repeated sorts reuse its memory.
    if (scratch.size() < keyBytes + copyBytes)
        scratch.resize(keyBytes + copyBytes);
    SortEntry* entries = reinterpret_cast<SortEntry*>(scratch.data());
    uint16_t* copy = reinterpret_cast<uint16_t*>(scratch.data() + keyBytes);

    const VertexFormat::ElementFormat positionFormat = p->format.getFormat(VertexFormat::DT_POSITION);
    const uint8_t* positions = p->streams[VertexFormat::DT_POSITION];
    const int positionStride = p->strideOf(VertexFormat::DT_POSITION);
    // The skinned path needs bones, a positive bone count and a bone-weight stream; otherwise the
    // matrix path is used.
    const bool skinned = bones != nullptr && boneCount > 0 && p->format.isUsed(VertexFormat::DT_BONEWEIGHTS);
    const uint8_t* weightStream = p->streams[VertexFormat::DT_BONEWEIGHTS];
    const uint8_t* boneStream = p->streams[VertexFormat::DT_BONEINDICES];
    const int weightStride = p->strideOf(VertexFormat::DT_BONEWEIGHTS);
    const int boneStride = p->strideOf(VertexFormat::DT_BONEINDICES);

    auto positionOf = [&](int vertex)
    {
        // A missing position stream or an index past the last vertex reads as the origin.
        if (positions == nullptr || vertex >= p->vertexCount)
            return float4(0, 0, 0, 0);
        return VertexFormat::readElement(positionFormat,
                                         positions + static_cast<size_t>(vertex) * positionStride);
    };

    for (int t = 0; t < triangles; ++t)
    {
        entries[t].triangle = static_cast<uint16_t>(t);
        const int v[3] = {p->indices[3 * t], p->indices[3 * t + 1], p->indices[3 * t + 2]};
        float key;
        if (!skinned)
        {
            // Unskinned: the centroid with w = 1 goes through matrix as a column vector; the key
            // adds (w − 1)² to the squared distance and ignores the reference's w.
            const float4 a = positionOf(v[0]), b = positionOf(v[1]), c = positionOf(v[2]);
            float4 centre((a.x + b.x + c.x) * THIRD, (a.y + b.y + c.y) * THIRD, (a.z + b.z + c.z) * THIRD,
                          1.0f);
            const float4 m = column(matrix, centre);
            const float dx = m.x - reference.x, dy = m.y - reference.y, dz = m.z - reference.z,
                        dw = m.w - 1.0f;
            key = dx * dx + dy * dy + dz * dz + dw * dw;
        }
        else
        {
            // Skinned: matrix is not used. Each corner is blended from two bones only, the first
            // with weight w.x and the second with 1 − w.x, and a corner past the last vertex adds
            // nothing.
            float3 centre(0, 0, 0);
            for (int i = 0; i < 3; ++i)
            {
                if (v[i] >= p->vertexCount)
                    continue;
                const float4 pos = positionOf(v[i]);
                const float4 w =
                    weightStream
                        ? VertexFormat::readElement(p->format.getFormat(VertexFormat::DT_BONEWEIGHTS),
                                                    weightStream + static_cast<size_t>(v[i]) * weightStride)
                        : float4(0, 0, 0, 0);
                const float4 bi =
                    boneStream
                        ? VertexFormat::readElement(p->format.getFormat(VertexFormat::DT_BONEINDICES),
                                                    boneStream + static_cast<size_t>(v[i]) * boneStride)
                        : float4(0, 0, 0, 0);
                const float weight[2] = {w.x, 1.0f - w.x};
                const float boneIndex[2] = {bi.x, bi.y};
                for (int k = 0; k < 2; ++k)
                {
                    const float index = boneIndex[k];
                    // NaN and out-of-range indices name no bone.
                    if (!(index >= 0.0f && index < static_cast<float>(boneCount)))
                        continue;
                    // Each bone contributes one third of its weighted transformed corner, so the
                    // sum is the centroid of the skinned corners.
                    const float3 q = boneApply(bones[static_cast<int>(index)], pos.x, pos.y, pos.z);
                    const float f = THIRD * weight[k];
                    centre.x += f * q.x;
                    centre.y += f * q.y;
                    centre.z += f * q.z;
                }
            }
            const float dx = centre.x - reference.x, dy = centre.y - reference.y, dz = centre.z - reference.z;
            // Squared 3D distance, with no w term.
            key = dx * dx + dy * dy + dz * dz;
        }
        entries[t].key = key;
    }

    // std::sort is not stable, so triangles with equal keys may end in any order.
    if (descending)
        std::sort(entries, entries + triangles,
                  [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; });
    else
        std::sort(entries, entries + triangles,
                  [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });

    // Triangles are gathered into the copy in sorted order and then written back, since
    // rearranging the index array in place would overwrite triples not yet moved.
    for (int t = 0; t < triangles; ++t)
        std::memcpy(copy + 3 * t, p->indices + 3 * entries[t].triangle, 6);
    std::memcpy(p->indices, copy, 6 * static_cast<size_t>(triangles));
}

// Farthest triangles first.
void DIPrimitive::sortBackToFront(std::vector<uint8_t>& scratch, DIPrimitive* p, const float4& camera,
                                  const float4x4& world, const float4x4* bones, int boneCount)
{
    sortTriangles(scratch, p, camera, world, bones, boneCount, true);
}

// Nearest triangles first.
void DIPrimitive::sortFrontToBack(std::vector<uint8_t>& scratch, DIPrimitive* p, const float4& camera,
                                  const float4x4& world, const float4x4* bones, int boneCount)
{
    sortTriangles(scratch, p, camera, world, bones, boneCount, false);
}

namespace
{

// Centre of the axis-aligned box around all positions, in the primitive's own space; the origin
// when there are no vertices.
float4 boxCentre(const DIPrimitive* p)
{
    float3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const int n = p->getVertexCount();
    if (n == 0)
        return float4(0, 0, 0, 0);
    std::vector<float4> positions(static_cast<size_t>(n));
    p->getPositions(0, positions.data(), n);
    for (const float4& q : positions)
    {
        lo.x = std::min(lo.x, q.x);
        lo.y = std::min(lo.y, q.y);
        lo.z = std::min(lo.z, q.z);
        hi.x = std::max(hi.x, q.x);
        hi.y = std::max(hi.y, q.y);
        hi.z = std::max(hi.z, q.z);
    }
    return float4((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f);
}

} // namespace

// Distances are measured from the box centre in the primitive's own space (identity matrix, no
// skinning); nearest first.
void DIPrimitive::sortInsideOut(std::vector<uint8_t>& scratch, DIPrimitive* p)
{
    sortTriangles(scratch, p, boxCentre(p), float4x4(1.0f), nullptr, 0, false);
}

// As sortInsideOut but farthest from the box centre first.
void DIPrimitive::sortOutsideIn(std::vector<uint8_t>& scratch, DIPrimitive* p)
{
    sortTriangles(scratch, p, boxCentre(p), float4x4(1.0f), nullptr, 0, true);
}

// Modes 1 to 4 pick back-to-front, front-to-back, inside-out and outside-in; any other mode leaves
// the order unchanged.
void DIPrimitive::sort(int mode, std::vector<uint8_t>& scratch, DIPrimitive* p, const float4& camera,
                       const float4x4& world, const float4x4* bones, int boneCount)
{
    switch (mode)
    {
    case 1:
        sortBackToFront(scratch, p, camera, world, bones, boneCount);
        break;
    case 2:
        sortFrontToBack(scratch, p, camera, world, bones, boneCount);
        break;
    case 3:
        sortInsideOut(scratch, p);
        break;
    case 4:
        sortOutsideIn(scratch, p);
        break;
    default:
        break;
    }
}

} // namespace gfx
