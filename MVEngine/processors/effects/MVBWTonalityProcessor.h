#pragma once

#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

// A toned black-and-white image in one pass: the grey value of a colour filter, local contrast
// against an edge-preserving smoothed quarter-size copy (made once, at construction), a tone table
// from brightness, contrast, exposure and offset (rebuilt at once on every change), and a colour
// gradient that colours the grey. Its defaults already turn the photo grey, so it is never a
// passthrough.
class MVBWTonalityProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVBWTonalityProcessor, MVOneShotImageProcessor)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    static constexpr float kSmoothRangeSigma = 0.15f;
    static constexpr std::size_t kSmoothIterations = 5;

    MVBWTonalityProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // Stored divided by the sum of its components; all zero (black) fails a parameter assertion.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, colorFilter, ColorFilter, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                                      (MVVector3{0.299f, 0.587f, 0.114f}))
    // Lightens (up) or darkens (down) the grey tones by the weight of a brightness curve.
    PF_BOUNDED_PROPERTY(double, brightness, Brightness, -1.0, 1.0, 0.0, updateToneLUT())
    // Steepens (up) or flattens (down) the grey tone curve by the weight of a contrast curve.
    PF_BOUNDED_PROPERTY(double, contrast, Contrast, -1.0, 1.0, 0.0, updateToneLUT())
    // Tone x 2^exposure.
    PF_BOUNDED_PROPERTY(double, exposure, Exposure, -1.0, 1.0, 0.0, updateToneLUT())
    // Tone + 255 x offset.
    PF_BOUNDED_PROPERTY(double, offset, Offset, -1.0, 1.0, 0.0, updateToneLUT())
    // The shader gets 4^structure.
    PF_BOUNDED_PROPERTY(double, structure, Structure, -1.0, 1.0, 0.0, writeStructure())

    // One pixel high and at most 256 wide (parameter assertions otherwise); none binds a new
    // black-to-white gradient.
    const std::shared_ptr<MVTexture>& colorGradientTexture() const { return colorGradientTexture_; }
    void setColorGradientTexture(std::shared_ptr<MVTexture> texture);
    // Whether the gradient is one the processor made itself, the black-to-white ramp, which the
    // pass computes instead of reading it (MV_GREY_RAMP).
    bool colorGradientIsGreyRamp() const { return colorGradientIsGreyRamp_; }

    // floor(max(w / 4, 1)) x floor(max(h / 4, 1)).
    static cv::Size2d smoothTextureSizeForInputSize(cv::Size2d inputSize);
    static std::shared_ptr<MVTexture> createSmoothTexture(const std::shared_ptr<MVTexture>& input);
    // Contrast first, then brightness, each the identity blended with the curve of its sign by its
    // magnitude; then x 2^exposure + 255 x offset, rounded and saturated.
    cv::Mat_<uchar> toneTable() const;
    void updateToneLUT();
    void setDefaultValues();
    // The table as the shader reads it, 256 x 1 RGBA: entry v in red, entry min(v + 1, 255) in
    // green, so that one nearest fetch gives both entries around a value.
    static cv::Mat pairedToneTable(const cv::Mat_<uchar>& table);

protected:
    // MV_GREY_RAMP while the gradient is the processor's own ramp.
    void preprocess() override;

private:
    void writeStructure();
    static std::shared_ptr<MVTexture> identityGradientTexture();

    std::shared_ptr<MVTexture> colorGradientTexture_;
    bool colorGradientIsGreyRamp_ = true;
};
