#include "MVEngine/gpu/MVMMTexture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>


#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/LargePages.h"

namespace {

constexpr std::size_t kRowAlignment = 64;

// Pixel memory from this size up is given back on a queue of its own: unmapping a photo's
// pixels held the thread that let go of its texture for milliseconds, and a screen of six photos
// that went held the main thread's frame for tens of them. Nothing reads the memory once its
// texture has let go of it.
constexpr std::size_t kBackgroundFreeBytes = std::size_t(4) << 20;

void freePixelMemory(void* allocation, std::size_t bytes) {
    if (!allocation) return;
    if (bytes < kBackgroundFreeBytes) {
        std::free(allocation);
        return;
    }
    // Never destroyed: a block still queued when the program exits finds it alive. The block owns
    // the memory it frees and nothing else.
    static auto* queue = new std::shared_ptr<pf::DispatchQueue>(pf::DispatchQueue::makeSerial("MVMMTexture.free"));
    try {
        (*queue)->async([allocation] { std::free(allocation); });
    } catch (...) {
        std::free(allocation);  // not queued: given back here
    }
}

std::shared_ptr<MVGLContext> requireMappedTextureContext() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Must have an active OpenGL ES context");
    return context;
}

}  // namespace

MVTextureClass MVMMTexture::textureClass() {
    return MVTextureClass::of<MVMMTexture>("MVMMTexture");
}

std::shared_ptr<MVMMTexture> MVMMTexture::make(cv::Size2d size, MVGLPixelFormat pixelFormat, bool allocateMemory) {
    return makeAndCreate<MVMMTexture>(allocateMemory, size, pixelFormat);
}

std::shared_ptr<MVMMTexture> MVMMTexture::makeWithImage(const cv::Mat& image) {
    std::shared_ptr<MVMMTexture> texture(
        new MVMMTexture(cv::Size2d(image.cols, image.rows), MVGLPixelFormat::withMatType(image.type())));
    // The whole image goes up before the GPU next reads the texture: pooled storage need not be
    // cleared first.
    texture->createStorage(false);
    texture->load(image);
    return texture;
}

std::shared_ptr<MVMMTexture> MVMMTexture::makeWithPropertiesOf(const MVTexture& texture) {
    return make(texture.size(), texture.pixelFormat());
}

MVMMTexture::~MVMMTexture() {
    destroy();
}

// --- Creation and teardown

void MVMMTexture::create(bool) {
    createStorage(true);
}

void MVMMTexture::createStorage(bool clearPooledStorage) {
    createPixelBuffer();
    // Pooled storage comes cleared to transparent black, as the zeroed memory beside it, unless
    // the caller replaces every texel before the GPU reads any.
    const std::size_t glBytes =
        static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * pixelFormat().bytesPerPixel();
    const MVGLTexturePool::Key key{width(), height(), pixelFormat().value(), 0};
    unsigned pooled = 0;
    if (glBytes >= MVGLTexturePool::minimumBytes)
        pooled = clearPooledStorage ? MVGLTexturePool::takeCleared(key) : MVGLTexturePool::take(key);
    if (pooled != 0) {
        setName(pooled);
        // Other contexts sample or map it after the clear.
        if (clearPooledStorage) syncObject_ = MVGLSync::insert();
    } else {
        allocateTexture();
    }
    bindAndExecute([&] {
        setMinFilterInterpolation(minFilterInterpolation());
        setMagFilterInterpolation(magFilterInterpolation());
        setWrap(wrap());
        setMaxMipmapLevel(maxMipmapLevel());
    });
}

void MVMMTexture::createPixelBuffer() {
    std::size_t pixelBytes = pixelFormat().bytesPerPixel();
    MVParameterAssert(pixelBytes != 0,
                      "Pixel format %s is not compatible with CoreVideo, so no pixel buffer can be created from it",
                      MVGLPixelFormatName(pixelFormat()).c_str());
    bytesPerRow_ = (static_cast<std::size_t>(width()) * pixelBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    std::size_t length = bytesPerRow_ * static_cast<std::size_t>(height());
    // calloc hands out large blocks as fresh zero pages, so untouched memory costs nothing.
    allocation_ = std::calloc(length + kRowAlignment, 1);
    if (!allocation_)
        MVGLException::raise(kMVGLTextureCreationFailedException, "Failed creating pixel buffer with error %d", -1);
    auto address = reinterpret_cast<std::uintptr_t>(allocation_);
    memory_ = reinterpret_cast<std::uint8_t*>((address + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
    // A photo's pixels are written into this fresh memory once each.
    pf::adviseLargePages(allocation_, length + kRowAlignment);
}

void MVMMTexture::allocateTexture() {
    requireMappedTextureContext();
    GLuint name = 0;
    glGenTextures(1, &name);
    setName(name);
    MVGLTexture::allocateStorageOfTextureNamedUnchecked(name, cv::Size(width(), height()), pixelFormat());
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        MVGLException::raise(kMVGLTextureCreationFailedException, "Failed creating texture with error %d",
                             static_cast<int>(error));
}

void MVMMTexture::destroy() {
    if (name() == 0) return;
    std::lock_guard guard(lock_);
    // Large GL storage waits in the pool of its share group for the next copy of its size, with
    // the fences of its last GPU write and read.
    const std::size_t glBytes =
        static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * pixelFormat().bytesPerPixel();
    std::optional<MVGLTexturePool::Offer> offer;
    if (glBytes >= MVGLTexturePool::minimumBytes)
        offer.emplace(name(), MVGLTexturePool::Key{width(), height(), pixelFormat().value(), 0}, glBytes,
                      std::vector<std::shared_ptr<MVGLSync>>{syncObject_, readSyncObject_});
    releaseName();
    offer.reset();
    freePixelMemory(allocation_, bytesPerRow_ * static_cast<std::size_t>(height()));
    allocation_ = nullptr;
    memory_ = nullptr;
    syncObject_.reset();
    readSyncObject_.reset();
}

// --- Fences

std::shared_ptr<MVGLSync> MVMMTexture::syncObject() const {
    std::lock_guard guard(lock_);
    return syncObject_;
}

std::shared_ptr<MVGLSync> MVMMTexture::readSyncObject() const {
    std::lock_guard guard(lock_);
    return readSyncObject_;
}

void MVMMTexture::setReadSyncObject(std::shared_ptr<MVGLSync> fence) {
    std::lock_guard guard(lock_);
    readSyncObject_ = std::move(fence);
}

void MVMMTexture::waitForGPU() {
    std::lock_guard guard(lock_);
    if (!syncObject_) return;
    glFlush();
    unsigned waitResult = syncObject_->clientWait();
    // The fence goes before the result is judged, so a failed wait leaves none behind.
    syncObject_.reset();
    MVAssert(waitResult != GL_WAIT_FAILED, "Failed waiting on sync object");
    MVAssert(waitResult != GL_TIMEOUT_EXPIRED, "Timed out while waiting for sync object");
}

void MVMMTexture::lockTextureAndExecute(const std::function<void()>& block) {
    std::lock_guard guard(lock_);
    if (block) block();
}

// --- GPU brackets

void MVMMTexture::beginSamplingWithGPU() {
    lock_.lock();
    try {
        // Commands of one context run in order; another context's write is waited for on the GPU.
        if (syncObject_) syncObject_->waitOnGPU();
        uploadPendingCPUWrites();
    } catch (...) {  // unlocks the texture, then passes the exception on
        lock_.unlock();
        throw;
    }
}

void MVMMTexture::endSamplingWithGPU() {
    auto context = MVGLContext::currentContext();
    std::weak_ptr<MVMMTexture> weakSelf = std::static_pointer_cast<MVMMTexture>(shared_from_this());
    bool deferred = context && context->deferSamplingFence([weakSelf](const std::shared_ptr<MVGLSync>& fence) {
        if (auto self = weakSelf.lock()) self->setReadSyncObject(fence);
    });
    if (!deferred && context) readSyncObject_ = MVGLSync::insert();
    lock_.unlock();
}

void MVMMTexture::beginWritingWithGPU() {
    lock_.lock();
    try {
        if (discardPendingCPUWrites_) cpuDirty_ = cv::Rect();
        discardPendingCPUWrites_ = false;
        uploadPendingCPUWrites();
        setFillColor(MVVector4::null());
    } catch (...) {  // unlocks the texture, then passes the exception on
        lock_.unlock();
        throw;
    }
}

void MVMMTexture::endWritingWithGPU() {
    syncObject_ = MVGLSync::insert();
    // A draw may touch any pixel.
    gpuDirty_ = cv::Rect(0, 0, width(), height());
    updateGenerationID();
    lock_.unlock();
}

void MVMMTexture::clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) {
    {
        // A clear replaces every pixel, so CPU writes that wait for upload need not go up first.
        std::lock_guard guard(lock_);
        discardPendingCPUWrites_ = true;
    }
    MVTexture::clearAttachmentWithColor(color, block);
}

// --- Moving pixels between the sides

void MVMMTexture::uploadPendingCPUWrites() {
    if (cpuDirty_.empty()) return;
    auto context = requireMappedTextureContext();
    const cv::Rect dirty = cpuDirty_;
    bindAndExecute([&] {
        context->executeAndPreserveState([&](MVGLContext& current) {
            current.setUnpackAlignment(1);
            unsigned version = current.version();
            GLenum format = pixelFormat().formatForVersion(version);
            GLenum type = pixelFormat().precisionForVersion(version);
            std::size_t pixelBytes = pixelFormat().bytesPerPixel();
            const std::uint8_t* first = memory_ + static_cast<std::size_t>(dirty.y) * bytesPerRow_ +
                                        static_cast<std::size_t>(dirty.x) * pixelBytes;
            bool packed = static_cast<std::size_t>(width()) * pixelBytes == bytesPerRow_ && dirty.width == width();
            if (packed || dirty.height == 1) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, dirty.x, dirty.y, dirty.width, dirty.height, format, type, first);
            } else if (version == 3) {
                glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow_ / pixelBytes));
                glTexSubImage2D(GL_TEXTURE_2D, 0, dirty.x, dirty.y, dirty.width, dirty.height, format, type, first);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            } else {
                // OpenGL ES 2 reads rows tightly packed.
                cv::Mat region = mappedMatrix()(dirty).clone();
                glTexSubImage2D(GL_TEXTURE_2D, 0, dirty.x, dirty.y, dirty.width, dirty.height, format, type,
                                region.data);
            }
        });
    });
    cpuDirty_ = cv::Rect();
    ++uploadCount_;
}

void MVMMTexture::readBackGPUWrites() {
    if (gpuDirty_.empty()) return;
    // Pixels the CPU wrote are never waiting for upload while the GPU has pixels the memory lacks
    // (a CPU write reads back first, or replaces all the GPU wrote), so the read-back overwrites
    // nothing newer.
    uploadPendingCPUWrites();
    auto fbo =
        MVFboPool::poolOfCurrentContext()->fboWithTexture(std::static_pointer_cast<MVTexture>(shared_from_this()));
    cv::Mat memory = mappedMatrix()(gpuDirty_);
    fbo->bindAndExecute([&] { MVReadFramebufferRectInto(pixelFormat(), cv::Rect2d(gpuDirty_), &memory, true); });
    MVAssert(memory.data == mappedMatrix()(gpuDirty_).data, "Read-back must land in the texture's memory");
    gpuDirty_ = cv::Rect();
    ++readbackCount_;
}

void MVMMTexture::readRectFromGPU(const cv::Rect& rect, cv::Mat* image) {
    uploadPendingCPUWrites();
    auto fbo =
        MVFboPool::poolOfCurrentContext()->fboWithTexture(std::static_pointer_cast<MVTexture>(shared_from_this()));
    fbo->bindAndExecute([&] { MVReadFramebufferRect(pixelFormat(), cv::Rect2d(rect), image); });
}

cv::Mat MVMMTexture::mappedMatrix() const {
    return cv::Mat(height(), width(), matType(), memory_, bytesPerRow_);
}

void MVMMTexture::mappedImageWithBlock(const std::function<void(cv::Mat*)>& block, bool forWriting,
                                       const cv::Rect& dirty) {
    MVParameterAssert(block);
    std::lock_guard guard(lock_);
    MVAssert(memory_, "Pixelbuffer must be created before calling mappedImage:");
    if (syncObject_) waitForGPU();
    if (forWriting && readSyncObject_) {
        std::shared_ptr<MVGLSync> reads = std::move(readSyncObject_);
        glFlush();
        unsigned waitResult = reads->clientWait();
        MVAssert(waitResult != GL_WAIT_FAILED, "Failed waiting on sync object");
    }
    readBackGPUWrites();
    cv::Mat header = mappedMatrix();
    block(&header);
    if (forWriting) {
        MVAssert(header.data == memory_ && header.step[0] == bytesPerRow_ && header.type() == matType() &&
                     header.rows == height() && header.cols == width(),
                 "A mapped image must stay the texture's memory");
        cpuDirty_ |= dirty;
    }
}

// --- CPU views

void MVMMTexture::mappedImageForReading(const ReadingBlock& block) {
    MVParameterAssert(block);
    mappedImageWithBlock([&](cv::Mat* image) { block(*image, false); }, false, cv::Rect());
}

void MVMMTexture::mappedImageForWriting(const WritingBlock& block) {
    MVParameterAssert(block);
    setFillColor(MVVector4::null());
    mappedImageWithBlock([&](cv::Mat* image) { block(image, false); }, true, cv::Rect(0, 0, width(), height()));
    updateGenerationID();
}

std::vector<MVVector4> MVMMTexture::pixelValues(const std::vector<cv::Point2d>& locations) {
    // One read of the span of the points, from wherever the newest pixels are.
    return MVTexture::pixelValues(locations);
}

void MVMMTexture::storeRect(const cv::Rect2d& rect, cv::Mat* image) {
    MVParameterAssert(inTextureRect(rect), "Rect for retrieving matrix from texture is out of bounds: (%g, %g, %g, %g)",
                      rect.x, rect.y, rect.width, rect.height);
    cv::Rect region(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                    static_cast<int>(rect.height));
    std::lock_guard guard(lock_);
    MVAssert(memory_, "Pixelbuffer must be created before calling mappedImage:");
    if ((region & gpuDirty_).empty()) {
        // The memory holds the newest pixels of the rectangle.
        mappedMatrix()(region).copyTo(*image);
        return;
    }
    // Only the rectangle is read, straight from the GPU; the memory keeps waiting for a mapping.
    if (syncObject_ && !syncObject_->insertedByCurrentContext()) waitForGPU();
    readRectFromGPU(region, image);
}

cv::Mat MVMMTexture::imageReadInBands(int bandRows) {
    MVParameterAssert(bandRows > 0, "A band has at least one row");
    const int rows = height(), cols = width();
    cv::Mat copy(rows, cols, matType());
    std::string generation;
    for (int y = 0; y < rows; y += bandRows) {
        std::lock_guard guard(lock_);
        if (y == 0) {
            generation = generationID();
        } else if (generationID() != generation) {
            storeRect(cv::Rect2d(0, 0, cols, rows), &copy);
            return copy;
        }
        // Whole rows of a continuous matrix: the band is filled in place.
        cv::Mat band = copy.rowRange(y, std::min(rows, y + bandRows));
        storeRect(cv::Rect2d(0, y, cols, band.rows), &band);
        MVAssert(band.data == copy.ptr(y), "A band must be read into the copy");
    }
    return copy;
}

void MVMMTexture::loadRect(const cv::Rect2d& rect, const cv::Mat& image) {
    verifyLoadRect(rect, image);
    cv::Rect region(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                    static_cast<int>(rect.height));
    setFillColor(MVVector4::null());
    {
        std::lock_guard guard(lock_);
        MVAssert(memory_, "Pixelbuffer must be created before calling mappedImage:");
        if (!gpuDirty_.empty()) {
            if (syncObject_) waitForGPU();
            if (readSyncObject_) {
                std::shared_ptr<MVGLSync> reads = std::move(readSyncObject_);
                reads->clientWait();
            }
            if ((gpuDirty_ & region) == gpuDirty_) {
                // Everything the GPU wrote is replaced: nothing needs reading back.
                gpuDirty_ = cv::Rect();
            } else {
                // The rest of the GPU's pixels stay on the GPU; the region goes up at once, so that no
                // upload of a larger rectangle later carries memory that is not current.
                image.copyTo(mappedMatrix()(region));
                cpuDirty_ = region;
                uploadPendingCPUWrites();
                updateGenerationID();
                return;
            }
        }
    }
    mappedImageWithBlock([&](cv::Mat* mapped) { image.copyTo((*mapped)(region)); }, true, region);
    updateGenerationID();
}

// --- Copies

std::shared_ptr<MVTexture> MVMMTexture::clone() {
    // The copy replaces every texel on the GPU, so GL storage that a texture of the same size left
    // in the pool serves as well as new storage.
    std::shared_ptr<MVMMTexture> copy(new MVMMTexture(size(), pixelFormat()));
    copy->createStorage(false);
    copy->setUsingAlphaChannel(usingAlphaChannel());
    cloneTo(copy);
    return copy;
}

void MVMMTexture::cloneTo(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture->size() == size(), "Cloned texture size must be equal to this texture size");
    auto pool = MVFboPool::poolOfCurrentContext();
    auto self = std::static_pointer_cast<MVTexture>(shared_from_this());
    texture->performWithoutUpdatingGenerationID([&] {
        if (!fillColor().isNull()) {
            texture->clearWithColor(fillColor());
            return;
        }
        // A copy between framebuffer and texture: no program, no draw. The read is made inside the
        // target's write bracket, so the target's fence covers it.
        texture->writeToAttachmentWithBlock([&] {
            sampleWithGPUWithBlock([&] {
                texture->bindAndExecute([&] {
                    pool->fboWithTexture(self)->bindAndExecute(
                        [&] { glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width(), height()); });
                });
            });
        });
        MVGLCheck("Failed copying texture");
    });
    texture->setGenerationID(generationID());
}

void MVMMTexture::cloneToFramebuffer(const std::shared_ptr<MVFbo>& fbo) {
    auto drawer = MVRectDrawer::drawerWithSourceTexture(std::static_pointer_cast<MVTexture>(shared_from_this()));
    executeAndPreserveParameters([&] {
        setMinFilterInterpolation(MVTextureInterpolationNearest);
        setMagFilterInterpolation(MVTextureInterpolationNearest);
        cv::Size2d target = fbo->size();
        drawer->drawRect(cv::Rect2d(0, 0, size().width, size().height), fbo,
                         cv::Rect2d(0, 0, target.width, target.height));
    });
}
