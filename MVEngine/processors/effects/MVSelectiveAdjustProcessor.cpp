#include "MVEngine/processors/effects/MVSelectiveAdjustProcessor.h"

#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVSelectiveAdjustFsh.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"

MVSelectiveAdjustProcessor::MVSelectiveAdjustProcessor(std::shared_ptr<MVTexture> input,
                                                       std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVSelectiveAdjustFsh::source(), std::move(input),
                              std::move(output)) {
    setDefaultValues();
}

double MVSelectiveAdjustProcessor::remapLuminance(double x) {
    return std::pow(1.5, x);
}

void MVSelectiveAdjustProcessor::setDefaultValues() {
    setRedSaturation(defaultRedSaturation());
    setRedLuminance(defaultRedLuminance());
    setRedHue(defaultRedHue());
    setOrangeSaturation(defaultOrangeSaturation());
    setOrangeLuminance(defaultOrangeLuminance());
    setOrangeHue(defaultOrangeHue());
    setYellowSaturation(defaultYellowSaturation());
    setYellowLuminance(defaultYellowLuminance());
    setYellowHue(defaultYellowHue());
    setGreenSaturation(defaultGreenSaturation());
    setGreenLuminance(defaultGreenLuminance());
    setGreenHue(defaultGreenHue());
    setCyanSaturation(defaultCyanSaturation());
    setCyanLuminance(defaultCyanLuminance());
    setCyanHue(defaultCyanHue());
    setBlueSaturation(defaultBlueSaturation());
    setBlueLuminance(defaultBlueLuminance());
    setBlueHue(defaultBlueHue());
}

void MVSelectiveAdjustProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    convertInputToHSVIfNeeded();
}

void MVSelectiveAdjustProcessor::convertInputToHSVIfNeeded() {
    const std::string generation = inputTexture()->generationID();
    if (auxiliaryTextures().contains(MVSelectiveAdjustFsh::hsvTexture()) && generation == hsvTextureGenerationID_)
        return;
    auto hsv = MVTexture::textureWithPropertiesOf(*outputTexture());
    MVColorConversionProcessor conversion(inputTexture(), hsv);
    conversion.setMode(MVColorConversionModeRGBToHSV);
    conversion.process();
    hsvTextureGenerationID_ = generation;
    setAuxiliaryTexture(hsv, MVSelectiveAdjustFsh::hsvTexture());
}
