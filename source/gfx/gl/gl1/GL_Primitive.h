#pragma once

#include "gfx/DIPrimitive.h"
#include "gfx/Shader.h"
#include "lang/Ptr.h"

#include <GL/glew.h>

namespace gfx
{
namespace gl1
{

class GL_Context;

/// A primitive drawn through the fixed-function client arrays (positions,
/// normals, colours and four texture-coordinate sets), from buffer objects,
/// or from client memory for usage 4 and where the driver has no buffer
/// objects. Every array it enables is disabled again after the draw.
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
    /// Points the client array of `dataType` at its data; false when this
    /// pipeline draws no such array.
    bool pointArray(int dataType);
    void disableArrays();

    GL_Context* glContext;
    lang::Ptr<Shader> shader;
    GLuint indexBuffer;
    GLuint vertexBuffers[VertexFormat::DT_COUNT];
    int type;
    int lockMode;
    int usage;
    bool buffers;
};

} // namespace gl1
} // namespace gfx
