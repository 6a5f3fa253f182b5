/*
 * Supplies reference colours, test pictures and a tolerance check on vectors for film-look tests.
 * The reference colour conversion runs in a separate Python process, so its answers depend on no
 * C++ conversion code. All functions are inline, which lets several test files include the header
 * without duplicate definitions.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "MVKit/MVVector.h"
#include "tests/support/TestSupport.h"

namespace filmtest {

// HSV to RGB as Python's colorsys computes it, one answer per (h, s, v) asked; empty when python3
// cannot run.
inline std::vector<MVVector3> colorsysHsvToRgb(const std::vector<MVVector3>& hsv) {
    std::ostringstream script;
    script << "import colorsys\nfor h, s, v in [";
    for (const auto& c : hsv) script << "(" << c.x << "," << c.y << "," << c.z << "),";
    // Python's modulo by a positive number is never negative, so a hue of -0.25 is converted as
    // 0.75 and 1.25 as 0.25.
    script << "]:\n    print('%.9f %.9f %.9f' % colorsys.hsv_to_rgb(h % 1.0, s, v))\n";
    qvtest::TemporaryDirectory dir("quarvel-colorsys");
    const auto path = dir.path() / "hsv.py";
    // Closing the file flushes the script before Python reads it. If it cannot be opened, Python
    // fails on the missing path and the result is empty.
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(script.str().c_str(), f);
        std::fclose(f);
    }
    FILE* pipe = ::popen(("python3 '" + path.string() + "' 2>&1").c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // stderr is merged into the output, so the exit status keeps an error message from being
    // parsed as colours.
    if (::pclose(pipe) != 0) return {};
    std::vector<MVVector3> rgb;
    std::istringstream lines(out);
    for (MVVector3 c; lines >> c.x >> c.y >> c.z;) rgb.push_back(c);
    return rgb;
}

// A real photograph, small enough for the software renderer, as opaque RGBA.
inline cv::Mat photograph(const char* name, cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath(std::string("photos/") + name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

inline void expectNear(MVVector3 a, MVVector3 b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

}  // namespace filmtest
