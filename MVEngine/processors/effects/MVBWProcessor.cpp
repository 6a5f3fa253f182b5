#include "MVEngine/processors/effects/MVBWProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVBWProcessorFsh.h"
#include "MVEngine/processors/effects/MVBWProcessorVsh.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVKit/MVAssert.h"

MVBWProcessor::MVBWProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                             const MVProgramFactory& factory)
    : MVFilmProcessor(MVBWProcessorVsh::source(), MVBWProcessorFsh::source(), std::move(input), std::move(output),
                      MVBWProcessorFsh::colorGradient(), MVBWProcessorFsh::frameTexture(), greyTexture(), factory),
      identityColorGradientMat_(MVColorGradient::identityGradient()->matWithSamplingPoints(kLookUpTableSize)) {
    resetInputModel();
}

void MVBWProcessor::describe(pf::ClassDescription<MVBWProcessor>& d) {
    d.property("colorGradient", &MVBWProcessor::colorGradient, &MVBWProcessor::setColorGradient)
        .property("defaultColorGradient", [](const MVBWProcessor&) { return defaultColorGradient(); })
        .property("frameTexture", &MVBWProcessor::frameTexture, &MVBWProcessor::setFrameTexture)
        .property("defaultFrameTexture", &MVBWProcessor::defaultFrameTexture);
}

void MVBWProcessor::setColorFilter(MVVector3 colorFilter) {
    changeValue("colorFilter", [&] {
        _verifyColorFilter(colorFilter);
        // A filter of no weight in sum turns every neutral grey black.
        if (colorFilter.x + colorFilter.y + colorFilter.z == 0)
            MVRaiseParameterAssertion("colorFilter.sum()", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                      "Black is not a valid color filter");
        _verifyAndSetColorFilter(colorFilter);
        setObjectForKeyedSubscript(valueWithMVVector3(colorFilter), MVBWProcessorFsh::colorFilter());
    });
}

void MVBWProcessor::setColorGradient(std::shared_ptr<MVColorGradient> colorGradient) {
    changeValue("colorGradient", [&] {
        // A stored model may carry none; it stands for the default ramp, not for an empty table.
        colorGradient_ = colorGradient ? std::move(colorGradient) : defaultColorGradient();
        colorGradientMat_ = colorGradient_->matWithSamplingPoints(kLookUpTableSize);
        setNeedsToneLUTUpdate();
    });
}

cv::Mat MVBWProcessor::colorMatrix() const {
    const double intensity = colorGradientIntensity();
    cv::Mat blend;
    cv::addWeighted(identityColorGradientMat_, 1.0 - intensity, colorGradientMat_, intensity, 0.0, blend, CV_8U);
    return blend;
}

const std::shared_ptr<MVTexture>& MVBWProcessor::frameTexture() const {
    if (!frameTexture_) frameTexture_ = defaultFrameTexture();
    return frameTexture_;
}

void MVBWProcessor::setFrameTexture(std::shared_ptr<MVTexture> frameTexture) {
    changeValue("frameTexture", [&] {
        frameTexture_ = frameTexture ? std::move(frameTexture) : defaultFrameTexture();
        setAuxiliaryTexture(frameTexture_, MVBWProcessorFsh::frameTexture());
        updateAspectRatioWithFrameTexture(frameTexture_);
    });
}

bool MVBWProcessor::isValidFrameTexture(const std::shared_ptr<MVTexture>& frameTexture) const {
    return frameTexture && frameTexture->size().width == frameTexture->size().height;
}

void MVBWProcessor::updateAspectRatioWithFrameTexture(const std::shared_ptr<MVTexture>& frameTexture) {
    const double r = frameTexture->size().width / frameTexture->size().height;
    const double a = aspectRatio();
    const bool oppositeOrientation = (r > 1 && a < 1) || (r < 1 && a > 1);
    setObjectForKeyedSubscript(pf::Value(oppositeOrientation ? r * a : a / r), MVBWProcessorFsh::combinedAspectRatio());
    setObjectForKeyedSubscript(pf::Value(oppositeOrientation ? 1.0 : 0.0), MVBWProcessorFsh::flipFrameCoordinates());
}

std::vector<std::string> MVBWProcessor::programDefinesForParameters() const {
    std::vector<std::string> defines = MVFilmProcessor::programDefinesForParameters();
    // Grain is measured from the neutral level: a neutral texture or a zero mixer adds nothing.
    const MVVector3 mixer = grainChannelMixer();
    if (grainAmplitude() == 0 || (mixer.x == 0 && mixer.y == 0 && mixer.z == 0) || hasDefaultGrainTexture())
        defines.emplace_back("MV_NO_GRAIN");
    if (frameWidth() == 0) defines.emplace_back("MV_NO_FRAME");
    // Without toning the tone is its own colour, whatever the fade: the second table read goes.
    if (colorRampIsGreyIdentity()) defines.emplace_back("MV_GREY_RAMP");
    return defines;
}
