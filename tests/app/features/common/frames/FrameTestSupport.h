#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVTexture.h"
#include "tests/support/TestSupport.h"

// A CPU implementation of the frame layer's written definition (QVImageFrameFsh.h), texel for
// texel as the GPU samples: bilinear, clamped to the edge (or wrapped for tiles), in floats on a
// 0 to 1 scale, premultiplied colour throughout.
namespace frametest {

struct LayerParameters {
    int frameType = 0;
    double widthFactor = 1;
    cv::Vec3f color{0, 0, 0};
    double globalBaseMaskAlpha = 1;
    double globalFrameMaskAlpha = 1;
    bool mapBaseToFullImageSize = false;
    bool isTileable = false;
    // Tiles: the rotation's columns (c, s), (-s, c), the tiles across width and height, the shift.
    float rotationCos = 1, rotationSin = 0;
    cv::Vec2f scaling{0, 0};
    cv::Vec2f translation{0, 0};
    bool readColorFromOutput = false;
};

// Any 8-bit matrix as floats of 0 to 1 with four channels (one-channel masks in every channel).
inline cv::Mat unitFloats(const cv::Mat& image) {
    cv::Mat floats, four;
    image.convertTo(floats, CV_32F, 1.0 / 255);
    if (floats.channels() == 1)
        cv::merge(std::vector<cv::Mat>{floats, floats, floats, floats}, four);
    else
        four = floats;
    return four;
}

inline int wrapIndex(int i, int n) {
    return ((i % n) + n) % n;
}

// A texture fetch at normalised coordinates.
inline cv::Vec4f sampleTexture(const cv::Mat& texture, double u, double v, bool wrap) {
    const double x = u * texture.cols - 0.5, y = v * texture.rows - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const auto fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
    auto at = [&](int col, int row) {
        col = wrap ? wrapIndex(col, texture.cols) : std::clamp(col, 0, texture.cols - 1);
        row = wrap ? wrapIndex(row, texture.rows) : std::clamp(row, 0, texture.rows - 1);
        return texture.at<cv::Vec4f>(row, col);
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

inline double fractional(double x) {
    return x - std::floor(x);
}

// The layer over `source` (all arguments as unitFloats), as floats of 0 to 1.
inline cv::Mat referenceLayer(const cv::Mat& source, const cv::Mat& frameMask, const cv::Mat& base,
                              const cv::Mat& baseMask, const LayerParameters& p, double repetitionFactor) {
    cv::Mat result(source.size(), CV_32FC4);
    const double aspect = static_cast<double>(source.cols) / source.rows;
    const double ex = std::max(aspect, 1.0), ey = std::max(1 / aspect, 1.0);
    const double w = std::max(p.widthFactor, 1e-3);
    for (int row = 0; row < source.rows; ++row)
        for (int col = 0; col < source.cols; ++col) {
            const double u = (col + 0.5) / source.cols, v = (row + 0.5) / source.rows;
            const double px = (u - 0.5) * ex, py = (v - 0.5) * ey;
            const double fromEdgeX = 0.5 * ex - std::abs(px), fromEdgeY = 0.5 * ey - std::abs(py);
            double m = 0;
            switch (p.frameType) {
                case 0:
                    m = sampleTexture(frameMask, std::min(std::min(fromEdgeX, fromEdgeY) / w, 0.5), 0.5, false)[0];
                    break;
                case 1: {
                    const double ix = fromEdgeX / (0.5 * w), iy = fromEdgeY / (0.5 * w);
                    if (ix < 1 && iy < 1)
                        m = sampleTexture(frameMask, px < 0 ? 0.5 * ix : 1 - 0.5 * ix, py < 0 ? 0.5 * iy : 1 - 0.5 * iy,
                                          false)[0];
                    break;
                }
                case 2:
                    m = sampleTexture(frameMask, std::clamp(px / w + 0.5, 0.0, 1.0), std::clamp(py / w + 0.5, 0.0, 1.0),
                                      false)[0];
                    break;
                default:
                    m = sampleTexture(frameMask, u, v, false)[0];
            }
            const double coverage = std::clamp(m, 0.0, 1.0) * p.globalFrameMaskAlpha;
            double tu, tv;
            if (p.isTileable) {
                const double x = (u - 0.5) * p.scaling[0], y = (v - 0.5) * p.scaling[1];
                tu = p.rotationCos * x - p.rotationSin * y + 0.5 + p.translation[0];
                tv = p.rotationSin * x + p.rotationCos * y + 0.5 + p.translation[1];
            } else if (p.mapBaseToFullImageSize) {
                tu = u;
                tv = v;
            } else if (aspect >= 1) {
                tu = fractional(u * repetitionFactor);
                tv = v;
            } else {
                tu = u;
                tv = fractional(v * repetitionFactor);
            }
            const cv::Vec4f b = sampleTexture(base, tu, tv, p.isTileable);
            const double bc = sampleTexture(baseMask, tu, tv, p.isTileable)[0] * p.globalBaseMaskAlpha;
            const cv::Vec4f fill(p.color[0], p.color[1], p.color[2], 1);
            const cv::Vec4f layer = fill * static_cast<float>(1 - bc * b[3]) + b * static_cast<float>(bc);
            cv::Vec4f under = source.at<cv::Vec4f>(row, col);
            if (p.readColorFromOutput)
                for (int i = 0; i < 3; ++i) under[i] = std::min(under[i], under[3]);
            result.at<cv::Vec4f>(row, col) =
                layer * static_cast<float>(coverage) + under * static_cast<float>(1 - coverage);
        }
    return result;
}

// How far an 8-bit result lies from a reference in floats of 0 to 1: the largest and mean channel
// difference in 8-bit levels, and the share of pixels with a channel off by more than `level`.
struct LevelDifference {
    double max = 0;
    double mean = 0;
    double shareAbove = 0;
};
inline LevelDifference levelDifference(const cv::Mat& result8, const cv::Mat& referenceUnit, double level) {
    cv::Mat result, diff, perPixel;
    result8.convertTo(result, CV_32F);
    cv::absdiff(result, referenceUnit * 255, diff);
    LevelDifference d;
    cv::minMaxLoc(diff.reshape(1), nullptr, &d.max);
    d.mean = cv::mean(diff.reshape(1))[0];
    cv::Mat channels[4];
    cv::split(diff, channels);
    cv::max(channels[0], channels[1], perPixel);
    cv::max(perPixel, channels[2], perPixel);
    cv::max(perPixel, channels[3], perPixel);
    d.shareAbove = static_cast<double>(cv::countNonZero(perPixel > level)) / static_cast<double>(perPixel.total());
    return d;
}
inline std::ostream& operator<<(std::ostream& out, const LevelDifference& d) {
    return out << "max " << d.max << ", mean " << d.mean << ", share above " << d.shareAbove;
}

// A real photograph of the fixtures, resized, opaque RGBA.
inline cv::Mat photo(cv::Size size, const std::string& name = "photos/leuvenA.jpg") {
    cv::Mat bgr = cv::imread(qvtest::fixturePath(name).string(), cv::IMREAD_COLOR), resized, rgba;
    EXPECT_FALSE(bgr.empty()) << name;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// Premultiplied RGBA whose alpha falls to `alpha` in the left third of the image.
inline cv::Mat withTranslucentThird(const cv::Mat& rgba, double alpha) {
    cv::Mat out = rgba.clone();
    for (int row = 0; row < out.rows; ++row)
        for (int col = 0; col < out.cols / 3; ++col) {
            auto& px = out.at<cv::Vec4b>(row, col);
            for (int i = 0; i < 3; ++i) px[i] = cv::saturate_cast<uchar>(px[i] * alpha);
            px[3] = cv::saturate_cast<uchar>(255 * alpha);
        }
    return out;
}

// A smooth random field of the given type (8-bit, one or four channels), from a coarse grid
// resized with cubic interpolation; four-channel fields are premultiplied with alpha of at least
// `minAlpha`.
inline cv::Mat smoothField(cv::Size size, int channels, unsigned seed, double minAlpha = 1) {
    cv::RNG rng(seed);
    cv::Mat coarse(std::max(2, size.height / 8), std::max(2, size.width / 8), CV_8UC(channels)), field;
    rng.fill(coarse, cv::RNG::UNIFORM, 0, 256);
    cv::resize(coarse, field, size, 0, 0, cv::INTER_CUBIC);
    if (channels == 4)
        for (int row = 0; row < field.rows; ++row)
            for (int col = 0; col < field.cols; ++col) {
                auto& px = field.at<cv::Vec4b>(row, col);
                const double a = minAlpha + (1 - minAlpha) * px[3] / 255.0;
                px[3] = cv::saturate_cast<uchar>(255 * a);
                for (int i = 0; i < 3; ++i) px[i] = cv::saturate_cast<uchar>(px[i] * a);
            }
    return field;
}

// Where screenshots for people go: next to the test binary, in frame-screenshots/.
inline std::filesystem::path screenshotPath(const std::string& name) {
    const auto dir = std::filesystem::current_path() / "frame-screenshots";
    std::filesystem::create_directories(dir);
    return dir / (name + ".png");
}

}  // namespace frametest
