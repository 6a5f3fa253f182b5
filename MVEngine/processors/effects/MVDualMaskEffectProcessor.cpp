#include "MVEngine/processors/effects/MVDualMaskEffectProcessor.h"

#include <algorithm>
#include <cmath>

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

cv::Rect MVDualMaskEffectProcessor::dualMaskRectForOutputRect(const cv::Rect2d& outputRect) const {
    const cv::Size2d maskSize = dualMaskTexture()->size();
    const cv::Rect whole(0, 0, static_cast<int>(maskSize.width), static_cast<int>(maskSize.height));
    constexpr double kMargin = 2;
    const double x0 = std::floor(outputRect.x * scaleFactor_ - kMargin);
    const double y0 = std::floor(outputRect.y * scaleFactor_ - kMargin);
    const double x1 = std::ceil((outputRect.x + outputRect.width) * scaleFactor_ + kMargin);
    const double y1 = std::ceil((outputRect.y + outputRect.height) * scaleFactor_ + kMargin);
    if (!(x1 > x0 && y1 > y0) || !std::isfinite(x0 + y0 + x1 + y1)) return whole;
    const auto clampTo = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
    const int left = clampTo(x0, whole.width), top = clampTo(y0, whole.height);
    return {left, top, clampTo(x1, whole.width) - left, clampTo(y1, whole.height) - top};
}

void MVDualMaskEffectProcessor::renderDualMaskIfNeeded() {
    if (!needsDualMaskProcessing_) return;
    if (drawnRect_) {
        const cv::Rect needed = dualMaskRectForOutputRect(*drawnRect_);
        const cv::Size2d maskSize = dualMaskTexture()->size();
        const bool whole = needed.width >= maskSize.width && needed.height >= maskSize.height;
        if (currentMaskRect_ && (needed & *currentMaskRect_) == needed) return;
        if (!whole && needed.area() > 0) {
            dualMaskProcessor_->processInRect(cv::Rect2d(needed));
            currentMaskRect_ = needed;
            return;
        }
    }
    dualMaskProcessor_->process();
    needsDualMaskProcessing_ = false;
    currentMaskRect_.reset();
}

template <class Draw>
void MVDualMaskEffectProcessor::drawingRect(const cv::Rect2d& rect, const Draw& draw) {
    drawnRect_ = rect;
    struct Reset {
        std::optional<cv::Rect2d>& rect;
        ~Reset() { rect.reset(); }
    } reset{drawnRect_};
    draw();
}

void MVDualMaskEffectProcessor::processInRect(const cv::Rect2d& rect) {
    drawingRect(rect, [&] { MVOneShotImageProcessor::processInRect(rect); });
}

void MVDualMaskEffectProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    drawingRect(outputRect, [&] { MVOneShotImageProcessor::processToFramebufferWithSize(size, outputRect); });
}
