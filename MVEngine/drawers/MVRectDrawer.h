#pragma once

#include <memory>

#include "MVEngine/drawers/MVTextureDrawer.h"

class MVRotatedRect;
class MVSingleRectDrawer;

// The rect drawer callers use: it forwards every call to a drawer of the right kind over one
// program and one set of textures.
class MVRectDrawer : public MVTextureDrawer {
public:
    static std::shared_ptr<MVRectDrawer> drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                           const std::shared_ptr<MVTexture>& sourceTexture,
                                                           const UniformToTexture& auxiliaryTextures = {});
    // A straight copy of texels: the passthrough program.
    static std::shared_ptr<MVRectDrawer> drawerWithSourceTexture(const std::shared_ptr<MVTexture>& sourceTexture);

    void setSourceTexture(const std::shared_ptr<MVTexture>& texture) override;
    void setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) override;
    void setAuxiliaryTextures(const UniformToTexture& textures);
    void setUniform(const std::string& name, const pf::Value& value) override;
    pf::Value uniformForName(const std::string& name) const override;
    void drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                  const cv::Rect2d& sourceRect) override;
    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;
    std::set<std::string> mandatoryUniforms() const override;
    void drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect, const std::shared_ptr<MVFbo>& fbo,
                         const std::shared_ptr<const MVRotatedRect>& sourceRect);
    void drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                              cv::Size2d framebufferSize,
                                              const std::shared_ptr<const MVRotatedRect>& sourceRect);

    const std::shared_ptr<MVProgram>& program() const { return program_; }
    const std::shared_ptr<MVSingleRectDrawer>& singleRectDrawer() const { return singleRectDrawer_; }

private:
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVSingleRectDrawer> singleRectDrawer_;
};
