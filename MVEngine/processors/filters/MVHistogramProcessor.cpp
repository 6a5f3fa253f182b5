/*
 * Counts how often each 8-bit level occurs in a texture's red, green and blue, and records each
 * channel's largest count. Construction checks the format and prepares zeroed histograms. Each
 * process() then counts afresh in local integers and copies the totals into those histograms.
 */
#include "MVEngine/processors/filters/MVHistogramProcessor.h"

#include <algorithm>
#include <array>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

namespace {

constexpr int kBins = 256;

// Fills the histogram in place (its storage is shared with earlier callers) and answers the
// largest count.
std::uint64_t store(const std::array<std::uint64_t, kBins>& counts, cv::Mat_<float>& histogram) {
    // The cast may round counts above 16,777,216 (2^24); the maximum is taken from the integers
    // and is not rounded.
    for (int bin = 0; bin < kBins; ++bin) histogram(bin, 0) = static_cast<float>(counts[bin]);
    return *std::max_element(counts.begin(), counts.end());
}

}  // namespace

MVHistogramProcessor::MVHistogramProcessor(std::shared_ptr<MVTexture> inputTexture) {
    MVParameterAssert(inputTexture, "Given input texture cannot be nil");
    MVParameterAssert(inputTexture->pixelFormat().value() == MVGLPixelFormatRGBA8Unorm,
                      "Input texture pixel format should be MVGLPixelFormatRGBA8Unorm, got: %s",
                      MVGLPixelFormatName(inputTexture->pixelFormat()).c_str());
    inputTexture_ = std::move(inputTexture);
    // store() writes elements without allocating, so the 256 × 1 matrices must exist before the
    // first process().
    setHistogramValuesToZero();
}

void MVHistogramProcessor::setHistogramValuesToZero() {
    redHistogram_ = cv::Mat_<float>::zeros(kBins, 1);
    greenHistogram_ = cv::Mat_<float>::zeros(kBins, 1);
    blueHistogram_ = cv::Mat_<float>::zeros(kBins, 1);
    maxRedCount_ = maxGreenCount_ = maxBlueCount_ = 0;
}

void MVHistogramProcessor::process() {
    // Here an unusable input gives zeroed results instead of a failed assertion.
    if (!inputTexture_ || inputTexture_->pixelFormat().value() != MVGLPixelFormatRGBA8Unorm) {
        setHistogramValuesToZero();
        return;
    }
    // Counted as integers because a float counter would stick at 16,777,216, where adding 1 no
    // longer changes it.
    std::array<std::uint64_t, kBins> red{}, green{}, blue{};
    inputTexture_->mappedImageForReading([&](const cv::Mat& image, bool) {
        for (int row = 0; row < image.rows; ++row) {
            // Fetched for each row, as rows may be padded. A pixel (255, 0, 10, 128) raises
            // red[255], green[0] and blue[10]; its alpha is skipped.
            const std::uint8_t* pixel = image.ptr<std::uint8_t>(row);
            for (int col = 0; col < image.cols; ++col, pixel += 4) {
                ++red[pixel[0]];
                ++green[pixel[1]];
                ++blue[pixel[2]];
            }
        }
    });
    maxRedCount_ = store(red, redHistogram_);
    maxGreenCount_ = store(green, greenHistogram_);
    maxBlueCount_ = store(blue, blueHistogram_);
}
