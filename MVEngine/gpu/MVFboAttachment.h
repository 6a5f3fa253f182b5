#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core/types.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVGPUResource.h"
#include "MVKit/MVVector.h"

namespace pf {
class Image;
}
class MVFboPool;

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
    // The contents as a platform image for a debugger, where the attachment can give one.
    virtual std::shared_ptr<pf::Image> debugQuickLookObject() { return nullptr; }
};

class MVFboWritableAttachment : public MVFboAttachment {
public:
    // Runs the block as a GPU write to the attachment, with the attachment's bookkeeping before and
    // after.
    virtual void writeToAttachmentWithBlock(const std::function<void()>& block) = 0;
    // Runs the block, which fills the attachment with the colour, as a write, and records the colour.
    virtual void clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) = 0;

    // Records a pool that keeps framebuffers of this attachment for reuse.
    void addFramebufferPool(const std::shared_ptr<MVFboPool>& pool);

protected:
    // Tells the pools that the attachment's GL object goes, so that they let its framebuffers go;
    // called with the GL name still set.
    void forgetPooledFramebuffers();

private:
    std::mutex poolsLock_;
    std::vector<std::weak_ptr<MVFboPool>> pools_;
};
