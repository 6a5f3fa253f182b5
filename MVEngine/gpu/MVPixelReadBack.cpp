/*
 * Reads a texture back in two stages: starting queues the copy into a pixel buffer and fences it,
 * and mapping later waits for that fence and exposes the memory. On a version 2 context the pixels
 * are fetched at once into a plain matrix instead, and a zero buffer name is how the other methods
 * recognise that case. A finished read can hand its buffer to the next one, which saves an
 * allocation when the byte counts match.
 */
#include "MVEngine/gpu/MVPixelReadBack.h"

#include <utility>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<MVGLContext> requireReadBackContext() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Reading pixels back needs a current context");
    return context;
}

// Runs the block with the buffer bound as the pixel pack buffer, and the previous binding back
// afterwards.
template <class Block>
void withPackBuffer(unsigned buffer, Block&& block) {
    GLint previous = 0;
    // While a pack buffer is bound, glReadPixels takes its pointer as an offset into that buffer,
    // so a binding left behind would redirect later reads elsewhere.
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previous);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    try {
        block();
    } catch (...) {  // rebinds the previous pack buffer, then passes the exception on
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previous));
        throw;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previous));
}

}  // namespace

std::unique_ptr<MVPixelReadBack> MVPixelReadBack::start(MVTexture& texture, std::unique_ptr<MVPixelReadBack> finished) {
    auto context = requireReadBackContext();
    std::unique_ptr<MVPixelReadBack> read(new MVPixelReadBack());
    read->size_ = cv::Size(texture.width(), texture.height());
    read->pixelFormat_ = texture.pixelFormat();
    read->sharegroup_ = context->sharegroup();
    // Returning here leaves the buffer zero and the fence null, so the read counts as ready at
    // once.
    if (context->version() == 2) {
        read->readingType_ = texture.matType();
        texture.storeRect(cv::Rect2d(0, 0, texture.width(), texture.height()), &read->read_);
        return read;
    }
    // shared_from_this() requires that a shared_ptr already owns the texture.
    auto self = std::static_pointer_cast<MVTexture>(texture.shared_from_this());
    auto fbo = MVFboPool::poolOfCurrentContext()->fboWithTexture(self);
    // Whatever the finished read is, it is let go below unless its buffer is taken over.
    if (finished && finished->buffer_ && finished->usableOnCurrentContext()) {
        // GL refuses to read pixels into a buffer that is still mapped.
        finished->unmap();
        // Zeroing the old read's name keeps its destructor from releasing the buffer that now
        // belongs to this read.
        read->buffer_ = std::exchange(finished->buffer_, 0u);
        read->bytes_ = finished->bytes_;
    } else {
        glGenBuffers(1, &read->buffer_);
    }
    // Kept because the block below overwrites the count. It is 0 for a new buffer, which therefore
    // gets storage; a reused 640x480 read of 4 bytes a pixel has 1,228,800 bytes and skips the
    // allocation if the new read needs as many.
    const std::size_t reusedBytes = read->bytes_;
    // The sampling bracket sends pixels the CPU wrote up first, and orders the read after another
    // context's write.
    texture.sampleWithGPUWithBlock([&] {
        fbo->bindAndExecute([&] {
            read->readingType_ = MVFramebufferReadingMatType(read->pixelFormat_);
            const MVGLPixelFormat readingFormat = MVGLPixelFormat::withMatType(read->readingType_);
            read->bytes_ = static_cast<std::size_t>(read->size_.area()) * CV_ELEM_SIZE(read->readingType_);
            withPackBuffer(read->buffer_, [&] {
                if (read->bytes_ != reusedBytes)
                    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(read->bytes_), nullptr,
                                 GL_STREAM_READ);
                context->executeAndPreserveState([&](MVGLContext& current) {
                    // Rows must be packed, as the byte count and the matrix made in map() assume.
                    // With GL's default alignment of 4, a row of 5 single-byte pixels would take 8
                    // bytes.
                    current.setPackAlignment(1);
                    glReadPixels(0, 0, read->size_.width, read->size_.height, readingFormat.formatForVersion(3),
                                 readingFormat.precisionForVersion(3), nullptr);
                });
            });
        });
    });
    MVGLCheck("Failed starting a read of pixels into a buffer");
    // The fence has to follow glReadPixels, since its signal covers only commands issued before
    // it.
    read->fence_ = MVGLSync::insert();
    return read;
}

// The name is zero after a version 2 read or once another read has taken the buffer, and then
// there is nothing to release.
MVPixelReadBack::~MVPixelReadBack() {
    // Deleting a mapped buffer unmaps it.
    if (buffer_) MVGLDeletionQueue::releaseShared(MVGLObjectType::Buffer, buffer_, sharegroup_);
}

bool MVPixelReadBack::usableOnCurrentContext() const {
    auto context = MVGLContext::currentContext();
    // Groups are compared, not contexts, so any context sharing with the starting one will do.
    return context && context->sharegroup() == sharegroup_.lock();
}

bool MVPixelReadBack::isReady() const {
    return !fence_ || !mapped_.empty() || fence_->isSignaled();
}

const cv::Mat& MVPixelReadBack::map() {
    if (!buffer_) return read_;
    if (!mapped_.empty()) return mapped_;
    MVAssert(usableOnCurrentContext(), "A read's buffer is mapped in its own share group");
    if (fence_) {
        const unsigned waited = fence_->clientWait();
        MVAssert(waited != GL_WAIT_FAILED, "Failed waiting for a read of pixels");
        // Once waited for, the fence is dropped, so mapping again after unmap() does not wait.
        fence_.reset();
    }
    void* memory = nullptr;
    // The mapping belongs to the buffer object, so the pointer stays valid after the previous
    // binding is restored.
    withPackBuffer(buffer_, [&] {
        memory = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes_), GL_MAP_READ_BIT);
    });
    if (!memory) {
        MVGLCheck("Failed mapping the pixels read");
        MVGLException::raise(kMVGLArrayBufferMappingFailedException, "glMapBufferRange() returned NULL pointer");
    }
    // The matrix only wraps the mapped memory; copies of its header dangle after unmap(), so
    // pixels to be kept need a deep copy.
    mapped_ = cv::Mat(size_, readingType_, memory);
    return mapped_;
}

void MVPixelReadBack::unmap() {
    // A version 2 read never fills this matrix, so its pixels survive the call.
    if (mapped_.empty()) return;
    mapped_ = cv::Mat();
    withPackBuffer(buffer_, [&] { glUnmapBuffer(GL_PIXEL_PACK_BUFFER); });
}

void MVPixelReadBack::copyMappedTo(cv::Mat* image) const {
    // Makes no GL call of its own and does not map: a buffered read that is not mapped fails the
    // assertion.
    const cv::Mat& pixels = buffer_ ? mapped_ : read_;
    MVAssert(!pixels.empty(), "Pixels are copied from a mapped read");
    // Straight into the image's own buffer where it already has the size and type (the writer's
    // reused buffer); the conversion copies as it converts.
    MVConvertMat(pixels, image, pixelFormat_.matType());
}
