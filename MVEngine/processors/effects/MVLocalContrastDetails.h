#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>

class MVGPUQueue;
class MVTexture;

// The local contrast that the film looks' structure and adjust's details add to a photo, kept
// apart from it: how far contrast-limited equalisation (clip limit 3, 8 × 8 tiles) moves each
// pixel's luminance, in levels / 255, signed.
//
// Equalisation stretches the 8-bit levels of a smooth gradient into a staircase of steps of
// several levels; added to the photo as it is, that staircase shows as contour lines. The
// difference is therefore taken in floating point and smoothed by a small Gaussian
// (kSmoothingSigma pixels) that melts the staircase while keeping the local contrast of
// structures larger than a few pixels, and stored in half floats, so that the photo keeps its own
// fine gradation and only the smooth difference is added to it.
class MVLocalContrastDetails {
public:
    static constexpr double kSmoothingSigma = 2.0;

    MVLocalContrastDetails() = delete;

    // A new one-channel half-float texture of the input's size holding the difference.
    static std::shared_ptr<MVTexture> differenceTextureForInput(const std::shared_ptr<MVTexture>& input);
    // The difference of one-byte luminance and its equalisation, as 32-bit floats in levels / 255.
    static cv::Mat differenceForLuminance(const cv::Mat& luminance, const cv::Mat& equalised);
    // A texture's one-channel half-float image as 32-bit floats.
    static cv::Mat floatImageOfTexture(MVTexture& texture);
};

// The difference texture of one input built away from the thread that asks for it, in three
// steps: the luminance pass (on the GPU queue), the equalisation and smoothing (on the global
// queue), the upload (on the GPU queue, finished with a fence before it is handed over). When the
// last step has run, `finished` is called on the main queue unless the build was cancelled.
//
// A thread that needs the result before then calls wait(), with a context of the input's
// sharegroup current: it runs itself every step that no thread has started (so a waiter on the GPU
// queue's own thread never waits for blocks queued behind it) and waits for a step under way. A
// step that fails is left to wait(), which builds the difference again on its thread.
class MVLocalContrastDetailsBuild {
public:
    static std::shared_ptr<MVLocalContrastDetailsBuild> start(std::shared_ptr<MVTexture> input,
                                                              const std::shared_ptr<MVGPUQueue>& queue,
                                                              std::function<void()> finished);
    // The generation identifier of the input when the build started.
    const std::string& inputGenerationID() const { return generationID_; }
    // Whether every step has run, and the texture is ready without waiting.
    bool isFinished() const;
    // The difference texture, waiting for or running what is left of the build.
    std::shared_ptr<MVTexture> wait();
    // Steps not started never run and `finished` is not called; a step under way still ends.
    void cancel();

private:
    static constexpr int kStepCount = 3;
    // Claims and runs step `step` when it is the next one and nobody runs it; false otherwise.
    bool runStepIfNext(int step);
    void runStep(int step);

    std::shared_ptr<MVTexture> input_;
    std::string generationID_;
    mutable std::mutex lock_;
    std::condition_variable stepDone_;
    int claimed_ = 0;
    int done_ = 0;
    bool cancelled_ = false;
    bool failed_ = false;
    cv::Mat luminance_;
    cv::Mat difference_;
    std::shared_ptr<MVTexture> result_;
};
