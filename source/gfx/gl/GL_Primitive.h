#pragma once

#include "gfx/DIPrimitive.h"
#include "gfx/Shader.h"
#include "gfx/gl/GLBackEnd.h"
#include "lang/Ptr.h"

#include <GL/glew.h>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

class GL_Context;

/// A primitive drawn from buffer objects, or from client memory for usage 4
/// and where the driver has no buffer objects. Indexed triangle lists are
/// depth sorted first when the shader asks for it. The OpenGL 2.0 library
/// feeds the vertex attributes of the current pass's program; the
/// fixed-function library its client arrays (positions, normals, colours and
/// four texture-coordinate sets). Every array a draw enables is disabled
/// again after it.
class GL_Primitive : public DIPrimitive
{
public:
    /// Usage 4: client memory, as the context's dynamic primitives.
    static const int USAGE_CLIENT = 4;

    GL_Primitive(GL_Context* context, int type, const VertexFormat& format, int vertexCount, int indexCount,
                 int usage);
    ~GL_Primitive() override;

    /// Stores the mode; LOCK_WRITE makes unlock upload.
    void lock(int mode) override;
    /// Uploads the CPU copy to the buffers after a write lock (bit 4 leaves
    /// the indices out).
    void unlock() override;
    void setShader(Shader* shader) override;
    void render() override;
    int getPrimitiveType() const override { return type; }
    Shader* getShader() const override { return shader.get(); }
    void allocateData(const VertexFormat& format, int vertexCount, int indexCount) override;
    void freeData() override;

    int getUsage() const { return usage; }

private:
    void deleteBuffers();
    void upload(bool indices);
    /// Points the pipeline's arrays at the vertex streams (and, in the
    /// fixed-function library, loads the texture matrices); fills
    /// `locations` with the attributes it enabled and returns their count.
    int enableArrays(int* locations);
    /// The vertex stream of `dataType`: its address in client memory, or
    /// offset 0 with its buffer bound to GL_ARRAY_BUFFER.
    const void* bindStream(int dataType, int* stride);
    void disableArrays(const int* locations, int count);

    GL_Context* glContext;
    lang::Ptr<Shader> shader;
    GLuint indexBuffer;
    GLuint vertexBuffers[VertexFormat::DT_COUNT];
    int type;
    int lockMode;
    int usage;
    bool buffers;
};

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
