#include "MVEngine/processors/effects/MVLocalContrastDetails.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVCLAHEProcessor.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVTexture> MVLocalContrastDetails::differenceTextureForInput(const std::shared_ptr<MVTexture>& input) {
    MVParameterAssert(input, "Given input texture cannot be nil");
    auto luminance = MVTexture::byteRedTextureWithSize(input->size());
    MVColorConversionProcessor conversion(input, luminance);
    conversion.setMode(MVColorConversionModeRGBToLuminance);
    conversion.process();
    const cv::Mat grey = luminance->image();
    // The equaliser of MVCLAHEProcessor, on the luminance already made.
    cv::Ptr<cv::CLAHE> clahe =
        cv::createCLAHE(40, cv::Size(MVCLAHEProcessor::kTileGridSide, MVCLAHEProcessor::kTileGridSide));
    clahe->setClipLimit(MVCLAHEProcessor::kClipLimit);
    cv::Mat equalised;
    clahe->apply(grey, equalised);

    cv::Mat difference = differenceForLuminance(grey, equalised);
    // Half floats travel in 16-bit unsigned elements.
    cv::Mat half;
    difference.convertTo(half, CV_16F);
    return MVTexture::textureWithImage(cv::Mat(half.size(), CV_16UC1, half.data, half.step).clone());
}

cv::Mat MVLocalContrastDetails::differenceForLuminance(const cv::Mat& luminance, const cv::Mat& equalised) {
    MVParameterAssert(
        luminance.type() == CV_8UC1 && equalised.type() == CV_8UC1 && luminance.size() == equalised.size(),
        "Luminance and its equalisation must be one-byte images of one size");
    cv::Mat a, b, difference;
    luminance.convertTo(a, CV_32F, 1.0 / 255);
    equalised.convertTo(b, CV_32F, 1.0 / 255);
    cv::subtract(b, a, difference);
    cv::GaussianBlur(difference, difference, cv::Size(), kSmoothingSigma, kSmoothingSigma, cv::BORDER_REFLECT);
    return difference;
}

cv::Mat MVLocalContrastDetails::floatImageOfTexture(MVTexture& texture) {
    const cv::Mat bits = texture.image();
    MVParameterAssert(bits.type() == CV_16UC1, "Expected a one-channel half-float texture");
    cv::Mat values;
    cv::Mat(bits.size(), CV_16FC1, const_cast<uchar*>(bits.data), bits.step).convertTo(values, CV_32F);
    return values;
}
