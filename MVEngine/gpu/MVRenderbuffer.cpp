/*
 * Creates a GL renderbuffer with RGBA8 storage, binds it on demand and keeps the fill colour and
 * generation identifier in step with what is written. Both factories need the same order: make the
 * name, allocate storage, read the format back, then set the first fill colour and identifier.
 * GL's storage calls and queries act on the bound renderbuffer, so they run inside
 * bindAndExecute().
 */
#include "MVEngine/gpu/MVRenderbuffer.h"

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVRenderbuffer> MVRenderbuffer::renderbufferWithDrawable(MVRenderbufferDrawable& drawable) {
    auto renderbuffer = std::make_shared<MVRenderbuffer>();
    renderbuffer->createRenderbuffer();
    renderbuffer->allocateRenderbufferStorage(drawable.drawableSize(), drawable.description());
    renderbuffer->derivePixelFormat();
    renderbuffer->fillColor_ = MVVector4::null();
    renderbuffer->updateGenerationID();
    return renderbuffer;
}

std::shared_ptr<MVRenderbuffer> MVRenderbuffer::renderbufferWithSize(cv::Size pixels) {
    auto renderbuffer = std::make_shared<MVRenderbuffer>();
    renderbuffer->createRenderbuffer();
    // No drawable exists yet, so the size itself names the request in a failure message.
    renderbuffer->allocateRenderbufferStorage(pixels, MVStringFromSize(cv::Size2d(pixels)));
    renderbuffer->derivePixelFormat();
    renderbuffer->fillColor_ = MVVector4::null();
    renderbuffer->updateGenerationID();
    return renderbuffer;
}

MVRenderbuffer::~MVRenderbuffer() {
    // Runs while the name is still held: once a name is deleted, GL may give the same number to a
    // new renderbuffer.
    if (name_ != 0) forgetPooledFramebuffers();
    MVGLDeletionQueue::releaseShared(MVGLObjectType::Renderbuffer, name_, sharegroup_);
}

void MVRenderbuffer::createRenderbuffer() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Renderbuffers need a current context");
    // Kept for the destructor, which releases the name into this share group rather than asking
    // for the current context.
    sharegroup_ = context->sharegroup();
    glGenRenderbuffers(1, &name_);
    MVGLCheck("Renderbuffer creation failed");
}

void MVRenderbuffer::allocateRenderbufferStorage(cv::Size pixels, const std::string& drawable) {
    bindAndExecute([&] {
        auto context = MVGLContext::currentContext();
        MVAssert(context, "Renderbuffer storage needs a current context");
        bool storageCreated = false;
        // An empty or negative size never reaches GL and leaves storageCreated false, so a
        // drawable of 0 x 300 pixels fails the assertion below.
        if (pixels.width > 0 && pixels.height > 0) {
            MVGLPixelFormat format(MVGLPixelFormatRGBA8Unorm);
            glRenderbufferStorage(GL_RENDERBUFFER, format.renderbufferInternalFormatForVersion(context->version()),
                                  pixels.width, pixels.height);
            // The storage is there when GL reports the size asked for (the error flag may hold
            // errors of earlier calls).
            GLint width = 0, height = 0;
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
            storageCreated = width == pixels.width && height == pixels.height;
        }
        MVAssert(storageCreated, "Renderbuffer storage creation failed for drawable %s", drawable.c_str());
    });
}

// Has to follow the allocation, since it asks GL for the internal format of the storage instead of
// assuming the one requested.
void MVRenderbuffer::derivePixelFormat() {
    bindAndExecute([&] {
        GLint internalFormat = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internalFormat);
        pixelFormat_ = MVGLPixelFormat::withRenderbufferInternalFormat(static_cast<unsigned>(internalFormat),
                                                                       MVGLContext::currentContext()->version());
    });
}

unsigned MVRenderbuffer::attachmentType() const {
    return GL_RENDERBUFFER;
}

cv::Size2d MVRenderbuffer::size() const {
    GLint width = 0, height = 0;
    // Asking GL needs the renderbuffer bound, which changes bound_ and previousRenderbuffer_,
    // hence the cast in a const method.
    const_cast<MVRenderbuffer*>(this)->bindAndExecute([&] {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    });
    return {static_cast<double>(width), static_cast<double>(height)};
}

void MVRenderbuffer::bind() {
    // Keeps the saved binding intact. With renderbuffer 3 bound and this one named 7, the first
    // call saves 3; a second call without this check would save 7, and unbind() would then leave 7
    // bound. Calls are not counted, so one unbind() ends any number of binds.
    if (bound_) return;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, name_);
    bound_ = true;
}

void MVRenderbuffer::unbind() {
    if (!bound_) return;
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer_));
    previousRenderbuffer_ = 0;
    bound_ = false;
}

void MVRenderbuffer::bindAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    runBound(bound_, block);
}

void MVRenderbuffer::writeToAttachmentWithBlock(const std::function<void()>& block) {
    MVParameterAssert(block);
    // Looked up once, so the write bracket is closed on the context that opened it even if the
    // block makes another one current. Without a context the block still runs, with no bracket.
    auto context = MVGLContext::currentContext();
    if (context) context->beginGPUWriteBracket();
    auto close = [&] {
        // After arbitrary drawing no single colour describes the contents. This also happens when
        // the block throws, as it may have drawn something by then.
        fillColor_ = MVVector4::null();
        updateGenerationID();
        if (context) context->endGPUWriteBracket(nullptr);
    };
    try {
        block();
    } catch (...) {  // restores the state it changed, then passes the exception on
        close();
        throw;
    }
    close();
}

void MVRenderbuffer::clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) {
    // The block does the clearing and the colour is recorded after it, so a block that goes
    // through writeToAttachmentWithBlock(), which resets the colour, still ends with the right
    // one. If the block throws, the colour and identifier are not touched here.
    block();
    fillColor_ = color;
    updateGenerationID();
}

void MVRenderbuffer::updateGenerationID() {
    generationID_ = MVNewGenerationID();
}

void MVRenderbuffer::present(MVRenderbufferDrawable& drawable) {
    bindAndExecute([&] { drawable.presentRenderbuffer(name_); });
}

// Reads the size from GL, so even logging a renderbuffer needs a current context.
std::string MVRenderbuffer::description() const {
    return MVStringWithFormat("<MVRenderbuffer: %p, name: %lu, size: %s>", static_cast<const void*>(this),
                              static_cast<unsigned long>(name_), MVStringFromSize(size()).c_str());
}
