#include "support/PageFaults.h"

#include <box2d/box2d.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Distance covered in one 1/30 s step by a body launched at 100 units/s.
float distanceInOneStep()
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);
    body->SetLinearVelocity(b2Vec2(100.0f, 0.0f));
    world.Step(1.0f / 30.0f, 8, 3);
    return body->GetPosition().x;
}

struct Box2DBuild : ::testing::Test
{
    ~Box2DBuild() override { b2SetMaxTranslation(2.0f); }
};

TEST_F(Box2DBuild, MaxTranslationStartsAtTwoAndIsSetAtRunTime)
{
    EXPECT_FLOAT_EQ(b2GetMaxTranslation(), 2.0f);
    EXPECT_LE(distanceInOneStep(), 2.0f + 1e-5f);

    b2SetMaxTranslation(10.0f);
    EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 100.0f);
    float moved = distanceInOneStep();
    EXPECT_GT(moved, 3.0f);
    EXPECT_NEAR(moved, 100.0f / 30.0f, 1e-3f);
}

TEST_F(Box2DBuild, PolygonSkinRadiusIsOneTenth)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(box.m_radius, 0.1f);
}

/// A pyramid of boxes, rows of `bottom` down to `top` boxes, resting on a
/// static ground and kept awake, as the game's larger levels hold them.
std::unique_ptr<b2World> pyramid(int bottom, int top)
{
    std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, 20.0f)));
    world->SetAllowSleeping(false);
    b2BodyDef groundDef;
    groundDef.position.Set(0.0f, 10.0f);
    b2PolygonShape ground;
    ground.SetAsBox(static_cast<float>(bottom), 0.5f);
    world->CreateBody(&groundDef)->CreateFixture(&ground, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    fixture.friction = 0.6f;
    int row = 0;
    for (int count = bottom; count >= top; --count, ++row)
        for (int i = 0; i < count; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(-0.5f * static_cast<float>(bottom) + 0.5f * static_cast<float>(row) +
                                 static_cast<float>(i) + 0.5f,
                             8.4f - 1.2f * static_cast<float>(row));
            world->CreateBody(&def)->CreateFixture(&fixture);
        }
    return world;
}

// The solver's arrays of each step come from the world's stack allocator;
// past its size each step allocates them afresh, and blocks that large are
// pages mapped and unmapped by the kernel at every step.
TEST_F(Box2DBuild, StepOfFiveHundredBoxesInContactTakesNoPagesFromTheKernel)
{
    std::unique_ptr<b2World> world = pyramid(32, 8);
    ASSERT_EQ(world->GetBodyCount(), 501);
    // Warm-up: the contacts form and every buffer reaches its size.
    for (int i = 0; i < 20; ++i)
        world->Step(1.0f / 30.0f, 10, 10);
    ASSERT_GT(world->GetContactCount(), 1000);

    const int steps = 100;
    long before = test::pageFaults();
    ASSERT_GE(before, 0);
    for (int i = 0; i < steps; ++i)
        world->Step(1.0f / 30.0f, 10, 10);
    long faults = test::pageFaults() - before;
    EXPECT_LT(faults, steps) << faults << " page faults in " << steps << " steps";
    // Still a pile in contact, not bodies fallen apart.
    EXPECT_GT(world->GetContactCount(), 1000);
}

} // namespace
