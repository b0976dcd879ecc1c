// One primitive for both OpenGL libraries; the fixed-function library
// compiles this file again in its own namespace (see GLBackEnd.h), where it
// draws through client arrays instead of a program's attributes.

#include "gfx/gl/GL_Primitive.h"

#include "gfx/gl/GL_Context.h"
#ifndef TARVOLO_GL1
#include "gfx/gl/common/ShaderProgram.h"
#endif

#include <cstdint>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

namespace
{

// Indexed by the primitive type; render maps any type outside 0..5 to GL_POINTS.
const GLenum MODES[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

GLenum componentType(int dataType, VertexFormat::ElementFormat element)
{
    const int components = VertexFormat::getComponentCount(element);
    // Bytes per component are the element size divided by the component count; e.g. a 12-byte,
    // 3-component element gives 4 and so GL_FLOAT. Zero components give 0 bytes, so the function
    // returns 0.
    const int bytes = components > 0 ? VertexFormat::getElementSize(element) / components : 0;
    if (bytes == 4)
        return GL_FLOAT;
    if (bytes == 2)
        return element == VertexFormat::V2_16F || element == VertexFormat::V3_16F ||
                       element == VertexFormat::V4_16F
                   ? GL_HALF_FLOAT
                   : GL_SHORT;
    if (bytes == 1)
        return dataType == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
    // 0 marks a layout with no matching GL type; the fixed-function path skips such streams.
    return 0;
}

} // namespace

GL_Primitive::GL_Primitive(GL_Context* context, int type, const VertexFormat& format, int vertexCount,
                           int indexCount, int usage)
    : DIPrimitive(context), glContext(context), shader(), indexBuffer(0), vertexBuffers(), type(type),
      lockMode(0), usage(usage), buffers(buffersAvailable())
{
    // Without buffer objects, usage is forced to client memory, so allocateData creates no buffers
    // and render passes CPU addresses.
    if (!buffers)
        this->usage = USAGE_CLIENT;
    VertexFormat aligned = format;
    // Only a copy is aligned to 4 bytes; the caller's format is left as given.
    aligned.setElementAlignment(4);
    create(aligned, vertexCount, indexCount);
}

GL_Primitive::~GL_Primitive()
{
    freeData();
}

void GL_Primitive::allocateData(const VertexFormat& format, int vertexCount, int indexCount)
{
    DIPrimitive::allocateData(format, vertexCount, indexCount);
    if (usage == USAGE_CLIENT)
        return;
    // Buffer names are only generated here; their contents arrive later through upload on unlock.
    // Only used streams get a buffer, which is what upload's nonzero check relies on.
    if (indexCount > 0)
        genBuffer(&indexBuffer);
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
        if (format.isUsed(static_cast<VertexFormat::DataType>(t)))
            genBuffer(&vertexBuffers[t]);
}

void GL_Primitive::freeData()
{
    // The base class releases the CPU copy first, then the GL buffer names are deleted.
    DIPrimitive::freeData();
    deleteBuffers();
}

void GL_Primitive::deleteBuffers()
{
    deleteBuffer(indexBuffer);
    for (GLuint& buffer : vertexBuffers)
        deleteBuffer(buffer);
}

void GL_Primitive::setShader(Shader* newShader)
{
    shader = newShader;
}

void GL_Primitive::lock(int mode)
{
    lockMode = mode;
}

void GL_Primitive::unlock()
{
    // Client-memory primitives have nothing to upload, because GL reads their CPU arrays at draw
    // time. lockMode is cleared afterwards, so a second unlock uploads nothing.
    if ((lockMode & LOCK_WRITE) != 0 && usage != USAGE_CLIENT)
        upload((lockMode & 4) == 0);
    lockMode = 0;
}

void GL_Primitive::upload(bool withIndices)
{
    if (withIndices && indexBuffer != 0)
    {
        bindElementBuffer(indexBuffer);
        // Indices are 16-bit, matching GL_UNSIGNED_SHORT in render; e.g. 300 indices upload 600
        // bytes.
        bufferData(GL_ELEMENT_ARRAY_BUFFER, 2 * static_cast<GLsizeiptr>(getIndexCount()), indexData());
        // Unbinding afterwards keeps later client-memory draws from having their pointers read as
        // offsets into this buffer.
        bindElementBuffer(0);
    }
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
        if (vertexBuffers[t] != 0)
        {
            bindArrayBuffer(vertexBuffers[t]);
            // Each stream is re-uploaded whole, sized as its stride times the vertex count.
            bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strideOf(t)) * getVertexCount(), stream(t));
            bindArrayBuffer(0);
        }
}

void GL_Primitive::render()
{
    // Nothing here may take a reference: a primitive nobody holds yet would
    // be deleted when it is dropped.
    const int sortMode = shader ? shader->getSortMode() : 0;
    // Triangle count comes from indices when present, else from vertices; e.g. 9 indices give 3.
    // Sorting happens only for triangle lists with at least one triangle and a nonzero sort mode.
    const int triangles = getIndexCount() > 0 ? getIndexCount() / 3 : getVertexCount() / 3;
    if (sortMode != 0 && type == TRIANGLE_LIST && triangles >= 1)
    {
        // The sort is bracketed by lock(3) and unlock. Bit 4 is clear in 3, so any upload unlock
        // performs includes the indices.
        lock(3);
        DepthSortValues& values = glContext->getSortValues();
        DIPrimitive::sort(sortMode, values.scratch, this, values.camera, values.world,
                          values.bones.empty() ? nullptr : values.bones.data(),
                          static_cast<int>(values.bones.size()));
        unlock();
    }

    // With buffers available but client usage, GL_ARRAY_BUFFER is unbound so attribute pointers
    // are read as CPU addresses.
    if (buffers && usage == USAGE_CLIENT)
        bindArrayBuffer(0);
    int enabled[VertexFormat::DT_COUNT];
    const int enabledCount = enableArrays(enabled);

    const GLenum mode = type >= 0 && type < 6 ? MODES[type] : GL_POINTS;
    RenderStatistics& statistics = glContext->statistics;
    if (getIndexCount() > 0)
    {
        if (buffers)
            bindElementBuffer(usage == USAGE_CLIENT ? 0 : indexBuffer);
        const int begin = getIndexRangeBegin();
        const int count = getIndexRangeEnd() - begin;
        // Client mode passes the address of the first index in the range; buffer mode passes a
        // byte offset of 2 * begin, e.g. begin 30 gives offset 60.
        const void* offset = usage == USAGE_CLIENT
                                 ? static_cast<const void*>(indexData() + begin)
                                 : reinterpret_cast<const void*>(static_cast<uintptr_t>(2 * begin));
        if (count > 0)
            glDrawElements(mode, count, GL_UNSIGNED_SHORT, offset);
        statistics.add(RenderStatistics::VERTICES, getVertexRangeEnd() - getVertexRangeBegin());
        statistics.add(RenderStatistics::TRIANGLES, count / 3);
    }
    else
    {
        if (buffers)
            bindElementBuffer(0);
        const int count = getVertexRangeEnd() - getVertexRangeBegin();
        if (count > 0)
            glDrawArrays(mode, getVertexRangeBegin(), count);
        statistics.add(RenderStatistics::VERTICES, count);
        // count - 2 is added for every mode, not only strips and fans.
        statistics.add(RenderStatistics::TRIANGLES, count - 2);
    }
    statistics.add(RenderStatistics::DRAW_CALLS);
    // Turns off exactly what enableArrays reported.
    disableArrays(enabled, enabledCount);
}

const void* GL_Primitive::bindStream(int dataType, int* stride)
{
    void* pointer = nullptr;
    // getVertexStream fills the pointer and stride. In buffer mode the pointer is discarded and
    // null is returned as offset 0 into the now-bound buffer.
    getVertexStream(static_cast<VertexFormat::DataType>(dataType), &pointer, stride);
    if (usage == USAGE_CLIENT)
        return pointer;
    bindArrayBuffer(vertexBuffers[dataType]);
    return nullptr;
}

#ifndef TARVOLO_GL1

int GL_Primitive::enableArrays(int* locations)
{
    ShaderProgram* program = currentProgram;
    // With no current program, no attributes are enabled, and render still issues the draw.
    if (program == nullptr)
        return 0;
    int count = 0;
    const VertexFormat& format = getVertexFormat();
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
    {
        const VertexFormat::ElementFormat element = format.getFormat(static_cast<VertexFormat::DataType>(t));
        if (element == VertexFormat::NONE)
            continue;
        // The program maps each data type to an attribute location; -1 means the program doesn't
        // read that stream.
        const int location = program->getAttributeLocation(t);
        // Three 5-bit fields and a bit: no OpenGL type reads them.
        if (location == -1 || element == VertexFormat::V4_5)
            continue;
        int stride = 0;
        const void* pointer = bindStream(t, &stride);
        const int components = VertexFormat::getComponentCount(element);
        const GLenum glType = componentType(t, element);
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), components, glType,
                              glType == GL_UNSIGNED_BYTE || glType == GL_BYTE ? GL_TRUE : GL_FALSE, stride,
                              pointer);
        // Recorded so disableArrays undoes exactly these attributes.
        locations[count++] = location;
    }
    return count;
}

void GL_Primitive::disableArrays(const int* locations, int count)
{
    for (int i = 0; i < count; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(locations[i]));
}

#else

namespace
{

const int TEXTURE_SETS = 4;

} // namespace

// Returns no attributes: the client arrays are switched through the record.
int GL_Primitive::enableArrays(int*)
{
    const VertexFormat& format = getVertexFormat();
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
    {
        const VertexFormat::ElementFormat element = format.getFormat(static_cast<VertexFormat::DataType>(t));
        const GLenum glType = componentType(t, element);
        // Three 5-bit fields and a bit: no OpenGL type reads them.
        if (element == VertexFormat::NONE || element == VertexFormat::V4_5 || glType == 0)
            continue;
        const int size = VertexFormat::getComponentCount(element);
        int stride = 0;
        const void* pointer = bindStream(t, &stride);
        switch (t)
        {
        case VertexFormat::DT_POSITION:
            setClientArray(GL_VERTEX_ARRAY, true);
            glVertexPointer(size, glType, stride, pointer);
            break;
        case VertexFormat::DT_NORMAL:
            setClientArray(GL_NORMAL_ARRAY, true);
            // glNormalPointer takes no size; normals are always read as three components.
            glNormalPointer(glType, stride, pointer);
            break;
        case VertexFormat::DT_DIFFUSE:
            setClientArray(GL_COLOR_ARRAY, true);
            glColorPointer(size, glType, stride, pointer);
            break;
        case VertexFormat::DT_TEX0:
        case VertexFormat::DT_TEX1:
        case VertexFormat::DT_TEX2:
        case VertexFormat::DT_TEX3:
        {
            const int unit = t - VertexFormat::DT_TEX0;
            setTextureCoordArray(unit, true);
            // glTexCoordPointer applies to the client-active unit, so the unit is selected first.
            setClientActiveTextureUnit(unit);
            glTexCoordPointer(size, glType, stride, pointer);
            break;
        }
        default:
            break;
        }
    }

    // The texture matrices apply the primitive's scale and bias to its sets.
    float4x4 textureMatrix(1.0f);
    if (!isScaleBiasDefault())
    {
        const float4& sb = getScaleBias();
        textureMatrix(0, 0) = sb.x;
        textureMatrix(1, 1) = sb.x;
        // The matrix scales u and v by sb.x and adds sb.y to u and sb.z to v; e.g. sb.x = 0.5 and
        // sb.y = 0.25 map u = 1 to 0.75.
        textureMatrix(0, 3) = sb.y;
        textureMatrix(1, 3) = sb.z;
    }
    // Only used texture sets get the matrix; the 4 sets match DT_TEX0 to DT_TEX3.
    for (int set = 0; set < TEXTURE_SETS; ++set)
        if (format.isUsed(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + set)))
        {
            setActiveTextureUnit(set);
            requestMatrixMode(GL_TEXTURE);
            loadMatrixCached(textureMatrix);
        }
    // Returns 0 because the client arrays are tracked through setClientArray and
    // setTextureCoordArray, not by attribute location.
    return 0;
}

void GL_Primitive::disableArrays(const int*, int)
{
    // Every client array and every texture unit's coordinate array is switched off, whatever was
    // enabled.
    setClientArray(GL_VERTEX_ARRAY, false);
    setClientArray(GL_NORMAL_ARRAY, false);
    setClientArray(GL_COLOR_ARRAY, false);
    for (int unit = 0; unit < GL_State::TEXTURE_UNITS; ++unit)
        setTextureCoordArray(unit, false);
}

#endif

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
