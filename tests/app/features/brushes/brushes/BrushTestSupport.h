#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVRandom.h"

namespace qvbrushtest {

// An RGBA byte image of random premultiplied colours (every colour channel at most its alpha);
// `opaque` makes every alpha 255.
inline cv::Mat premultipliedNoise(cv::Size size, unsigned seed, bool opaque = false) {
    cv::RNG rng(seed);
    cv::Mat image(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const int alpha = opaque ? 255 : rng.uniform(0, 256);
            cv::Vec4b& p = image.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(cvRound(rng.uniform(0.0, 1.0) * alpha));
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    return image;
}

// A texture holding the image, with its framebuffer.
struct Canvas {
    std::shared_ptr<MVTexture> texture;
    std::shared_ptr<MVFbo> fbo;
    explicit Canvas(const cv::Mat& image) {
        texture = MVMMTexture::makeWithImage(image);
        fbo = MVFbo::fboWithTexture(texture);
    }
    cv::Mat image() const { return texture->image().clone(); }
};

// One dab of the brush's whole tip over the rect of the target, centred, unrotated.
inline void drawDab(MVBrush& brush, const Canvas& canvas, pf::Point center, double side) {
    brush.drawRects({MVRotatedRect::squareWithCenter(center, side, 0)}, canvas.fbo, brush.sourceRectsWithCount(1));
}

inline int maximalDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double maximum = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &maximum);
    return static_cast<int>(maximum);
}

}  // namespace qvbrushtest
