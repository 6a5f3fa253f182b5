#pragma once

#include <functional>
#include <opencv2/core/types.hpp>
#include <string>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVGPUResource.h"
#include "MVKit/MVVector.h"

// What a framebuffer asks of the texture or renderbuffer it draws into.
class MVFboAttachment : public MVGPUResource {
public:
    // GL_TEXTURE_2D or GL_RENDERBUFFER.
    virtual unsigned attachmentType() const = 0;
    // Base level size in pixels.
    virtual cv::Size2d size() const = 0;
    virtual MVGLPixelFormat pixelFormat() const = 0;
    // Renewed on every write.
    virtual std::string generationID() const = 0;
    // The colour every pixel is known to have, or the null colour.
    virtual MVVector4 fillColor() const = 0;
    virtual std::string description() const = 0;
};

class MVFboWritableAttachment : public MVFboAttachment {
public:
    // Runs the block as a GPU write to the attachment, with the attachment's bookkeeping before and
    // after.
    virtual void writeToAttachmentWithBlock(const std::function<void()>& block) = 0;
    // Runs the block, which fills the attachment with the colour, as a write, and records the colour.
    virtual void clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) = 0;
};
