/*
 * Checks the mirror that folds a position outside a signal back into it: hand-computed positions,
 * then OpenCV's whole-pixel reflection, then points with one length per axis, and last the lengths
 * it must refuse. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/core.hpp>

#include "MVKit/MVAssert.h"
#include "MVKit/MVSymmetricBoundaryCondition.h"

namespace {

struct TestSize {
    double width, height;
};

TEST(MVSymmetricBoundaryCondition, MirrorsPositionsAtTheSignalsEnds) {
    // Hand-computed for a signal of length 10: [0, 10) stays, [10, 20) maps to 20 - x, [-10, 0)
    // to -x, with period 20.
    const std::pair<float, float> cases[] = {
        {3, 3},  {0, 0},    {9.5f, 9.5f}, {12, 8}, {-2, 2}, {25, 5},       {-12, 8}, {10, 10},
        {20, 0}, {-10, 10}, {30, 10},     {19, 1}, {35, 5}, {-0.5f, 0.5f}, {-21, 1},
    };
    for (auto [position, expected] : cases)
        EXPECT_FLOAT_EQ(MVSymmetricBoundaryCondition::boundaryConditionForPosition(position, 10), expected) << position;
}

TEST(MVSymmetricBoundaryCondition, AgreesWithOpenCVReflectionAtPixelCentres) {
    // OpenCV's BORDER_REFLECT (fedcba|abcdefgh|hgfedcb) mirrors whole pixels; the continuous mirror
    // gives the same pixel when applied to pixel centres.
    for (int length : {1, 2, 5, 10}) {
        // Runs from two periods of 2 * length below zero to two periods past the signal's end, so
        // repeated folding is covered on both sides.
        for (int p = -4 * length; p < 5 * length; ++p) {
            // With length 5, p = 5 becomes 5.5, mirrors to 4.5 and floors to pixel 4. Without the
            // half, 5 would mirror to itself, one past the last pixel.
            float mirrored = MVSymmetricBoundaryCondition::boundaryConditionForPosition(static_cast<float>(p) + 0.5f,
                                                                                        static_cast<float>(length));
            EXPECT_EQ(static_cast<int>(std::floor(mirrored)), cv::borderInterpolate(p, length, cv::BORDER_REFLECT))
                << "p " << p << ", length " << length;
        }
    }
}

TEST(MVSymmetricBoundaryCondition, MirrorsOnlyCoordinatesOutsideTheSize) {
    using B = MVSymmetricBoundaryCondition;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // x = -1 mirrors to 1, and y = 5 with height 4 to 8 - 5 = 3.
    EXPECT_EQ(B::boundaryConditionForPoint({-1, 5}, TestSize{4, 4}), (MVVector2{1, 3}));
    EXPECT_EQ(B::boundaryConditionForPoint({2, 2}, TestSize{4, 4}), (MVVector2{2, 2}));
    EXPECT_EQ(B::boundaryConditionForPoint({4, -4}, TestSize{4, 8}), (MVVector2{4, 4}));
    // The NaN must come through without disturbing y, where 6 becomes 8 - 6 = 2.
    MVVector2 withNan = B::boundaryConditionForPoint({nan, 6}, TestSize{4, 4});
    EXPECT_TRUE(std::isnan(withNan.x));
    EXPECT_EQ(withNan.y, 2);
    // A zero size only fails when a coordinate lies outside it.
    EXPECT_THROW(B::boundaryConditionForPoint({0, 1}, TestSize{0, 4}), MVInvalidArgumentException);
}

TEST(MVSymmetricBoundaryCondition, RefusesLengthsNotAboveZero) {
    // NaN belongs here because it fails length > 0, while a test for length <= 0 would let it
    // pass.
    for (float length : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        try {
            MVSymmetricBoundaryCondition::boundaryConditionForPosition(1, length);
            ADD_FAILURE() << "accepted length " << length;
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_NE(e.reason().find("length > 0 in "), std::string::npos) << e.reason();
            EXPECT_NE(e.reason().find(". Length must be positive"), std::string::npos) << e.reason();
        }
    }
}

}  // namespace
