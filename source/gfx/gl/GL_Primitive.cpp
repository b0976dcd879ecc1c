#include "gfx/gl/GL_Primitive.h"

#include "gfx/gl/GL_Context.h"
#include "gfx/gl/GL_State.h"
#include "gfx/gl/common/ShaderProgram.h"

#include <cstdint>

namespace gfx
{
namespace gl2
{

namespace
{

bool buffersAvailable = true;

const GLenum MODES[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

void bindArrayBuffer(GLuint buffer)
{
    if (currentState.arrayBuffer != buffer)
    {
        currentState.arrayBuffer = buffer;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
}

void bindElementBuffer(GLuint buffer)
{
    if (currentState.elementBuffer != buffer)
    {
        currentState.elementBuffer = buffer;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    }
}

// OpenGL may hand a deleted name to the next buffer: the record must forget it.
void deleteBuffer(GLuint& buffer)
{
    if (buffer == 0)
        return;
    if (currentState.arrayBuffer == buffer)
        currentState.arrayBuffer = 0;
    if (currentState.elementBuffer == buffer)
        currentState.elementBuffer = 0;
    glDeleteBuffers(1, &buffer);
    buffer = 0;
}

} // namespace

bool GL_Primitive::buffersSupported()
{
    return buffersAvailable;
}

GL_Primitive::GL_Primitive(GL_Context* context, int type, const VertexFormat& format, int vertexCount,
                           int indexCount, int usage)
    : DIPrimitive(context), glContext(context), shader(), indexBuffer(0), vertexBuffers(), type(type),
      lockMode(0), usage(usage)
{
    buffersAvailable = GLEW_ARB_vertex_buffer_object || glewIsSupported("GL_OES_vertex_buffer_object");
    if (!buffersAvailable)
        this->usage = USAGE_CLIENT;
    VertexFormat aligned = format;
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
    if (indexCount > 0)
        glGenBuffers(1, &indexBuffer);
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
        if (format.isUsed(static_cast<VertexFormat::DataType>(t)))
            glGenBuffers(1, &vertexBuffers[t]);
}

void GL_Primitive::freeData()
{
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
    if ((lockMode & LOCK_WRITE) != 0 && usage != USAGE_CLIENT)
        upload((lockMode & 4) == 0);
    lockMode = 0;
}

void GL_Primitive::upload(bool withIndices)
{
    if (withIndices && indexBuffer != 0)
    {
        bindElementBuffer(indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, 2 * static_cast<GLsizeiptr>(getIndexCount()), indexData(),
                     GL_STATIC_DRAW);
        bindElementBuffer(0);
    }
    for (int t = 0; t < VertexFormat::DT_COUNT; ++t)
        if (vertexBuffers[t] != 0)
        {
            bindArrayBuffer(vertexBuffers[t]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strideOf(t)) * getVertexCount(), stream(t),
                         GL_STATIC_DRAW);
            bindArrayBuffer(0);
        }
}

void GL_Primitive::render()
{
    const int sortMode = shader ? shader->getSortMode() : 0;
    const int triangles = getIndexCount() > 0 ? getIndexCount() / 3 : getVertexCount() / 3;
    if (sortMode != 0 && type == TRIANGLE_LIST && triangles >= 1)
    {
        lock(3);
        DepthSortValues& values = glContext->getSortValues();
        DIPrimitive::sort(sortMode, values.scratch, this, values.camera, values.world,
                          values.bones.empty() ? nullptr : values.bones.data(),
                          static_cast<int>(values.bones.size()));
        unlock();
    }

    ShaderProgram* program = currentProgram;
    const bool buffers = buffersAvailable;
    if (buffers && usage == USAGE_CLIENT)
        bindArrayBuffer(0);
    int enabled[VertexFormat::DT_COUNT];
    int enabledCount = 0;
    const VertexFormat& format = getVertexFormat();
    for (int t = 0; t < VertexFormat::DT_COUNT && program != nullptr; ++t)
    {
        const VertexFormat::ElementFormat element = format.getFormat(static_cast<VertexFormat::DataType>(t));
        if (element == VertexFormat::NONE)
            continue;
        const int location = program->getAttributeLocation(t);
        if (location == -1)
            continue;
        void* pointer = nullptr;
        int stride = 0;
        getVertexStream(static_cast<VertexFormat::DataType>(t), &pointer, &stride);
        if (usage != USAGE_CLIENT)
        {
            bindArrayBuffer(vertexBuffers[t]);
            pointer = nullptr;
        }
        const int components = VertexFormat::getComponentCount(element);
        const int componentBytes = components > 0 ? VertexFormat::getElementSize(element) / components : 0;
        GLenum glType = 0;
        if (componentBytes == 1)
            glType = t == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
        else if (componentBytes == 2)
            glType = element == VertexFormat::V2_16F || element == VertexFormat::V3_16F ||
                             element == VertexFormat::V4_16F
                         ? GL_HALF_FLOAT
                         : GL_SHORT;
        else if (componentBytes == 4)
            glType = GL_FLOAT;
        if (element == VertexFormat::V4_5)
            continue; // three 5-bit fields and a bit: no OpenGL type reads them
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), components, glType,
                              componentBytes == 1 ? GL_TRUE : GL_FALSE, stride, pointer);
        enabled[enabledCount++] = location;
    }

    const GLenum mode = type >= 0 && type < 6 ? MODES[type] : GL_POINTS;
    RenderStatistics& statistics = glContext->statistics;
    if (getIndexCount() > 0)
    {
        if (buffers)
            bindElementBuffer(usage == USAGE_CLIENT ? 0 : indexBuffer);
        const int begin = getIndexRangeBegin();
        const int count = getIndexRangeEnd() - begin;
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
        statistics.add(RenderStatistics::TRIANGLES, count - 2);
    }
    statistics.add(RenderStatistics::DRAW_CALLS);
    for (int i = 0; i < enabledCount; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(enabled[i]));
}

} // namespace gl2
} // namespace gfx
