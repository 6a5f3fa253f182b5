#pragma once

#include <functional>
#include <memory>
#include <opencv2/core/types.hpp>
#include <string>

#include "MVEngine/gpu/MVFboAttachment.h"
#include "platform/runtime/Object.h"

namespace pf {
class GLSharegroup;
}

// The on-screen surface of a GL-backed view: it gives the pixel size of its drawable and takes
// the renderbuffer's contents when they are presented (the compositor draws them into its frame).
class MVRenderbufferDrawable {
public:
    virtual ~MVRenderbufferDrawable() = default;
    virtual cv::Size drawableSize() const = 0;
    virtual void presentRenderbuffer(unsigned renderbuffer) = 0;
    virtual std::string description() const = 0;
};

// A GL renderbuffer whose storage is made for a view's drawable, so that what is drawn into it can
// be shown. It is a writable framebuffer attachment like a texture: it renews its generation
// identifier on every write and records the colour it was cleared to. It keeps no reference to
// the drawable it was made for; when the drawable's size changes its owner makes a new one.
class MVRenderbuffer : public pf::Object, public MVFboWritableAttachment {
public:
    // Needs a current context. Fails an assertion when the drawable gives no storage.
    static std::shared_ptr<MVRenderbuffer> renderbufferWithDrawable(MVRenderbufferDrawable& drawable);
    // Storage of the size in pixels for a drawable to come, made in the current context (any
    // context of the drawable's share group). Fails an assertion when GL gives no storage.
    static std::shared_ptr<MVRenderbuffer> renderbufferWithSize(cv::Size pixels);
    ~MVRenderbuffer() override;

    unsigned name() const override { return name_; }
    bool bound() const { return bound_; }
    int previousRenderbuffer() const { return previousRenderbuffer_; }
    unsigned attachmentType() const override;
    // Asked from GL on every read.
    cv::Size2d size() const override;
    MVGLPixelFormat pixelFormat() const override { return pixelFormat_; }
    std::string generationID() const override { return generationID_; }
    MVVector4 fillColor() const override { return fillColor_; }

    void bind() override;
    void unbind() override;
    void bindAndExecute(const std::function<void()>& block) override;
    void writeToAttachmentWithBlock(const std::function<void()>& block) override;
    void clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) override;
    void updateGenerationID();
    // Hands the contents to the drawable it is presented on.
    void present(MVRenderbufferDrawable& drawable);

    std::string description() const override;

    MVRenderbuffer() = default;

private:
    void createRenderbuffer();
    void allocateRenderbufferStorage(cv::Size pixels, const std::string& drawable);
    void derivePixelFormat();

    unsigned name_ = 0;
    // Renderbuffer names belong to the share group they were made in.
    std::weak_ptr<pf::GLSharegroup> sharegroup_;
    bool bound_ = false;
    int previousRenderbuffer_ = 0;
    MVGLPixelFormat pixelFormat_;
    std::string generationID_;
    MVVector4 fillColor_;
};
