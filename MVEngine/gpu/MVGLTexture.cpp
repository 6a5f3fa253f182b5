/*
 * Creates, fills, reads, copies and retires 2D textures. Storage comes from the share group's
 * pool, from imported storage or from glTexImage2D, and storageComplete_ records that all levels
 * have it: later uploads then write in place, and destroy() may offer the texture to the pool.
 * Reads go through a framebuffer with the texture attached, in a type the implementation supports,
 * and are converted when that differs from the format's matrix type. GPU writes leave a fence in
 * writeFence_, which sampling from another context waits for. Nearly all of it needs a current
 * context.
 */
#include "MVEngine/gpu/MVGLTexture.h"

#include <cmath>
#include <functional>
#include <optional>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVBandedDraw.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/gpu/MVImportedStorage.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GLFrameGate.h"

namespace {

std::shared_ptr<MVGLContext> requireTextureContext() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Textures need a current context");
    return context;
}

// Clearing the lowest set bit leaves nothing for a power of two: 8 & 7 is 0, while 6 & 5 is 4.
// Zero would pass that test too, hence the check for a positive value.
bool isPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

// Gives the matrix depth to read a format with. For half floats the answer comes from the
// framebuffer bound at the time of the call, since GL reports its preferred read type per
// framebuffer; bind the one to be read first.
int readingDepth(MVGLPixelFormat format, unsigned version) {
    MVGLPixelDataType dataType = format.dataType();
    MVGLPixelBitDepth bitDepth = format.bitDepth();
    if (dataType == MVGLPixelDataTypeUnorm && bitDepth == MVGLPixelBitDepth8) return CV_8U;
    if (dataType == MVGLPixelDataTypeFloat && bitDepth == MVGLPixelBitDepth16) {
        GLint readType = 0;
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
        GLint halfType = version == 2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
        // Half floats are read as they are only if the implementation prefers that type. Otherwise
        // they are read as 32-bit floats, which GL allows for float colour buffers, and the caller
        // converts them.
        return readType == halfType ? CV_16U : CV_32F;
    }
    if (dataType == MVGLPixelDataTypeFloat && bitDepth == MVGLPixelBitDepth32) return CV_32F;
    MVParameterAssert(false, "Reading is not supported for pixel format %s", MVGLPixelFormatName(format).c_str());
}

// The implementation's preferred reading format goes with its preferred type; GL refuses it with
// another type. Where the depth read is not read with the preferred type, four channels are read,
// which every colour buffer allows with the type of its kind.
MVGLPixelComponents readingComponents(MVGLPixelFormat format, int depth, unsigned version) {
    MVGLPixelComponents components = format.components();
    if (components == MVGLPixelComponentsRGBA) return MVGLPixelComponentsRGBA;
    GLint readType = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    GLint depthType = depth == CV_8U    ? GL_UNSIGNED_BYTE
                      : depth == CV_32F ? GL_FLOAT
                      : version == 2    ? GL_HALF_FLOAT_OES
                                        : GL_HALF_FLOAT;
    if (readType != depthType) return MVGLPixelComponentsRGBA;
    GLint readFormat = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    // Two channels serve a one-channel format as well, the extra one being dropped in the
    // conversion. The reverse does not hold: a two-channel format offered GL_RED falls back to
    // four channels below, or its second channel would be lost.
    if (readFormat == GL_RG) return MVGLPixelComponentsRG;
    if (readFormat == GL_RED)
        return components == MVGLPixelComponentsR ? MVGLPixelComponentsR : MVGLPixelComponentsRGBA;
    return MVGLPixelComponentsRGBA;
}

int channelsOf(MVGLPixelComponents components) {
    switch (components) {
        case MVGLPixelComponentsR:
            return 1;
        case MVGLPixelComponentsRG:
            return 2;
        default:
            return 4;
    }
}

// Reads into `destination`, which has the rect's size and the reading type; rows may be padded.
void readPixels(const cv::Rect2d& rect, MVGLPixelFormat readingFormat, cv::Mat& destination, MVGLContext& context) {
    unsigned version = context.version();
    GLenum format = readingFormat.formatForVersion(version);
    GLenum type = readingFormat.precisionForVersion(version);
    auto x = static_cast<GLint>(rect.x), y = static_cast<GLint>(rect.y);
    auto width = static_cast<GLsizei>(rect.width), height = static_cast<GLsizei>(rect.height);
    context.executeAndPreserveState([&](MVGLContext& current) {
        // GL's default alignment of 4 would pad short rows: three one-byte pixels would take 4
        // bytes a row and run past the end of a tightly packed matrix.
        current.setPackAlignment(1);
        // A single row has no gap to skip, so its stride doesn't matter.
        if (destination.isContinuous() || destination.rows <= 1) {
            glReadPixels(x, y, width, height, format, type, destination.data);
            return;
        }
        // GL counts the row length in pixels, so the stride must be a whole number of them. A
        // stride of 64 bytes with 4-byte pixels gives 16; a stride of 40 with 16-byte pixels gives
        // 2, which makes only 32, and the read takes the packed path below.
        std::size_t rowLength = destination.step[0] / destination.elemSize();
        bool rowLengthFits = rowLength * destination.elemSize() == destination.step[0];
        if (version == 3 && rowLengthFits) {
            glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowLength));
            glReadPixels(x, y, width, height, format, type, destination.data);
            // Zero is GL's default and means rows as wide as the rect. Left set, the length would
            // spread the rows of later reads in this context.
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            return;
        }
        // OpenGL ES 2 has no pack row length in its core, so the rows are read tightly packed and
        // then copied one by one into the padded destination.
        cv::Mat packed(destination.rows, destination.cols, destination.type());
        glReadPixels(x, y, width, height, format, type, packed.data);
        packed.copyTo(destination);
    });
}

}  // namespace

// The type that glReadPixels delivers for the framebuffer now bound, before any conversion. With
// GL_RGBA and GL_UNSIGNED_BYTE preferred, an 8-bit one-channel format gives CV_8UC4.
int MVFramebufferReadingMatType(MVGLPixelFormat pixelFormat) {
    auto context = requireTextureContext();
    int depth = readingDepth(pixelFormat, context->version());
    return CV_MAKETYPE(depth, channelsOf(readingComponents(pixelFormat, depth, context->version())));
}

// Reads from the framebuffer already bound; binding it is the caller's part. The image always ends
// up with the format's own matrix type, whatever type GL was read with.
void MVReadFramebufferRectInto(MVGLPixelFormat pixelFormat, const cv::Rect2d& rect, cv::Mat* image,
                               bool reuseStridedOutput) {
    auto context = requireTextureContext();
    int matType = pixelFormat.matType();
    int depth = readingDepth(pixelFormat, context->version());
    int readingType = CV_MAKETYPE(depth, channelsOf(readingComponents(pixelFormat, depth, context->version())));
    MVGLPixelFormat readingFormat = MVGLPixelFormat::withMatType(readingType);
    auto rows = static_cast<int>(rect.height), cols = static_cast<int>(rect.width);
    // The matrix is written in place only if size and type fit. A padded one, such as a view into
    // a larger image, is kept only on request; otherwise the caller gets a new continuous matrix
    // and the larger image stays untouched.
    bool reusable = image->rows == rows && image->cols == cols && image->type() == matType &&
                    (image->isContinuous() || reuseStridedOutput);
    if (!reusable) *image = cv::Mat(rows, cols, matType);
    if (readingType == matType) {
        readPixels(rect, readingFormat, *image, *context);
        return;
    }
    cv::Mat read(rows, cols, readingType);
    readPixels(rect, readingFormat, read, *context);
    cv::Mat converted;
    MVConvertMat(read, &converted, matType);
    // The size and type already match, so copyTo writes into the existing memory. Assigning the
    // matrix instead would point the header elsewhere and leave a caller's strided output
    // unfilled.
    converted.copyTo(*image);
}

// Without strided reuse the result is continuous, whether the matrix was kept or made anew.
void MVReadFramebufferRect(MVGLPixelFormat pixelFormat, const cv::Rect2d& rect, cv::Mat* image) {
    MVReadFramebufferRectInto(pixelFormat, rect, image, false);
}

// --- Creation

MVTextureClass MVGLTexture::textureClass() {
    return MVTextureClass::of<MVGLTexture>("MVGLTexture");
}

std::shared_ptr<MVGLTexture> MVGLTexture::make(cv::Size2d size, MVGLPixelFormat pixelFormat, bool allocateMemory) {
    // Allocated storage may come from the pool, cleared to transparent black as fresh storage.
    if (allocateMemory)
        if (auto pooled = makeWithPooledStorage(size, pixelFormat, 0, true)) return pooled;
    return makeAndCreate<MVGLTexture>(allocateMemory, size, pixelFormat);
}

std::shared_ptr<MVGLTexture> MVGLTexture::makeWithImage(const cv::Mat& image) {
    MVGLPixelFormat format = MVGLPixelFormat::withMatType(image.type());
    const cv::Size2d size(image.cols, image.rows);
    // The upload replaces every texel, so pooled storage serves as well as new storage.
    auto texture = makeWithPooledStorage(size, format, 0, false);
    // Made without storage, because the first upload of the whole rect specifies it in writeRect.
    // Allocating here would do that work twice.
    if (!texture) texture = make(size, format, false);
    texture->load(image);
    return texture;
}

// Returns null when the pool has nothing for the key, and the callers then make a texture the
// usual way. Without `cleared` the texels are whatever the last owner left, so the caller must
// overwrite every level.
std::shared_ptr<MVGLTexture> MVGLTexture::makeWithPooledStorage(cv::Size2d size, MVGLPixelFormat pixelFormat,
                                                                int maxMipmapLevel, bool cleared) {
    MVGLTexturePool::Key key{static_cast<int>(size.width), static_cast<int>(size.height), pixelFormat.value(),
                             maxMipmapLevel};
    // Checked as every new texture is, before the pool is asked.
    std::shared_ptr<MVGLTexture> texture(new MVGLTexture(size, pixelFormat));
    const unsigned name = cleared ? MVGLTexturePool::takeCleared(key) : MVGLTexturePool::take(key);
    if (name == 0) return nullptr;
    // Other contexts sample it after the clear.
    if (cleared) texture->writeFence_ = MVGLSync::insert();
    texture->setName(name);
    // The name comes with the sampling parameters of its last owner, so this texture's own are
    // applied over them.
    texture->bindAndExecute([&] {
        texture->setMinFilterInterpolation(texture->minFilterInterpolation());
        texture->setMagFilterInterpolation(texture->magFilterInterpolation());
        texture->setWrap(texture->wrap());
        texture->setMaxMipmapLevel(maxMipmapLevel);
    });
    MVGLCheck("Error applying texture parameters");
    // The pool's storage covers all levels of the key, so the next upload goes through
    // glTexSubImage2D and keeps it.
    texture->storageComplete_ = true;
    return texture;
}

// Sums all levels: 8 x 8 at 4 bytes with a maximum level of 3 has 64 + 16 + 4 + 1 = 85 pixels, so
// 340 bytes. The sides are widened before they are multiplied, so that large sizes don't overflow
// an int.
std::size_t MVGLTexture::storageBytes() const {
    std::size_t bytes = 0;
    for (int level = 0; level <= maxMipmapLevel(); ++level) {
        const cv::Size pixels = levelSize(size(), level);
        bytes += static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) *
                 pixelFormat().bytesPerPixel();
    }
    return bytes;
}

// Takes over size, format and level count but no contents; clone() is the one that copies texels.
std::shared_ptr<MVGLTexture> MVGLTexture::makeWithPropertiesOf(const MVTexture& texture) {
    return makeWithMaxMipmapLevel(texture.size(), texture.pixelFormat(), texture.maxMipmapLevel());
}

std::shared_ptr<MVGLTexture> MVGLTexture::makeWithMaxMipmapLevel(cv::Size2d size, MVGLPixelFormat pixelFormat,
                                                                 int maxMipmapLevel) {
    MVParameterAssert(maxMipmapLevel >= 0);
    auto texture = make(size, pixelFormat, false);
    texture->allocateMipmapLevels(maxMipmapLevel);
    return texture;
}

// Works on a bare GL name, with no MVGLTexture behind it. The storage has level 0 only, and its
// contents are undefined until written.
void MVGLTexture::allocateStorageOfTextureNamed(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat) {
    MVParameterAssert(name != 0 && size.width > 0 && size.height > 0, "Storage needs a texture and a size");
    allocateStorageOfTextureNamedUnchecked(name, size, pixelFormat);
    MVGLCheck("Failed allocating texture storage");
}

// Leaves checking the arguments and GL's error state to the caller.
void MVGLTexture::allocateStorageOfTextureNamedUnchecked(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat) {
    const unsigned version = requireTextureContext()->version();
    // Large storage off the main thread comes from outside the group, whose draws (the window's
    // frames) would wait for the allocation.
    if (MVImportedStorage::allocateIfWorthwhile(name, size, pixelFormat)) return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    // On version 2 the internal format is unsized and the type decides the depth: GL_RGBA with
    // GL_HALF_FLOAT_OES asks for 16-bit floats. Format and type are needed even though no data is
    // passed.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(pixelFormat.textureInternalFormatForVersion(version)), size.width,
                 size.height, 0, pixelFormat.formatForVersion(version), pixelFormat.precisionForVersion(version),
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

namespace {

// Runs the block with level 0 of the texture named `name` attached to a framebuffer of the current
// context, bound for reading alone where the context has that binding.
void readFromTextureNamed(unsigned name, const char* what, const std::function<void()>& block) {
    // Binding for reading alone leaves the draw framebuffer of a version 3 context in place, so a
    // pass under way keeps its target.
    const GLenum binding = requireTextureContext()->version() >= 3 ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    GLint previous = 0;
    glGetIntegerv(binding == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // Shared by both ways out. The earlier framebuffer is bound again before the temporary one is
    // deleted, as deleting a bound framebuffer would drop the binding to 0.
    auto restore = [&] {
        glBindFramebuffer(binding, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &framebuffer);
    };
    try {
        glBindFramebuffer(binding, framebuffer);
        glFramebufferTexture2D(binding, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        MVGLCheck("Failed attaching %s for reading", what);
        // Some formats can be sampled but not attached, float ones among them on some devices.
        // Reading from an incomplete framebuffer is a GL error, so this raises before the block
        // runs.
        if (const GLenum status = glCheckFramebufferStatus(binding); status != GL_FRAMEBUFFER_COMPLETE)
            MVGLException::raise(kMVGLFboInvalidAttachmentException, "%s cannot be read (framebuffer status 0x%x)",
                                 what, status);
        block();
    } catch (...) {  // puts the binding back and deletes the framebuffer, then passes the exception on
        restore();
        throw;
    }
    restore();
}

}  // namespace

// Copies level 0 on the GPU, from the source attached for reading into the target bound as a
// texture. The target must already have storage of at least `size`, since glCopyTexSubImage2D
// allocates none.
void MVGLTexture::copyTextureNamed(unsigned source, unsigned target, cv::Size size) {
    readFromTextureNamed(source, "A texture to copy", [&] {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, target);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.width, size.height);
        // Put back before the check, so that a failure raised there leaves the caller's texture
        // binding as it was.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        MVGLCheck("Failed copying a texture by name");
    });
}

// The read runs inside the block because the choice of read type and format asks the bound
// framebuffer, which must be the one holding this texture.
void MVGLTexture::readTextureNamed(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat, cv::Mat* into) {
    readFromTextureNamed(name, "A texture to read", [&] {
        MVReadFramebufferRectInto(pixelFormat, cv::Rect2d(0, 0, size.width, size.height), into, false);
        MVGLCheck("Failed reading a texture by name");
    });
}

// For storage given to this texture's name from outside. From here on uploads write into it
// instead of specifying it again, and destroy() may offer it to the pool, so call it only once the
// storage exists.
void MVGLTexture::adoptAllocatedStorage() {
    MVParameterAssert(maxMipmapLevel() == 0, "Storage allocated elsewhere has level 0 only");
    storageComplete_ = true;
}

// All images are checked before any GL object is made. The first becomes level 0 through
// makeWithImage, and addImagesToMipmap specifies the others from level 1 on.
std::shared_ptr<MVGLTexture> MVGLTexture::makeWithMipmapImages(const std::vector<cv::Mat>& images) {
    verifyMipmapImages(images);
    auto texture = makeWithImage(images.front());
    texture->addImagesToMipmap(images);
    texture->storageComplete_ = true;
    return texture;
}

std::shared_ptr<MVGLTexture> MVGLTexture::makeWithBaseLevelMipmapImage(const cv::Mat& image) {
    verifyMipmapImages({image});
    auto texture = makeWithImage(image);
    texture->bindAndExecute([&] {
        // The longer side sets the level count: 256 x 64 gives log2(256) = 8, so levels 0 to 8
        // down to 1 x 1. It is set before the generation, which on OpenGL ES 3 goes no further
        // than the texture's maximum level.
        texture->setMaxMipmapLevel(static_cast<int>(std::floor(std::log2(std::max(image.cols, image.rows)))));
        glGenerateMipmap(GL_TEXTURE_2D);
    });
    texture->storageComplete_ = true;
    return texture;
}

MVGLTexture::~MVGLTexture() {
    destroy();
}

// Does nothing if the texture has a name, so existing storage isn't replaced. Without
// `allocateMemory` only the name and its parameters are made, and storageComplete_ stays as it
// was.
void MVGLTexture::create(bool allocateMemory) {
    if (name() != 0) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    MVGLCheck("Failed generating texture");
    setName(name);
    bindAndExecute([&] {
        setMinFilterInterpolation(minFilterInterpolation());
        setMagFilterInterpolation(magFilterInterpolation());
        setWrap(wrap());
        setMaxMipmapLevel(maxMipmapLevel());
        if (allocateMemory) allocateMemoryForAllLevels();
    });
    MVGLCheck("Error applying texture parameters");
}

void MVGLTexture::destroy() {
    // Large storage waits in the pool of its share group for the next texture like it.
    std::optional<MVGLTexturePool::Offer> offer;
    // Storage with levels missing is never offered, since a later taker would treat it as
    // complete. The key has the same four parts that makeWithPooledStorage asks with, or the
    // storage would never be found again. The offer is made while the name and the fence are still
    // held, as both are given up right after.
    if (name() != 0 && storageComplete_ && storageBytes() >= MVGLTexturePool::minimumBytes)
        offer.emplace(name(), MVGLTexturePool::Key{width(), height(), pixelFormat().value(), maxMipmapLevel()},
                      storageBytes(), std::vector<std::shared_ptr<MVGLSync>>{writeFence_});
    writeFence_.reset();
    releaseName();
}

// Halves each side once per level, rounding down but never below 1: 5 x 3 gives 2 x 1 at level 1
// and 1 x 1 at level 2, where 3 >> 2 alone would be 0.
cv::Size MVGLTexture::levelSize(cv::Size2d size, int level) {
    auto width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    return {std::max(1, width >> level), std::max(1, height >> level)};
}

void MVGLTexture::allocateMipmapLevels(int levels) {
    MVParameterAssert(levels >= 0);
    // Set first, because the allocation below runs up to maxMipmapLevel().
    setMaxMipmapLevel(levels);
    bindAndExecute([&] { allocateMemoryForAllLevels(); });
    MVGLCheck("Error allocating mipmap levels");
}

// Needs the texture bound, as glTexImage2D acts on the binding; both callers here wrap it in
// bindAndExecute.
void MVGLTexture::allocateMemoryForAllLevels() {
    writeWithBlock([&] {
        unsigned version = requireTextureContext()->version();
        GLint internalFormat = static_cast<GLint>(pixelFormat().textureInternalFormatForVersion(version));
        GLenum format = pixelFormat().formatForVersion(version);
        GLenum type = pixelFormat().precisionForVersion(version);
        // Large storage off the main thread comes from outside the group, whose draws (the
        // window's frames) would wait for the allocation.
        if (maxMipmapLevel() == 0 &&
            MVImportedStorage::allocateIfWorthwhile(name(), levelSize(size(), 0), pixelFormat()))
            return;
        // Every level up to the maximum gets storage, or GL would treat the texture as incomplete
        // when a mipmap filter samples it. 8 x 4 with a maximum of 3 gives 8 x 4, 4 x 2, 2 x 1 and
        // 1 x 1.
        for (int level = 0; level <= maxMipmapLevel(); ++level) {
            cv::Size levelPixels = levelSize(size(), level);
            glTexImage2D(GL_TEXTURE_2D, level, internalFormat, levelPixels.width, levelPixels.height, 0, format, type,
                         nullptr);
        }
    });
    // Reached on both paths: the early return above leaves only the block, not the method.
    storageComplete_ = true;
}

// With a single image only the power-of-two test applies, which is how
// makeWithBaseLevelMipmapImage uses it.
void MVGLTexture::verifyMipmapImages(const std::vector<cv::Mat>& images) {
    MVParameterAssert(!images.empty(), "Images vector must contain at least one image");
    MVParameterAssert(isPowerOfTwo(images[0].cols) && isPowerOfTwo(images[0].rows),
                      "Base image must be a power of two");
    for (std::size_t i = 1; i < images.size(); ++i) {
        MVParameterAssert(images[i].type() == images[0].type(),
                          "Image type for level %lu (%d) doesn't match base level type (%d)",
                          static_cast<unsigned long>(i), images[i].type(), images[0].type());
        const cv::Mat& current = images[i];
        const cv::Mat& previous = images[i - 1];
        // Exact halving on both sides also ends the chain when the shorter side reaches 1: 8 x 2
        // may be followed by 4 x 1 and nothing more, since no whole number doubled is 1.
        MVParameterAssert(current.cols * 2 == previous.cols && current.rows * 2 == previous.rows,
                          "Given image at level %lu doesn't has a size of (%g, %g), which is not adyadic downsampling "
                          "from its parent of size (%g, %g)",
                          static_cast<unsigned long>(i), static_cast<double>(current.cols),
                          static_cast<double>(current.rows), static_cast<double>(previous.cols),
                          static_cast<double>(previous.rows));
    }
}

void MVGLTexture::addImagesToMipmap(const std::vector<cv::Mat>& images) {
    bindAndExecute([&] {
        writeWithBlock([&] {
            auto context = requireTextureContext();
            unsigned version = context->version();
            GLint internalFormat = static_cast<GLint>(pixelFormat().textureInternalFormatForVersion(version));
            GLenum format = pixelFormat().formatForVersion(version);
            GLenum type = pixelFormat().precisionForVersion(version);
            // Rows are read tightly packed, as the matrices hold them.
            context->executeAndPreserveState([&](MVGLContext& current) {
                current.setUnpackAlignment(1);
                for (std::size_t i = 1; i < images.size(); ++i) {
                    // GL is given no stride, so a matrix with padded rows is cloned into a
                    // continuous one first.
                    cv::Mat image = images[i].isContinuous() ? images[i] : images[i].clone();
                    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internalFormat, image.cols, image.rows, 0,
                                 format, type, image.data);
                }
            });
        });
    });
    MVGLCheck("Error loading texture mipmap levels");
    // Raised only after the uploads, once every level exists: four images give a maximum level of
    // 3.
    setMaxMipmapLevel(static_cast<int>(images.size()) - 1);
}

// --- Transfers

void MVGLTexture::loadRect(const cv::Rect2d& rect, const cv::Mat& image) {
    verifyLoadRect(rect, image);
    bindAndExecute([&] { writeRect(rect, image); });
}

// Writes level 0 of the bound texture in one of three ways: in bands, by specifying the storage
// along with the data, or into storage that exists.
void MVGLTexture::writeRect(const cv::Rect2d& rect, const cv::Mat& image) {
    writeWithBlock([&] {
        auto context = requireTextureContext();
        context->executeAndPreserveState([&](MVGLContext& current) {
            current.setUnpackAlignment(1);
            unsigned version = current.version();
            GLint internalFormat = static_cast<GLint>(pixelFormat().textureInternalFormatForVersion(version));
            GLenum format = pixelFormat().formatForVersion(version);
            GLenum type = pixelFormat().precisionForVersion(version);
            // A large upload off the main thread goes up in bands of rows, one call each: the
            // driver holds the share group's texture lock for the whole of a call, and the
            // window's frames wait for that lock; between bands a frame goes first.
            const std::vector<cv::Rect> bands =
                pf::RunLoop::isMainThread() || !image.isContinuous()
                    ? std::vector<cv::Rect>{}
                    : MVBandedDraw::bandsForTarget(cv::Rect(0, 0, image.cols, image.rows));
            // Only a rect covering the texture may specify storage; a smaller one would give level
            // 0 the wrong size.
            const bool whole = rect == cv::Rect2d(0, 0, size().width, size().height);
            // Storage that exists is written in place: specifying it again may make the driver
            // allocate it afresh.
            if (bands.size() > 1) {
                if (whole && !storageComplete_) {
                    // Storage outside the group, as for any large texture made off the main thread.
                    if (maxMipmapLevel() != 0 ||
                        !MVImportedStorage::allocateIfWorthwhile(name(), levelSize(size(), 0), pixelFormat()))
                        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(rect.width),
                                     static_cast<GLsizei>(rect.height), 0, format, type, nullptr);
                    // With more levels only level 0 exists now, so the storage isn't complete yet.
                    if (maxMipmapLevel() == 0) storageComplete_ = true;
                }
                for (const cv::Rect& band : bands) {
                    pf::GLFrameGate::waitForFrames();
                    // Band rows count from the top row of the image, so the rect's origin is added
                    // for the texture but not for the source: with rect.y = 100, a band at row 256
                    // goes to texture row 356 and is read from image row 256.
                    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(rect.x), static_cast<GLint>(rect.y) + band.y,
                                    band.width, band.height, format, type, image.ptr(band.y));
                }
            } else if (whole && !storageComplete_) {
                // Without bands one call both allocates and uploads.
                glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(rect.width),
                             static_cast<GLsizei>(rect.height), 0, format, type, image.data);
                if (maxMipmapLevel() == 0) storageComplete_ = true;
            } else {
                // Serves partial rects and also whole ones whose storage exists. A partial rect
                // needs storage made earlier, as this call allocates none.
                glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(rect.x), static_cast<GLint>(rect.y),
                                static_cast<GLsizei>(rect.width), static_cast<GLsizei>(rect.height), format, type,
                                image.data);
            }
        });
    });
}

// Reads through a framebuffer from the current context's pool. The texture must be owned by a
// shared_ptr, which shared_from_this() depends on.
void MVGLTexture::storeRect(const cv::Rect2d& rect, cv::Mat* image) {
    MVParameterAssert(inTextureRect(rect), "Rect for retrieving matrix from texture is out of bounds: (%g, %g, %g, %g)",
                      rect.x, rect.y, rect.width, rect.height);
    auto fbo =
        MVFboPool::poolOfCurrentContext()->fboWithTexture(std::static_pointer_cast<MVTexture>(shared_from_this()));
    fbo->bindAndExecute([&] { readRect(rect, image); });
}

// Reads from whatever framebuffer is bound, so callers bind one with this texture attached first,
// as storeRect and imageAtLevel do.
void MVGLTexture::readRect(const cv::Rect2d& rect, cv::Mat* image) {
    MVReadFramebufferRect(pixelFormat(), rect, image);
}

// Depth and channel count both depend on the context and may depend on its bound framebuffer, so
// the answer shouldn't be kept for use elsewhere.
int MVGLTexture::matTypeForReading() const {
    return CV_MAKETYPE(matDepthForReading(), matChannelsForReading());
}

int MVGLTexture::matDepthForReading() const {
    return readingDepth(pixelFormat(), requireTextureContext()->version());
}

int MVGLTexture::matChannelsForReading() const {
    return channelsOf(bestSupportedReadingComponents());
}

MVGLPixelComponents MVGLTexture::bestSupportedReadingComponents() const {
    unsigned version = requireTextureContext()->version();
    return readingComponents(pixelFormat(), readingDepth(pixelFormat(), version), version);
}

// Without red and red-green textures in the context, the same depth is kept with four channels:
// CV_8UC1 becomes CV_8UC4.
int MVGLTexture::matTypeForWriting() const {
    if (components() == MVGLPixelComponentsRGBA || requireTextureContext()->supportsRGTextures()) return matType();
    return CV_MAKETYPE(CV_MAT_DEPTH(matType()), 4);
}

// Attaches the level itself, so the rect is in that level's pixels: level 2 of a 16 x 8 texture
// reads 4 x 2.
cv::Mat MVGLTexture::imageAtLevel(unsigned level) {
    MVParameterAssert(static_cast<int>(level) <= maxMipmapLevel());
    auto fbo = MVFboPool::poolOfCurrentContext()->fboWithTexture(
        std::static_pointer_cast<MVTexture>(shared_from_this()), level);
    cv::Size pixels = levelSize(size(), static_cast<int>(level));
    cv::Mat out;
    fbo->bindAndExecute([&] { readRect(cv::Rect2d(0, 0, pixels.width, pixels.height), &out); });
    return out;
}

// --- Brackets and copies

void MVGLTexture::beginSamplingWithGPU() {
    // Commands of one context run in order; another context's write is waited for on the GPU.
    if (writeFence_) writeFence_->waitOnGPU();
}

void MVGLTexture::beginWritingWithGPU() {
    // A fill colour says that the whole texture has that one colour, and cloneTo clears its target
    // with it instead of copying. A write ends that, so it must be dropped here or clones would
    // lose what was drawn.
    setFillColor(MVVector4::null());
}

void MVGLTexture::endWritingWithGPU() {
    // Flushed with the pass, so that a context sampling the texture later can wait for it.
    if (MVGLContext::currentContext()) writeFence_ = MVGLSync::insert();
    // New contents get a new identity, so that whoever compares generation IDs sees the change.
    updateGenerationID();
}

// Null if no GPU write has ended with a current context and the storage wasn't taken cleared from
// the pool.
std::shared_ptr<MVGLSync> MVGLTexture::writeFence() const {
    return writeFence_;
}

std::shared_ptr<MVTexture> MVGLTexture::clone() {
    // Every level is copied over, so pooled storage serves as well as new storage.
    auto copy = makeWithPooledStorage(size(), pixelFormat(), maxMipmapLevel(), false);
    if (!copy) copy = makeWithMaxMipmapLevel(size(), pixelFormat(), maxMipmapLevel());
    copy->setUsingAlphaChannel(usingAlphaChannel());
    cloneTo(copy);
    return copy;
}

// Size and level count must match because the texels are copied one to one, with no scaling.
void MVGLTexture::cloneTo(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture->size() == size(), "Cloned texture size must be equal to this texture size");
    MVParameterAssert(texture->maxMipmapLevel() == maxMipmapLevel(),
                      "Cloned texture must have the same number of mipmap levels");
    auto pool = MVFboPool::poolOfCurrentContext();
    auto self = std::static_pointer_cast<MVTexture>(shared_from_this());
    // The copy has the contents of this texture, so the writes below must not give it an ID of its
    // own; it takes this one's at the end.
    texture->performWithoutUpdatingGenerationID([&] {
        // A texture of one colour needs no reading: clearing the target gives the same result and
        // passes the colour on.
        if (!fillColor().isNull()) {
            texture->clearWithColor(fillColor());
            return;
        }
        // Each level is copied from the same level: level sizes round down, so a draw that lets GL
        // pick the source level by the size ratio picks the wrong one for sides that are not powers
        // of two.
        texture->writeToAttachmentWithBlock([&] {
            texture->bindAndExecute([&] {
                for (int level = 0; level <= maxMipmapLevel(); ++level) {
                    cv::Size pixels = levelSize(size(), level);
                    // The target stays bound as the texture while each source level is bound as
                    // the framebuffer, the two ends glCopyTexSubImage2D copies between.
                    pool->fboWithTexture(self, static_cast<unsigned>(level))->bindAndExecute([&] {
                        glCopyTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, 0, 0, pixels.width, pixels.height);
                    });
                }
            });
        });
        MVGLCheck("Failed copying texture levels");
    });
    // Set last, once the contents match. Equal IDs then stand for equal contents until either
    // texture is written again.
    texture->setGenerationID(generationID());
}

// Draws the whole texture over the whole framebuffer, so a target of another size gets a stretched
// picture rather than a cropped one.
void MVGLTexture::cloneToFramebuffer(const std::shared_ptr<MVFbo>& fbo) {
    auto self = std::static_pointer_cast<MVTexture>(shared_from_this());
    auto drawer = MVRectDrawer::drawerWithSourceTexture(self);
    // The filters are changed for this draw alone and put back afterwards. Nearest sampling keeps
    // texel values unblended, and a mipmapped texture needs the mipmap variant to pick a level
    // when it is drawn smaller.
    executeAndPreserveParameters([&] {
        setMagFilterInterpolation(MVTextureInterpolationNearest);
        setMinFilterInterpolation(maxMipmapLevel() != 0 ? GL_NEAREST_MIPMAP_NEAREST : MVTextureInterpolationNearest);
        cv::Size2d target = fbo->size();
        drawer->drawRect(cv::Rect2d(0, 0, target.width, target.height), fbo,
                         cv::Rect2d(0, 0, size().width, size().height));
    });
}
