/*
 * Implements the part of a texture that does not depend on how its pixels are stored: bind
 * records, sampling parameters, content identity, GPU brackets and whole-image transfers. Pixel
 * access goes through the virtual storeRect and loadRect, and GPU access through the virtual begin
 * and end hooks, so a concrete kind supplies those and inherits the rest. The GL name is the
 * shared state that most of this hangs on: sampling setters do nothing while it is zero. Methods
 * that take a block and change state around it put that state back on an exception as well, then
 * rethrow.
 */
#include "MVEngine/gpu/MVTexture.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"

std::string MVNewGenerationID() {
    // One generator per thread, seeded once, so concurrent calls need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t high = generator();
    std::uint64_t low = generator();
    // A version 4, variant 1 identifier, written as the platform writes identifiers.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    // The top two bits become 10, so the fourth group starts with 8, 9, A or B: a group of FFFF
    // turns into BFFF.
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // 32 hex digits, four hyphens and the terminating null make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

// Goes through row pointers, so a matrix with padding between rows works too; an empty matrix
// counts as opaque.
bool MVAllPixelsOpaque(const cv::Mat& rgba) {
    for (int y = 0; y < rgba.rows; ++y) {
        const cv::Vec4b* row = rgba.ptr<cv::Vec4b>(y);
        for (int x = 0; x < rgba.cols; ++x)
            if (row[x][3] != 255) return false;
    }
    return true;
}

std::string MVStringFromSize(cv::Size2d size) {
    // Seventeen significant digits let a double be read back exactly, while whole sizes stay
    // short: {512, 256}.
    return MVStringWithFormat("{%.17g, %.17g}", size.width, size.height);
}

// Only checks and stores; no GL object is made here, because the virtual create() cannot reach the
// concrete kind until construction is over. Sizes must be positive whole numbers, so 100.5 by 20
// is refused.
MVTexture::MVTexture(cv::Size2d size, MVGLPixelFormat pixelFormat) : pixelFormat_(pixelFormat) {
    auto context = MVGLContext::currentContext();
    // Without a context there is no GL version to judge the format by: say what is missing.
    MVAssert(context, "Textures need a current context");
    unsigned version = context->version();
    std::string formatName = MVGLPixelFormatName(pixelFormat);
    MVParameterAssert(pixelFormat.formatForVersion(version) != MVGLInvalidEnum,
                      "Pixel format %s doesn't have a matching GL format", formatName.c_str());
    MVParameterAssert(pixelFormat.textureInternalFormatForVersion(version) != MVGLInvalidEnum,
                      "Pixel format %s doesn't have a matching GL internal format", formatName.c_str());
    MVParameterAssert(pixelFormat.precisionForVersion(version) != MVGLInvalidEnum,
                      "Pixel format %s doesn't have a matching GL precision", formatName.c_str());
    MVParameterAssert(std::floor(size.width) == size.width && std::floor(size.height) == size.height,
                      "Given size (%g, %g) is not integral", size.width, size.height);
    MVParameterAssert(size.height > 0 && size.width > 0, "Given size (%g, %g) has width or height which are <= 0",
                      size.width, size.height);
    sharegroup_ = context->sharegroup();
    size_ = size;
    // Null means that the contents are not known to be a single colour.
    fillColor_ = MVVector4::null();
    generationID_ = MVNewGenerationID();
    // Sets the fields directly, since the public setters ignore calls while there is no GL name.
    setDefaultValues();
}

// By the time this runs the concrete part is gone, so destroy() can no longer be dispatched from
// here; the concrete destructor has to call it.
MVTexture::~MVTexture() = default;

void MVTexture::releaseName() {
    // Makes a repeated call harmless.
    if (name_ == 0) return;
    forgetPooledFramebuffers();
    auto context = MVGLContext::currentContext();
    // The bind records are of the current context; elsewhere they mean nothing.
    if (context && context->sharegroup() == sharegroup_.lock()) unbind();
    // The stored group goes along with the name because the current context may belong to another
    // group, where the same number could denote a different texture.
    MVGLDeletionQueue::releaseShared(MVGLObjectType::Texture, name_, sharegroup_);
    name_ = 0;
}

unsigned MVTexture::attachmentType() const {
    return GL_TEXTURE_2D;
}

// --- Binding

MVTextureBindState MVTexture::currentBindState() {
    // More than a query: it leaves this texture bound on the active unit. The previous binding has
    // to be read before glBindTexture replaces it.
    MVTextureBindState state;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &state.boundTextureUnit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.previousTexture);
    glBindTexture(GL_TEXTURE_2D, name_);
    return state;
}

void MVTexture::restoreBindState(const MVTextureBindState& state) {
    // The unit comes first because glBindTexture acts on whichever unit is active. The recorded
    // unit stays active afterwards, even if another one was active before the call.
    glActiveTexture(static_cast<GLenum>(state.boundTextureUnit));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.previousTexture));
}

bool MVTexture::alreadyBoundToTextureUnit(int unit) const {
    // Goes by this object's own records, not by GL state, so a binding made with a direct GL call
    // is not seen.
    for (const MVTextureBindState& state : bindStateStack_)
        if (state.boundTextureUnit == unit) return true;
    return false;
}

bool MVTexture::alreadyBoundToCurrentTextureUnit() const {
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    return alreadyBoundToTextureUnit(unit);
}

void MVTexture::bind() {
    // The texture is bound by this call even when the early return below adds no record.
    MVTextureBindState state = currentBindState();
    // A second bind on one unit keeps the first record, so the first unbind restores what was
    // there before either.
    if (alreadyBoundToTextureUnit(state.boundTextureUnit)) return;
    bindStateStack_.push_back(state);
}

// Undoes binds in reverse order: after binds on unit 0 and then unit 1, the first call restores
// unit 1 and the second unit 0. Without a record it does nothing.
void MVTexture::unbind() {
    if (bindStateStack_.empty()) return;
    MVTextureBindState state = bindStateStack_.back();
    bindStateStack_.pop_back();
    restoreBindState(state);
}

void MVTexture::bindAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    // The flag is worked out before the block runs and tells runBound whether the active unit
    // already has a record of this texture.
    runBound(alreadyBoundToCurrentTextureUnit(), block);
}

void MVTexture::generateMipmapLevels() {
    bindAndExecute([] { glGenerateMipmap(GL_TEXTURE_2D); });
}

// --- Sampling parameters

void MVTexture::setMinFilterInterpolation(MVTextureInterpolation interpolation) {
    if (name_ == 0) return;
    // A mipmap filter is accepted only once the maximum level is above zero, so setMaxMipmapLevel
    // has to come first.
    MVAssert(maxMipmapLevel_ != 0 || interpolation == MVTextureInterpolationNearest ||
                 interpolation == MVTextureInterpolationLinear,
             "Min filter interpolation for mipmaps is valid for mipmap textures only");
    bindAndExecute([&] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(interpolation)); });
    // Stored after the GL call, so the field changes only when the parameter has been handed to
    // GL.
    minFilterInterpolation_ = interpolation;
}

void MVTexture::setMagFilterInterpolation(MVTextureInterpolation interpolation) {
    if (name_ == 0) return;
    MVAssert(interpolation == MVTextureInterpolationNearest || interpolation == MVTextureInterpolationLinear,
             "Mag filter interpolation must be nearest or linear only");
    bindAndExecute([&] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(interpolation)); });
    magFilterInterpolation_ = interpolation;
}

namespace {
bool isPowerOfTwoSide(double side) {
    // The round trip through an integer rejects fractional sides. A power of two shares no bit
    // with its predecessor: 256 & 255 is 0, while 300 & 299 is 296. Zero would pass too, but the
    // constructor refuses it.
    auto n = static_cast<std::int32_t>(side);
    return n == side && (n & (n - 1)) == 0;
}
}  // namespace

void MVTexture::setWrap(unsigned wrap) {
    if (name_ == 0) return;
    if (wrap == GL_REPEAT && (!isPowerOfTwoSide(size_.width) || !isPowerOfTwoSide(size_.height))) {
        MVLogWarning("Repeat wrapping needs power-of-two sides; the texture of size (%g, %g) keeps its wrap 0x%x",
                     size_.width, size_.height, wrap_);
        return;
    }
    bindAndExecute([&] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    });
    wrap_ = wrap;
}

void MVTexture::setMaxMipmapLevel(int level) {
    if (name_ == 0) return;
    bindAndExecute([&] {
        // GL_TEXTURE_MAX_LEVEL of OpenGL ES 3 and GL_TEXTURE_MAX_LEVEL_APPLE of the ES 2 extension
        // share the value.
        auto context = MVGLContext::currentContext();
        MVAssert(context, "Setting the mipmap level needs a current context");
        // Just one of the two blocks is meant for the context's GL version; both set the same
        // level.
        context->executeForOpenGLES2([&] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, level); },
                                     [&] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level); });
    });
    maxMipmapLevel_ = level;
}

void MVTexture::setDefaultValues() {
    // Linear filtering without mipmaps and clamped edges suit a texture of any size; level 0 means
    // that the base level is the only one.
    minFilterInterpolation_ = MVTextureInterpolationLinear;
    magFilterInterpolation_ = MVTextureInterpolationLinear;
    wrap_ = GL_CLAMP_TO_EDGE;
    maxMipmapLevel_ = 0;
}

MVTextureParameters MVTexture::currentParameters() const {
    return {minFilterInterpolation_, magFilterInterpolation_, wrap_};
}

void MVTexture::setCurrentParameters(const MVTextureParameters& parameters) {
    // One bracket around all three setters, each of which also brackets its own GL call. On a
    // texture without a GL name the setters return early and nothing is applied.
    bindAndExecute([&] {
        setMinFilterInterpolation(parameters.minFilterInterpolation);
        setMagFilterInterpolation(parameters.magFilterInterpolation);
        setWrap(parameters.wrap);
    });
}

void MVTexture::executeAndPreserveParameters(const std::function<void()>& block) {
    MVParameterAssert(block);
    // Taken from the stored fields, not queried from GL, so parameters changed by direct GL calls
    // are not noticed. The maximum mipmap level is not among the saved values.
    MVTextureParameters saved = currentParameters();
    try {
        block();
    } catch (...) {  // restores the texture parameters, then passes the exception on
        setCurrentParameters(saved);
        throw;
    }
    setCurrentParameters(saved);
}

// --- Content identity

void MVTexture::updateGenerationID() {
    setGenerationID(MVNewGenerationID());
}

void MVTexture::setGenerationID(const std::string& generationID) {
    // A locked texture drops the new identifier for good; it is not applied when the lock ends. An
    // equal one returns before observers are notified.
    if (generationIDLocked_ || generationID == generationID_) return;
    // Observable: whoever keeps something made from the content hears that it is stale.
    changeValue("generationID", [&] { generationID_ = generationID; });
}

void MVTexture::performWithoutUpdatingGenerationID(const std::function<void()>& block) {
    MVParameterAssert(block);
    // Restoring the earlier value instead of false lets calls nest: an inner call leaves the lock
    // in place until the outermost one returns.
    bool wasLocked = generationIDLocked_;
    generationIDLocked_ = true;
    try {
        block();
    } catch (...) {  // restores the state it changed, then passes the exception on
        generationIDLocked_ = wasLocked;
        throw;
    }
    generationIDLocked_ = wasLocked;
}

// --- Clearing

void MVTexture::clearWithColor(MVVector4 color) {
    setFillColor(color);
    // The pool takes a shared pointer, so the texture must already be owned by one; this cannot be
    // called during construction.
    auto self = std::static_pointer_cast<MVTexture>(shared_from_this());
    // Inclusive bound: level 0 is cleared even without mipmaps, and a maximum level of 3 gives
    // four clears.
    for (int level = 0; level <= maxMipmapLevel_; ++level) {
        MVFboPool::poolOfCurrentContext()->fboWithTexture(self, static_cast<unsigned>(level))->clearWithColor(color);
    }
}

// --- GPU brackets

void MVTexture::sampleWithGPUWithBlock(const std::function<void()>& block) {
    MVParameterAssert(block);
    beginSamplingWithGPU();
    try {
        block();
    } catch (...) {  // ends the GPU sampling, then passes the exception on
        endSamplingWithGPU();
        throw;
    }
    endSamplingWithGPU();
}

void MVTexture::writeToAttachmentWithBlock(const std::function<void()>& block) {
    MVParameterAssert(block);
    auto context = MVGLContext::currentContext();
    // The context's bracket encloses the texture's own: it opens before beginWritingWithGPU and
    // closes after endWritingWithGPU. The same context object is kept for both ends, even if the
    // block makes another one current.
    if (context) context->beginGPUWriteBracket();
    auto close = [&] {
        // Must precede the line below, so that writeFence() is asked for only after this write has
        // ended.
        endWritingWithGPU();
        if (context) context->endGPUWriteBracket(writeFence());
    };
    beginWritingWithGPU();
    try {
        block();
    } catch (...) {  // closes the GPU write, then passes the exception on
        close();
        throw;
    }
    close();
}

void MVTexture::clearAttachmentWithColor(MVVector4 color, const std::function<void()>& block) {
    writeToAttachmentWithBlock(block);
    // With mipmaps the block may have cleared a single level, which does not make the whole
    // texture one colour, so the stored fill colour is left alone. If the block throws, this line
    // is not reached.
    if (maxMipmapLevel_ == 0) setFillColor(color);
}

// --- Transfers

cv::Mat MVTexture::image() {
    cv::Mat out;
    // The matrix starts empty; storeRect of the concrete kind is what fills it.
    storeRect(cv::Rect2d(0, 0, size_.width, size_.height), &out);
    return out;
}

cv::Mat MVTexture::imageWithRect(const cv::Rect2d& rect) {
    cv::Mat out;
    storeRect(rect, &out);
    return out;
}

void MVTexture::load(const cv::Mat& image) {
    // The rectangle takes the image's size, not the texture's, so a smaller image addresses just
    // the area at the origin.
    loadRect(cv::Rect2d(0, 0, image.cols, image.rows), image);
}

void MVTexture::verifyLoadRect(const cv::Rect2d& rect, const cv::Mat& image) const {
    MVParameterAssert(inTextureRect(rect), "Rect for retrieving image from texture is out of bounds: (%g, %g, %g, %g)",
                      rect.x, rect.y, rect.width, rect.height);
    // No scaling or conversion takes place on loading, so size and type have to match exactly.
    MVParameterAssert(image.cols == rect.width && image.rows == rect.height,
                      "Trying to load to rect with size (%g, %g) from a Mat with different size: (%d, %d)", rect.width,
                      rect.height, image.cols, image.rows);
    MVParameterAssert(image.type() == matType(),
                      "Given image has different type than the type derived for this texture (%d vs. %d)", image.type(),
                      matType());
    MVParameterAssert(image.isContinuous(), "Given image matrix must be continuous");
}

bool MVTexture::inTextureRect(const cv::Rect2d& rect) const {
    // Containment of rectangles with non-negative sizes; a rectangle without area inside the
    // bounds is contained too.
    cv::Rect2d r = rect;
    // Moves the origin before flipping the sign: x 10 with width -4 becomes x 6 with width 4,
    // covering the same pixels.
    if (r.width < 0) r.x += r.width, r.width = -r.width;
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= size_.width && r.y + r.height <= size_.height;
}

// --- CPU views through copies

void MVTexture::mappedImageForReading(const ReadingBlock& block) {
    MVParameterAssert(block);
    // The base version works for any kind through storeRect; the flag is true because the block
    // sees a copy, and changes to it would not reach the texture.
    cv::Mat copy = image();
    block(copy, true);
}

void MVTexture::mappedImageForWriting(const WritingBlock& block) {
    MVParameterAssert(block);
    cv::Mat copy = image();
    // The block may write arbitrary pixels, so the contents can no longer be assumed to be one
    // colour.
    setFillColor(MVVector4::null());
    block(&copy, true);
    // Reached only when the block returns normally; after an exception the edited copy is dropped
    // and the texture's pixels stay as they were.
    load(copy);
}

std::string MVTexture::description() const {
    // className() returns a string_view, which need not end in a null as %s requires, hence the
    // temporary string; it lives until the whole call has finished.
    return MVStringWithFormat("<%s: %p, size: %s, pixelFormat: %s, generation ID: %s>",
                              std::string(className()).c_str(), static_cast<const void*>(this),
                              MVStringFromSize(size_).c_str(), MVGLPixelFormatName(pixelFormat_).c_str(),
                              generationID_.c_str());
}
