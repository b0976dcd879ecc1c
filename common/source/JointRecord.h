#pragma once

#include <string>

class b2Joint;

/// A joint or destroy link that a script created, by name.
struct JointRecord
{
    std::string name;
    /// The names of the two objects it ties.
    std::string end1;
    std::string end2;
    /// Null for a destroy link; owned by the world.
    b2Joint* joint = nullptr;
    int coordType = 0;
    /// A distance joint's spring as the scripts set it; Box2D keeps only the
    /// stiffness and damping made from them.
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
};
