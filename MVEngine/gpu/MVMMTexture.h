#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "MVEngine/gpu/MVTexture.h"

class MVFbo;
class MVGLSync;

// A texture whose pixels the CPU reaches in place: a GL texture with a CPU copy of its pixels
// (rows padded to a multiple of 64 bytes, as Cairo and OpenCV like them). The texture keeps a dirty
// rectangle for each side: the pixels the CPU wrote that the GPU has not got yet (uploaded when the
// GPU next samples or draws into the texture), and the pixels the GPU wrote that the memory has
// not got yet (read back when the CPU maps the texture). Reads of a rectangle (storeRect,
// imageWithRect, pixel values) read back only that rectangle, straight from the GPU; a write of a
// whole region (loadRect) needs no read-back of the region it replaces; nothing moves when nothing
// changed.
//
// A recursive lock orders GPU brackets, CPU mappings and destruction across threads. The end of
// a GPU write leaves a fence that the next CPU mapping waits for; a GPU read leaves one too (or
// shares the fence of the write bracket it ran in), which the next CPU write waits for. Sync
// objects are shared within the sharegroup, so any context of it may wait.
class MVMMTexture : public MVTexture {
public:
    // The storage is always allocated; its contents are undefined until written.
    static std::shared_ptr<MVMMTexture> make(cv::Size2d size, MVGLPixelFormat pixelFormat, bool allocateMemory = true);
    static std::shared_ptr<MVMMTexture> makeWithImage(const cv::Mat& image);
    static std::shared_ptr<MVMMTexture> makeWithPropertiesOf(const MVTexture& texture);
    static MVTextureClass textureClass();

    ~MVMMTexture() override;

    std::string_view className() const override { return "MVMMTexture"; }

    void storeRect(const cv::Rect2d& rect, cv::Mat* image) override;
    void loadRect(const cv::Rect2d& rect, const cv::Mat& image) override;
    std::shared_ptr<MVTexture> clone() override;
    void cloneTo(const std::shared_ptr<MVTexture>& texture) override;
    void beginSamplingWithGPU() override;
    void endSamplingWithGPU() override;
    void beginWritingWithGPU() override;
    void endWritingWithGPU() override;
    void clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) override;

    // The matrix is the texture's own memory (never a copy).
    void mappedImageForReading(const ReadingBlock& block) override;
    void mappedImageForWriting(const WritingBlock& block) override;
    std::vector<MVVector4> pixelValues(const std::vector<cv::Point2d>& locations) override;

    // A copy of every pixel, read `bandRows` rows at a time with the lock held for one band only,
    // so that other threads sample and draw the texture between the bands instead of waiting for
    // the whole read (and whatever the reader does with the copy afterwards). A write that lands
    // between two bands (the generation changes) makes the copy read again whole in one hold of
    // the lock, so the copy is always the pixels of one generation.
    cv::Mat imageReadInBands(int bandRows);
    void cloneToFramebuffer(const std::shared_ptr<MVFbo>& fbo);
    // Flushes and waits for the fence of the last GPU write, then drops it.
    void waitForGPU();
    void lockTextureAndExecute(const std::function<void()>& block);

    std::recursive_mutex& lock() const { return lock_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    // The fence of the last GPU write, until a mapping waits for it.
    std::shared_ptr<MVGLSync> syncObject() const;
    // The fence behind the last GPU read, until a CPU write waits for it.
    std::shared_ptr<MVGLSync> readSyncObject() const;

    // Transfers made so far, for checking that unchanged contents are not moved.
    std::uint64_t uploadCount() const { return uploadCount_; }
    std::uint64_t readbackCount() const { return readbackCount_; }

protected:
    using MVTexture::MVTexture;
    void create(bool allocateMemory) override;
    void destroy() override;
    std::shared_ptr<MVGLSync> writeFence() const override { return syncObject_; }

private:
    friend class MVTexture;

    // The memory and the GL storage, pooled where a released texture left storage of the size and
    // format: cleared first unless every texel is about to be replaced.
    void createStorage(bool clearPooledStorage);
    void createPixelBuffer();
    void allocateTexture();
    cv::Mat mappedMatrix() const;
    // Maps the memory under the lock once pending GPU work is done. A write waits for GPU reads too;
    // what it changes (dirty, in pixels) is uploaded later.
    void mappedImageWithBlock(const std::function<void(cv::Mat*)>& block, bool forWriting, const cv::Rect& dirty);
    void uploadPendingCPUWrites();
    void readBackGPUWrites();
    // Reads the rectangle from the GPU into `image` (a read of the framebuffer, leaving the memory
    // as it is).
    void readRectFromGPU(const cv::Rect& rect, cv::Mat* image);
    void setReadSyncObject(std::shared_ptr<MVGLSync> fence);

    mutable std::recursive_mutex lock_;
    std::uint8_t* memory_ = nullptr;
    void* allocation_ = nullptr;
    std::size_t bytesPerRow_ = 0;
    std::shared_ptr<MVGLSync> syncObject_;
    std::shared_ptr<MVGLSync> readSyncObject_;
    // Pixels written by the CPU and not yet uploaded; pixels written by the GPU and not yet read back.
    cv::Rect cpuDirty_;
    cv::Rect gpuDirty_;
    bool discardPendingCPUWrites_ = false;
    std::uint64_t uploadCount_ = 0;
    std::uint64_t readbackCount_ = 0;
};
