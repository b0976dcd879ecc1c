#pragma once

/// The buoyancy, drag and tilt force on one object below the water surface.
class WaterForce
{
public:
    struct Input
    {
        float mass = 0.0f;
        float velocityX = 0.0f;
        float velocityY = 0.0f;
        /// y component of the world's gravity.
        float gravityY = 0.0f;
        /// How far the object lies below the surface (y + waterLevel).
        float submersion = 0.0f;
        /// Depth at which buoyancy stops growing.
        float maxBuoyancyDepth = 0.0f;
        int colliderType = 0;
        bool circle = false;
        /// Radius of a circle; 0 or below counts as 1 for the drag.
        float radius = 0.0f;
        /// Drawn angle in radians.
        float angle = 0.0f;
        bool hasFloatability = false;
        float floatability = 1.0f;
        bool heavyGrenade = false;
    };

    struct Result
    {
        float fx = 0.0f;
        float fy = 0.0f;
        /// Offset of the point of application from the object's position.
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        /// False when the depth term was not finite (a maximum depth of 0,
        /// absent or NaN) and full buoyancy was used in its place.
        bool depthTermFinite = true;
    };

    static Result compute(const Input& in);
};
