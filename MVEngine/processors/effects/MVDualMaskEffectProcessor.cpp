#include "MVEngine/processors/effects/MVDualMaskEffectProcessor.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "MVKit/MVAssert.h"
#include "platform/runtime/RuntimeError.h"

namespace {

const char* const kDualMaskTextureName = "dualMaskTexture";

MVGPUImageProcessor::UniformToTexture withMask(MVGPUImageProcessor::UniformToTexture textures,
                                               const std::shared_ptr<MVTexture>& mask) {
    textures[kDualMaskTextureName] = mask;
    return textures;
}

}  // namespace

MVDualMaskEffectProcessor::MVDualMaskEffectProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                     std::shared_ptr<MVTexture> input, UniformToTexture textures,
                                                     std::shared_ptr<MVTexture> output, cv::Size2d maskSize,
                                                     float scaleFactor, const MVProgramFactory& factory)
    : MVOneShotImageProcessor(vertexSource, fragmentSource, std::move(input),
                              withMask(std::move(textures), MVTexture::byteRedTextureWithSize(maskSize)),
                              std::move(output), factory),
      scaleFactor_(scaleFactor) {
    dualMaskProcessor_ = std::make_shared<MVDualMaskProcessor>(auxiliaryTextures().at(kDualMaskTextureName));
}

MVDualMaskEffectProcessor::~MVDualMaskEffectProcessor() = default;

bool MVDualMaskEffectProcessor::isValidCenter(MVVector2 center) {
    if (std::isnan(center.x) && std::isnan(center.y)) return true;
    return std::isfinite(center.x) && std::isfinite(center.y);
}

pf::Status MVDualMaskEffectProcessor::statusFor(bool valid, const char* condition) {
    if (valid) return {};
    return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, condition);
}

void MVDualMaskEffectProcessor::verifyMaskType(std::uint64_t maskType) {
    MVParameterAssert(maskType <= kMaxMaskType, "Mask type %llu is none of radial, linear, mirror and constant",
                      static_cast<unsigned long long>(maskType));
}

void MVDualMaskEffectProcessor::verifyCenter(MVVector2 center) {
    MVParameterAssert(isValidCenter(center), "Center %s is not a point", MVStringFromVector2(center).c_str());
}

void MVDualMaskEffectProcessor::verifyDiameter(double diameter) {
    MVParameterAssert(std::isfinite(diameter) && diameter >= 0, "Diameter %g is not a length", diameter);
}

void MVDualMaskEffectProcessor::verifyAngle(double angle) {
    MVParameterAssert(std::isfinite(angle), "Angle %g is not finite", angle);
}

const std::shared_ptr<MVTexture>& MVDualMaskEffectProcessor::dualMaskTexture() const {
    return auxiliaryTextures().at(kDualMaskTextureName);
}

void MVDualMaskEffectProcessor::setDualMaskProcessor(std::shared_ptr<MVDualMaskProcessor> processor) {
    MVParameterAssert(processor != nullptr);
    dualMaskProcessor_ = std::move(processor);
    setNeedsDualMaskUpdate();
}

std::uint64_t MVDualMaskEffectProcessor::maskType() const {
    return dualMaskProcessor_->maskType();
}

void MVDualMaskEffectProcessor::setMaskType(std::uint64_t maskType) {
    verifyMaskType(maskType);
    changeValue("maskType", [&] {
        dualMaskProcessor_->setMaskType(maskType);
        setNeedsDualMaskUpdate();
    });
}

MVVector2 MVDualMaskEffectProcessor::center() const {
    const MVVector2 c = dualMaskProcessor_->center();
    return {c.x / scaleFactor_, c.y / scaleFactor_};
}

void MVDualMaskEffectProcessor::setCenter(MVVector2 center) {
    verifyCenter(center);
    changeValue("center", [&] { applyCenterToDualMask(center); });
}

void MVDualMaskEffectProcessor::applyCenterToDualMask(MVVector2 center) {
    dualMaskProcessor_->setCenter({center.x * scaleFactor_, center.y * scaleFactor_});
    setNeedsDualMaskUpdate();
}

double MVDualMaskEffectProcessor::diameter() const {
    return dualMaskProcessor_->diameter() / scaleFactor_;
}

void MVDualMaskEffectProcessor::setDiameter(double diameter) {
    verifyDiameter(diameter);
    changeValue("diameter", [&] {
        dualMaskProcessor_->setDiameter(diameter * scaleFactor_);
        setNeedsDualMaskUpdate();
    });
}

void MVDualMaskEffectProcessor::setSpread(double spread) {
    changeValue("spread", [&] {
        _verifyAndSetSpread(spread);
        dualMaskProcessor_->setSpread(spread);
        setNeedsDualMaskUpdate();
    });
}

double MVDualMaskEffectProcessor::angle() const {
    return dualMaskProcessor_->angle();
}

void MVDualMaskEffectProcessor::setAngle(double angle) {
    verifyAngle(angle);
    changeValue("angle", [&] {
        dualMaskProcessor_->setAngle(angle);
        setNeedsDualMaskUpdate();
    });
}

void MVDualMaskEffectProcessor::renderDualMaskIfNeeded() {
    if (!needsDualMaskProcessing_) return;
    dualMaskProcessor_->process();
    needsDualMaskProcessing_ = false;
}
