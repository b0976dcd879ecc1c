/*
 * Tests gfx::Rect, a rectangle stored as left, top, right and bottom ints: construction and size,
 * equality, and the operations intersect, unite, overlaps and subtract. Table-driven cases run
 * each operation in place and into a separate target, and check symmetry where it holds. The edge
 * cases fix the arithmetic: a width wraps rather than failing, a disjoint intersection comes out
 * inverted rather than empty, touching edges do not overlap, and subtract moves only edges that
 * lie strictly inside.
 */
#include "gfx/Rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

using gfx::Rect;

namespace gfx
{
// Readable failures.
void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace gfx

TEST(Rect, ConstructorsAndSize)
{
    EXPECT_EQ(Rect(0, 0, 0, 0), Rect());
    // The two-argument constructor takes width and height and puts the top-left corner at the
    // origin.
    EXPECT_EQ(Rect(0, 0, 30, 20), Rect(30, 20));
    const Rect r(10, 20, 40, 70);
    // Width is right minus left (40 - 10 = 30) and height is bottom minus top (70 - 20 = 50).
    EXPECT_EQ(30, r.getWidth());
    EXPECT_EQ(50, r.getHeight());
    // The full int span wraps instead of overflowing.
    EXPECT_EQ(-1, Rect(INT_MIN, 0, INT_MAX, 0).getWidth());
}

TEST(Rect, EqualOnlyWhenAllFourEdgesAre)
{
    EXPECT_TRUE(Rect(0, 0, 10, 10) == Rect(0, 0, 10, 10));
    EXPECT_FALSE(Rect(0, 0, 10, 10) != Rect(0, 0, 10, 10));
    EXPECT_TRUE(Rect(0, 0, 10, 10) != Rect(0, 0, 10, 11));
    EXPECT_TRUE(Rect(0, 0, 10, 10) != Rect(1, 0, 10, 10));
    EXPECT_TRUE(Rect(0, 0, 10, 10) != Rect(0, 1, 10, 10));
    EXPECT_TRUE(Rect(0, 0, 10, 10) != Rect(0, 0, 11, 10));
}

TEST(Rect, IntersectAndUnite)
{
    struct Case
    {
        const char* name;
        Rect a, b, intersection, union_;
    };
    // Intersection takes the larger left and top and the smaller right and bottom, and union takes
    // the opposite. In the disjoint row that gives left 20 past right 10, an inverted rectangle.
    const Case cases[] = {
        {"overlapping", Rect(0, 0, 10, 10), Rect(5, -5, 15, 8), Rect(5, 0, 10, 8), Rect(0, -5, 15, 10)},
        {"contained", Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5), Rect(0, 0, 10, 10)},
        {"disjoint gives an inverted intersection", Rect(0, 0, 10, 10), Rect(20, 20, 30, 30),
         Rect(20, 20, 10, 10), Rect(0, 0, 30, 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rect inPlace = c.a;
        inPlace.intersect(c.b);
        EXPECT_EQ(c.intersection, inPlace);
        // Seeded with values no case expects, so a two-argument call that left its target
        // untouched would fail.
        Rect third(99, 99, 99, 99);
        c.a.intersect(c.b, third);
        EXPECT_EQ(c.intersection, third);

        inPlace = c.a;
        inPlace.unite(c.b);
        EXPECT_EQ(c.union_, inPlace);
        c.a.unite(c.b, third);
        EXPECT_EQ(c.union_, third);
        // Both are symmetric.
        c.b.unite(c.a, third);
        EXPECT_EQ(c.union_, third);
    }
}

TEST(Rect, OverlapsExcludesTouchingEdges)
{
    struct Case
    {
        const char* name;
        Rect a, b;
        bool overlaps;
    };
    // Overlap needs a shared area: in the touching rows one rectangle's edge equals the other's
    // opposite edge (10 and 10), and that does not count.
    const Case cases[] = {
        {"sharing an area", Rect(0, 0, 10, 10), Rect(9, 9, 20, 20), true},
        {"contained", Rect(0, 0, 10, 10), Rect(4, 4, 5, 5), true},
        {"identical", Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), true},
        {"touching on the right", Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false},
        {"touching on the left", Rect(0, 0, 10, 10), Rect(-10, 0, 0, 10), false},
        {"touching below", Rect(0, 0, 10, 10), Rect(0, 10, 10, 20), false},
        {"touching above", Rect(0, 0, 10, 10), Rect(0, -10, 10, 0), false},
        {"apart", Rect(0, 0, 10, 10), Rect(30, 30, 40, 40), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.overlaps, c.a.overlaps(c.b));
        EXPECT_EQ(c.overlaps, c.b.overlaps(c.a));
    }
}

TEST(Rect, SubtractMovesEdgesThatLieStrictlyInside)
{
    struct Case
    {
        const char* name;
        Rect other, expected;
    };
    const Rect base(0, 0, 100, 100);
    // Each edge of other that lies strictly between base's matching edges replaces the opposite
    // edge of base. For example, a right edge at 30, inside 0..100, becomes the new left.
    const Case cases[] = {
        {"other's right edge inside becomes the left", Rect(-10, -10, 30, 110), Rect(30, 0, 100, 100)},
        {"other's left edge inside becomes the right", Rect(70, -10, 110, 110), Rect(0, 0, 70, 100)},
        {"other's bottom edge inside becomes the top", Rect(-10, -10, 110, 40), Rect(0, 40, 100, 100)},
        {"other's top edge inside becomes the bottom", Rect(-10, 60, 110, 110), Rect(0, 0, 100, 60)},
        {"edges on the border do not count", Rect(0, 0, 100, 100), Rect(0, 0, 100, 100)},
        {"an edge that touches from outside does not count", Rect(-10, -10, 0, 110), Rect(0, 0, 100, 100)},
        {"apart leaves it unchanged", Rect(200, 200, 300, 300), Rect(0, 0, 100, 100)},
        // Both vertical edges inside: each test uses the edges as they were
        // before the call, so the result is inverted.
        {"both vertical edges inside", Rect(20, -10, 30, 110), Rect(30, 0, 20, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // subtract returns the result, and base is const, so every row starts from the same
        // rectangle.
        EXPECT_EQ(c.expected, base.subtract(c.other));
    }
    // The rectangle itself is not changed.
    EXPECT_EQ(Rect(0, 0, 100, 100), base);
}
