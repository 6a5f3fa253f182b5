/*
 * Draws a mask shape from uniforms alone, translating a centre and diameter in output pixels and
 * an angle in radians into the shader's own terms. The write methods put property values into the
 * full program's uniforms, while preprocess() names the variant for the current mask type. What
 * the diameter means to the shader depends on that type, so the two are kept in step.
 */
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/processors/masks/MVDualMaskFsh.h"
#include "MVEngine/processors/framework/MVGeneratorSourceTexture.h"

MVDualMaskProcessor::MVDualMaskProcessor(std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVDualMaskFsh::source(), MVGeneratorSourceTexture(), {},
                              std::move(output)) {
    setAspectRatioCorrectionWithSize(outputSize());
    resetInputModel();
}

void MVDualMaskProcessor::setAspectRatioCorrectionWithSize(cv::Size2d size) {
    // The longer side carries the ratio: 200 by 100 gives (2, 1), 100 by 200 gives (1, 2) and a
    // square gives (1, 1).
    const MVVector2 correction = size.width > size.height ? MVVector2{static_cast<float>(size.width / size.height), 1}
                                                          : MVVector2{1, static_cast<float>(size.height / size.width)};
    setObjectForKeyedSubscript(valueWithMVVector2(correction), MVDualMaskFsh::aspectRatioCorrection());
}

void MVDualMaskProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    // Every type past the mirror draws the constant mask, as the full program's chain does.
    switch (maskType()) {
        case MVDualMaskTypeRadial:
            setProgramDefines({"MV_RADIAL_MASK"});
            break;
        case MVDualMaskTypeLinear:
            setProgramDefines({"MV_LINEAR_MASK"});
            break;
        case MVDualMaskTypeMirror:
            setProgramDefines({"MV_MIRROR_MASK"});
            break;
        default:
            setProgramDefines({"MV_CONSTANT_MASK"});
            break;
    }
}

void MVDualMaskProcessor::writeMaskType() {
    setObjectForKeyedSubscript(pf::Value(maskType()), MVDualMaskFsh::maskType());
    // The shift is derived from the diameter by a rule that differs between types, so a new type
    // needs it worked out again.
    updateDiameterWith(diameter());
}

void MVDualMaskProcessor::writeCenter() {
    const MVVector2 c = center();
    // A centre with both coordinates NaN leaves the uniform at its last value.
    if (std::isnan(c.x) && std::isnan(c.y)) return;
    const cv::Size2d size = outputSize();
    setObjectForKeyedSubscript(
        valueWithMVVector2({static_cast<float>(c.x / size.width), static_cast<float>(c.y / size.height)}),
        MVDualMaskFsh::center());
}

void MVDualMaskProcessor::updateDiameterWith(double diameter) {
    switch (maskType()) {
        case MVDualMaskTypeRadial:
        case MVDualMaskTypeMirror: {
            const cv::Size2d size = outputSize();
            // Measured against the shorter side: on a 200 by 100 output a diameter of 50 gives 0.5
            // - 0.5 = 0, and one of 100 gives 0.5.
            setObjectForKeyedSubscript(pf::Value(diameter / std::min(size.width, size.height) - 0.5),
                                       MVDualMaskFsh::shift());
            break;
        }
        case MVDualMaskTypeLinear:
            // The shift a diameter of 0 gives the other two shapes, whatever the diameter is here.
            setObjectForKeyedSubscript(pf::Value(-0.5), MVDualMaskFsh::shift());
            break;
        // The remaining types leave the shift as last written.
        default:
            break;
    }
}

void MVDualMaskProcessor::setSpread(double spread) {
    changeValue("spread", [&] {
        _verifyAndSetSpread(spread);
        // The remapped value goes to the uniform only.
        setObjectForKeyedSubscript(pf::Value(remapSpread(spread)), MVDualMaskFsh::spread());
    });
}

double MVDualMaskProcessor::remapSpread(double spread) {
    // Two slopes that meet at 0: a spread of 1 becomes 1.5, and -1 becomes -0.49.
    return spread > 0 ? 1.5 * spread : 0.49 * spread;
}

void MVDualMaskProcessor::writeAngle() {
    const double a = angle();
    // With y negated, an angle of 0 gives the normal (1, 0) and a quarter turn gives (0, -1).
    setObjectForKeyedSubscript(valueWithMVVector2({static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))}),
                               MVDualMaskFsh::normal());
}

void MVDualMaskProcessor::writeInvert() {
    setObjectForKeyedSubscript(pf::Value(invert()), MVDualMaskFsh::invert());
}

void MVDualMaskProcessor::setDefaultValues() {
    const cv::Size2d size = outputSize();
    setMaskType(MVDualMaskTypeRadial);
    setCenter({static_cast<float>(size.width / 2), static_cast<float>(size.height / 2)});
    setSpread(defaultSpread());
    // Half the shorter side: 50 on a 200 by 100 output, for which updateDiameterWith() works out a
    // radial shift of 0.
    setDiameter(std::min(size.width, size.height) / 2);
    setAngle(0);
}
