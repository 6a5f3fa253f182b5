#pragma once

#include <cstdint>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// Colour representations a colour conversion produces, by mode number.
enum : std::uint64_t {
    // Hue (a fraction of the circle, red at 0), saturation and value, each 0..1; alpha kept.
    MVColorConversionModeRGBToHSV = 0,
    // ITU-R BT.601 luminance in every colour channel; alpha kept.
    MVColorConversionModeRGBToLuminance = 4,
};

// One pass that converts the input's colours into the representation of its mode, resampling the
// whole input onto the whole output. Modes other than the two above copy the colours unchanged.
class MVColorConversionProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVColorConversionProcessor, MVOneShotImageProcessor)

public:
    MVColorConversionProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    std::uint64_t mode() const { return mode_; }
    // Stores any value and writes it to the program's "mode" at once.
    void setMode(std::uint64_t mode);

protected:
    // Every pass samples its textures at the drawn pixel only.
    int samplingMargin() const override { return 1; }

private:
    std::uint64_t mode_ = 0;
    PF_DETAIL_MEMBER(mode) { d.property("mode", &pfSelf::mode, &pfSelf::setMode); }
};
