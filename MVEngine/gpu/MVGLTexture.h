#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"

class MVFbo;
class MVGLSync;

// A texture whose pixels live only in GL storage; the CPU reaches them by uploads and read-backs
// through a framebuffer. The only kind with mipmap levels. Level k of a texture of size w × h has
// the size GL gives it: max(1, ⌊w / 2^k⌋) × max(1, ⌊h / 2^k⌋).
class MVGLTexture : public MVTexture {
public:
    static std::shared_ptr<MVGLTexture> make(cv::Size2d size, MVGLPixelFormat pixelFormat, bool allocateMemory);
    // Holds a copy of the matrix; its type gives the pixel format.
    static std::shared_ptr<MVGLTexture> makeWithImage(const cv::Mat& image);
    // Same size, pixel format and mipmap levels; the contents are not copied.
    static std::shared_ptr<MVGLTexture> makeWithPropertiesOf(const MVTexture& texture);
    // A texture on storage that a texture of the same properties left in the pool, or nothing.
    // Level 0 cleared to transparent black when `cleared`; otherwise its contents are the last
    // user's, and only callers that replace every texel ask for it so.
    static std::shared_ptr<MVGLTexture> makeWithPooledStorage(cv::Size2d size, MVGLPixelFormat pixelFormat,
                                                              int maxMipmapLevel, bool cleared);
    // Levels 0 to maxMipmapLevel allocated, contents undefined.
    static std::shared_ptr<MVGLTexture> makeWithMaxMipmapLevel(cv::Size2d size, MVGLPixelFormat pixelFormat,
                                                               int maxMipmapLevel);
    // --- Work on a texture by its GL name alone, with the current context, which may be another
    // context of the texture's share group than its owner's (a GPU queue's). Level 0 only; the
    // bindings come back and the framebuffers made here are deleted here, whatever happens. A
    // texture is read through a framebuffer bound for reading alone (on OpenGL ES 3): one
    // attached where a context draws counts as being written, and llvmpipe then finishes every
    // context's queued drawing before the read, a stroke still being drawn on another context
    // among it. The caller orders the work after the writes it depends on (a fence).
    //
    // Level 0's storage, of the size and pixel format. A texture made without storage on one
    // thread gets it on another: fresh storage is zeroed page by page by the driver, on the thread
    // that allocates it (tens of milliseconds at 12 megapixels). The texture's owner then calls
    // adoptAllocatedStorage().
    static void allocateStorageOfTextureNamed(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat);
    // The same without the error check, for a caller that reads the GL error itself. Large storage
    // asked for off the main thread comes from outside the group (MVImportedStorage); the
    // context's texture binding stays as it was.
    static void allocateStorageOfTextureNamedUnchecked(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat);
    // Level 0 of `source` into `target`, both of `size` and of one pixel format.
    static void copyTextureNamed(unsigned source, unsigned target, cv::Size size);
    // Level 0 into the matrix (reused when it has the size and the format's type).
    static void readTextureNamed(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat, cv::Mat* into);
    // One image per level, level 0 first: a power-of-two base and each level half the one before.
    static std::shared_ptr<MVGLTexture> makeWithMipmapImages(const std::vector<cv::Mat>& images);
    // A power-of-two base image; GL computes every level below it.
    static std::shared_ptr<MVGLTexture> makeWithBaseLevelMipmapImage(const cv::Mat& image);
    static MVTextureClass textureClass();

    ~MVGLTexture() override;

    std::string_view className() const override { return "MVGLTexture"; }

    void storeRect(const cv::Rect2d& rect, cv::Mat* image) override;
    void loadRect(const cv::Rect2d& rect, const cv::Mat& image) override;
    std::shared_ptr<MVTexture> clone() override;
    void cloneTo(const std::shared_ptr<MVTexture>& texture) override;
    // Sampling in a context other than the one that last wrote waits on the GPU for that write.
    void beginSamplingWithGPU() override;
    void endSamplingWithGPU() override {}
    void beginWritingWithGPU() override;
    void endWritingWithGPU() override;

    // Whether every level has storage of the texture's size and format.
    bool hasCompleteStorage() const { return storageComplete_; }
    // Takes the storage that allocateStorageOfTextureNamed gave this texture (made without storage
    // or mipmap levels), with a context of its group whose commands have completed, as its own:
    // written in place from now on, and pooled when the texture goes.
    void adoptAllocatedStorage();

    cv::Mat imageAtLevel(unsigned level);
    // Draws the whole texture into the whole framebuffer with nearest sampling.
    void cloneToFramebuffer(const std::shared_ptr<MVFbo>& fbo);
    static cv::Size levelSize(cv::Size2d size, int level);

    // Reads a rectangle of the framebuffer bound now (the texture's own, bound by the caller).
    void readRect(const cv::Rect2d& rect, cv::Mat* image);
    int matTypeForReading() const;
    int matDepthForReading() const;
    int matChannelsForReading() const;
    MVGLPixelComponents bestSupportedReadingComponents() const;
    int matTypeForWriting() const;

protected:
    using MVTexture::MVTexture;
    void create(bool allocateMemory) override;
    void destroy() override;
    std::shared_ptr<MVGLSync> writeFence() const override;

private:
    friend class MVTexture;
    void writeWithBlock(const std::function<void()>& block) { writeToAttachmentWithBlock(block); }
    std::size_t storageBytes() const;
    void allocateMipmapLevels(int levels);
    void allocateMemoryForAllLevels();
    void addImagesToMipmap(const std::vector<cv::Mat>& images);
    static void verifyMipmapImages(const std::vector<cv::Mat>& images);
    void writeRect(const cv::Rect2d& rect, const cv::Mat& image);

    // The fence behind the last GPU write, for contexts other than the writer's.
    std::shared_ptr<MVGLSync> writeFence_;
    // Whether every level has storage of the texture's size and format: only such storage is pooled.
    bool storageComplete_ = false;
};

// Reads a rectangle of the bound framebuffer, whose attachment has the given pixel format, into a
// matrix of the format's type, through the implementation's preferred reading format and type.
// An output of the right size and type is reused when it is continuous, or whatever its row step
// when reuseStridedOutput is set (then only its rows are written).
void MVReadFramebufferRect(MVGLPixelFormat pixelFormat, const cv::Rect2d& rect, cv::Mat* image);
// The matrix type that such a read gives before it is converted to the format's own type. Asks
// the bound framebuffer: call it with the attachment bound for reading.
int MVFramebufferReadingMatType(MVGLPixelFormat pixelFormat);
void MVReadFramebufferRectInto(MVGLPixelFormat pixelFormat, const cv::Rect2d& rect, cv::Mat* image,
                               bool reuseStridedOutput);
