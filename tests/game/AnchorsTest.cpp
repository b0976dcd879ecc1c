/*
 * Checks parseAnchor, which sets one member of an Alignment from an anchor name, and applyAnchors,
 * which shifts a rectangle by the offset of its anchored point. parseAnchor leaves the other
 * member alone, ignores null and empty names, and throws on unknown names without changing
 * anything. applyAnchors moves by the full size for right or bottom, by the half rounded down for
 * centre, and by the given offsets for baseline and pivot.
 */
#include "game/Anchors.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(ParseAnchor, SetsTheMemberOfTheNameAndKeepsTheOther)
{
    struct Case
    {
        const char* name;
        int vertical;
        int horizontal;
    };
    // Each row starts from HPIVOT and VPIVOT, so a vertical name must leave HPIVOT in place and a
    // horizontal name must leave VPIVOT in place.
    const Case cases[] = {
        {"TOP", game::TOP, game::HPIVOT},         {"VCENTER", game::VCENTER, game::HPIVOT},
        {"BOTTOM", game::BOTTOM, game::HPIVOT},   {"BASELINE", game::BASELINE, game::HPIVOT},
        {"VPIVOT", game::VPIVOT, game::HPIVOT},   {"LEFT", game::VPIVOT, game::LEFT},
        {"HCENTER", game::VPIVOT, game::HCENTER}, {"RIGHT", game::VPIVOT, game::RIGHT},
        {"HPIVOT", game::VPIVOT, game::HPIVOT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfx::Alignment anchors(game::HPIVOT, game::VPIVOT);
        game::parseAnchor(c.name, anchors);
        EXPECT_EQ(c.vertical, anchors.vertical);
        EXPECT_EQ(c.horizontal, anchors.horizontal);
    }
}

TEST(ParseAnchor, TwoNamesGiveBothMembers)
{
    gfx::Alignment anchors;
    // Two calls combine, one per axis.
    game::parseAnchor("RIGHT", anchors);
    game::parseAnchor("BOTTOM", anchors);
    EXPECT_EQ(game::RIGHT, anchors.horizontal);
    EXPECT_EQ(game::BOTTOM, anchors.vertical);
}

TEST(ParseAnchor, NullOrEmptyNameChangesNothing)
{
    gfx::Alignment anchors(game::RIGHT, game::BOTTOM);
    game::parseAnchor("", anchors);
    game::parseAnchor(nullptr, anchors);
    EXPECT_EQ(game::RIGHT, anchors.horizontal);
    EXPECT_EQ(game::BOTTOM, anchors.vertical);
}

TEST(ParseAnchor, UnknownOrLowerCaseNameThrowsNamingIt)
{
    // Matching is exact and case-sensitive, so a lower-case name or a trailing space is rejected.
    for (const char* name : {"vcenter", "CENTER", "TOP "})
    {
        SCOPED_TRACE(name);
        gfx::Alignment anchors(game::RIGHT, game::BOTTOM);
        try
        {
            game::parseAnchor(name, anchors);
            FAIL() << "no exception";
        }
        catch (const lang::Exception& e)
        {
            EXPECT_EQ(std::string("Invalid anchor: ") + name, e.what());
        }
        // A throw leaves the alignment exactly as it was.
        EXPECT_EQ(game::RIGHT, anchors.horizontal);
        EXPECT_EQ(game::BOTTOM, anchors.vertical);
    }
}

TEST(ApplyAnchors, MovesTheRectangleByTheAnchoredPoint)
{
    struct Case
    {
        const char* name;
        int horizontal;
        int vertical;
        gfx::Rect expected;
    };
    // A 5 x 7 rectangle at (10, 20); baseline offset 6, pivot offset 4.
    const Case cases[] = {
        {"top-left", game::LEFT, game::TOP, gfx::Rect(10, 20, 15, 27)},
        {"centre rounds the half down", game::HCENTER, game::VCENTER, gfx::Rect(8, 17, 13, 24)},
        {"bottom-right", game::RIGHT, game::BOTTOM, gfx::Rect(5, 13, 10, 20)},
        {"baseline and pivot", game::HPIVOT, game::BASELINE, gfx::Rect(6, 14, 11, 21)},
        {"vertical pivot as baseline", game::HPIVOT, game::VPIVOT, gfx::Rect(6, 14, 11, 21)},
        {"unknown values", 9, -1, gfx::Rect(10, 20, 15, 27)},
    };
    // From (10, 20, 15, 27): right and bottom shift by -5 and -7, centre by -2 and -3, baseline by
    // -6, and horizontal pivot by -4. VPIVOT acts like the baseline, and unknown values do not
    // move the rectangle.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfx::Rect result;
        game::applyAnchors(result, gfx::Rect(10, 20, 15, 27), gfx::Alignment(c.horizontal, c.vertical), 6, 4);
        EXPECT_EQ(c.expected, result);
    }
}

TEST(ApplyAnchors, NegativeSizeCentresByTheRoundedDownHalf)
{
    gfx::Rect rect(10, 10, 5, 5);
    // The width is -5, and its half rounded down is -3, so the rectangle moves by +3 on each axis;
    // the source may be the result itself.
    game::applyAnchors(rect, rect, gfx::Alignment(game::HCENTER, game::VCENTER), 0, 0);
    EXPECT_EQ(gfx::Rect(13, 13, 8, 8), rect);
}

} // namespace
