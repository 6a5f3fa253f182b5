/*
 * Declares one drawer with the interfaces of both the single and the multi rect drawer, so that
 * callers need not choose between them. The method called decides which inner drawer does the
 * work. The two inner drawers are created together over one program and are meant to hold the same
 * textures and render state, which the setters here maintain.
 */
#pragma once

#include <memory>

#include "MVEngine/drawers/MVMultiRectDrawer.h"
#include "MVEngine/drawers/MVSingleRectDrawer.h"
#include "MVEngine/drawers/MVTextureDrawer.h"

// The rect drawer callers use: single rectangles go to a single rect drawer, lists to a multi rect
// drawer, both over one program, so a uniform set here applies to draws of either kind; textures
// are set on both.
class MVRectDrawer : public MVTextureDrawer, public MVSingleRectDrawerProtocol, public MVMultiRectDrawerProtocol {
public:
    // The only place that fills the private members, which are null in a default-constructed
    // object; the other factory goes through it as well.
    static std::shared_ptr<MVRectDrawer> drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                           const std::shared_ptr<MVTexture>& sourceTexture,
                                                           const UniformToTexture& auxiliaryTextures = {});
    // A straight copy of texels: the passthrough program.
    static std::shared_ptr<MVRectDrawer> drawerWithSourceTexture(const std::shared_ptr<MVTexture>& sourceTexture);

    void setSourceTexture(const std::shared_ptr<MVTexture>& texture) override;
    void setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) override;
    // A convenience over setAuxiliaryTexture that is not part of the base interface; it merges
    // into the textures already set and does not replace them as a whole.
    void setAuxiliaryTextures(const UniformToTexture& textures);
    void setUniform(const std::string& name, const pf::Value& value) override;
    // Answers from the shared program, so there is one value for both kinds of draw.
    pf::Value uniformForName(const std::string& name) const override;
    void drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                  const cv::Rect2d& sourceRect) override;
    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;
    void drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect, const std::shared_ptr<MVFbo>& fbo,
                         const std::shared_ptr<const MVRotatedRect>& sourceRect) override;
    void drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                              cv::Size2d framebufferSize,
                                              const std::shared_ptr<const MVRotatedRect>& sourceRect) override;
    void drawRotatedRects(const RotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                          const RotatedRects& sourceRects) override;
    void drawRotatedRectsInFramebufferWithSize(const RotatedRects& targetRects, cv::Size2d framebufferSize,
                                               const RotatedRects& sourceRects) override;
    // The names needed by either inner drawer, without duplicates.
    std::set<std::string> mandatoryUniforms() const override;
    // Both drawers draw in the state.
    void setRenderState(const MVRenderState& renderState) override;

    const std::shared_ptr<MVProgram>& program() const { return program_; }
    // A texture or render state set directly on one of these two drawers does not reach the other;
    // use the setters above to keep them alike.
    const std::shared_ptr<MVSingleRectDrawer>& singleRectDrawer() const { return singleRectDrawer_; }
    const std::shared_ptr<MVMultiRectDrawer>& multiRectDrawer() const { return multiRectDrawer_; }

private:
    // Must stay the program that both inner drawers were made with, because setUniform writes only
    // to this one.
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVMultiRectDrawer> multiRectDrawer_;
    std::shared_ptr<MVSingleRectDrawer> singleRectDrawer_;
};
