#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/float4.h"

#include <vector>

namespace gfx
{
class Context;
class Image;
class Shader;
} // namespace gfx

namespace game
{
class Sprite;
}

/// Batches static objects drawn as a repeated texture cut to the shape of
/// their sprite (the sprite's alpha is the mask), and draws the batch with
/// one primitive and one two-texture effect. All quads of a batch share the
/// image pair of the last queued quad. Main thread only.
class MaskedImage : public lang::Object
{
public:
    /// Chooses the effect by the context's platform; none outside 0 to 4.
    /// `context` is not owned and must outlive this object.
    explicit MaskedImage(gfx::Context* context);
    ~MaskedImage() override;

    MaskedImage(const MaskedImage&) = delete;
    MaskedImage& operator=(const MaskedImage&) = delete;

    /// Queues the sprite's rectangle with its pivot at (x, y) in the current
    /// render state, filled with `texture` (fixed to the world) and masked by
    /// the sprite. Quads wholly off screen, or with a corner that is not
    /// finite, are dropped.
    void draw(float x, float y, gfx::Image* texture, game::Sprite* sprite);
    /// Draws the queued quads and empties the batch, also when drawing
    /// throws. Without an effect the batch is only emptied.
    void flush();

    gfx::Shader* getEffect() const { return effect.get(); }
    /// Queued vertices, six per quad.
    int getVertexCount() const { return static_cast<int>(positions.size()); }

private:
    gfx::Context* context;
    lang::Ptr<gfx::Shader> effect;
    // Held, so that a sheet released between a draw and the flush cannot
    // leave the batch pointing at a freed image.
    lang::Ptr<gfx::Image> textureImage;
    lang::Ptr<gfx::Image> maskImage;
    std::vector<float4> positions;
    std::vector<float4> textureCoords;
    std::vector<float4> maskCoords;

    void clear();
};
