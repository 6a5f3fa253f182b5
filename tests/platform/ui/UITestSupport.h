#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/render/RenderServer.h"

namespace qvtest {

// A test on a manual clock: frames, animations and completions move only when the test advances
// the clock and runs the main run loop.
class UITest : public ::testing::Test {
protected:
    // What the test left for the next frame is done before its clock goes.
    void TearDown() override {
        EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
        pf::RenderServer::shared().renderFrame();
    }

    // Moves the clock and lets the main run loop handle what became due (frames, completions).
    void advance(double seconds) {
        clock->advance(seconds);
        pf::RunLoop::main()->runUntilIdle();
    }
    void runLoop() { pf::RunLoop::main()->runUntilIdle(); }
    double now() const { return clock->now(); }

    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
};

// Screenshots go next to the test binary, in ui-screenshots/, for a person to look at.
inline void saveScreenshot(const cv::Mat& rgba, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::current_path() / "ui-screenshots";
    std::filesystem::create_directories(dir);
    cv::Mat bgra;
    if (rgba.channels() == 4)
        cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
    else
        bgra = rgba;
    cv::imwrite((dir / (name + ".png")).string(), bgra);
}

inline cv::Vec4b pixel(const pf::Image& image, int x, int y) {
    return image.mat().at<cv::Vec4b>(y, x);
}

// Largest absolute channel difference.
inline int channelDistance(cv::Vec4b a, cv::Vec4b b) {
    int d = 0;
    for (int i = 0; i < 4; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

// Pixels (outside the excluded mask, when one is given) whose channels differ by more than `tolerance`.
inline int countDifferent(const cv::Mat& a, const cv::Mat& b, int tolerance, const cv::Mat& exclude = cv::Mat()) {
    int n = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            if (!exclude.empty() && exclude.at<std::uint8_t>(y, x)) continue;
            if (channelDistance(a.at<cv::Vec4b>(y, x), b.at<cv::Vec4b>(y, x)) > tolerance) ++n;
        }
    return n;
}

}  // namespace qvtest
