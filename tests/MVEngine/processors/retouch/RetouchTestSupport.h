#pragma once

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "tests/support/TestSupport.h"

namespace retouchtest {

// A photograph of tests/fixtures/photos as premultiplied RGBA (opaque, so as stored), resized to
// `size` when one is given.
inline cv::Mat photo(const std::string& name, cv::Size size = {}) {
    std::filesystem::path path;
    const char* resources = std::getenv("QUARVEL_RESOURCES");
    if (resources && !std::getenv("QUARVEL_SOURCE_DIR"))
        path = std::filesystem::path(resources).parent_path() / "tests" / "fixtures" / "photos" / name;
    else
        path = qvtest::fixturePath("photos/" + name);
    const cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << path;
    cv::Mat rgba;
    if (bgr.empty()) return rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    if (size.area() > 0) cv::resize(rgba, rgba, size, 0, 0, cv::INTER_AREA);
    return rgba;
}

}  // namespace retouchtest
