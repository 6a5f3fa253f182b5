/*
 * Shared helpers for processor tests: a synthetic test picture, a measure of how far two images
 * differ, wrappers that record what a processor does, and a CPU version of linear texture
 * sampling. The drawer and strategy wrappers forward their calls to a real object and may write to
 * one common log, which then shows draws interleaved with iteration steps. Expected images can be
 * computed from the float helpers and compared with texture output through the difference measure.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/processors/framework/MVProcessingStrategy.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace proctest {

// A deterministic stand-in for a photo: smooth gradients, filled and outlined shapes with hard
// edges, fine lines and a little sensor noise, softened slightly as a lens would. Opaque RGBA.
inline cv::Mat photoLikeImage(cv::Size size, unsigned seed = 11) {
    // Work stays in float until the end, so that blur and noise act on unrounded values and
    // out-of-range results are clipped once.
    cv::Mat rgb(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        auto* row = rgb.ptr<cv::Vec3f>(y);
        for (int x = 0; x < size.width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(size.width);
            float v = static_cast<float>(y) / static_cast<float>(size.height);
            row[x] = cv::Vec3f(40 + 150 * u, 60 + 120 * v, 200 - 140 * u * v);
        }
    }
    // One generator feeds the shapes and then the noise, so adding or moving a draw changes
    // everything that follows it for the same seed.
    cv::RNG rng(seed);
    // The count grows with the area: a 200 by 100 image gets 6 + 20000 / 4000 = 11 shapes.
    int shapes = 6 + (size.width * size.height) / 4000;
    for (int i = 0; i < shapes; ++i) {
        cv::Point center(rng.uniform(0, size.width), rng.uniform(0, size.height));
        cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        // The upper bound of uniform is exclusive, so the divisor is 3 to 8; a shorter side of 100
        // gives extents from 33 down to 12. The minimum of 2 keeps shapes visible in tiny images.
        int extent = std::max(2, std::min(size.width, size.height) / rng.uniform(3, 9));
        switch (i % 3) {
            case 0:
                cv::circle(rgb, center, extent, colour, cv::FILLED, cv::LINE_AA);
                break;
            case 1:
                // The random point is the top left corner here, not the centre, and the added 1
                // keeps the height above zero.
                cv::rectangle(rgb, cv::Rect(center, cv::Size(extent, extent / 2 + 1)), colour, cv::FILLED);
                break;
            default:
                // This branch sees i = 2, 5, 8, ..., so the thickness alternates between 1 and 2.
                cv::line(rgb, center, center + cv::Point(extent, -extent), colour, 1 + i % 2, cv::LINE_AA);
                break;
        }
    }
    // Blurring comes before the noise; the other way round it would smooth the noise away.
    cv::GaussianBlur(rgb, rgb, cv::Size(3, 3), 0.6);
    cv::Mat noise(size, CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    rgb += noise;
    cv::Mat bytes, rgba;
    // The conversion rounds and saturates, so a noisy 258 becomes 255 and does not wrap around.
    rgb.convertTo(bytes, CV_8UC3);
    cv::cvtColor(bytes, rgba, cv::COLOR_RGB2RGBA);
    return rgba;
}

// Largest and mean absolute difference over all channels of two matrices of one size.
struct Difference {
    double max = 0;
    double mean = 0;
};
// Both images need the same size and channel count, or absdiff throws. Reshaping to one channel
// lays the channels out as extra columns, which minMaxLoc requires and which makes the mean run
// over each channel value.
inline Difference difference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff;
    const int depth = a.depth();
    if (depth == b.depth() && (depth == CV_8U || depth == CV_16U || depth == CV_32F)) {
        // The absolute difference is exact in these depths: no float copies of two photos.
        cv::absdiff(a.reshape(1), b.reshape(1), diff);
    } else {
        // Other or mixed depths are compared by raw value, with no rescaling: a byte of 255
        // against a float of 1.0 differs by 254.
        cv::Mat fa, fb;
        a.convertTo(fa, CV_32F);
        b.convertTo(fb, CV_32F);
        cv::absdiff(fa.reshape(1), fb.reshape(1), diff);
    }
    Difference d;
    cv::minMaxLoc(diff, nullptr, &d.max);
    d.mean = cv::mean(diff)[0];
    return d;
}
inline std::ostream& operator<<(std::ostream& out, const Difference& d) {
    return out << "max " << d.max << ", mean " << d.mean;
}

// One draw as a drawer received it.
struct DrawRecord {
    // Holds shared ownership, so a recorded texture stays alive until the records are cleared.
    std::shared_ptr<MVTexture> source;
    std::shared_ptr<MVTexture> target;  // empty for draws into a bound framebuffer
    cv::Rect2d targetRect;
    cv::Rect2d sourceRect;
    cv::Size2d framebufferSize;
    // In the order in which the names to watch were given.
    std::vector<pf::Value> uniforms;  // the watched uniforms at the time of the draw
};

// A rect drawer that records every draw (and the values of some uniforms then) before drawing it.
class RecordingDrawer : public MVTextureDrawer {
public:
    // The log may be null. It is not owned and has to outlive this drawer.
    RecordingDrawer(std::shared_ptr<MVRectDrawer> drawer, std::vector<std::string> watchedUniforms = {},
                    std::vector<std::string>* log = nullptr)
        : drawer_(std::move(drawer)), watched_(std::move(watchedUniforms)), log_(log) {}

    void setSourceTexture(const std::shared_ptr<MVTexture>& texture) override {
        // Remembered here so that a later draw can be recorded with the source in force at that
        // time.
        source_ = texture;
        drawer_->setSourceTexture(texture);
    }
    void setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) override {
        drawer_->setAuxiliaryTexture(texture, name);
    }
    void setUniform(const std::string& name, const pf::Value& value) override { drawer_->setUniform(name, value); }
    pf::Value uniformForName(const std::string& name) const override { return drawer_->uniformForName(name); }
    void drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                  const cv::Rect2d& sourceRect) override {
        // The target is recovered from the framebuffer's attachment and is null if that is not an
        // MVTexture. Recording happens before the draw, so the entry exists even if drawing
        // throws.
        record(targetRect, std::dynamic_pointer_cast<MVTexture>(fbo->attachment()), fbo->size(), sourceRect);
        drawer_->drawRect(targetRect, fbo, sourceRect);
    }
    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d size,
                                       const cv::Rect2d& sourceRect) override {
        record(targetRect, nullptr, size, sourceRect);
        drawer_->drawRectInFramebufferWithSize(targetRect, size, sourceRect);
    }
    std::set<std::string> mandatoryUniforms() const override { return drawer_->mandatoryUniforms(); }

    const std::vector<DrawRecord>& draws() const { return draws_; }
    void clear() { draws_.clear(); }
    const std::shared_ptr<MVRectDrawer>& drawer() const { return drawer_; }

private:
    void record(const cv::Rect2d& targetRect, std::shared_ptr<MVTexture> target, cv::Size2d size,
                const cv::Rect2d& sourceRect) {
        DrawRecord draw{source_, std::move(target), targetRect, sourceRect, size, {}};
        // Values are read from the wrapped drawer at this moment, because the processor may set
        // them differently for the next draw.
        for (const std::string& name : watched_) draw.uniforms.push_back(drawer_->uniformForName(name));
        draws_.push_back(std::move(draw));
        if (log_) log_->push_back("draw");
    }

    std::shared_ptr<MVRectDrawer> drawer_;
    std::vector<std::string> watched_;
    std::vector<std::string>* log_;
    std::shared_ptr<MVTexture> source_;
    std::vector<DrawRecord> draws_;
};

// A strategy that logs the calls it forwards to another.
class RecordingStrategy : public MVProcessingStrategy {
public:
    // Unlike the drawer's log, this one is written without a check and must not be null.
    RecordingStrategy(std::shared_ptr<MVProcessingStrategy> strategy, std::vector<std::string>* log)
        : strategy_(std::move(strategy)), log_(log) {}
    void processingWillBegin() override {
        log_->push_back("processingWillBegin");
        strategy_->processingWillBegin();
    }
    bool hasMoreIterations() override {
        // The answer is part of the log entry, so this call is forwarded first. The other methods
        // log first, which places anything logged during the forwarded call after its own entry.
        bool more = strategy_->hasMoreIterations();
        log_->push_back(more ? "hasMoreIterations YES" : "hasMoreIterations NO");
        return more;
    }
    std::shared_ptr<MVNextIterationPlacement> iterationStarted() override {
        log_->push_back("iterationStarted");
        return strategy_->iterationStarted();
    }
    void iterationEnded() override {
        log_->push_back("iterationEnded");
        strategy_->iterationEnded();
    }

private:
    std::shared_ptr<MVProcessingStrategy> strategy_;
    std::vector<std::string>* log_;
};

inline std::shared_ptr<MVTexture> rgbaTexture(cv::Size size) {
    return MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
}

// What the processor draws of the output rectangle into a screen-sized framebuffer.
template <class Processor>
cv::Mat drawnOnScreen(Processor& processor, cv::Size screenSize, const cv::Rect2d& rect) {
    auto screen = rgbaTexture(screenSize);
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
        [&] { processor.processToFramebufferWithSize(cv::Size2d(screenSize), rect); });
    return screen->image();
}

// Nearest sampling returns stored texel values unmixed, whether the texture is shrunk or enlarged.
inline void setNearest(const std::shared_ptr<MVTexture>& texture) {
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
}

}  // namespace proctest

namespace proctest {

// A bilinear sample of a float image at (x, y) in pixel-index coordinates (pixel i's centre at i),
// the edges repeated outwards: what a linear, clamp-to-edge texture fetch computes.
inline cv::Vec4f bilinearSample(const cv::Mat& image, double x, double y) {
    auto at = [&](int col, int row) {
        col = std::clamp(col, 0, image.cols - 1);
        row = std::clamp(row, 0, image.rows - 1);
        return image.at<cv::Vec4f>(row, col);
    };
    // Floor matters left of the first pixel: x = -0.3 gives x0 = -1 and fx = 0.7, and both columns
    // clamp to 0, so the edge value results. Truncation would give x0 = 0 and fx = -0.3,
    // extrapolating past the edge.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    auto fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
    // Blends along x in two neighbouring rows and then between them along y. At x = 1.25 column 1
    // weighs 0.75 and column 2 weighs 0.25.
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Keeps the channel count and the value range: a byte of 255 becomes 255.0, not 1.0. A
// four-channel byte image thus gains the type bilinearSample reads.
inline cv::Mat toFloat(const cv::Mat& image) {
    cv::Mat floats;
    image.convertTo(floats, CV_32F);
    return floats;
}

}  // namespace proctest
