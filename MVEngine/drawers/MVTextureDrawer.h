#pragma once

#include <functional>
#include <map>
#include <memory>
#include <opencv2/core/types.hpp>
#include <set>
#include <string>

#include "MVEngine/gpu/MVRenderState.h"
#include "platform/foundation/Value.h"

class MVDrawingContext;
class MVFbo;
class MVProgram;
class MVTexture;

// The uniform of the source texture in every program used with a drawer.
inline constexpr const char* kMVSourceTextureUniform = "sourceTexture";

// What every drawer offers: a rectangle of a source texture drawn with one program into a
// rectangle of a framebuffer, with auxiliary textures sampled under their own uniform names.
// Rectangles are in pixels, x to the right and y from row 0 of the image onwards; sizes need not be
// whole. Every program used with a drawer declares the uniforms "projection" and "modelview"
// (4x4 matrices), "texture" (3x3) and "sourceTexture", and the attributes "position" and
// "texcoord".
class MVTextureDrawer {
public:
    using UniformToTexture = std::map<std::string, std::shared_ptr<MVTexture>>;

    virtual ~MVTextureDrawer() = default;

    virtual void setSourceTexture(const std::shared_ptr<MVTexture>& texture) = 0;
    virtual void setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) = 0;
    // The program checks the name and the value's type.
    virtual void setUniform(const std::string& name, const pf::Value& value) = 0;
    virtual pf::Value uniformForName(const std::string& name) const = 0;
    void setObjectForKeyedSubscript(const pf::Value& value, const std::string& name) { setUniform(name, value); }
    pf::Value objectForKeyedSubscript(const std::string& name) const { return uniformForName(name); }

    // Draws into the framebuffer's attachment, bound for drawing around the draw.
    virtual void drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                          const cv::Rect2d& sourceRect) = 0;
    // Draws into whatever framebuffer is bound, whose size the caller gives.
    virtual void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                               const cv::Rect2d& sourceRect) = 0;
    virtual std::set<std::string> mandatoryUniforms() const = 0;

    // The state every draw of the drawer runs in, set and restored around each draw: blending off
    // unless the owner asks for a blend (a brush's dabs, an overlay).
    const MVRenderState& renderState() const { return renderState_; }
    virtual void setRenderState(const MVRenderState& renderState) { renderState_ = renderState; }

private:
    MVRenderState renderState_;
};

// The bookkeeping of drawers that draw through a drawing context of their own: program, source
// and auxiliary textures, uniforms and framebuffer binding. Subclasses give the geometry.
class MVTextureDrawerBase : public MVTextureDrawer {
public:
    void setSourceTexture(const std::shared_ptr<MVTexture>& texture) override;
    void setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) override;
    void setAuxiliaryTextures(const UniformToTexture& textures);
    void setUniform(const std::string& name, const pf::Value& value) override;
    pf::Value uniformForName(const std::string& name) const override;
    void drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                  const cv::Rect2d& sourceRect) override;
    std::set<std::string> mandatoryUniforms() const override;

    const std::shared_ptr<MVProgram>& program() const { return program_; }
    const std::shared_ptr<MVDrawingContext>& context() const { return context_; }
    const UniformToTexture& uniformToTexture() const { return uniformToTexture_; }

protected:
    // Checks the program's uniforms and stores the textures; the subclass's factory then makes the
    // drawing context with initializeDrawingContext().
    MVTextureDrawerBase(std::shared_ptr<MVProgram> program, const std::shared_ptr<MVTexture>& sourceTexture,
                        const UniformToTexture& auxiliaryTextures);
    void initializeDrawingContext() { context_ = createDrawingContext(); }
    virtual std::shared_ptr<MVDrawingContext> createDrawingContext() = 0;
    void setTextureWithName(const std::shared_ptr<MVTexture>& texture, const std::string& name);
    // The orthographic projection of the drawing frame: framebuffer pixels to clip space, the
    // vertical axis flipped on screen so that the image's first row is at the top there.
    static pf::Value projectionForSize(cv::Size2d size, bool renderingToScreen);
    // The "modelview" that takes the unit square onto the target rect, in framebuffer pixels.
    static pf::Value modelviewForRect(const cv::Rect2d& targetRect);
    // The drawing frame for a framebuffer of the given size: sets "projection" and runs the block
    // inside the drawer's render state, with the winding of the frame.
    void drawInFrameOfFramebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock);

private:
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVDrawingContext> context_;
    UniformToTexture uniformToTexture_;
};
