#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/core.hpp>

#include "platform/graphics/LargePixelAllocator.h"

namespace {
namespace mv_large_pixel_allocator_tests {

// A large buffer is mapped at a huge page boundary and holds every pixel written to it, also once
// shared and after its copy is gone; a small one comes from OpenCV's usual allocator.
TEST(LargePixelAllocator, LargeBuffersAreAlignedWholeAndSharedSmallOnesAreOpenCVs) {
    cv::Mat large = pf::largePixelMat(1000, 1100, CV_8UC4);
    ASSERT_FALSE(large.empty());
    ASSERT_TRUE(large.u);
    EXPECT_EQ(large.u->currAllocator, pf::LargePixelAllocator::shared());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data) % (std::uintptr_t(2) << 20), 0u);
    cv::randu(large, 0, 256);
    const cv::Scalar sum = cv::sum(large);
    {
        cv::Mat shared = large;
        cv::Mat copy = large.clone();
        EXPECT_EQ(cv::norm(copy, large, cv::NORM_INF), 0);
        EXPECT_NE(copy.u->currAllocator, pf::LargePixelAllocator::shared());
    }
    EXPECT_EQ(cv::sum(large), sum);
    // The last row's last byte is inside the mapping.
    large.ptr<std::uint8_t>(999)[1100 * 4 - 1] = 7;
    EXPECT_EQ(large.ptr<std::uint8_t>(999)[1100 * 4 - 1], 7);
    large.release();

    cv::Mat small = pf::largePixelMat(10, 10, CV_8UC4);
    ASSERT_TRUE(small.u);
    EXPECT_EQ(small.u->currAllocator, cv::Mat::getStdAllocator());
}

}  // namespace mv_large_pixel_allocator_tests
}  // namespace
