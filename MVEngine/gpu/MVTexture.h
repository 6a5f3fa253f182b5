#pragma once

#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "MVEngine/gpu/MVFboAttachment.h"
#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVKit/MVVector.h"
#include "platform/graphics/BitmapFormat.h"
#include "platform/graphics/ColorSpace.h"
#include "platform/runtime/Object.h"

class MVGLSync;
namespace pf {
class GLSharegroup;
class BitmapContext;
class Image;
}  // namespace pf
class MVTexture;
class MVTextureMetadata;

// GL filter enumerants: GL_NEAREST and GL_LINEAR, and for textures with mipmap levels the four
// mipmap minification filters.
using MVTextureInterpolation = unsigned;
inline constexpr MVTextureInterpolation MVTextureInterpolationNearest = 0x2600;
inline constexpr MVTextureInterpolation MVTextureInterpolationLinear = 0x2601;
inline constexpr MVTextureInterpolation MVTextureInterpolationLinearMipmapLinear = 0x2703;

// The sampling parameters that executeAndPreserveParameters() saves and restores.
struct MVTextureParameters {
    MVTextureInterpolation minFilterInterpolation = 0;
    MVTextureInterpolation magFilterInterpolation = 0;
    unsigned wrap = 0;
};

// One bind: the unit that was active (GL_TEXTURE0 + i) and the texture bound there before.
struct MVTextureBindState {
    int boundTextureUnit = 0;
    int previousTexture = 0;
};

// A concrete kind of texture, as the factory chooses it.
struct MVTextureClass {
    std::string_view name;
    std::shared_ptr<MVTexture> (*make)(cv::Size2d size, MVGLPixelFormat pixelFormat, bool allocateMemory);
    std::shared_ptr<MVTexture> (*makeWithImage)(const cv::Mat& image);
    std::shared_ptr<MVTexture> (*makeWithPropertiesOf)(const MVTexture& texture);
    bool operator==(const MVTextureClass& other) const { return name == other.name; }

    // The class of a concrete kind T, through T's own make, makeWithImage and makeWithPropertiesOf.
    template <class T>
    static MVTextureClass of(std::string_view name) {
        return {name,
                [](cv::Size2d size, MVGLPixelFormat format, bool allocate) -> std::shared_ptr<MVTexture> {
                    return T::make(size, format, allocate);
                },
                [](const cv::Mat& image) -> std::shared_ptr<MVTexture> { return T::makeWithImage(image); },
                [](const MVTexture& texture) -> std::shared_ptr<MVTexture> { return T::makeWithPropertiesOf(texture); }};
    }
};

// The abstract two-dimensional texture: size in pixels, pixel format, sampling parameters, the
// generation identifier that names its contents (renewed by every write), the fill colour that
// says its contents are one colour, its bind records, and the GPU access brackets. The storage
// is a concrete kind's: MVMMTexture (memory the CPU reaches directly) or MVGLTexture (GL storage,
// the only kind with mipmap levels).
//
// Every operation that touches GL needs a current MVGLContext on the calling thread. Blocks run
// synchronously on the calling thread, once. A texture is used by one thread at a time.
class MVTexture : public pf::Object, public MVFboWritableAttachment {
public:
    ~MVTexture() override;

    // --- Factory: the kind follows the pixel format and the current context's capabilities.
    static MVTextureClass textureClass();
    static MVTextureClass defaultTextureClass();
    static bool pixelFormatSupportedByMemoryMappedTexture(MVGLPixelFormat pixelFormat);
    static MVTextureClass classForPixelFormat(MVGLPixelFormat pixelFormat);
    static std::shared_ptr<MVTexture> textureWithSize(cv::Size2d size, MVGLPixelFormat pixelFormat,
                                                      bool allocateMemory);
    // A texture holding a copy of the matrix.
    static std::shared_ptr<MVTexture> textureWithImage(const cv::Mat& image);
    // A texture of the image's size in pixels (its size in points times its scale, rounded) holding
    // the image drawn upright: R8Unorm for a grey image, RGBA8Unorm (colour premultiplied) for a
    // colour one. A nil image fails a parameter assertion.
    static std::shared_ptr<MVTexture> textureWithUIImage(const std::shared_ptr<pf::Image>& image);
    static std::shared_ptr<MVTexture> byteRGBATextureWithSize(cv::Size2d size);
    static std::shared_ptr<MVTexture> byteRedTextureWithSize(cv::Size2d size);
    // Same size and pixel format; the kind follows the pixel format.
    static std::shared_ptr<MVTexture> textureWithPropertiesOf(const MVTexture& texture);
    static std::shared_ptr<MVTexture> textureWithBaseLevelMipmapImage(const cv::Mat& image);
    static std::shared_ptr<MVTexture> textureWithMipmapImages(const std::vector<cv::Mat>& images);

    // --- Metadata: the properties without the pixels.
    std::shared_ptr<MVTextureMetadata> metadata() const;
    // A new texture with the described properties; the identifier and the fill colour are not
    // applied (a caller that restores the pixels sets them).
    static std::shared_ptr<MVTexture> textureWithMetadata(const std::shared_ptr<MVTextureMetadata>& metadata);

    // --- Properties.
    unsigned name() const override { return name_; }
    unsigned attachmentType() const override;
    cv::Size2d size() const override { return size_; }
    MVGLPixelFormat pixelFormat() const override { return pixelFormat_; }
    std::string generationID() const override { return generationID_; }
    MVVector4 fillColor() const override { return fillColor_; }
    MVGLPixelBitDepth bitDepth() const { return pixelFormat_.bitDepth(); }
    MVGLPixelComponents components() const { return pixelFormat_.components(); }
    MVGLPixelDataType dataType() const { return pixelFormat_.dataType(); }
    int matType() const { return pixelFormat_.matType(); }
    int width() const { return static_cast<int>(size_.width); }
    int height() const { return static_cast<int>(size_.height); }

    bool usingAlphaChannel() const { return usingAlphaChannel_; }
    void setUsingAlphaChannel(bool usingAlphaChannel) { usingAlphaChannel_ = usingAlphaChannel; }
    int maxMipmapLevel() const { return maxMipmapLevel_; }
    // Levels 1 to maxMipmapLevel() computed by GL from level 0, the texture bound around it.
    void generateMipmapLevels();

    // --- Binding on the active texture unit.
    void bind() override;
    void unbind() override;
    void bindAndExecute(const std::function<void()>& block) override;
    const std::vector<MVTextureBindState>& bindStateStack() const { return bindStateStack_; }

    // --- Sampling parameters. Nothing happens while the texture has no GL name.
    MVTextureInterpolation minFilterInterpolation() const { return minFilterInterpolation_; }
    void setMinFilterInterpolation(MVTextureInterpolation interpolation);
    MVTextureInterpolation magFilterInterpolation() const { return magFilterInterpolation_; }
    void setMagFilterInterpolation(MVTextureInterpolation interpolation);
    unsigned wrap() const { return wrap_; }
    // GL_REPEAT needs sides that are powers of two; asked of another texture it is logged and
    // the wrap stays as it was.
    void setWrap(unsigned wrap);
    MVTextureParameters currentParameters() const;
    void setCurrentParameters(const MVTextureParameters& parameters);
    void executeAndPreserveParameters(const std::function<void()>& block);

    // --- Content identity.
    void updateGenerationID();
    // Ignored while locked or when equal to the stored identifier.
    void setGenerationID(const std::string& generationID);
    void performWithoutUpdatingGenerationID(const std::function<void()>& block);
    bool isGenerationIDLocked() const { return generationIDLocked_; }

    // --- Fill colour and clearing (every level).
    void setFillColor(MVVector4 fillColor) { fillColor_ = fillColor; }
    void clearWithColor(MVVector4 color);

    // --- GPU brackets. The closing steps also run when the block throws.
    void sampleWithGPUWithBlock(const std::function<void()>& block);
    void writeToAttachmentWithBlock(const std::function<void()>& block) override;
    void clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) override;
    virtual void beginSamplingWithGPU() = 0;
    virtual void endSamplingWithGPU() = 0;
    virtual void beginWritingWithGPU() = 0;
    virtual void endWritingWithGPU() = 0;

    // --- Transfers between the texture and matrices (level 0).
    cv::Mat image();
    cv::Mat imageWithRect(const cv::Rect2d& rect);
    void load(const cv::Mat& image);
    bool inTextureRect(const cv::Rect2d& rect) const;
    virtual void storeRect(const cv::Rect2d& rect, cv::Mat* image) = 0;
    virtual void loadRect(const cv::Rect2d& rect, const cv::Mat& image) = 0;

    // --- Copies.
    virtual std::shared_ptr<MVTexture> clone() = 0;
    // The target takes the receiver's contents and generation identifier.
    virtual void cloneTo(const std::shared_ptr<MVTexture>& texture) = 0;

    // --- CPU views, valid only inside the block. The flag says whether the matrix is a copy;
    // what a write block leaves in the matrix becomes the contents.
    using ReadingBlock = std::function<void(const cv::Mat& image, bool isCopy)>;
    using WritingBlock = std::function<void(cv::Mat* image, bool isCopy)>;
    virtual void mappedImageForReading(const ReadingBlock& block);
    virtual void mappedImageForWriting(const WritingBlock& block);
    // --- Bridges to 2D drawing, for 8-bit textures of one or four channels (other channel counts
    // and depths fail an assertion). RGBA textures keep colour premultiplied by alpha; platform
    // images keep it straight.
    //
    // An image of the pixels, valid only inside the block. It shares the texture's memory where it
    // can (grey, or opaque RGBA, mapped in place); otherwise it holds converted pixels and the flag
    // says it is a copy.
    using CGImageBlock = std::function<void(const std::shared_ptr<pf::Image>& image, bool isCopy)>;
    void mappedCGImage(const CGImageBlock& block);
    // A bitmap context over the pixels (origin at the top-left, y down, one unit per pixel); what
    // the block draws becomes the contents. Cairo draws on its own copy, converted from the texture
    // when the context is made and back when the block returns.
    using CoreGraphicsBlock = std::function<void(pf::BitmapContext& context)>;
    void drawWithCoreGraphics(const CoreGraphicsBlock& block);
    // By the number of channels of the matrix: grey for one, RGB for four.
    pf::ColorSpace newColorSpaceForMat(const cv::Mat& image) const;
    // By the number of channels of the matrix: Gray8 for one, PremultipliedRGBA8 for four.
    pf::BitmapFormat bitmapInfoForMat(const cv::Mat& image) const;
    // A platform image (straight colour) of the whole texture, for looking at in a debugger.
    std::shared_ptr<pf::Image> debugQuickLookObject() override;

    // The pixel under a location in pixel coordinates, read as four floats; locations outside the
    // texture are mirrored into it.
    MVVector4 pixelValue(const cv::Point2d& location);
    virtual std::vector<MVVector4> pixelValues(const std::vector<cv::Point2d>& locations);
    std::vector<cv::Point> samplingPointsFromLocations(const std::vector<cv::Point2d>& locations) const;
    cv::Point pixelSamplingPointWithBoundedLocation(MVVector2 location) const;

    std::string description() const override;
    virtual std::string_view className() const = 0;

protected:
    // Checks the pixel format against the current context and the size, and stores both; the
    // factories then call create().
    MVTexture(cv::Size2d size, MVGLPixelFormat pixelFormat);

    template <class T, class... Arguments>
    static std::shared_ptr<T> makeAndCreate(bool allocateMemory, Arguments&&... arguments) {
        std::shared_ptr<T> texture(new T(std::forward<Arguments>(arguments)...));
        static_cast<MVTexture*>(texture.get())->create(allocateMemory);
        return texture;
    }

    // Makes the GL texture, applies the stored sampling parameters and, when asked (always, for
    // the memory-mapped kind), allocates the storage.
    virtual void create(bool allocateMemory) = 0;
    // Releases the GL texture and the storage; called once, by the concrete kind's destructor.
    virtual void destroy() = 0;
    // The preconditions of loadRect, shared by the kinds: the rect inside the texture, the image of
    // its size and of the texture's matrix type, and continuous (parameter assertions).
    void verifyLoadRect(const cv::Rect2d& rect, const cv::Mat& image) const;
    // The fence that the last GPU write left, for the reads it covers.
    virtual std::shared_ptr<MVGLSync> writeFence() const { return nullptr; }

    void setName(unsigned name) { name_ = name; }
    // Releases the GL texture in its own share group (at once when the group is current, else
    // when a context of it next is) and forgets the name.
    void releaseName();
    void setMaxMipmapLevel(int level);
    void setDefaultValues();

private:
    MVTextureBindState currentBindState();
    void restoreBindState(const MVTextureBindState& state);
    bool alreadyBoundToCurrentTextureUnit() const;
    bool alreadyBoundToTextureUnit(int unit) const;

    unsigned name_ = 0;
    // The group the texture was made in; its name means nothing in another.
    std::weak_ptr<pf::GLSharegroup> sharegroup_;
    bool usingAlphaChannel_ = false;
    bool generationIDLocked_ = false;
    int maxMipmapLevel_ = 0;
    MVTextureInterpolation minFilterInterpolation_ = 0;
    MVTextureInterpolation magFilterInterpolation_ = 0;
    unsigned wrap_ = 0;
    std::vector<MVTextureBindState> bindStateStack_;
    MVGLPixelFormat pixelFormat_;
    std::string generationID_;
    cv::Size2d size_;
    MVVector4 fillColor_;
};

// The GL and memory-mapped kinds declare their factories with the texture class they answer.
std::string MVNewGenerationID();
std::string MVStringFromSize(cv::Size2d size);
// Whether every pixel of an 8-bit RGBA matrix has alpha 255; stops at the first that has not.
bool MVAllPixelsOpaque(const cv::Mat& rgba);
