#include "MVEngine/processors/filters/MVCLAHEProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVKit/MVAssert.h"

namespace {

void verifyOutput(const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(output, "Given output texture cannot be nil");
    MVParameterAssert(output->pixelFormat().value() == MVGLPixelFormatR8Unorm,
                      "Output texture pixel format should be MVGLPixelFormatR8Unorm, got: %s",
                      MVGLPixelFormatName(output->pixelFormat()).c_str());
}

}  // namespace

MVCLAHEProcessor::MVCLAHEProcessor(std::shared_ptr<MVTexture> inputTexture, std::shared_ptr<MVTexture> outputTexture) {
    MVParameterAssert(inputTexture, "Given input texture cannot be nil");
    verifyOutput(outputTexture);
    inputTexture_ = std::move(inputTexture);
    outputTexture_ = std::move(outputTexture);
}

void MVCLAHEProcessor::process() {
    // The setters take any texture; one the equaliser cannot write is refused here, not written.
    verifyOutput(outputTexture_);
    if (!conversion_ || convertedInput_ != inputTexture_ || luminance_->size() != outputTexture_->size()) {
        luminance_ = MVTexture::byteRedTextureWithSize(outputTexture_->size());
        auto conversion = std::make_shared<MVColorConversionProcessor>(inputTexture_, luminance_);
        conversion->setMode(MVColorConversionModeRGBToLuminance);
        conversion_ = conversion;
        convertedInput_ = inputTexture_;
    }
    conversion_->process();

    luminance_->mappedImageForReading([&](const cv::Mat& gray, bool) {
        outputTexture_->mappedImageForWriting([&](cv::Mat* equalised, bool) {
            // Made as the equaliser always was, then given the clip limit in force.
            cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(40, cv::Size(kTileGridSide, kTileGridSide));
            clahe->setClipLimit(kClipLimit);
            clahe->apply(gray, *equalised);
        });
    });
}
