#pragma once

#include "gfx/Rect.h"
#include "lang/float2.h"
#include "lang/float4x4.h"

#include <cstdint>

namespace gfx
{

/// The drawing state block: 2D transform, scissor rectangle, alpha factor
/// and colour saturation, read and replaced as one.
///
/// Unless `worldSpace` is set, a point q of a 2D drawing at position p lands
/// at the pixel scale * (p + translation + origin + R(q - origin)), with
/// R(v) = (rotation[0].x * v.x + rotation[1].x * v.y,
///         rotation[0].y * v.x + rotation[1].y * v.y).
class RenderState
{
public:
    /// Clipping rectangle; the default reaches far beyond any window.
    Rect scissor;
    /// Rows of the 2x2 rotation matrix.
    float2 rotation[2];
    float2 translation;
    float2 scale;
    /// Pivot of the rotation.
    float2 origin;
    /// Not read by this system.
    float2 reserved;
    /// "ALPHA_FACTOR".
    float alpha;
    /// "COLOR_SATURATION".
    float saturation;
    /// Radians, as given to setRotation; 0 lets the back ends skip the rotation.
    float rotationAngle;
    /// Sprite corners go to the batcher untransformed at depth 0, placed by
    /// `matrix` and the projection.
    bool worldSpace;
    /// World matrix; batches draw with the projection times this matrix.
    float4x4 matrix;
    /// Copied with the block; not read by this system.
    bool extraFlag;
    int32_t extraValue1;
    int32_t extraValue2;

    RenderState();

    /// Overwrites the block with a default one.
    void reset();

    void setTranslation(float2 value) { translation = value; }
    float2 getTranslation() const { return translation; }
    void setScale(float2 value) { scale = value; }
    float2 getScale() const { return scale; }
    void setOrigin(float2 value) { origin = value; }
    float2 getOrigin() const { return origin; }
    /// Stores the angle and the rows (cos a, sin a) and (-sin a, cos a), in
    /// single precision.
    void setRotation(float radians);
    void setAlpha(float value) { alpha = value; }
    float getAlpha() const { return alpha; }
    float getSaturation() const { return saturation; }
    float4x4& getMatrix() { return matrix; }
    const float4x4& getMatrix() const { return matrix; }
};

} // namespace gfx
