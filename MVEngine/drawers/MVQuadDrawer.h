/*
 * Declares a drawer that can draw both upright rectangles and arbitrary quads from a source
 * texture, by way of a single inner drawer. It adds no drawing of its own: it keeps the shared
 * program at hand for uniforms and passes the rest on.
 */
#pragma once

#include <memory>
#include <vector>

#include "MVEngine/drawers/MVSingleQuadDrawer.h"

// The quad drawer processors hold: it owns one single quad drawer made from the same arguments and
// forwards to it; both use the one program.
class MVQuadDrawer : public MVTextureDrawer, public MVSingleQuadDrawerProtocol {
public:
    // Use this to make a drawer: it alone fills the two private members, and a default-constructed
    // object would dereference null at its first draw or setter.
    static std::shared_ptr<MVQuadDrawer> drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                           const std::shared_ptr<MVTexture>& sourceTexture,
                                                           const UniformToTexture& auxiliaryTextures = {});

    void setSourceTexture(const std::shared_ptr<MVTexture>& texture) override;
    void setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) override;
    void setUniform(const std::string& name, const pf::Value& value) override;
    pf::Value uniformForName(const std::string& name) const override;
    void drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                  const cv::Rect2d& sourceRect) override;
    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;
    void drawQuad(const std::shared_ptr<const MVQuad>& targetQuad, const std::shared_ptr<MVFbo>& fbo,
                  const std::shared_ptr<const MVQuad>& sourceQuad) override;
    void drawQuadInFramebufferWithSize(const std::shared_ptr<const MVQuad>& targetQuad, cv::Size2d framebufferSize,
                                       const std::shared_ptr<const MVQuad>& sourceQuad) override;
    std::set<std::string> mandatoryUniforms() const override;

    const std::shared_ptr<MVProgram>& program() const { return program_; }
    // Render state set directly on the returned drawer bypasses this object's base class;
    // setRenderState here updates both.
    const std::shared_ptr<MVSingleQuadDrawer>& singleQuadDrawer() const { return singleQuadDrawer_; }
    // The single-quad drawer does the drawing: the state goes to it as well.
    void setRenderState(const MVRenderState& renderState) override;

private:
    // The same object the inner drawer was made with; replacing it here alone would send uniforms
    // to a program that is not drawn with.
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVSingleQuadDrawer> singleQuadDrawer_;
};
