#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace drawertest {

// A cleared RGBA byte texture with its framebuffer.
struct Target {
    std::shared_ptr<MVTexture> texture;
    std::shared_ptr<MVFbo> fbo;

    explicit Target(cv::Size size, MVVector4 clear = {0, 0, 0, 0}) {
        texture = MVMMTexture::make(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        fbo = MVFbo::fboWithTexture(texture);
        fbo->clearWithColor(clear);
    }
    cv::Size size() const { return {texture->width(), texture->height()}; }
    cv::Mat image() const { return texture->image(); }
    // What was drawn on screen, turned the way the picture shows (on screen row 0 is the top).
    cv::Mat pictureDrawnOnScreen() const {
        cv::Mat flipped;
        cv::flip(texture->image(), flipped, 0);
        return flipped;
    }
};

// The pixels of the mask (non-zero) that lie at least `margin` pixels inside it, or, with a
// negative margin, the pixels at least -margin pixels outside it. Edges, where rasterisers and
// anti-aliasing differ, stay out of comparisons this way.
inline cv::Mat awayFromEdges(const cv::Mat& mask, int margin) {
    cv::Mat result;
    const cv::Mat kernel =
        cv::getStructuringElement(cv::MORPH_RECT, {2 * std::abs(margin) + 1, 2 * std::abs(margin) + 1});
    if (margin >= 0) {
        cv::erode(mask, result, kernel, {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    } else {
        cv::dilate(mask, result, kernel);
        result = ~result;
    }
    return result;
}

// The largest channel difference over the mask's pixels (all pixels when the mask is empty).
inline int maximalDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask = cv::Mat()) {
    int maximum = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            if (!mask.empty() && !mask.at<std::uint8_t>(y, x)) continue;
            for (int c = 0; c < a.channels(); ++c)
                maximum = std::max(maximum, std::abs(int(a.ptr<std::uint8_t>(y)[x * a.channels() + c]) -
                                                     int(b.ptr<std::uint8_t>(y)[x * b.channels() + c])));
        }
    return maximum;
}

inline int channelDistance(cv::Vec4b a, cv::Vec4b b) {
    int d = 0;
    for (int i = 0; i < 4; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

// The pixels whose centres lie inside the circle (in pixel coordinates).
inline cv::Mat discMask(cv::Size size, cv::Point2d center, double radius) {
    cv::Mat mask(size, CV_8U, cv::Scalar(0));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (std::hypot(x + 0.5 - center.x, y + 0.5 - center.y) < radius) mask.at<std::uint8_t>(y, x) = 255;
    return mask;
}

inline int countOf(const cv::Mat& mask) {
    return cv::countNonZero(mask);
}

// GL states an owner may leave on the context around a pass, none of which a pass may depend on:
// the painter's documented blend, blending off, adding, subtracting, a colour mask that writes
// green only, and zero factors with the depth and stencil tests on.
struct AmbientState {
    std::string name;
    std::function<void(MVGLContext&)> set;
};

inline std::vector<AmbientState> hostileAmbientStates() {
    const MVGLContextBlendEquation add{GL_FUNC_ADD, GL_FUNC_ADD};
    return {
        {"source over",
         [=](MVGLContext& c) {
             c.setBlendEnabled(true);
             c.setBlendFunc({GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
             c.setBlendEquation(add);
         }},
        {"blending off", [](MVGLContext& c) { c.setBlendEnabled(false); }},
        {"additive",
         [=](MVGLContext& c) {
             c.setBlendEnabled(true);
             c.setBlendFunc({GL_ONE, GL_ONE, GL_ONE, GL_ONE});
             c.setBlendEquation(add);
         }},
        {"reverse subtract",
         [](MVGLContext& c) {
             c.setBlendEnabled(true);
             c.setBlendFunc({GL_ONE, GL_ONE, GL_ONE, GL_ONE});
             c.setBlendEquation({GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT});
         }},
        {"colour mask",
         [](MVGLContext& c) {
             c.setBlendEnabled(false);
             c.setColorMask({false, true, false, false});
         }},
        {"zero factors and depth test",
         [=](MVGLContext& c) {
             c.setBlendEnabled(true);
             c.setBlendFunc({GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO});
             c.setBlendEquation(add);
             c.setDepthTestEnabled(true);
             c.setStencilTestEnabled(true);
         }},
    };
}

// Whether the context holds the same blending, scissor, colour mask and tests as the snapshot.
inline ::testing::AssertionResult sameState(const MVGLContextValues& a, const MVGLContextValues& b) {
    if (a.blendEnabled != b.blendEnabled || !(a.blendFunc == b.blendFunc) || !(a.blendEquation == b.blendEquation) ||
        a.scissorTestEnabled != b.scissorTestEnabled || a.scissorBox != b.scissorBox || a.colorMask != b.colorMask ||
        a.depthTestEnabled != b.depthTestEnabled || a.stencilTestEnabled != b.stencilTestEnabled ||
        a.faceCullingEnabled != b.faceCullingEnabled || a.renderingToScreen != b.renderingToScreen)
        return ::testing::AssertionFailure() << "the pass left another GL state behind";
    return ::testing::AssertionSuccess();
}

// Runs a whole and then a partial pass with `fbo` bound under an ambient state and a scissor box,
// expecting each to leave the context's state as it found it, and then clears `fbo` to opaque
// green, so that the caller can check it was still the framebuffer bound.
inline void runWholeAndPartialInFramebuffer(MVGLContext& context, MVFbo& fbo, const AmbientState& ambient,
                                            const std::function<void()>& whole,
                                            const std::function<void()>& partial) {
    context.executeAndPreserveState([&](MVGLContext& current) {
        fbo.bindAndDraw([&] {
            ambient.set(current);
            current.setScissorTestEnabled(true);
            current.setScissorBox({3, 2, 10, 8});
            const MVGLContextValues before = current.valuesForCurrentState();
            whole();
            EXPECT_TRUE(sameState(current.valuesForCurrentState(), before)) << "whole";
            partial();
            EXPECT_TRUE(sameState(current.valuesForCurrentState(), before)) << "partial";
            current.setScissorTestEnabled(false);
            current.setBlendEnabled(false);
            current.setColorMask({true, true, true, true});
            current.clearWithColor({0, 1, 0, 1});
        });
    });
}

}  // namespace drawertest
