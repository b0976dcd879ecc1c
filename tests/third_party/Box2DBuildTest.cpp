#include <box2d/box2d.h>

#include <gtest/gtest.h>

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

} // namespace
