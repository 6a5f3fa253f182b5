/*
 * Draws a grainy, coloured border with rounded corners over the image that its output already
 * holds. Property setters turn settings into shader uniforms, while preprocess() copies the output
 * to sourceCopy_, the texture that the pass reads, just before drawing. The distance shift is
 * worked out in the constructor from the output's size. In tile mode the grain scaling comes from
 * noise_ and the output size, so the noise has to be in place before setNoiseMapping() is called.
 */
#include "MVEngine/processors/effects/MVProceduralFrameProcessor.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVProceduralFrameFsh.h"
#include "MVEngine/processors/effects/MVProceduralFrameVsh.h"
#include "MVKit/MVAssert.h"

namespace {

bool isPowerOfTwo(double side) {
    const auto n = static_cast<long long>(side);
    // The cast drops a fraction, so 256.5 fails the comparison. 256 & 255 is 0 and passes, 100 &
    // 99 is 96 and fails; zero and negative sides stop at n > 0.
    return n > 0 && static_cast<double>(n) == side && (n & (n - 1)) == 0;
}

}  // namespace

// Delegates so that one new texture can serve both as the base class's source and as sourceCopy_.
MVProceduralFrameProcessor::MVProceduralFrameProcessor(std::shared_ptr<MVTexture> output)
    : MVProceduralFrameProcessor(output, MVTexture::textureWithPropertiesOf(*output)) {}

MVProceduralFrameProcessor::MVProceduralFrameProcessor(std::shared_ptr<MVTexture> output,
                                                       std::shared_ptr<MVTexture> copy)
    : MVOneShotImageProcessor(MVProceduralFrameVsh::source(), MVProceduralFrameFsh::source(), copy,
                              {{MVProceduralFrameFsh::noiseTexture(), createNeutralNoise()}}, output),
      sourceCopy_(std::move(copy)) {
    setDefaultValues();
    precomputeDistanceShift(output->size());
}

std::shared_ptr<MVTexture> MVProceduralFrameProcessor::createNeutralNoise() {
    return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(128, 128, 128, 255)));
}

void MVProceduralFrameProcessor::setDefaultValues() {
    setCorner(defaultCorner());
    setWidth(defaultWidth());
    setSpread(defaultSpread());
    setColor(defaultColor());
    noise_ = auxiliaryTextures().at(MVProceduralFrameFsh::noiseTexture());
    setNoiseAmplitude(defaultNoiseAmplitude());
    setNoiseChannelMixer(defaultNoiseChannelMixer());
    setNoiseMapping(MVProceduralFrameNoiseMappingScale);
    setNoiseCoordinatesOffset(defaultNoiseCoordinatesOffset());
}

MVVector2 MVProceduralFrameProcessor::distanceShiftForSize(cv::Size2d size) {
    if (size.width > size.height) return {static_cast<float>(1 - size.height / size.width), 0};
    return {0, static_cast<float>(1 - size.width / size.height)};
}

void MVProceduralFrameProcessor::precomputeDistanceShift(cv::Size2d size) {
    writeUniform(MVProceduralFrameFsh::distanceShift(), valueWithMVVector2(distanceShiftForSize(size)));
}

void MVProceduralFrameProcessor::updateEdges() {
    // Both edges depend on the width, so both are rewritten. Width 10 and spread 20 give 0.8 and
    // 0.4, and width 0 gives 1. A width and spread summing to 50 give 0, and beyond that the
    // absolute value rises again.
    const double edge0 = std::abs((width() / 100 - 0.5) * 2);
    const double edge1 = std::abs(((width() + spread()) / 100 - 0.5) * 2);
    writeUniform(MVProceduralFrameFsh::edge0(), pf::Value(edge0));
    writeUniform(MVProceduralFrameFsh::edge1(), pf::Value(edge1));
}

void MVProceduralFrameProcessor::writeGrainOffset() {
    const auto offset = static_cast<float>(noiseCoordinatesOffset());
    writeUniform(MVProceduralFrameVsh::grainOffset(), valueWithMVVector2({offset, offset}));
}

void MVProceduralFrameProcessor::setNoiseChannelMixer(MVVector3 mixer) {
    _verifyNoiseChannelMixer(mixer);
    const float sum = mixer.x + mixer.y + mixer.z;
    MVVector3 normalised = mixer;
    // {1, 1, 0} is stored as {0.5, 0.5, 0}. {1, -0.5, 0} passes the first check but becomes {2,
    // -1, 0} and is refused below; {1, -1, 0} sums to 0 and stays as it is.
    if (sum != 0) normalised = {mixer.x / sum, mixer.y / sum, mixer.z / sum};
    const bool normalisedWithinRange = pf::BoundedTraits<MVVector3>::atLeast(normalised, minNoiseChannelMixer()) &&
                                       pf::BoundedTraits<MVVector3>::atMost(normalised, maxNoiseChannelMixer());
    MVParameterAssert(normalisedWithinRange, "Noise channel mixer %s normalises to %s, outside its range",
                      MVStringFromVector3(mixer).c_str(), MVStringFromVector3(normalised).c_str());
    changeValue("noiseChannelMixer", [&] {
        _verifyAndSetNoiseChannelMixer(normalised);
        writeUniform(MVProceduralFrameFsh::noiseChannelMixer(), valueWithMVVector3(normalised));
    });
}

bool MVProceduralFrameProcessor::isValidNoiseTexture(const std::shared_ptr<MVTexture>& noise) const {
    if (!noise) return false;
    if (noiseMapping_ == MVProceduralFrameNoiseMappingScale) return true;
    // OpenGL ES 2 can repeat only textures with power-of-two sides, so repeat wrapping alone is
    // not enough.
    return isPowerOfTwo(noise->size().width) && isPowerOfTwo(noise->size().height) && noise->wrap() == kRepeatWrap;
}

void MVProceduralFrameProcessor::setNoise(std::shared_ptr<MVTexture> noise) {
    // Checked against the mapping in force now. The grain scaling is not recomputed here, so after
    // a change to noise of another size in tile mode, call setNoiseMapping() again.
    if (!isValidNoiseTexture(noise))
        MVRaiseParameterAssertion(
            "[self isValidNoiseTexture:noise]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            "Noise should be either tileable or noiseMapping should be in MVProceduralFrameNoiseMappingScale mode.");
    changeValue("noise", [&] {
        noise_ = std::move(noise);
        setAuxiliaryTexture(noise_, MVProceduralFrameFsh::noiseTexture());
    });
}

void MVProceduralFrameProcessor::setNoiseMapping(std::uint32_t mapping) {
    changeValue("noiseMapping", [&] {
        noiseMapping_ = mapping;
        if (mapping == MVProceduralFrameNoiseMappingScale) {
            writeUniform(MVProceduralFrameVsh::grainScaling(), valueWithMVVector2({1, 1}));
        } else if (mapping == MVProceduralFrameNoiseMappingTile) {
            // The scaling is the number of repeats along each axis: a 2048 x 1536 output with 512
            // x 512 noise gives {4, 3}.
            const cv::Size2d output = outputSize(), noise = noise_->size();
            writeUniform(MVProceduralFrameVsh::grainScaling(),
                         valueWithMVVector2({static_cast<float>(output.width / noise.width),
                                             static_cast<float>(output.height / noise.height)}));
        }
    });
}

void MVProceduralFrameProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    const std::shared_ptr<MVTexture>& output = outputTexture();
    // Equal identifiers are taken to mean equal content, which saves a full copy.
    if (sourceCopy_->generationID() != output->generationID()) output->cloneTo(sourceCopy_);
}
