#pragma once

#include <memory>

#include "platform/runtime/Object.h"

class MVFbo;
class MVTexture;

// One pass of a GPU processor: the texture it draws from and the framebuffer it draws into.
class MVNextIterationPlacement : public pf::Object {
public:
    MVNextIterationPlacement(std::shared_ptr<MVTexture> sourceTexture, std::shared_ptr<MVFbo> targetFbo)
        : sourceTexture_(std::move(sourceTexture)), targetFbo_(std::move(targetFbo)) {}

    const std::shared_ptr<MVTexture>& sourceTexture() const { return sourceTexture_; }
    void setSourceTexture(std::shared_ptr<MVTexture> texture) { sourceTexture_ = std::move(texture); }
    const std::shared_ptr<MVFbo>& targetFbo() const { return targetFbo_; }
    void setTargetFbo(std::shared_ptr<MVFbo> fbo) { targetFbo_ = std::move(fbo); }

private:
    std::shared_ptr<MVTexture> sourceTexture_;
    std::shared_ptr<MVFbo> targetFbo_;
};
