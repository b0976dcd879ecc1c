#include "gfx/RenderBatcher.h"

#include "gfx/Context.h"
#include "gfx/GraphicsException.h"
#include "gfx/Image.h"
#include "gfx/LockGuard.h"
#include "gfx/PlatformId.h"
#include "gfx/Primitive.h"
#include "gfx/Shader.h"
#include "gfx/VertexFormat.h"
#include "lang/Log.h"

#include <algorithm>
#include <cassert>
#include <exception>

namespace gfx
{

namespace
{

// The two triangles of a quad given as top-left, top-right, bottom-left,
// bottom-right.
const int QUAD_ORDER[6] = {0, 1, 2, 2, 1, 3};

// Stores one drawing's values at `used` and advances it. The array is the
// batch's storage: it only grows, doubling, so that appending never zeroes
// or copies values twice; what lies past `used` is left from earlier batches.
template <class T> void appendVertices(std::vector<T>& to, int& used, const T* from, int kind)
{
    const size_t n = kind == RenderBatcher::KIND_LINES ? 2 : 6;
    if (to.size() - static_cast<size_t>(used) < n)
        to.resize(std::max<size_t>(to.size() * 2, 64));
    T* out = to.data() + used;
    if (n == 2)
    {
        out[0] = from[0];
        out[1] = from[1];
    }
    else
    {
        for (int i = 0; i < 6; ++i)
            out[i] = from[QUAD_ORDER[i]];
    }
    used += static_cast<int>(n);
}

// An end that runs because an earlier step threw must not replace that
// error with its own.
template <class F> void endWhileUnwinding(F end, const char* what)
{
    try
    {
        end();
    }
    catch (const std::exception& e)
    {
        LANG_LOG_ERROR("%s failed while unwinding: %s", what, e.what());
    }
    catch (...)
    {
        LANG_LOG_ERROR("%s failed while unwinding", what);
    }
}

} // namespace

RenderBatcher::RenderBatcher(Context* context)
    : kind(KIND_SPRITES), context(context), vertexCount(0), textureCoordCount(0), colourCount(0),
      enabled(true), busy(false)
{
}

RenderBatcher::~RenderBatcher() {}

void RenderBatcher::add(int kind, Shader* shader, const float3* positions, const float2* textureCoords,
                        const float4* colours, Image* image)
{
    assert(shader != nullptr && positions != nullptr);
    // Appending during a flush would join a batch that is being drawn.
    assert(!busy);
    if (kind == KIND_SPRITES)
        context->statistics.add(RenderStatistics::SPRITES);
    // A disabled batcher defers flush requests, but a drawing that cannot
    // join must not be drawn with the batch's image, shader or state.
    if (!canAppend(context->getRenderState(), kind, shader, image, colours != nullptr,
                   textureCoords != nullptr))
        flushBatch();
    append(kind, shader, positions, textureCoords, colours, image);
}

bool RenderBatcher::canAppend(const RenderState& current, int kind, Shader* shader, Image* image,
                              bool hasColours, bool hasTextureCoords) const
{
    if (vertexCount == 0)
        return true;
    // Translation, scale, rotation and origin are already in the positions;
    // saturation, matrix and worldSpace are taken from the first drawing.
    return image == this->image.get() && shader == this->shader.get() && kind == this->kind &&
           current.scissor == renderState.scissor && current.alpha == renderState.alpha &&
           hasColours == (colourCount != 0) && hasTextureCoords == (textureCoordCount != 0);
}

void RenderBatcher::append(int kind, Shader* shader, const float3* positions, const float2* textureCoords,
                           const float4* colours, Image* image)
{
    if (vertexCount == 0)
    {
        this->kind = kind;
        this->shader = shader;
        this->image = image;
        renderState = context->getRenderState();
    }
    appendVertices(this->positions, vertexCount, positions, kind);
    if (textureCoords)
        appendVertices(this->textureCoords, textureCoordCount, textureCoords, kind);
    if (colours)
        appendVertices(this->colours, colourCount, colours, kind);
}

void RenderBatcher::flush()
{
    if (enabled)
        flushBatch();
}

void RenderBatcher::flushBatch()
{
    if (busy || (!image && !shader))
        return;
    if (!shader || vertexCount == 0)
    {
        // Nothing that could be drawn: a batch without a shader has no pass
        // to draw it with.
        clear();
        return;
    }
    if (kind == KIND_SPRITES)
        context->statistics.add(RenderStatistics::SPRITE_BATCHES);
    busy = true;
    try
    {
        draw();
    }
    catch (...)
    {
        // The batch is dropped with the error and the batcher stays usable.
        clear();
        busy = false;
        throw;
    }
    clear();
    busy = false;
}

void RenderBatcher::draw()
{
    // Local references keep the batch's shader and image alive whatever the
    // back end's calls below do to the batcher.
    const lang::Ptr<Shader> shader = this->shader;
    const lang::Ptr<Image> image = this->image;
    const int count = vertexCount;
    // The arrays run in step; one that does not is left out rather than read
    // past its end.
    const bool hasTextureCoords = textureCoordCount == count;
    const bool hasColours = colourCount == count;
    assert(hasTextureCoords || textureCoordCount == 0);
    assert(hasColours || colourCount == 0);
    const int platform = context->getPlatform();

    VertexFormat format;
    format.setPositionFormat(VertexFormat::V3_32);
    if (hasTextureCoords)
        format.addTextureCoordinates(VertexFormat::V2_32);
    if (hasColours)
        format.setDiffuseFormat(platform == PLATFORM_DX11 ? VertexFormat::V4_32 : VertexFormat::V4_8);

    const int type = kind == KIND_LINES ? Primitive::LINE_LIST : Primitive::TRIANGLE_LIST;
    const lang::Ptr<Primitive> primitive = context->getDynamicPrimitive(type, format, count, 0);
    if (!primitive)
        throw GraphicsException(lang::Format("No dynamic primitive for {0} vertices", count));
    {
        LockGuard lock(primitive.get(), ContextObject::LOCK_WRITE);
        primitive->setVertexData(VertexFormat::DT_POSITION, 0, positions.data(), VertexFormat::V3_32, count);
        if (hasTextureCoords)
            primitive->setVertexData(VertexFormat::DT_TEX0, 0, textureCoords.data(), VertexFormat::V2_32,
                                     count);
        if (hasColours)
            primitive->setVertexData(VertexFormat::DT_DIFFUSE, 0, colours.data(), VertexFormat::V4_32, count);
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(count);
    }

    context->setScissor(renderState.scissor);
    shader->setFloat("ALPHA_FACTOR", renderState.alpha);
    shader->setFloat("COLOR_SATURATION", renderState.saturation);
    if (image)
        shader->setTexture("BASEMAP", image->getTexture());
    primitive->setShader(shader.get());

    const int passes = shader->begin();
    try
    {
        const float4x4 identity(1.0f);
        shader->setMatrix(ShaderParam::WORLDTM, identity);
        if (platform == PLATFORM_DX11)
        {
            shader->setMatrix(ShaderParam::WORLDTM, renderState.matrix);
            shader->setMatrix(ShaderParam::VIEWTM, identity);
        }
        else if (platform != PLATFORM_GLES2 && platform != PLATFORM_GL)
        {
            shader->setMatrix(ShaderParam::VIEWTM, identity);
        }
        shader->setMatrix(ShaderParam::PROJTM, context->getProjection() * renderState.matrix);

        for (int pass = 0; pass < passes; ++pass)
        {
            shader->beginPass(pass);
            try
            {
                primitive->render();
            }
            catch (...)
            {
                endWhileUnwinding([&] { shader->endPass(); }, "endPass");
                throw;
            }
            shader->endPass();
        }
    }
    catch (...)
    {
        endWhileUnwinding([&] { shader->end(); }, "end");
        throw;
    }
    shader->end();
}

void RenderBatcher::clear()
{
    // A flush started by what the releases below destroy returns at once.
    const bool wasBusy = busy;
    busy = true;
    vertexCount = 0;
    textureCoordCount = 0;
    colourCount = 0;
    // Resetting a Ptr nulls it before the release, so an image whose
    // destructor asks for the batch's image sees none.
    image = nullptr;
    shader = nullptr;
    busy = wasBusy;
}

} // namespace gfx
