/*
 * Drives the physics natives of GameLua through random Lua calls and checks the Box2D world and
 * the physics records for values that are not finite. Each round is seeded, so it can be replayed.
 * Campaign turns a seed into call texts, and runCampaign runs 500 of them per round in a fresh
 * harness. It steps the game after every third call and hands the world to expectFinite. A call
 * that throws lang::Exception counts as refused, and any value that is not finite fails fatally
 * and ends the campaign.
 */
#include "GameLua.h"
#include "PhysicsObject.h"
#include "PhysicsTestSupport.h"

#include "lang/Exception.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// A seeded campaign of physics calls with extreme and random values: every
// call is either refused or leaves a world whose poses, velocities and joint
// reactions stay finite step after step. A Box2D assertion ends the program.

namespace
{

// Builds every call text from one Mersenne Twister, so the same seed yields the same sequence of
// calls.
class Campaign
{
public:
    explicit Campaign(unsigned seed) : random(seed) {}

    /// A Lua expression for a number: mostly ordinary values, often extreme ones.
    std::string number()
    {
        // The list mixes zero, subnormal, huge, infinite and not-a-number expressions with
        // ordinary ones, all written as Lua source.
        static const char* const extremes[] = {
            "0",     "-0",   "1e-45", "1e-40", "1e-34", "1e-30",  "1e-12", "1e-7",  "1e-6",  "0.004",
            "0.005", "0.5",  "1",     "2",     "1e3",   "1e4",    "1e5",   "1e6",   "1e7",   "1e12",
            "1e20",  "1e30", "3e38",  "-1e-6", "-1",    "-1e4",   "-1e6",  "-1e30", "-3e38", "0/0",
            "1/0",   "-1/0", "2^63",  "1e999", "-2^53", "1e-320", "999",   "-999",  "1e24",  "1e25"};
        // kind is 0 to 9: 0 to 2 take an extreme (30%), 3 and 4 a log-uniform value (20%), and 5
        // to 9 a uniform value in [-8, 8) (50%).
        int kind = pick(10);
        if (kind < 3)
            return extremes[pick(sizeof extremes / sizeof extremes[0])];
        char text[40];
        if (kind < 5)
        {
            // Log-uniform over the whole float range, either sign.
            double value = std::pow(10.0, uniform(-44.0, 38.0)) * (pick(2) == 0 ? -1.0 : 1.0);
            // %g switches to exponent form at such magnitudes, so a value near 10^-44 is printed
            // with its exponent, not as 0.
            std::snprintf(text, sizeof text, "%.9g", value);
        }
        else
        {
            std::snprintf(text, sizeof text, "%.6g", uniform(-8.0, 8.0));
        }
        return text;
    }

    /// Mostly a value of a game; `low` to `high` when ordinary.
    std::string ordinary(double low, double high)
    {
        // One value in four comes from number() instead, so even arguments with a sensible range
        // sometimes get extremes.
        if (pick(4) == 0)
            return number();
        char text[40];
        std::snprintf(text, sizeof text, "%.6g", uniform(low, high));
        return text;
    }

    // Only six object names and four joint names exist, so later calls keep meeting the bodies and
    // joints that earlier calls created or removed.
    std::string object() { return "'o" + std::to_string(pick(6)) + "'"; }
    std::string joint() { return "'j" + std::to_string(pick(4)) + "'"; }
    std::string boolean() { return pick(2) == 0 ? "true" : "false"; }

    std::string points()
    {
        std::string text = "{";
        // 3 to 6 points on a circle whose radius lies between 10^-2.5 and 10, about 0.003 to 10.
        int count = 3 + pick(4);
        double size = std::pow(10.0, uniform(-2.5, 1.0));
        for (int i = 0; i < count; ++i)
        {
            // Each point sits in its own slice of the turn, jittered across the first 80% of it,
            // so the points come in increasing angle and form a convex counter-clockwise ring. For
            // example, with 4 points, point 1 lies between 90 and 162 degrees.
            double angle = 6.2831853 * (i + uniform(0.0, 0.8)) / count;
            char point[96];
            // One point in eight is replaced by two arbitrary numbers, which can break convexity
            // or make the coordinates not finite.
            if (pick(8) == 0)
                std::snprintf(point, sizeof point, "{x = %s, y = %s}, ", number().c_str(), number().c_str());
            else
                std::snprintf(point, sizeof point, "{x = %.6g, y = %.6g}, ", size * std::cos(angle),
                              size * std::sin(angle));
            text += point;
        }
        return text + "}";
    }

    /// The optional fields of a joint table.
    std::string jointFields()
    {
        // Each field is added with a chance of one in three, whatever the joint type, so fields
        // foreign to a type also appear.
        static const char* const names[] = {"frequency",   "dampingRatio", "motorSpeed", "maxTorque",
                                            "lowerLimit",  "upperLimit",   "worldAxisX", "worldAxisY",
                                            "x1",          "y1",           "x2",         "y2",
                                            "destroyTimer"};
        std::string text;
        for (const char* name : names)
            if (pick(3) == 0)
                text += std::string(", ") + name + " = " + ordinary(-2.0, 4.0);
        for (const char* name : {"motor", "limit", "collideConnected"})
            if (pick(3) == 0)
                text += std::string(", ") + name + " = " + boolean();
        if (pick(3) == 0)
            text += ", coordType = " + std::to_string(pick(3));
        return text;
    }

    /// One call of a physics native.
    std::string call()
    {
        const std::string o = object();
        // There are 26 choices: cases 0 to 24 and the default at 25. Giving a call two case labels
        // (boxes, circles, forces, joints) doubles how often it is drawn.
        switch (pick(26))
        {
        case 0:
        case 1:
            return "createBox(" + o + ", '', " + ordinary(-6, 6) + ", " + ordinary(-6, 6) + ", " +
                   ordinary(0.005, 3) + ", " + ordinary(0.005, 3) + ", " + ordinary(0, 5) + ", " +
                   ordinary(0, 1) + ", " + ordinary(0, 1) + ", true, false, 0)";
        case 2:
        case 3:
            return "createCircle(" + o + ", '', " + ordinary(-6, 6) + ", " + ordinary(-6, 6) + ", " +
                   ordinary(0.005, 2) + ", " + ordinary(0, 5) + ", " + ordinary(0, 1) + ", " +
                   ordinary(0, 1) + ", " + boolean() + ", 0)";
        case 4:
            return "createPolygon(" + o + ", '', " + ordinary(-6, 6) + ", " + ordinary(-6, 6) + ", " +
                   points() + ", " + ordinary(0, 5) + ", " + ordinary(0, 1) + ", " + ordinary(0, 1) +
                   ", true, false, 0)";
        case 5:
            return "resizeCircle(" + o + ", " + ordinary(0.005, 2) + ")";
        case 6:
            return "setObjectParameter(" + o + ", 2, " + std::to_string(pick(2)) + ")";
        case 7:
            if (pick(2) == 0)
                return "applyImpulse(" + o + ", " + ordinary(-50, 50) + ", " + ordinary(-50, 50) + ")";
            return "applyImpulse(" + o + ", " + ordinary(-50, 50) + ", " + ordinary(-50, 50) + ", " +
                   ordinary(-6, 6) + ", " + ordinary(-6, 6) + ")";
        case 8:
        case 9:
            return "applyForceNative(" + o + ", " + ordinary(-500, 500) + ", " + ordinary(-500, 500) + ", " +
                   ordinary(-6, 6) + ", " + ordinary(-6, 6) + ")";
        case 10:
            return "setPosition(" + o + ", " + ordinary(-6, 6) + ", " + ordinary(-6, 6) + ")";
        case 11:
            return "setRotation(" + o + ", " + ordinary(-7, 7) + ")";
        case 12:
            return "setVelocity(" + o + ", " + ordinary(-30, 30) + ", " + ordinary(-30, 30) + ")";
        case 13:
            return "setAngularVelocity(" + o + ", " + ordinary(-20, 20) + ")";
        case 14:
            return "setLinearDamping(" + o + ", " + ordinary(0, 2) + ")";
        case 15:
            return "setFriction(" + o + ", " + ordinary(0, 1) + ")";
        case 16:
            return "setRestitution(" + o + ", " + ordinary(0, 1) + ")";
        case 17:
            return "setDensity(" + o + ", " + ordinary(0, 5) + ")";
        case 18:
            return pick(4) == 0 ? "removeObject(" + o + ")" : "setSleeping(" + o + ", " + boolean() + ")";
        case 19:
            return "setWorldGravity(" + ordinary(-20, 20) + ", " + ordinary(-20, 20) + ")";
        case 20:
            return "setMaxTranslation(" + ordinary(0.5, 4) + ")";
        case 21:
        case 22:
            // The joint type is 1 to 5 and the two ends are drawn independently, so end1 and end2
            // can be the same object or objects that do not exist.
            return "createJoint({ type = " + std::to_string(1 + pick(5)) + ", name = " + joint() +
                   ", end1 = " + o + ", end2 = " + object() + jointFields() + " })";
        case 23:
            return "setJointParameters({ name = " + joint() + jointFields() + " })";
        case 24:
            return pick(3) == 0 ? "destroyJoint(" + joint() + ")" : "checkJointLimits(" + joint() + ")";
        default:
            // Water under the objects, with a random floatability and depth.
            return "objects.waterLevel = " + ordinary(-6, 6) + " waterMaxBuoyancyDepth = " + ordinary(0, 2) +
                   " timeSinceLevelStart = 0 setColliderType(" + o + ", " + std::to_string(pick(6)) +
                   ") if objects.world[" + o + "] then objects.world[" + o +
                   "].floatability = " + ordinary(0, 2) + " end";
        }
    }

private:
    // Maps the raw generator output to 0 to count-1 by remainder.
    int pick(size_t count) { return static_cast<int>(random() % count); }
    double uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random);
    }

    std::mt19937 random;
};

bool finite(const b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

/// Every pose, velocity, mass and joint reaction of the world and of the records is finite.
void expectFinite(GameLua& game, const std::string& call)
{
    b2World* world = game.getWorld();
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // One assertion per body lists every checked value, so the message shows which quantity
        // broke and which call came before the step.
        ASSERT_TRUE(finite(body->GetPosition()) && std::isfinite(body->GetAngle()) &&
                    finite(body->GetLinearVelocity()) && std::isfinite(body->GetAngularVelocity()) &&
                    std::isfinite(body->GetMass()) && std::isfinite(body->GetInertia()))
            << "after " << call << ": position " << body->GetPosition().x << " " << body->GetPosition().y
            << ", angle " << body->GetAngle() << ", velocity " << body->GetLinearVelocity().x << " "
            << body->GetLinearVelocity().y << " " << body->GetAngularVelocity() << ", mass "
            << body->GetMass() << " " << body->GetInertia();
    }
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        // Reaction force and torque take the inverse time step, one over GameLua::PHYSICS_STEP.
        // The anchors are checked too, since Box2D derives them from the body poses.
        ASSERT_TRUE(finite(joint->GetReactionForce(1.0f / GameLua::PHYSICS_STEP)) &&
                    std::isfinite(joint->GetReactionTorque(1.0f / GameLua::PHYSICS_STEP)) &&
                    finite(joint->GetAnchorA()) && finite(joint->GetAnchorB()))
            << "after " << call;
    }
    // The game's own PhysicsObject records are checked as well as the Box2D bodies.
    for (const auto& entry : game.getPhysicsObjects())
    {
        const PhysicsObject& o = *entry.second;
        ASSERT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.angle)) << "after " << call;
    }
}

// With a step after every third call, a round of 500 calls makes 166 steps.
const int CALLS_PER_ROUND = 500;

/// Runs the campaign of `rounds` seeds from `firstSeed`; returns the number
/// of calls refused.
int runCampaign(unsigned firstSeed, int rounds)
{
    int refused = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const unsigned seed = firstSeed + static_cast<unsigned>(round);
        // Labels every failure of the round with its seed, so the round can be replayed alone, as
        // the seeds test below does.
        SCOPED_TRACE("seed " + std::to_string(seed));
        Campaign campaign(seed);
        // A fresh harness and world per round keeps the rounds independent of each other's
        // objects.
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run("function playWaterSplash() end");
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        std::string last;
        for (int i = 0; i < CALLS_PER_ROUND; ++i)
        {
            // last keeps the call run just before each step, for the failure messages.
            last = campaign.call();
            // A call the natives refuse raises lang::Exception; it is counted, and the campaign
            // goes on.
            try
            {
                h.run(last);
            }
            catch (const lang::Exception&)
            {
                ++refused;
            }
            // Steps after calls 3, 6, 9 and so on, and checks only after a step.
            if (i % 3 == 2)
            {
                // A frame may end in a Lua error (a joint's table that the
                // script took away); the world has stepped all the same.
                try
                {
                    game.update(GameLua::PHYSICS_STEP);
                }
                catch (const lang::Exception&)
                {
                }
                expectFinite(game, last);
                // An ASSERT inside expectFinite returns only from that function, so this flag
                // stops the loop.
                if (testing::Test::HasFatalFailure())
                    break;
            }
        }
        // Puts the maximum translation, a setting of a free Box2D function, back to 2 before the
        // next round, since the round's setMaxTranslation calls may have changed it.
        b2SetMaxTranslation(2.0f);
        if (testing::Test::HasFatalFailure())
            break;
    }
    return refused;
}

const unsigned FIRST_SEED = 1234u;

TEST(PhysicsRandomCallsTest, EveryValueStaysFiniteThroughSteps)
{
    const int rounds = 8;
    // With 8 rounds of 500 calls, 4000 in all, more than 400 and fewer than 2800 calls must be
    // refused.
    int refused = runCampaign(FIRST_SEED, rounds);
    if (testing::Test::HasFatalFailure())
        return;
    // Both sides are reached: most calls are taken, many refused.
    EXPECT_GT(refused, rounds * CALLS_PER_ROUND / 10);
    EXPECT_LT(refused, rounds * CALLS_PER_ROUND * 7 / 10);
}

// Seeds of the long campaign whose calls made the solver diverge before the
// pose guard (the first: a polygon 10 km long on a prismatic joint whose
// light end a script moved).
TEST(PhysicsRandomCallsTest, SeedsThatOnceDivergedStayFinite)
{
    // Each round number n replays the single round seeded FIRST_SEED + n; for example, 79 runs
    // seed 1313.
    for (unsigned round : {79u, 113u, 126u})
    {
        runCampaign(FIRST_SEED + round, 1);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// The long campaign (half a minute under the sanitizers): run by hand with
// --gtest_also_run_disabled_tests.
TEST(PhysicsRandomCallsTest, DISABLED_LongCampaignStaysFinite)
{
    // 150 rounds of 500 calls, 75000 in all, from the same first seed as the short test.
    runCampaign(FIRST_SEED, 150);
}

} // namespace
