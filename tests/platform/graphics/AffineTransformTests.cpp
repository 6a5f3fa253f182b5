/*
 * Checks affine transforms by applying them to points, sizes and rectangles whose results can be
 * worked out by hand. The tests fix the order of composition first, since the later ones build
 * their transforms from chained steps. Results that involve sines and cosines are compared within
 * a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/AffineTransform.h"

namespace {

using pf::AffineTransform;
using pf::Point;

using std::numbers::pi;

void expectPoint(Point p, double x, double y, const std::string& what) {
    EXPECT_NEAR(p.x, x, 1e-12) << what;
    EXPECT_NEAR(p.y, y, 1e-12) << what;
}

TEST(AffineTransform, StepsAddedInFrontApplyFirst) {
    // Scaling first takes (1,1) to (2,2) and the move then gives (12,2); moving first gives
    // (11,1), which scales to (22,2).
    const Point p{1, 1};
    // scale first, then translate
    expectPoint(AffineTransform::identity().translatedBy(10, 0).scaledBy(2, 2).apply(p), 12, 2, "translated, scaled");
    expectPoint(AffineTransform::makeScale(2, 2).concatenating(AffineTransform::makeTranslation(10, 0)).apply(p), 12, 2,
                "scale then translation");
    expectPoint(AffineTransform::makeTranslation(10, 0).concatenating(AffineTransform::makeScale(2, 2)).apply(p), 22, 2,
                "translation then scale");
    // A positive quarter turn takes +x to +y: clockwise on a y-down screen.
    expectPoint(AffineTransform::makeRotation(pi / 2).apply({1, 0}), 0, 1, "quarter turn");
    expectPoint(AffineTransform::makeRotation(pi / 2).apply({0, 1}), -1, 0, "quarter turn of +y");
}

TEST(AffineTransform, RotationAboutACentreMovesTheCornersRound) {
    // Translate to the centre, rotate, translate back: each step placed in front of the last.
    const AffineTransform t = AffineTransform::identity().translatedBy(5, 5).rotatedBy(pi / 2).translatedBy(-5, -5);
    // The corner (0,0) moves to (-5,-5), turns to (5,-5) and moves back to (10,0), which is the
    // next corner in the list.
    const Point corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Point expected[4] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        expectPoint(t.apply(corners[i]), expected[i].x, expected[i].y, "corner " + std::to_string(i));
}

TEST(AffineTransform, InverseUndoesAndSingularHasNone) {
    const AffineTransform t = AffineTransform::makeRotation(0.3).scaledBy(2, -0.5).translatedBy(7, -3);
    const auto inv = t.inverted();
    ASSERT_TRUE(inv.has_value());
    const AffineTransform round = t.concatenating(*inv);
    EXPECT_NEAR(round.a, 1, 1e-12);
    EXPECT_NEAR(round.b, 0, 1e-12);
    EXPECT_NEAR(round.c, 0, 1e-12);
    EXPECT_NEAR(round.d, 1, 1e-12);
    EXPECT_NEAR(round.tx, 0, 1e-12);
    EXPECT_NEAR(round.ty, 0, 1e-12);
    expectPoint(inv->apply(t.apply({3, 4})), 3, 4, "round trip of a point");

    EXPECT_FALSE(AffineTransform::makeScale(0, 1).inverted().has_value());
    // The determinant is 1*4 - 2*2 = 0, so the plane collapses onto a line and cannot be
    // recovered.
    EXPECT_FALSE((AffineTransform{1, 2, 2, 4, 0, 0}).inverted().has_value()) << "parallel columns";
    // An infinite entry leaves no usable inverse either.
    EXPECT_FALSE((AffineTransform{INFINITY, 0, 0, 1, 0, 0}).inverted().has_value());
    EXPECT_TRUE(AffineTransform::identity().inverted()->isIdentity());
}

TEST(AffineTransform, SizesIgnoreTranslationAndRectsGiveTheirBoundingBox) {
    const AffineTransform t = AffineTransform::makeTranslation(100, 100).scaledBy(2, 3);
    const pf::Size s = t.applyToSize(pf::Size{1, 1});
    EXPECT_DOUBLE_EQ(s.width, 2);
    EXPECT_DOUBLE_EQ(s.height, 3);
    // Width and height turn like a vector, so (1,0) becomes (0,1).
    const pf::Size turned = AffineTransform::makeRotation(pi / 2).applyToSize(pf::Size{1, 0});
    EXPECT_NEAR(turned.width, 0, 1e-15);
    EXPECT_NEAR(turned.height, 1, 1e-15);

    // The corners land on (0,0), (√2,√2), (0,2√2) and (-√2,√2), so the box begins left of the
    // origin and is 2√2 wide and high.
    const pf::Rect box = AffineTransform::makeRotation(pi / 4).applyToRect(pf::Rect::make(0, 0, 2, 2));
    EXPECT_NEAR(box.origin.x, -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(box.origin.y, 0, 1e-12);
    EXPECT_NEAR(box.size.width, 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(box.size.height, 2 * std::sqrt(2.0), 1e-12);

    // The negative width means x runs from 0 to 1, which maps to 100 to 102, and y from 1 to 3
    // maps to 103 to 109; the result has a positive width.
    const pf::Rect moved = t.applyToRect(pf::Rect::make(1, 1, -1, 2));
    EXPECT_EQ(moved, pf::Rect::make(100, 103, 2, 6));
    // The null rectangle stays null and is not mapped to a real position.
    EXPECT_TRUE(t.applyToRect(pf::Rect::null()).isNull());
}

}  // namespace
