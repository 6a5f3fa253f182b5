/*
 * Keeps one cell's photo and placement consistent as either changes. Showing a photo or moving to
 * a clearly different quad with a reset goes through resetTransform and then aspectFillScaling,
 * which needs both the quad and the texture in place. Gesture steps then add to the offset and
 * rotation or multiply the scaling, and snapping reads the rotation back as a wrapped angle.
 */
#include "app/features/compose/collage/QVCollageImageModel.h"

#include <cmath>
#include <numbers>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

namespace {

constexpr double kCollageCellQuadDeviation = 0.1;

std::shared_ptr<MVTexture> collageBlankTexture(MVVector4 color) {
    cv::Mat pixel(1, 1, CV_8UC4, cv::Scalar::all(0));
    pixel.at<cv::Vec4b>(0, 0) = MVVector4ToVec4b(color);
    return MVTexture::textureWithImage(pixel);
}

}  // namespace

cv::Vec4b MVVector4ToVec4b(MVVector4 color) {
    auto byte = [](float x) {
        // 0.5 gives 127.5, which rounds to 128; 1.01 gives 258, whose low eight bits are 2.
        return static_cast<unsigned char>(static_cast<long long>(std::round(static_cast<double>(x) * 255.0)) & 0xff);
    };
    return {byte(color.x), byte(color.y), byte(color.z), byte(color.w)};
}

QVCollageImageModel::QVCollageImageModel(std::shared_ptr<const MVQuad> containingQuad,
                                         std::shared_ptr<MVTexture> imageTexture,
                                         std::shared_ptr<pf::Object> imageAsset, MVVector4 color) {
    color_ = color;
    // The quad has to be stored before replaceImageTexture, which works out the fill scaling from
    // it.
    containingQuad_ = std::move(containingQuad);
    replaceImageTexture(std::move(imageTexture), std::move(imageAsset));
}

QVCollageImageModel::QVCollageImageModel(std::shared_ptr<const MVQuad> containingQuad, MVVector4 color)
    : QVCollageImageModel(std::move(containingQuad), collageBlankTexture(color), nullptr, color) {
    // Set after the delegated constructor, whose replaceImageTexture call clears the flag.
    isBlank_ = true;
}

QVCollageImageModel::QVCollageImageModel(const QVCollageImageModel& other)
    : QVCollageImageModel(other.containingQuad_, other.imageTexture_, other.imageAsset_, other.color_) {
    // The delegated constructor has marked the cell as filled and given it the fill placement, so
    // the flags and the placement are copied over that afterwards.
    isBlank_ = other.isBlank_;
    isInSwitchingPositionsState_ = other.isInSwitchingPositionsState_;
    translationFromCenter_ = other.translationFromCenter_;
    setScaling(other.scaling());
    setRotation(other.rotation());
}

std::shared_ptr<QVCollageImageModel> QVCollageImageModel::make(std::shared_ptr<const MVQuad> containingQuad,
                                                               std::shared_ptr<MVTexture> imageTexture,
                                                               std::shared_ptr<pf::Object> imageAsset, MVVector4 color) {
    return std::make_shared<QVCollageImageModel>(std::move(containingQuad), std::move(imageTexture),
                                                 std::move(imageAsset), color);
}

std::shared_ptr<QVCollageImageModel> QVCollageImageModel::makeBlank(std::shared_ptr<const MVQuad> containingQuad,
                                                                    MVVector4 color) {
    return std::make_shared<QVCollageImageModel>(std::move(containingQuad), color);
}

std::shared_ptr<QVCollageImageModel> QVCollageImageModel::copy() const {
    return std::make_shared<QVCollageImageModel>(*this);
}

void QVCollageImageModel::replaceImageTextureAndAsset(std::shared_ptr<MVTexture> texture,
                                                      std::shared_ptr<pf::Object> asset) {
    // Swaps the photo alone; the placement and the blank flag are left to the callers.
    imageTexture_ = std::move(texture);
    imageAsset_ = std::move(asset);
}

void QVCollageImageModel::replaceImageTexture(std::shared_ptr<MVTexture> texture, std::shared_ptr<pf::Object> asset) {
    replaceImageTextureAndAsset(std::move(texture), std::move(asset));
    resetTransform();
    // Must follow resetTransform, which puts the scaling back to 1.
    setScaling(aspectFillScaling());
    isBlank_ = false;
}

void QVCollageImageModel::resetToBlankWithContainingQuad(std::shared_ptr<const MVQuad> quad) {
    replaceImageTextureAndAsset(collageBlankTexture(color_), nullptr);
    isBlank_ = true;
    isInSwitchingPositionsState_ = false;
    containingQuad_ = std::move(quad);
    resetTransform();
}

void QVCollageImageModel::resetTransform() {
    translationFromCenter_ = defaultTranslationFromCenter();
    setScaling(defaultScaling());
    setRotation(defaultRotation());
}

void QVCollageImageModel::setContainingQuad(std::shared_ptr<const MVQuad> quad, bool reset) {
    MVParameterAssert(quad);
    // The early return skips the reset too, so a grid update that barely moves the corners keeps
    // the user's placement.
    if (containingQuad_ && quad->isSimilarTo(*containingQuad_, kCollageCellQuadDeviation)) return;
    containingQuad_ = std::move(quad);
    if (!reset) return;
    resetTransform();
    if (imageTexture_) setScaling(aspectFillScaling());
}

double QVCollageImageModel::aspectFillScaling() const {
    if (!imageTexture_ || !containingQuad_) return 0;
    const pf::Rect bounds = containingQuad_->boundingRect();
    const double tw = imageTexture_->size().width, th = imageTexture_->size().height;
    if (!(tw > 0 && th > 0)) return 0;
    // The larger ratio covers both sides. For a 300 × 200 texture in a 100 × 50 cell, s is 1/3;
    // rounding gives 100 / 300 = 0.3333 by width and 67 / 200 = 0.335 by height, and the smaller,
    // 0.3333, is returned.
    const double s = std::max(bounds.size.width / tw, bounds.size.height / th);
    return std::min(std::round(s * tw) / tw, std::round(s * th) / th);
}

double QVCollageImageModel::scalingInCell() const {
    const double fill = aspectFillScaling();
    const double s = scaling();
    // The check on the fill also guards the division, as aspectFillScaling returns 0 without a
    // texture or quad. A scaling of 0.5 over a fill of 0.25 gives 2.
    return s > 0 && fill > 0 ? s / fill : 0;
}

bool QVCollageImageModel::containsPoint(pf::Point point) const {
    return containingQuad_ && containingQuad_->containsPoint(point);
}

double QVCollageImageModel::snappableAngle() const {
    constexpr double twoPi = 2 * std::numbers::pi;
    // fmod keeps the sign of its first operand, so a rotation of π/2 gives -π/2 here and 3π/2
    // after the next line.
    double a = std::fmod(-rotation(), twoPi);
    if (a < 0) a += twoPi;
    // Adding 2π to a tiny negative angle can round to 2π itself; the clamp brings that to the
    // largest double below it.
    return std::clamp(a, 0.0, std::nextafter(twoPi, 0.0));
}

pf::Point QVCollageImageModel::snappableCenter() const {
    MVMethodNotImplemented();
}

std::vector<pf::Point> QVCollageImageModel::snappableVertices() const {
    MVMethodNotImplemented();
}

void QVCollageImageModel::translate(pf::Point translation) {
    translationFromCenter_ = {translationFromCenter_.x + translation.x, translationFromCenter_.y + translation.y};
}

void QVCollageImageModel::scale(double, pf::Point) {
    MVMethodNotImplemented();
}

void QVCollageImageModel::rotateByAngle(double angle, pf::Point) {
    // The sum is not wrapped, so repeated turns can pass 2π; snappableAngle does the wrapping when
    // it is read.
    setRotation(rotation() + angle);
}

void QVCollageImageModel::objectTranslated(pf::Point translation, pf::Point) {
    translate(translation);
}

void QVCollageImageModel::objectRotated(double angle, pf::Point) {
    setRotation(rotation() + angle);
}

void QVCollageImageModel::objectScaled(double factor, pf::Point) {
    // Factors compound: two steps of 1.5 turn a scaling of 1 into 2.25. The offset is untouched,
    // so the photo's centre stays where it is.
    setScaling(scaling() * factor);
}
