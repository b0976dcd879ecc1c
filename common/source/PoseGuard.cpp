#include "PoseGuard.h"

#include <cmath>

void PoseGuard::record(b2World& world)
{
    if (warmStartingOff)
    {
        world.SetWarmStarting(true);
        warmStartingOff = false;
    }
    poses.clear();
    // Static bodies too: the solver writes back the poses of every body of
    // an island, and 0 times NaN is NaN.
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        poses.push_back({body->GetPosition(), body->GetAngle()});
}

const std::vector<PoseGuard::Restored>& PoseGuard::restore(b2World& world)
{
    restored.clear();
    size_t index = 0;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (index == poses.size())
            break;
        const Pose& before = poses[index++];
        const b2Transform& transform = body->GetTransform();
        const b2Vec2& velocity = body->GetLinearVelocity();
        // One sum is not finite when any term is not; the terms are far too
        // small to overflow it.
        float sum = transform.p.x + transform.p.y + transform.q.s + transform.q.c + body->GetAngle() +
                    velocity.x + velocity.y + body->GetAngularVelocity();
        bool notFinite = !std::isfinite(sum);
        if (!notFinite && std::fabs(transform.p.x) <= MAX_POSITION &&
            std::fabs(transform.p.y) <= MAX_POSITION)
            continue;
        body->SetTransform(before.position, before.angle);
        body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        body->SetAngularVelocity(0.0f);
        restored.push_back({body, notFinite});
        if (notFinite && !warmStartingOff)
        {
            world.SetWarmStarting(false);
            warmStartingOff = true;
        }
    }
    return restored;
}

void PoseGuard::stop(b2Body* body)
{
    if (body->GetType() != b2_staticBody)
        return;
    // Box2D sets no velocity of a static body but in making it one.
    body->SetType(b2_kinematicBody);
    body->SetType(b2_staticBody);
}
