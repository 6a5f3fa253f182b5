#include "MVEngine/processors/retouch/MVCropProcessor.h"

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "platform/runtime/RuntimeError.h"

namespace {

MVCropDrawerRect unitSquare() {
    MVCropDrawerRect square;
    square.topLeft() = {0, 0};
    square.topRight() = {1, 0};
    square.bottomLeft() = {0, 1};
    square.bottomRight() = {1, 1};
    return square;
}

MVCropDrawerRect scaled(MVCropDrawerRect rect, cv::Size2d size) {
    for (MVVector2& corner : rect.corners) {
        corner.x = static_cast<float>(corner.x * size.width);
        corner.y = static_cast<float>(corner.y * size.height);
    }
    return rect;
}

// The rectangle spanned by two opposite corners, with a non-negative size.
pf::Rect spannedRect(MVVector2 topLeft, MVVector2 bottomRight) {
    return pf::Rect::make(topLeft.x, topLeft.y, double(bottomRight.x) - double(topLeft.x),
                          double(bottomRight.y) - double(topLeft.y))
        .standardized();
}

// The remainder with the sign of the dividend, as the turn counts are compared.
std::int64_t quarterTurnRemainder(std::int64_t turns) {
    return turns % 4;
}

}  // namespace

MVCropProcessor::MVCropProcessor(std::shared_ptr<MVTexture> input) {
    MVParameterAssert(input);
    inputTexture_ = std::move(input);
    transform_ = glm::mat2(1.0f);
    normalizedCropRectangle_ = unitSquare();
    createDrawer();
}

void MVCropProcessor::createDrawer() {
    MVParameterAssert(inputTexture_);
    drawer_ = MVCropDrawer::drawerWithTexture(inputTexture_);
}

// --- Turns and flips.

void MVCropProcessor::setFlipHorizontal(bool flipHorizontal) {
    if (flipHorizontal == flipHorizontal_) return;
    flipHorizontal_ = flipHorizontal;
    // diag(-1, 1) on the left: the output's x, as it stands now, is mirrored.
    transform_ = glm::mat2(-1, 0, 0, 1) * transform_;
}

void MVCropProcessor::setFlipVertical(bool flipVertical) {
    if (flipVertical == flipVertical_) return;
    flipVertical_ = flipVertical;
    transform_ = glm::mat2(1, 0, 0, -1) * transform_;
}

void MVCropProcessor::setRotations(std::int64_t rotations) {
    if (quarterTurnRemainder(rotations) != quarterTurnRemainder(rotations_))
        transform_ = rotateMatrix(transform_, rotations_, rotations);
    rotations_ = rotations;
}

glm::mat2 MVCropProcessor::rotateMatrix(const glm::mat2& matrix, std::int64_t from, std::int64_t to) {
    const std::int64_t difference = quarterTurnRemainder(to - from);
    // Column-major: (x, y) goes to (-y, x), a clockwise turn with y pointing down, or back.
    const glm::mat2 turn = difference > 0 ? glm::mat2(0, 1, -1, 0) : glm::mat2(0, -1, 1, 0);
    glm::mat2 result = matrix;
    for (std::int64_t i = 0; i < std::abs(difference); ++i) result = turn * result;
    return result;
}

// --- Geometry.

MVVector2 MVCropProcessor::transformVector(const glm::mat2& matrix, MVVector2 vector) {
    const glm::vec2 mapped = matrix * glm::vec2(vector.x - 0.5f, vector.y - 0.5f) + glm::vec2(0.5f);
    return {mapped.x, mapped.y};
}

MVCropDrawerRect MVCropProcessor::transformRect(const glm::mat2& matrix, const MVCropDrawerRect& rect) {
    MVCropDrawerRect mapped;
    for (std::size_t i = 0; i < rect.corners.size(); ++i) mapped.corners[i] = transformVector(matrix, rect.corners[i]);
    return mapped;
}

cv::Size2d MVCropProcessor::rotatedSize(cv::Size2d size) const {
    return (rotations_ & 1) ? cv::Size2d(size.height, size.width) : size;
}

pf::Status MVCropProcessor::setCropRectangle(const MVRect& rect) {
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, "The crop region is not finite");
    // The output's sides as process() will round them.
    const double width = std::abs(std::round(rect.x + rect.width) - std::round(rect.x));
    const double height = std::abs(std::round(rect.y + rect.height) - std::round(rect.y));
    if (auto context = MVGLContext::currentContext()) {
        const double largest = context->maxTextureSize();
        if (width > largest || height > largest)
            return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue,
                                    "The crop region is larger than the largest texture");
    }
    const cv::Size2d frame = rotatedSize(inputTexture_->size());
    auto corner = [&](double x, double y) {
        return MVVector2{static_cast<float>(x / frame.width), static_cast<float>(y / frame.height)};
    };
    MVCropDrawerRect outputCorners;
    outputCorners.topLeft() = corner(rect.x, rect.y);
    outputCorners.topRight() = corner(rect.x + rect.width, rect.y);
    outputCorners.bottomLeft() = corner(rect.x, rect.y + rect.height);
    outputCorners.bottomRight() = corner(rect.x + rect.width, rect.y + rect.height);
    normalizedCropRectangle_ = transformRect(glm::transpose(transform_), outputCorners);
    cropTransform_ = transform_;
    cachedTransform_ = glm::mat2(0.0f);
    return {};
}

MVRect MVCropProcessor::cropRectangle() {
    if (std::memcmp(&cachedTransform_, &transform_, sizeof(glm::mat2)) != 0) {
        const cv::Size2d frame = rotatedSize(inputTexture_->size());
        const MVCropDrawerRect mapped = scaled(transformRect(transform_, normalizedCropRectangle_), frame);
        cachedCropRectangle_ = MVRect::fromRect(spannedRect(mapped.topLeft(), mapped.bottomRight()));
        cachedTransform_ = transform_;
    }
    return cachedCropRectangle_;
}

MVCropDrawerRect MVCropProcessor::unitSquareInInput(const glm::mat2& matrix) {
    return transformRect(glm::transpose(matrix), unitSquare());
}

MVCropDrawerRect MVCropProcessor::uncroppedSourceRectangle() const {
    return unitSquareInInput(transform_);
}

// The stored corners are named after the output corners they reached under the transform in
// force when the region was set. Turns and flips made since move them to other output corners:
// the corner that the output's corner L showed then sits where the output's corner L' shows now,
// and so takes the name L'. Renaming (rather than mapping the region back from the output frame)
// keeps the corners' values exact, and a region set mirrored stays mirrored.
MVCropDrawerRect MVCropProcessor::croppedSourceRectangle() const {
    const MVCropDrawerRect then = unitSquareInInput(cropTransform_), now = unitSquareInInput(transform_);
    MVCropDrawerRect renamed;
    for (std::size_t before = 0; before < 4; ++before)
        for (std::size_t after = 0; after < 4; ++after)
            // The unit square's corners map to 0 and 1 exactly.
            if (now.corners[after] == then.corners[before])
                renamed.corners[after] = normalizedCropRectangle_.corners[before];
    return renamed;
}

MVCropDrawerRect MVCropProcessor::sourceRectangleForDrawer() const {
    return scaled(applyCrop_ ? croppedSourceRectangle() : uncroppedSourceRectangle(), inputTexture_->size());
}

cv::Size2d MVCropProcessor::sizeForOutputTexture() const {
    const MVCropDrawerRect source = sourceRectangleForDrawer();
    const pf::Rect region = spannedRect(source.topLeft(), source.bottomRight());
    // std::round takes halves away from zero.
    const double width = std::round(region.origin.x + region.size.width) - std::round(region.origin.x);
    const double height = std::round(region.origin.y + region.size.height) - std::round(region.origin.y);
    return rotatedSize({width, height});
}

// --- Processing.

void MVCropProcessor::prepareOutputTexture() {
    const cv::Size2d size = sizeForOutputTexture();
    const cv::Size2d current = outputTexture_ ? outputTexture_->size() : cv::Size2d();
    if (current != size) outputTexture_ = MVTexture::textureWithSize(size, inputTexture_->pixelFormat(), true);
}

void MVCropProcessor::process() {
    prepareOutputTexture();
    const MVCropDrawerRect source = sourceRectangleForDrawer();
    // The same input pixels through the same region into an output nobody has written since: an
    // accept after editing, say, finds the copy it needs already made.
    if (lastDraw_ && lastDraw_->output.lock() == outputTexture_ &&
        lastDraw_->outputGeneration == outputTexture_->generationID() &&
        lastDraw_->inputGeneration == inputTexture_->generationID() &&
        std::memcmp(&lastDraw_->source, &source, sizeof source) == 0)
        return;
    lastDraw_.reset();
    auto pool = MVFboPool::currentPool();
    MVAssert(pool, "Cropping needs a current context");
    auto fbo = pool->fboWithTexture(outputTexture_);
    inputTexture_->executeAndPreserveParameters([&] {
        inputTexture_->setMinFilterInterpolation(MVTextureInterpolationNearest);
        inputTexture_->setMagFilterInterpolation(MVTextureInterpolationNearest);
        const cv::Size2d size = fbo->size();
        const auto w = static_cast<float>(size.width), h = static_cast<float>(size.height);
        MVCropDrawerRect target;
        target.topLeft() = {0, 0};
        target.topRight() = {w, 0};
        target.bottomLeft() = {0, h};
        target.bottomRight() = {w, h};
        drawer_->drawRect(target, fbo, source);
    });
    lastDraw_ = LastDraw{outputTexture_, outputTexture_->generationID(), inputTexture_->generationID(), source};
}
