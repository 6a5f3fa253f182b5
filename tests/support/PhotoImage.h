#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qvtest {

// A deterministic stand-in for a photograph, 8-bit BGRA-ordered as OpenCV keeps it (the channels
// are just four channels to the GPU): smooth gradients that differ per channel, hard-edged and
// anti-aliased shapes, and mild noise, so that resampling errors show in flat areas, on edges and
// in texture alike. Opaque unless `alpha` is false, when alpha carries a gradient of its own.
inline cv::Mat photoLikeImage(cv::Size size, unsigned seed = 1, bool alpha = false) {
    cv::Mat image(size, CV_8UC4);
    const double w = size.width, h = size.height;
    for (int y = 0; y < size.height; ++y) {
        auto* row = image.ptr<cv::Vec4b>(y);
        for (int x = 0; x < size.width; ++x) {
            const double u = x / w, v = y / h;
            row[x] = cv::Vec4b(cv::saturate_cast<uchar>(40 + 170 * u), cv::saturate_cast<uchar>(200 - 150 * v),
                               cv::saturate_cast<uchar>(128 + 90 * std::sin(6.0 * (u + v))),
                               alpha ? cv::saturate_cast<uchar>(255 - 200 * u * v) : uchar(255));
        }
    }
    const double s = std::min(w, h);
    const int a = alpha ? 230 : 255;
    cv::circle(image, {int(w * 0.3), int(h * 0.35)}, int(s * 0.18), cv::Scalar(20, 60, 230, a), cv::FILLED,
               cv::LINE_AA);
    cv::rectangle(image, cv::Rect(int(w * 0.55), int(h * 0.15), int(w * 0.3), int(h * 0.25)),
                  cv::Scalar(240, 240, 30, a), cv::FILLED);
    std::vector<cv::Point> triangle = {
        {int(w * 0.15), int(h * 0.9)}, {int(w * 0.5), int(h * 0.55)}, {int(w * 0.7), int(h * 0.95)}};
    cv::fillConvexPoly(image, triangle, cv::Scalar(30, 200, 60, a), cv::LINE_AA);
    for (int i = 0; i < 6; ++i)
        cv::line(image, {int(w * (0.05 + 0.15 * i)), int(h * 0.05)}, {int(w * (0.2 + 0.13 * i)), int(h * 0.6)},
                 cv::Scalar(255 - 40 * i, 40 * i, 128, a), std::max(1, int(s / 80)), cv::LINE_AA);
    cv::Mat noise(size, CV_16SC4);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::NORMAL, 0, 6);
    if (!alpha) noise.forEach<cv::Vec4s>([](cv::Vec4s& n, const int*) { n[3] = 0; });
    cv::Mat noisy;
    cv::add(image, noise, noisy, cv::noArray(), CV_8UC4);
    return noisy;
}

}  // namespace qvtest
