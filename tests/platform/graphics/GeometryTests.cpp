/*
 * Pins down the arithmetic of the geometry types and their boxing into pf::Value. The Rect tests
 * centre on the special cases: rects with negative sizes, the null rect that means nothing at all,
 * the infinite rect, and edges that merely touch. They work on the shared squares A and B and
 * compare either with ==, which takes a flipped rect as equal to its upright form, or with
 * expectRect, which looks at the stored numbers. The boxing tests check that a value comes back
 * only as the type it was boxed from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/Value.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

namespace {

using pf::Rect;

constexpr double kInf = std::numeric_limits<double>::infinity();
// A spans 0 to 10 and B spans 5 to 15 on both axes, so they overlap in the square from 5 to 10.
const Rect A = Rect::make(0, 0, 10, 10);
const Rect B = Rect::make(5, 5, 10, 10);

// Compares the stored origin and size directly. Equality of rects would accept a result with a
// negative size that covers the same area, and so would miss a missing standardization.
void expectRect(const Rect& r, double x, double y, double w, double h, const char* what) {
    EXPECT_DOUBLE_EQ(r.origin.x, x) << what;
    EXPECT_DOUBLE_EQ(r.origin.y, y) << what;
    EXPECT_DOUBLE_EQ(r.size.width, w) << what;
    EXPECT_DOUBLE_EQ(r.size.height, h) << what;
}

// Null is the neutral element of union and swallows everything in intersection; infinite plays the
// opposite part.
TEST(Rect, UnionAndIntersectionWithNullAndInfinite) {
    struct Case {
        const char* what;
        Rect got;
        Rect expected;
    };
    // Covers the same area as A from the opposite corner, so operations must standardize their
    // operands first.
    const Rect flippedA = Rect::make(10, 10, -10, -10);
    const Case cases[] = {
        {"union", A.unionWith(B), Rect::make(0, 0, 15, 15)},
        {"union of a flipped rect", flippedA.unionWith(B), Rect::make(0, 0, 15, 15)},
        {"union with null", A.unionWith(Rect::null()), A},
        {"null with union", Rect::null().unionWith(B), B},
        {"null with null", Rect::null().unionWith(Rect::null()), Rect::null()},
        {"union with infinite", A.unionWith(Rect::infinite()), Rect::infinite()},
        {"intersection", A.intersection(B), Rect::make(5, 5, 5, 5)},
        {"disjoint", A.intersection(Rect::make(20, 20, 1, 1)), Rect::null()},
        {"touching edges", A.intersection(Rect::make(10, 0, 5, 5)), Rect::make(10, 0, 0, 5)},
        {"with null", A.intersection(Rect::null()), Rect::null()},
        {"with infinite", Rect::infinite().intersection(flippedA), A},
        {"infinite with infinite", Rect::infinite().intersection(Rect::infinite()), Rect::infinite()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
        // Asks for nullness separately, because an empty rect and the null rect mean different
        // things to callers.
        EXPECT_EQ(c.got.isNull(), c.expected.isNull()) << c.what;
    }
    EXPECT_TRUE(A.unionWith(Rect::infinite()).isInfinite());
    // The shared edge at x = 10 runs from y = 0 to 5, giving a rect of width 0 and height 5:
    // empty, but with a position, so not null.
    EXPECT_FALSE(A.intersection(Rect::make(10, 0, 5, 5)).isNull());
}

TEST(Rect, NullAndInfiniteReadOut) {
    const Rect n = Rect::null();
    EXPECT_TRUE(n.isNull());
    EXPECT_TRUE(n.isEmpty());
    // The null rect sits at infinity and has size 0, so both its minimum and maximum read as
    // infinity. Code that reads edges must ask isNull first.
    EXPECT_EQ(n.minX(), kInf);
    EXPECT_EQ(n.maxY(), kInf);
    EXPECT_EQ(n.width(), 0);
    EXPECT_FALSE(n.contains(pf::Point{0, 0}));
    // Moving, growing or rounding nothing still gives nothing; a negative inset must not grow the
    // null rect into a real one.
    EXPECT_TRUE(n.offsetBy(5, 5).isNull());
    EXPECT_TRUE(n.insetBy(-5, -5).isNull());
    EXPECT_TRUE(n.integral().isNull());
    EXPECT_TRUE(n.standardized().isNull());

    const Rect inf = Rect::infinite();
    EXPECT_FALSE(inf.isEmpty());
    // The infinite rect is built from very large finite numbers, so its edges can be used in
    // arithmetic without giving NaN.
    EXPECT_TRUE(std::isfinite(inf.maxX()));
    EXPECT_TRUE(inf.contains(pf::Point{1e300, -1e300}));
    // Offsets and insets leave the infinite rect recognisable as such, even for an offset as large
    // as 1e300.
    EXPECT_TRUE(inf.offsetBy(1e300, 0).isInfinite());
    EXPECT_TRUE(inf.insetBy(1, 1).isInfinite());
    EXPECT_FALSE(Rect::make(0, 0, 0, 5).isNull());
    EXPECT_TRUE(Rect::make(0, 0, 0, 5).isEmpty());
}

TEST(Rect, DerivedRects) {
    expectRect(Rect::make(10, 20, -4, -6).standardized(), 6, 14, 4, 6, "standardized");
    // Rounds outward to whole edges: x from 0.5 to 2.9 becomes 0 to 3, and y from 1.2 to 4.5
    // becomes 1 to 5, hence the height of 4.
    expectRect(Rect::make(0.5, 1.2, 2.4, 3.3).integral(), 0, 1, 3, 4, "integral");
    // The lower edges go down, not toward zero: -0.5 to 0.5 becomes -1 to 1, and -1.5 to -0.5
    // becomes -2 to 0.
    expectRect(Rect::make(-0.5, -1.5, 1, 1).integral(), -1, -2, 2, 2, "integral below zero");
    expectRect(Rect::make(4, 6, -4, -6).integral(), 0, 0, 4, 6, "integral of a flipped rect");
    expectRect(A.insetBy(2, 3), 2, 3, 6, 4, "inset");
    expectRect(A.insetBy(-1, -1), -1, -1, 12, 12, "negative inset grows");
    expectRect(Rect::make(10, 10, -10, -10).insetBy(1, 1), 1, 1, 8, 8, "inset of a flipped rect");
    // 10 - 2 * 6 is -2, and a negative remainder gives null instead of a flipped rect; 10 - 2 * 5
    // is 0, which still counts as a rect.
    EXPECT_TRUE(A.insetBy(6, 0).isNull()) << "an inset beyond the middle leaves nothing";
    EXPECT_FALSE(A.insetBy(5, 5).isNull()) << "an inset to the middle leaves a point";
    expectRect(A.offsetBy(-3, 4), -3, 4, 10, 10, "offset");
    // The insets are top, left, bottom, right: x is 10 + 2, y is 20 + 1, the width 100 - 2 - 4 and
    // the height 50 - 1 - 3.
    expectRect(Rect::make(10, 20, 100, 50).insetBy(pf::EdgeInsets{1, 2, 3, 4}), 12, 21, 94, 46, "edge insets");

    // The width is stored as -4, yet the accessors read the upright rect from 6 to 10.
    const Rect r = Rect::make(10, 20, -4, 6);
    EXPECT_DOUBLE_EQ(r.minX(), 6);
    EXPECT_DOUBLE_EQ(r.midX(), 8);
    EXPECT_DOUBLE_EQ(r.maxX(), 10);
    EXPECT_DOUBLE_EQ(r.minY(), 20);
    EXPECT_DOUBLE_EQ(r.midY(), 23);
    EXPECT_DOUBLE_EQ(r.maxY(), 26);
    EXPECT_DOUBLE_EQ(r.width(), 4);
    EXPECT_EQ(Rect::make(10, 10, -10, -10), A);
}

// A point on the minimum edges is inside and one on the maximum edges is outside, so rects laid
// side by side do not both claim a point on their common edge.
TEST(Rect, ContainmentIsHalfOpen) {
    struct Case {
        pf::Point p;
        bool inside;
    };
    const Case cases[] = {{{0, 0}, true},   {{9.999, 9.999}, true}, {{10, 5}, false},
                          {{5, 10}, false}, {{-0.001, 0}, false},   {{5, 5}, true}};
    for (const auto& c : cases) EXPECT_EQ(A.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(Rect::make(10, 10, -10, -10).contains(pf::Point{0, 0}));

    // For rects the maximum edges may coincide, so a rect contains itself although it does not
    // contain its own far corner as a point.
    EXPECT_TRUE(A.contains(Rect::make(0, 0, 10, 10)));
    EXPECT_TRUE(A.contains(Rect::make(2, 2, 1, 1)));
    EXPECT_FALSE(A.contains(B));
    EXPECT_TRUE(A.contains(Rect::null()));
    EXPECT_FALSE(Rect::null().contains(A));

    EXPECT_TRUE(A.intersects(B));
    // The same pair has a non-null intersection of width 0, so intersects cannot be replaced by a
    // null check on intersection.
    EXPECT_FALSE(A.intersects(Rect::make(10, 0, 5, 5))) << "touching is not intersecting";
    EXPECT_FALSE(A.intersects(Rect::null()));
    EXPECT_TRUE(A.intersects(Rect::infinite()));
}

// Boxes a value and reads it back as T. The encoding string must match exactly, since it names the
// type as well as its fields.
template <class T>
void expectBoxes(const T& value, std::string_view encoding) {
    const pf::Value boxed = pf::Value::fromStruct(value);
    EXPECT_EQ(boxed.structEncoding(), encoding);
    ASSERT_TRUE(boxed.structValue<T>().has_value()) << encoding;
    EXPECT_EQ(*boxed.structValue<T>(), value) << encoding;
    EXPECT_EQ(boxed, pf::Value::fromStruct(value));
}

// The encodings carry the platform's struct names, not the C++ ones, and a rect spells out its
// nested point and size.
TEST(GeometryBoxing, EveryTypeBoxesUnderThePlatformEncoding) {
    expectBoxes(pf::Point{1.5, -2}, "{CGPoint=dd}");
    expectBoxes(pf::Size{3, 4}, "{CGSize=dd}");
    expectBoxes(Rect::make(1, 2, 3, 4), "{CGRect={CGPoint=dd}{CGSize=dd}}");
    expectBoxes(pf::AffineTransform{1, 2, 3, 4, 5, 6}, "{CGAffineTransform=dddddd}");
    expectBoxes(pf::EdgeInsets{1, 2, 3, 4}, "{UIEdgeInsets=dddd}");
    // A box of one type does not read as another of the same byte size.
    EXPECT_FALSE(pf::Value::fromStruct(pf::Point{1, 2}).structValue<pf::Size>().has_value());
    // Both hold four doubles, so the size alone could not tell them apart; the encoding does.
    EXPECT_FALSE(pf::Value::fromStruct(pf::EdgeInsets{}).structValue<Rect>().has_value());
}

}  // namespace
