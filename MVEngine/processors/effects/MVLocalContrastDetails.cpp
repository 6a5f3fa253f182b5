/*
 * Measures how far local equalisation moves a photo's luminance and delivers that as a half-float
 * texture. Both ways in follow one path: a GPU pass draws the luminance, the CPU equalises,
 * subtracts and blurs it, and the result is uploaded. differenceTextureForInput() does this in one
 * go on the calling thread. MVLocalContrastDetailsBuild cuts it into three steps shared by queued
 * blocks and waiting threads, with claimed_ and done_, guarded by lock_, deciding who runs the
 * next one.
 */
#include "MVEngine/processors/effects/MVLocalContrastDetails.h"

#include <opencv2/imgproc.hpp>
#include <utility>

#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVCLAHEProcessor.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// The input's luminance in one byte, drawn by the colour conversion pass and read back.
cv::Mat luminanceOfInput(const std::shared_ptr<MVTexture>& input) {
    auto luminance = MVTexture::byteRedTextureWithSize(input->size());
    MVColorConversionProcessor conversion(input, luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    return luminance->image();
}

// The smoothed difference of the luminance and its equalisation, as half floats in 16-bit
// unsigned elements (the way they travel to a texture).
cv::Mat halfDifferenceOfLuminance(const cv::Mat& grey) {
    // The equaliser of MVCLAHEProcessor, on the luminance already made.
    cv::Ptr<cv::CLAHE> clahe =
        cv::createCLAHE(40, cv::Size(MVCLAHEProcessor::kTileGridSide, MVCLAHEProcessor::kTileGridSide));
    clahe->setClipLimit(MVCLAHEProcessor::kClipLimit);
    cv::Mat equalised;
    clahe->apply(grey, equalised);
    cv::Mat difference = MVLocalContrastDetails::differenceForLuminance(grey, equalised);
    cv::Mat half;
    difference.convertTo(half, CV_16F);
    // The header over half's buffer changes the element type without touching the bits and owns
    // nothing, so the clone is what keeps the pixels alive after half is destroyed.
    return cv::Mat(half.size(), CV_16UC1, half.data, half.step).clone();
}

}  // namespace

std::shared_ptr<MVTexture> MVLocalContrastDetails::differenceTextureForInput(const std::shared_ptr<MVTexture>& input) {
    MVParameterAssert(input, "Given input texture cannot be nil");
    return MVTexture::textureWithImage(halfDifferenceOfLuminance(luminanceOfInput(input)));
}

cv::Mat MVLocalContrastDetails::differenceForLuminance(const cv::Mat& luminance, const cv::Mat& equalised) {
    MVParameterAssert(
        luminance.type() == CV_8UC1 && equalised.type() == CV_8UC1 && luminance.size() == equalised.size(),
        "Luminance and its equalisation must be one-byte images of one size");
    cv::Mat a, b, difference;
    // Both are scaled to float before subtracting, because one-byte subtraction would cut negative
    // differences to 0. Luminance 100 equalised to 90 gives 90/255 - 100/255, about -0.039.
    luminance.convertTo(a, CV_32F, 1.0 / 255);
    equalised.convertTo(b, CV_32F, 1.0 / 255);
    cv::subtract(b, a, difference);
    // The empty size lets OpenCV derive the kernel from sigma; for float data and sigma 2 that is
    // 17 x 17.
    cv::GaussianBlur(difference, difference, cv::Size(), kSmoothingSigma, kSmoothingSigma, cv::BORDER_REFLECT);
    return difference;
}

cv::Mat MVLocalContrastDetails::floatImageOfTexture(MVTexture& texture) {
    const cv::Mat bits = texture.image();
    MVParameterAssert(bits.type() == CV_16UC1, "Expected a one-channel half-float texture");
    cv::Mat values;
    // Relabels the 16-bit elements as half floats before converting: the bits 0x3C00 must become
    // 1.0, not 15360. The const_cast serves the Mat constructor alone, as convertTo() reads this
    // buffer and writes to values.
    cv::Mat(bits.size(), CV_16FC1, const_cast<uchar*>(bits.data), bits.step).convertTo(values, CV_32F);
    return values;
}

// --- Building away from the calling thread.

std::shared_ptr<MVLocalContrastDetailsBuild> MVLocalContrastDetailsBuild::start(std::shared_ptr<MVTexture> input,
                                                                                const std::shared_ptr<MVGPUQueue>& queue,
                                                                                std::function<void()> finished) {
    MVParameterAssert(input && queue, "A build needs an input texture and a GPU queue");
    auto build = std::shared_ptr<MVLocalContrastDetailsBuild>(new MVLocalContrastDetailsBuild());
    build->generationID_ = input->generationID();
    build->input_ = std::move(input);
    // Each block holds the build; a step that is not next (a waiter took it) is passed over.
    queue->runAsync([build, queue, finished = std::move(finished)] {
        build->runStepIfNext(0);
        pf::DispatchQueue::global()->async([build, queue, finished] {
            build->runStepIfNext(1);
            queue->runAsync([build, finished] {
                build->runStepIfNext(2);
                pf::DispatchQueue::main()->async([build, finished] {
                    {
                        // The lock is let go before finished() is called, so the callback may call
                        // isFinished(), cancel() or wait() without locking the mutex twice.
                        std::lock_guard guard(build->lock_);
                        if (build->cancelled_) return;
                    }
                    if (finished) finished();
                });
            });
        });
    });
    return build;
}

bool MVLocalContrastDetailsBuild::isFinished() const {
    std::lock_guard guard(lock_);
    // done_ advances past a failed step too, so reaching kStepCount alone does not prove that
    // result_ is set.
    return done_ == kStepCount && !failed_;
}

// The flag is checked by the queued blocks but not by wait(), so a waiter still gets its texture
// after a cancel.
void MVLocalContrastDetailsBuild::cancel() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
}

bool MVLocalContrastDetailsBuild::runStepIfNext(int step) {
    {
        std::lock_guard guard(lock_);
        // claimed_ equal to done_ means that no step is running; claimed_ one ahead means that
        // step done_ is under way. If a waiter has taken step 1, claimed_ is 2 and the queued
        // block for step 1 returns here instead of running it twice.
        if (cancelled_ || failed_ || claimed_ != step || done_ != step) return false;
        claimed_ = step + 1;
    }
    runStep(step);
    return true;
}

void MVLocalContrastDetailsBuild::runStep(int step) {
    // Nothing thrown leaves a queued block: a failed step leaves the build to wait().
    bool ok = true;
    // Step outputs are written outside the lock: the claim gives a step a single runner, and the
    // next step starts after done_ has moved under the lock.
    try {
        switch (step) {
        case 0: luminance_ = luminanceOfInput(input_); break;
        case 1: difference_ = halfDifferenceOfLuminance(luminance_); break;
        default: {
            auto texture = MVTexture::textureWithImage(difference_);
            // Uploaded here, and finished before another context samples it.
            texture->beginSamplingWithGPU();
            texture->endSamplingWithGPU();
            MVGLSync::insert()->clientWait();
            result_ = std::move(texture);
            break;
        }
        }
    } catch (const std::exception& e) {
        MVLogError("Building the local contrast in the background failed: %s", e.what());
        ok = false;
    } catch (...) {
        MVLogError("Building the local contrast in the background failed");
        ok = false;
    }
    std::lock_guard guard(lock_);
    if (!ok) failed_ = true;
    if (step == 1 && ok) luminance_.release();
    if (step == 2 && ok) difference_.release();
    done_ = step + 1;
    stepDone_.notify_all();
}

std::shared_ptr<MVTexture> MVLocalContrastDetailsBuild::wait() {
    for (;;) {
        int next;
        {
            std::unique_lock guard(lock_);
            // Wakes on failure, on completion, or when nobody runs the next step. The last
            // condition lets this thread take over work whose block is still queued.
            stepDone_.wait(guard, [&] { return failed_ || done_ == kStepCount || claimed_ == done_; });
            if (failed_) break;
            if (done_ == kStepCount) return result_;
            next = done_;
            claimed_ = next + 1;
        }
        runStep(next);
    }
    // A step failed: the whole difference again, here, where a failure reaches the caller.
    return MVLocalContrastDetails::differenceTextureForInput(input_);
}
