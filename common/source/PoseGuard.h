#pragma once

#include <box2d/box2d.h>

#include <vector>

/// Keeps every pose that leaves a step finite. The checks of the physics
/// natives bound each value a script hands Box2D, but some combinations of
/// bounded values (a long lever on a joint, a joined body moved by a
/// script) still make the solver diverge. After each step the bodies whose
/// pose or velocity is no longer finite, or whose position is beyond
/// MAX_POSITION, are put back to their pose before the step, at rest.
class PoseGuard
{
public:
    /// m: beyond this a body is held where it was. Ten times the bound of a
    /// position a script sets: at it a float keeps a metre.
    static constexpr float MAX_POSITION = 1e7f;

    /// A body put back by `restore`.
    struct Restored
    {
        b2Body* body;
        /// Whether a value was not finite: its joints and contacts then hold
        /// impulses that are not finite either.
        bool notFinite;
    };

    /// Keeps the pose of every body. After a step that put a
    /// body back for a value that was not finite, also turns warm starting
    /// back on (see restore).
    void record(b2World& world);
    /// Puts the bodies back as described above, after a step of `world`
    /// that followed `record`, and returns them. When a value was not
    /// finite the next step starts without warm starting, so no impulse of a
    /// contact is carried on. The velocity of a static body is left to
    /// `stop`: the solver writes it as well, and it would carry NaN on.
    const std::vector<Restored>& restore(b2World& world);
    /// Stops a static body that `restore` put back. This ends its contacts,
    /// whose listener may run script code that destroys bodies.
    static void stop(b2Body* body);

private:
    struct Pose
    {
        b2Vec2 position;
        float angle;
    };
    /// In the order of the world's body list, which a step does not change:
    /// no body is created or destroyed while the world is locked.
    std::vector<Pose> poses;
    std::vector<Restored> restored;
    bool warmStartingOff = false;
};
