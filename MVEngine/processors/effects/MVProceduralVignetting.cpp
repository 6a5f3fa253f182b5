/*
 * Computes a vignette weight for the whole output from uniforms and a noise texture, with no photo
 * as input. Numeric settings go through small write methods that scale the value where needed and
 * store it under the shader's name. The distance shift is not a property, so the constructor sets
 * it separately, from the output's size, after resetInputModel().
 */
#include "MVEngine/processors/effects/MVProceduralVignetting.h"

#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVGeneratorSourceTexture.h"
#include "MVEngine/processors/effects/MVProceduralVignettingFsh.h"
#include "MVKit/MVAssert.h"

MVProceduralVignetting::MVProceduralVignetting(std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVProceduralVignettingFsh::source(),
                              MVGeneratorSourceTexture(),
                              {{MVProceduralVignettingFsh::noiseTexture(), createNeutralNoise()}}, std::move(output)) {
    resetInputModel();
    // Asks outputSize() because output was moved into the base class above.
    precomputeDistanceShift(outputSize());
}

double MVProceduralVignetting::aspectRatio() const {
    const cv::Size2d size = outputSize();
    return size.width / size.height;
}

std::shared_ptr<MVTexture> MVProceduralVignetting::createNeutralNoise() {
    return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(128, 128, 128, 255)));
}

MVVector2 MVProceduralVignetting::distanceShiftForSize(cv::Size2d size) {
    // 3000 x 2000 gives {0.333, 0}, 1000 x 2000 gives {0, 0.5} and a square gives {0, 0}.
    if (size.width > size.height) return {static_cast<float>(1 - size.height / size.width), 0};
    return {0, static_cast<float>(1 - size.width / size.height)};
}

void MVProceduralVignetting::precomputeDistanceShift(cv::Size2d size) {
    setObjectForKeyedSubscript(valueWithMVVector2(distanceShiftForSize(size)),
                               MVProceduralVignettingFsh::distanceShift());
}

void MVProceduralVignetting::writeSpread() {
    setObjectForKeyedSubscript(pf::Value(spread() / 100), MVProceduralVignettingFsh::spread());
}

void MVProceduralVignetting::writeCorner() {
    setObjectForKeyedSubscript(pf::Value(corner()), MVProceduralVignettingFsh::corner());
}

void MVProceduralVignetting::writeTransition() {
    // The range 0 to 1 becomes 0 to 0.45 in the uniform; transition() still returns the unscaled
    // value.
    setObjectForKeyedSubscript(pf::Value(transition() * 0.45), MVProceduralVignettingFsh::transition());
}

void MVProceduralVignetting::writeNoiseAmplitude() {
    // Sent as the percentage itself, unlike spread: 50 arrives as 50.
    setObjectForKeyedSubscript(pf::Value(noiseAmplitude()), MVProceduralVignettingFsh::noiseAmplitude());
}

void MVProceduralVignetting::setNoiseChannelMixer(MVVector3 mixer) {
    changeValue("noiseChannelMixer", [&] {
        _verifyNoiseChannelMixer(mixer);
        const float sum = mixer.x + mixer.y + mixer.z;
        MVVector3 normalised = mixer;
        // {0.5, 0, -0.25} sums to 0.25 and becomes {2, 0, -1}, so the range check below refuses
        // it. {-1, 0, 0} becomes {1, 0, 0}: a negative sum flips the signs.
        if (sum != 0) normalised = {mixer.x / sum, mixer.y / sum, mixer.z / sum};
        const bool normalisedWithinRange = pf::BoundedTraits<MVVector3>::atLeast(normalised, minNoiseChannelMixer()) &&
                                           pf::BoundedTraits<MVVector3>::atMost(normalised, maxNoiseChannelMixer());
        MVParameterAssert(normalisedWithinRange, "Noise channel mixer %s normalises to %s, outside its range",
                          MVStringFromVector3(mixer).c_str(), MVStringFromVector3(normalised).c_str());
        _verifyAndSetNoiseChannelMixer(normalised);
        setObjectForKeyedSubscript(valueWithMVVector3(normalised), MVProceduralVignettingFsh::noiseChannelMixer());
    });
}

void MVProceduralVignetting::installNoise() {
    // Writes the backing field itself, since going through the setter would run this reaction
    // again.
    if (!pfField_noise) pfField_noise = createNeutralNoise();
    setAuxiliaryTexture(pfField_noise, MVProceduralVignettingFsh::noiseTexture());
}
