/*
 * Turns the input into a one-byte luminance image and equalises that into the output. Two routes
 * make the luminance: a CPU loop for RGBA8 memory textures of the output's size, and a GPU
 * conversion for everything else. Both end in the same equalising step, run while the output is
 * mapped for writing. The GPU route's processor and texture are cached between runs.
 */
#include "MVEngine/processors/filters/MVCLAHEProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVKit/MVAssert.h"

namespace {

// The null check comes first because the format check dereferences the output.
void verifyOutput(const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(output, "Given output texture cannot be nil");
    MVParameterAssert(output->pixelFormat().value() == MVGLPixelFormatR8Unorm,
                      "Output texture pixel format should be MVGLPixelFormatR8Unorm, got: %s",
                      MVGLPixelFormatName(output->pixelFormat()).c_str());
}

void equaliseLuminance(const cv::Mat& gray, cv::Mat& equalised) {
    // Made as the equaliser always was, then given the clip limit in force.
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(40, cv::Size(MVCLAHEProcessor::kTileGridSide, MVCLAHEProcessor::kTileGridSide));
    clahe->setClipLimit(MVCLAHEProcessor::kClipLimit);
    // The source must have the output's size: OpenCV then fills the mapped memory in place, where
    // a mismatch would make it allocate a new matrix.
    clahe->apply(gray, equalised);
}

}  // namespace

void MVCLAHEProcessor::luminanceOfImage(const cv::Mat& rgba, cv::Mat& luminance) {
    MVParameterAssert(rgba.type() == CV_8UC4, "The luminance is made of RGBA bytes");
    // Allocates only when the size or type differs, so repeated runs on one size reuse the buffer.
    // It must precede the loop, whose threads each write their own rows of it.
    luminance.create(rgba.size(), CV_8UC1);
    cv::parallel_for_(cv::Range(0, rgba.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* in = rgba.ptr<uchar>(y);
            uchar* out = luminance.ptr<uchar>(y);
            for (int x = 0; x < rgba.cols; ++x, in += 4) {
                // The weights in thousandths sum to 1000: the exact sum, rounded half up.
                const unsigned sum = 299u * in[0] + 587u * in[1] + 114u * in[2];
                // Red 100 alone gives 29900, plus 500 is 30400, which divides to 30. White gives
                // 255000 and so 255, hence the result always fits a byte.
                out[x] = static_cast<uchar>((sum + 500u) / 1000u);
            }
        }
    });
}

MVCLAHEProcessor::MVCLAHEProcessor(std::shared_ptr<MVTexture> inputTexture, std::shared_ptr<MVTexture> outputTexture) {
    MVParameterAssert(inputTexture, "Given input texture cannot be nil");
    verifyOutput(outputTexture);
    inputTexture_ = std::move(inputTexture);
    outputTexture_ = std::move(outputTexture);
}

void MVCLAHEProcessor::process() {
    // The setters take any texture; one the equaliser cannot write is refused here, not written.
    verifyOutput(outputTexture_);
    // Bytes the CPU reaches in place at the output's size need no GPU pass and no read-back.
    if (dynamic_cast<MVMMTexture*>(inputTexture_.get()) && inputTexture_->size() == outputTexture_->size() &&
        inputTexture_->pixelFormat().value() == MVGLPixelFormatRGBA8Unorm) {
        inputTexture_->mappedImageForReading([&](const cv::Mat& rgba, bool) { luminanceOfImage(rgba, cpuLuminance_); });
        outputTexture_->mappedImageForWriting([&](cv::Mat* equalised, bool) { equaliseLuminance(cpuLuminance_, *equalised); });
        return;
    }
    // The first test also guards the last one, since the luminance texture exists once a
    // conversion does. A new input or output size rebuilds both together, as the conversion is
    // bound to its textures.
    if (!conversion_ || convertedInput_ != inputTexture_ || luminance_->size() != outputTexture_->size()) {
        luminance_ = MVTexture::byteRedTextureWithSize(outputTexture_->size());
        auto conversion = std::make_shared<MVColorConversionProcessor>(inputTexture_, luminance_);
        conversion->setMode(MVColorConversionModeRGBToLuminance);
        conversion_ = conversion;
        convertedInput_ = inputTexture_;
    }
    // Runs even when the stage is reused, because the input's pixels may have changed since.
    conversion_->process();

    luminance_->mappedImageForReading([&](const cv::Mat& gray, bool) {
        outputTexture_->mappedImageForWriting([&](cv::Mat* equalised, bool) { equaliseLuminance(gray, *equalised); });
    });
}
