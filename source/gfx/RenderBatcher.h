#pragma once

#include "gfx/RenderState.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/float2.h"
#include "lang/float3.h"
#include "lang/float4.h"

#include <vector>

namespace gfx
{

class Context;
class Image;
class Shader;

/// Collects consecutive small drawings that share an image, a shader, a kind
/// and the scissor and alpha of the render state, and draws each such run as
/// one dynamic primitive of its context with one pass loop of the shader.
/// It draws through the context's own interface, so it works over any back
/// end. Main thread only.
class RenderBatcher : public lang::Object
{
public:
    enum Kind
    {
        /// Two vertices per drawing, drawn as a line list.
        KIND_LINES = 0,
        /// Untextured quads (rectangles, wide lines, circle segments).
        KIND_TRIANGLES = 1,
        /// Textured quads.
        KIND_SPRITES = 2
    };

    /// `context` owns the batcher and is not retained.
    explicit RenderBatcher(Context* context);
    ~RenderBatcher() override;

    RenderBatcher(const RenderBatcher&) = delete;
    RenderBatcher& operator=(const RenderBatcher&) = delete;

    /// One drawing: 2 points for KIND_LINES, else the 4 corners of a quad in
    /// the order top-left, top-right, bottom-left, bottom-right, already
    /// placed by the caller; texture coordinates and colours (0 to 255 per
    /// channel) in the same order, each array or null. `shader` must not be
    /// null. Draws the batch first when the drawing cannot join it, also
    /// while the batcher is disabled. Not to be called during a flush.
    void add(int kind, Shader* shader, const float3* positions, const float2* textureCoords,
             const float4* colours, Image* image);

    /// May a drawing join the batch under the context's `current` render
    /// state? Yes when the batch is empty; else when image, shader and kind
    /// are the batch's, the scissor and alpha equal the batch's, and it
    /// brings colours and texture coordinates exactly when the batch has them.
    bool canAppend(const RenderState& current, int kind, Shader* shader, Image* image, bool hasColours,
                   bool hasTextureCoords) const;
    /// True when the drawing cannot join the batch: the opposite of canAppend.
    bool needsFlush(const RenderState& current, int kind, Shader* shader, Image* image, bool hasColours,
                    bool hasTextureCoords) const
    {
        return !canAppend(current, kind, shader, image, hasColours, hasTextureCoords);
    }

    /// Appends a drawing without any check; the first drawing of a batch sets
    /// its kind, shader, image and render state.
    void append(int kind, Shader* shader, const float3* positions, const float2* textureCoords,
                const float4* colours, Image* image);

    /// Draws and empties the batch. Returns at once while the batcher is
    /// disabled, while a flush is running (shaders of the back ends flush
    /// when they begin) or when there is nothing to draw. When a step throws,
    /// the begun pass and shader are ended and the batch is emptied before
    /// the exception propagates.
    void flush();

    /// Empties the batch and drops its image and shader; the enabled setting
    /// stays as it is.
    void clear();

    /// A disabled batcher keeps its batch through flush requests; a drawing
    /// that cannot join still draws the batch before it.
    void setEnabled(bool enabled) { this->enabled = enabled; }
    bool isEnabled() const { return enabled; }

    Image* getImage() const { return image.get(); }
    /// Vertices in the batch.
    int getVertexCount() const { return vertexCount; }

private:
    /// flush without the enabled check.
    void flushBatch();
    void draw();

    RenderState renderState;
    int kind;
    Context* context;
    lang::Ptr<Image> image;
    lang::Ptr<Shader> shader;
    /// Storage that only grows; the batch is the first vertexCount
    /// positions, and textureCoordCount and colourCount values, which equal
    /// vertexCount or 0 unless append was given mixed drawings.
    std::vector<float3> positions;
    std::vector<float2> textureCoords;
    std::vector<float4> colours;
    int vertexCount;
    int textureCoordCount;
    int colourCount;
    /// The owner's setting.
    bool enabled;
    /// Set while a flush or clear runs, so that one started from inside it
    /// returns at once.
    bool busy;
};

} // namespace gfx
