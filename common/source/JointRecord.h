#pragma once

#include <string>

class b2Joint;

/// A joint or destroy link that a script created.
struct JointRecord
{
    std::string name;
    /// The names of the two objects it joins.
    std::string end1;
    std::string end2;
    /// Null for a destroy link; destroyed through the world.
    b2Joint* joint = nullptr;
    /// 2: the anchors were given in body coordinates and are not exported.
    int coordType = 0;
    /// A distance joint's spring as the scripts set it; Box2D keeps only the
    /// stiffness and damping made from them.
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
};
