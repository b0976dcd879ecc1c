/*
 * Keeps a primitive's vertex and index data in CPU memory so tests can read back exactly what the
 * code under test wrote. allocateData sizes one byte stream per vertex data type from the format
 * and resets the ranges. The typed setters all go through setVertexData, which converts float4
 * values into the stored element format. The getters go through getVertexData, which decodes the
 * values and zero-fills anything outside the data. lock, unlock and the setters maintain lockMode,
 * writesOutsideLock and pendingUpload. render turns the current range, the decoded streams, the
 * shader's parameters and the context's scissor into a FakeDraw in the context's draws.
 */
#include "support/FakePrimitive.h"

#include "gfx/GraphicsException.h"
#include "support/FakeContext.h"
#include "support/FakeShader.h"

#include <cstring>

using gfx::VertexFormat;

namespace test
{

// vertexCount starts at 0 and allocateData then sets it along with the streams; scaleBias starts
// at (1,0,0,0), the value isScaleBiasDefault checks for.
FakePrimitive::FakePrimitive(FakeContext* context, int type, const VertexFormat& format, int vertexCount,
                             int indexCount)
    : gfx::Primitive(context), lockMode(0), writesOutsideLock(0), pendingUpload(false), type(type),
      vertexCount(0), vertexRangeBegin(0), vertexRangeEnd(0), indexRangeBegin(0), indexRangeEnd(0),
      scaleBias(1, 0, 0, 0), rect(0, 0, 0, 0), boundsMin(0, 0, 0), boundsMax(0, 0, 0), boundsRadius(0)
{
    allocateData(format, vertexCount, indexCount);
}

FakePrimitive::~FakePrimitive() {}

FakeContext* FakePrimitive::fakeContext() const
{
    return static_cast<FakeContext*>(context);
}

// Reallocates the storage, which zeroes all vertex and index data and resets the ranges; lock
// state, user data, shader and bounds stay as they were.
void FakePrimitive::reuse(int type, const VertexFormat& format, int vertexCount, int indexCount)
{
    this->type = type;
    allocateData(format, vertexCount, indexCount);
}

void FakePrimitive::allocateData(const VertexFormat& format, int vertexCount, int indexCount)
{
    this->format = format;
    this->vertexCount = vertexCount;
    // Every data type gets a stream sized vertexCount times the element size of its format, e.g. 4
    // vertices with a 16-byte element give 64 bytes.
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
    {
        const auto type = static_cast<VertexFormat::DataType>(t);
        streams[t].assign(
            static_cast<size_t>(vertexCount) * VertexFormat::getElementSize(format.getFormat(type)), 0);
    }
    indices.assign(static_cast<size_t>(indexCount), 0);
    // The ranges reset to cover all vertices and indices, so a reused primitive renders everything
    // until a caller narrows them.
    vertexRangeBegin = 0;
    vertexRangeEnd = vertexCount;
    indexRangeBegin = 0;
    indexRangeEnd = indexCount;
}

// Leaves the format, ranges and lock state as they are; only the storage and the vertex count are
// cleared.
void FakePrimitive::freeData()
{
    for (std::vector<uint8_t>& s : streams)
        s.clear();
    indices.clear();
    vertexCount = 0;
}

void FakePrimitive::lock(int mode)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("primitive.lock", "(" + std::to_string(mode) + ")");
    // Lock only stores the mode; the mode matters to the next setVertexData and unlock.
    lockMode = mode;
}

void FakePrimitive::unlock()
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("primitive.unlock");
    // Only an unlock after a lock with the LOCK_WRITE bit counts as an upload; unlocking a
    // read-only lock leaves earlier writes pending.
    if (lockMode & LOCK_WRITE)
        pendingUpload = false;
    lockMode = 0;
}

void FakePrimitive::setShader(gfx::Shader* shader)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("primitive.setShader");
    this->shader = shader;
}

// The end is summed in 64 bits, so a huge first, e.g. INT_MAX with count 1, throws instead of
// wrapping to a negative sum that would pass.
void FakePrimitive::checkRange(int first, int count, int size) const
{
    if (first < 0 || count < 0 || static_cast<int64_t>(first) + count > size)
        throw gfx::GraphicsException(lang::Format("fake primitive: write past the end"));
}

void FakePrimitive::setVertexData(VertexFormat::DataType dataType, int first, const void* source,
                                  VertexFormat::ElementFormat sourceFormat, int count)
{
    FakeCallLog& log = fakeContext()->log;
    if (log.isActive())
        log.record("primitive.setVertexData", std::string("(") + VertexFormat::getDataTypeName(dataType) +
                                                  "," + std::to_string(first) + "," +
                                                  VertexFormat::getElementFormatName(sourceFormat) + "," +
                                                  std::to_string(count) + ")");
    const VertexFormat::ElementFormat own = format.getFormat(dataType);
    // A data type the format lacks is dropped silently before the range check, so such writes
    // never throw and never mark data as pending.
    if (own == VertexFormat::NONE)
        return;
    checkRange(first, count, vertexCount);
    // The write still happens; the counter lets a test see writes made without a write lock.
    if (!(lockMode & LOCK_WRITE))
        ++writesOutsideLock;
    pendingUpload = true;
    const int stride = VertexFormat::getElementSize(own);
    // copyElements converts each source element, read at the source format's size, into the stored
    // format at the stream's stride.
    VertexFormat::copyElements(streams[dataType].data() + static_cast<size_t>(first) * stride, count, source,
                               stride, own, VertexFormat::getElementSize(sourceFormat), sourceFormat);
}

void FakePrimitive::setPositions(int first, const float4* positions, int count)
{
    setVertexData(VertexFormat::DT_POSITION, first, positions, VertexFormat::V4_32, count);
}

void FakePrimitive::setTransformedPositions(int first, const float4* positions, int count)
{
    setVertexData(VertexFormat::DT_POSITIONT, first, positions, VertexFormat::V4_32, count);
}

void FakePrimitive::setNormals(int first, const float4* normals, int count)
{
    setVertexData(VertexFormat::DT_NORMAL, first, normals, VertexFormat::V4_32, count);
}

void FakePrimitive::setDiffuseColours(int first, const float4* colours, int count)
{
    setVertexData(VertexFormat::DT_DIFFUSE, first, colours, VertexFormat::V4_32, count);
}

void FakePrimitive::setSpecularColours(int first, const float4* colours, int count)
{
    setVertexData(VertexFormat::DT_SPECULAR, first, colours, VertexFormat::V4_32, count);
}

void FakePrimitive::setTangents(int first, const float4* tangents, int count)
{
    setVertexData(VertexFormat::DT_TANGENT, first, tangents, VertexFormat::V4_32, count);
}

void FakePrimitive::setBoneWeights(int first, const float4* weights, int count)
{
    setVertexData(VertexFormat::DT_BONEWEIGHTS, first, weights, VertexFormat::V4_32, count);
}

void FakePrimitive::setBoneIndices(int first, const float4* indices, int count)
{
    setVertexData(VertexFormat::DT_BONEINDICES, first, indices, VertexFormat::V4_32, count);
}

void FakePrimitive::setTextureCoordinates(int first, int set, const float4* coords, int count)
{
    // Sets outside 0 to 3 are ignored, since only DT_TEX0 to DT_TEX3 are addressed here.
    if (set < 0 || set > 3)
        return;
    setVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set), first, coords,
                  VertexFormat::V4_32, count);
}

void FakePrimitive::setIndices(int first, const void* source, int sourceType, int count)
{
    fakeContext()->log.record("primitive.setIndices");
    // The source width in bytes must be 1, 2 or 4; any other value is logged and then ignored.
    if (sourceType != 1 && sourceType != 2 && sourceType != 4)
        return;
    checkRange(first, count, static_cast<int>(indices.size()));
    for (int i = 0; i < count; ++i)
    {
        // Each index is copied into a zeroed 32-bit value and stored as 16 bits, so values above
        // 65535 keep only their low bits, e.g. 70000 is stored as 4464.
        uint32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(source) + static_cast<size_t>(i) * sourceType,
                    static_cast<size_t>(sourceType));
        indices[first + i] = static_cast<uint16_t>(value);
    }
}

void FakePrimitive::setIndices(int first, const int32_t* source, int count)
{
    fakeContext()->log.record("primitive.setIndices");
    checkRange(first, count, static_cast<int>(indices.size()));
    for (int i = 0; i < count; ++i)
        indices[first + i] = static_cast<uint16_t>(source[i]);
}

void FakePrimitive::setUserData(const void* data, int length)
{
    // Only the low eight bits of the length count, e.g. 300 keeps 44 bytes; a null pointer stores
    // nothing.
    length &= 0xff;
    userData.assign(static_cast<const uint8_t*>(data),
                    static_cast<const uint8_t*>(data) + (data ? length : 0));
}

void FakePrimitive::setBounds(const float3& minimum, const float3& maximum, float radius)
{
    boundsMin = minimum;
    boundsMax = maximum;
    boundsRadius = radius;
}

bool FakePrimitive::isScaleBiasDefault() const
{
    return scaleBias.x == 1 && scaleBias.y == 0 && scaleBias.z == 0 && scaleBias.w == 0;
}

void FakePrimitive::getVertexStream(VertexFormat::DataType dataType, void** data, int* stride)
{
    const VertexFormat::ElementFormat own = format.getFormat(dataType);
    *data = own == VertexFormat::NONE ? nullptr : streams[dataType].data();
    *stride = VertexFormat::getElementSize(own);
}

// Indices are held as 16-bit values, so the stride is 2; the pointer is null when there are no
// indices.
void FakePrimitive::getIndexStream(void** data, int* stride)
{
    *data = indices.empty() ? nullptr : indices.data();
    *stride = 2;
}

void FakePrimitive::getVertexData(VertexFormat::DataType dataType, int first, float4* destination,
                                  int count) const
{
    const VertexFormat::ElementFormat own = format.getFormat(dataType);
    for (int i = 0; i < count; ++i)
    {
        const int v = first + i;
        // Absent types and vertices outside 0 to vertexCount read as zero vectors instead of
        // throwing, so a render over a range past the data still decodes.
        if (own == VertexFormat::NONE || v < 0 || v >= vertexCount)
            destination[i] = float4(0, 0, 0, 0);
        else
            destination[i] = VertexFormat::readElement(
                own, streams[dataType].data() + static_cast<size_t>(v) * VertexFormat::getElementSize(own));
    }
}

void FakePrimitive::getPositions(int first, float4* positions, int count) const
{
    getVertexData(VertexFormat::DT_POSITION, first, positions, count);
}

void FakePrimitive::getNormals(int first, float4* normals, int count) const
{
    getVertexData(VertexFormat::DT_NORMAL, first, normals, count);
}

void FakePrimitive::getDiffuseColours(int first, float4* colours, int count) const
{
    getVertexData(VertexFormat::DT_DIFFUSE, first, colours, count);
}

void FakePrimitive::getSpecularColours(int first, float4* colours, int count) const
{
    getVertexData(VertexFormat::DT_SPECULAR, first, colours, count);
}

void FakePrimitive::getTangents(int first, float4* tangents, int count) const
{
    getVertexData(VertexFormat::DT_TANGENT, first, tangents, count);
}

void FakePrimitive::getBoneWeights(int first, float4* weights, int count) const
{
    getVertexData(VertexFormat::DT_BONEWEIGHTS, first, weights, count);
}

void FakePrimitive::getBoneIndices(int first, float4* indices, int count) const
{
    getVertexData(VertexFormat::DT_BONEINDICES, first, indices, count);
}

void FakePrimitive::getTextureCoordinates(int first, int set, float4* coords, int count) const
{
    if (set < 0 || set > 3)
    {
        for (int i = 0; i < count; ++i)
            coords[i] = float4(0, 0, 0, 0);
        return;
    }
    getVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set), first, coords, count);
}

void FakePrimitive::getIndices(int first, int32_t* destination, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        const int n = first + i;
        // Positions outside the stored indices read as 0 instead of throwing.
        destination[i] = n >= 0 && n < static_cast<int>(indices.size()) ? indices[n] : 0;
    }
}

void FakePrimitive::render()
{
    FakeContext* fake = fakeContext();
    if (fake->log.isActive())
        fake->log.record("primitive.render");
    // Logging and recording are separate switches, so a render can appear in the call log without
    // producing a FakeDraw.
    if (!fake->log.recording)
        return;
    FakeDraw draw;
    draw.primitiveType = type;
    draw.format = format;
    draw.vertexBegin = vertexRangeBegin;
    draw.vertexEnd = vertexRangeEnd;
    // A range whose end is not past its begin draws nothing, e.g. begin 5 and end 3 give 0
    // vertices.
    const int count = vertexRangeEnd > vertexRangeBegin ? vertexRangeEnd - vertexRangeBegin : 0;
    auto decoded = [&](VertexFormat::DataType dataType)
    {
        std::vector<float4> out;
        // Types the format does not use give an empty vector, so tests can tell absent data from
        // zeroed data.
        if (format.isUsed(dataType))
        {
            out.resize(static_cast<size_t>(count));
            getVertexData(dataType, vertexRangeBegin, out.data(), count);
        }
        return out;
    };
    draw.positions = decoded(VertexFormat::DT_POSITION);
    draw.textureCoords = decoded(VertexFormat::DT_TEX0);
    for (int set = 0; set < 4; ++set)
        draw.textureCoordSets[set] = decoded(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set));
    draw.colours = decoded(VertexFormat::DT_DIFFUSE);
    // The raw copy runs only when the whole range lies inside the stream, since unlike
    // getVertexData it has no per-vertex bounds check.
    if (format.isUsed(VertexFormat::DT_DIFFUSE) && count > 0 && vertexRangeBegin >= 0 &&
        vertexRangeEnd <= vertexCount)
    {
        const int size = VertexFormat::getElementSize(format.getFormat(VertexFormat::DT_DIFFUSE));
        const uint8_t* start =
            streams[VertexFormat::DT_DIFFUSE].data() + static_cast<size_t>(vertexRangeBegin) * size;
        draw.colourBytes.assign(start, start + static_cast<size_t>(count) * size);
    }
    draw.shader = shader.get();
    // Parameter snapshots come only from a FakeShader; any other shader leaves the name empty and
    // the pass at -1, and only its pointer is kept.
    if (const FakeShader* s = dynamic_cast<const FakeShader*>(shader.get()))
    {
        draw.shaderName = s->getName();
        draw.pass = s->currentPass;
        draw.floats = s->floats;
        draw.matrices = s->matrices;
        draw.textures.insert(s->textures.begin(), s->textures.end());
    }
    draw.scissor = fake->scissor;
    // Flags a draw made while any lock is held, or with writes not yet followed by a write-locked
    // unlock.
    draw.drawnBeforeUpload = lockMode != 0 || pendingUpload;
    fake->draws.push_back(draw);
}

} // namespace test
