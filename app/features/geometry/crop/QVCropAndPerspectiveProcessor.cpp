/*
 * Chains a crop pass, a perspective pass and an optional pass that fills transparent areas with a
 * colour. While editing, the crop processor's output feeds the perspective processor, which draws
 * into intermediateTexture_, and that texture is the output. When the crop is applied, the
 * perspective pass is redone at a larger or limited size and a second crop processor cuts the
 * scaled rectangle out of it. The perspective processor is bound to its textures, so a change of
 * input or size means building a new one and carrying its settings over. Flips, turns and
 * perspective values are kept in the two inner processors, and the bounds methods convert the
 * perspective quad from unit coordinates to the working texture's size.
 */
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"

#include <cmath>
#include <limits>
#include <optional>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVCropProcessor.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVKit/MVLogger.h"
#include "app/features/geometry/crop/QVTransparencyFlatteningProcessor.h"
#include "app/foundation/localization/QVError.h"

namespace {

// NaN in all three components means "do not flatten". NaN never equals itself, so a comparison
// with == could not detect it. A colour with only one or two NaN components still counts as a
// colour.
bool isNoFlatteningColor(const MVVector3& color) {
    return std::isnan(color.x) && std::isnan(color.y) && std::isnan(color.z);
}

double perspectiveDistance(MVVector2 a, MVVector2 b) {
    return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y));
}

} // namespace

QVCropAndPerspectiveProcessor::QVCropAndPerspectiveProcessor(std::shared_ptr<MVTexture> input, std::uint64_t mode)
    : QVCropProcessor(std::move(input)) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Flattening starts switched off, until setColorForTransparentAreas gets a real colour.
    colorForTransparentAreas_ = MVVector3{nan, nan, nan};
    // Must be set before the perspective processor is created, because the creation applies
    // scaleMode_ to it.
    scaleMode_ = perspectiveProcessorScaleModeFromMode(mode);
    createPerspectiveProcessorWithOutputSize(cropProcessor()->outputTexture()->size());
    perspectiveProcessor_->process();
    setWorkingOutput(intermediateTexture_);
}

QVCropAndPerspectiveProcessor::~QVCropAndPerspectiveProcessor() = default;

// Mode 1 gives fill; every other value falls back to fit.
std::uint64_t QVCropAndPerspectiveProcessor::perspectiveProcessorScaleModeFromMode(std::uint64_t mode) {
    return mode == 1 ? MVPerspectiveProcessorScaleModeFill : MVPerspectiveProcessorScaleModeFit;
}

// ---- Pipeline ----

void QVCropAndPerspectiveProcessor::createIntermediateTextureWithSize(cv::Size2d size) {
    // Clears the output first, which also drops the flattening pass bound to the old texture.
    // Later, setWorkingOutput sees a different texture and builds a pass for the new one.
    setWorkingOutput(nullptr);
    intermediateTexture_ = MVTexture::textureWithSize(size, cropProcessor()->outputTexture()->pixelFormat(), true);
}

void QVCropAndPerspectiveProcessor::createPerspectiveProcessorWithOutputSize(cv::Size2d size) {
    MVParameterAssert(cropProcessor()->outputTexture(), "self.cropProcessor.outputTexture");
    std::optional<pf::Dictionary> kept;
    // The settings live only in the processor about to be dropped. They are saved here and
    // restored into the new one, otherwise each resize would lose the angle and the perspective
    // values. On the first call there is nothing to save.
    if (perspectiveProcessor_) kept = perspectiveProcessor_->inputModel();
    perspectiveProcessor_.reset();
    createIntermediateTextureWithSize(size);
    perspectiveProcessor_ = std::make_shared<MVPerspectiveProcessor>(cropProcessor()->outputTexture(), intermediateTexture_);
    if (kept) perspectiveProcessor_->setInputModel(*kept);
    // Applied after the saved model, so the scale mode chosen at construction wins over anything
    // the model may hold.
    perspectiveProcessor_->setScaleMode(scaleMode_);
}

std::shared_ptr<QVTransparencyFlatteningProcessor> QVCropAndPerspectiveProcessor::createTransparencyProcessor() const {
    if (!outputTexture() || isNoFlatteningColor(colorForTransparentAreas_)) return nullptr;
    // Reads and writes the same texture, so flattening changes the output in place. It returns
    // null without an output or without a colour.
    return std::make_shared<QVTransparencyFlatteningProcessor>(outputTexture(), outputTexture());
}

void QVCropAndPerspectiveProcessor::setWorkingOutput(std::shared_ptr<MVTexture> texture) {
    // An unchanged texture keeps its flattening pass. For a new one the pass is rebuilt, since it
    // is bound to the texture it was made with.
    if (texture == outputTexture()) return;
    setOutputTexture(std::move(texture));
    transparencyProcessor_ = createTransparencyProcessor();
    if (transparencyProcessor_) {
        transparencyProcessor_->setPremultipliedInput(true);
        transparencyProcessor_->setColor(colorForTransparentAreas_);
    }
}

void QVCropAndPerspectiveProcessor::setColorForTransparentAreas(MVVector3 color) {
    colorForTransparentAreas_ = color;
    if (isNoFlatteningColor(color)) {
        transparencyProcessor_.reset();
        return;
    }
    // A change between two real colours reuses the existing pass. With no output yet, only the
    // colour is stored, and setWorkingOutput applies it when a texture arrives.
    if (!transparencyProcessor_) {
        transparencyProcessor_ = createTransparencyProcessor();
        if (!transparencyProcessor_) return;
        transparencyProcessor_->setPremultipliedInput(true);
    }
    transparencyProcessor_->setColor(color);
}

void QVCropAndPerspectiveProcessor::process() {
    preprocess();
    if (applyCrop())
        processAndApplyCrop();
    else
        processWithoutApplyingCrop();
    // Runs last, because both branches may replace the output and with it the flattening pass.
    flattenIfNeeded();
}

void QVCropAndPerspectiveProcessor::flattenIfNeeded() {
    if (transparencyProcessor_) transparencyProcessor_->process();
}

void QVCropAndPerspectiveProcessor::processWithoutApplyingCrop() {
    cropProcessor()->process();
    // The crop processor may have a different output texture after processing. The perspective
    // processor would still read the old one, so it is rebuilt at the new texture's size.
    if (cropProcessor()->outputTexture() != perspectiveProcessor_->inputTexture())
        createPerspectiveProcessorWithOutputSize(cropProcessor()->outputTexture()->size());
    perspectiveProcessor_->process();
    setWorkingOutput(intermediateTexture_);
}

// Dividing by the perspective scale makes up for the size lost to it. A 1000 by 750 input at scale
// 0.5 gives 2000 by 1500. If the largest texture side is 1024, the factor is 0.512 and the result
// 1024 by 768. Both sides are shrunk by the same factor, never enlarged by it, and neither goes
// below 1.
cv::Size2d QVCropAndPerspectiveProcessor::finalPassSize(int maxTextureSize) const {
    const cv::Size2d a = cropProcessor()->outputTexture()->size();
    const double s = perspectiveProcessor_->scale();
    double w = std::ceil(a.width / s);
    double h = std::ceil(a.height / s);
    const double f = std::min(1.0, maxTextureSize / std::max(w, h));
    w = std::round(std::max(w * f, 1.0));
    h = std::round(std::max(h * f, 1.0));
    return {w, h};
}

void QVCropAndPerspectiveProcessor::processAndApplyCrop() {
    // The first crop processor must deliver the uncropped picture here. The rectangle refers to
    // the picture after perspective, so it can only be cut after that pass.
    cropProcessor()->setApplyCrop(false);
    cropProcessor()->process();
    const cv::Size2d a = cropProcessor()->outputTexture()->size();
    auto context = MVGLContext::currentContext();
    MVAssert(context, "The final crop pass needs a current context");
    const cv::Size2d final = finalPassSize(context->maxTextureSize());
    createPerspectiveProcessorWithOutputSize(final);
    perspectiveProcessor_->process();
    auto crop = std::make_shared<MVCropProcessor>(intermediateTexture_);
    // Converts the rectangle from the working size to the final size. Going from 1000 by 750 to
    // 2000 by 1500 gives k = 2, so a rectangle at (100, 50) of 400 by 300 becomes one at (200,
    // 100) of 800 by 600. The two side factors can differ slightly through rounding, so their mean
    // is used, which keeps the rectangle's proportions.
    const double k = (final.width / a.width + final.height / a.height) / 2;
    const MVRect r = cropRectangle();
    auto status = crop->setCropRectangle(MVRect{r.x * k, r.y * k, r.width * k, r.height * k});
    MVAssert(status.ok(), "The final crop region was refused: %s",
             status.ok() ? "" : status.error().localizedDescription().c_str());
    crop->setApplyCrop(true);
    crop->process();
    // Kept in a member after the pass; finishCrop drops it again when rendering fails.
    finalCropProcessor_ = crop;
    setWorkingOutput(crop->outputTexture());
}

// Renders the final crop and reports a GL failure as an error status. On success the apply flag
// stays on. On failure the flag is cleared and the editing pipeline is rebuilt, so that the user
// can go on editing.
pf::Status QVCropAndPerspectiveProcessor::finishCrop() {
    setApplyCrop(true);
    try {
        process();
        return {};
    } catch (const MVGLException& error) {  // the GL layer raises a full-size texture the GPU cannot make
        const std::string reason = error.reason();
        MVLogError("The crop could not be rendered at full size: %s", reason.c_str());
        setApplyCrop(false);
        finalCropProcessor_.reset();
        try {
            // Back to the editing pipeline at the working size.
            createPerspectiveProcessorWithOutputSize(cropProcessor()->outputTexture()->size());
            processWithoutApplyingCrop();
        } catch (const MVGLException& again) {  // the GL layer raises what the GPU cannot make
            MVLogError("The crop editing state could not be rebuilt: %s", again.reason().c_str());
        }
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The cropped photo could not be made: " + reason);
    }
}

void QVCropAndPerspectiveProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    perspectiveProcessor_->processToFramebufferWithSize(size, outputRect);
    if (transparencyProcessor_) transparencyProcessor_->processToFramebufferWithSize(size, outputRect);
}

// ---- Flips and turns ----

void QVCropAndPerspectiveProcessor::flipHorizontally() {
    setFlipHorizontal(!flipHorizontal());
    setPerspectiveHorizontal(-perspectiveHorizontal());
    setRotationAngle(-rotationAngle());
}

void QVCropAndPerspectiveProcessor::flipVertically() {
    setFlipVertical(!flipVertical());
    setPerspectiveVertical(-perspectiveVertical());
    setRotationAngle(-rotationAngle());
}

void QVCropAndPerspectiveProcessor::rotateClockwise() {
    setRotations((rotations() + 1) % 4);
    // Both values are read before either is written, since the first setter would overwrite one
    // the second still needs. A horizontal 0.2 and vertical 0.1 become 0.1 and -0.2, and four
    // turns bring back the start.
    const double h = perspectiveHorizontal(), v = perspectiveVertical();
    setPerspectiveHorizontal(v);
    setPerspectiveVertical(-h);
    setInverseRatio(!inverseRatio(), false);
}

void QVCropAndPerspectiveProcessor::rotateCounterClockwise() {
    setRotations((rotations() - 1) % 4);
    // The exact inverse of the clockwise exchange: 0.1 and -0.2 become 0.2 and 0.1 again.
    const double h = perspectiveHorizontal(), v = perspectiveVertical();
    setPerspectiveHorizontal(-v);
    setPerspectiveVertical(h);
    setInverseRatio(!inverseRatio(), false);
}

// ---- Input model ----

bool QVCropAndPerspectiveProcessor::flipHorizontal() const {
    return cropProcessor()->flipHorizontal();
}
void QVCropAndPerspectiveProcessor::setFlipHorizontal(bool flip) {
    // The value is stored in the crop processor, so the write goes through changeValue under this
    // class's own key. The other setters here work the same way.
    changeValue("flipHorizontal", [&] { cropProcessor()->setFlipHorizontal(flip); });
}
bool QVCropAndPerspectiveProcessor::flipVertical() const {
    return cropProcessor()->flipVertical();
}
void QVCropAndPerspectiveProcessor::setFlipVertical(bool flip) {
    changeValue("flipVertical", [&] { cropProcessor()->setFlipVertical(flip); });
}
std::int64_t QVCropAndPerspectiveProcessor::rotations() const {
    return cropProcessor()->rotations();
}
void QVCropAndPerspectiveProcessor::setRotations(std::int64_t rotations) {
    changeValue("rotations", [&] { cropProcessor()->setRotations(rotations); });
}

// Defines the value, minimum, maximum and default getters for a property that has the same name in
// the perspective processor.
#define QV_PERSPECTIVE_FORWARD(name, Name)                       \
    double QVCropAndPerspectiveProcessor::name() const {         \
        return perspectiveProcessor_->name();                    \
    }                                                            \
    double QVCropAndPerspectiveProcessor::min##Name() const {    \
        return perspectiveProcessor_->min##Name();               \
    }                                                            \
    double QVCropAndPerspectiveProcessor::max##Name() const {    \
        return perspectiveProcessor_->max##Name();               \
    }                                                            \
    double QVCropAndPerspectiveProcessor::default##Name() const {\
        return perspectiveProcessor_->default##Name();           \
    }

// Takes the engine's setter as a separate argument because the names can differ:
// setPerspectiveHorizontal calls setHorizontal.
#define QV_PERSPECTIVE_SETTER(Name, Key, EngineSetter)                                               \
    void QVCropAndPerspectiveProcessor::set##Name(double value) {                                    \
        changeValue(Key, [&] { perspectiveProcessor_->EngineSetter(value); });                       \
    }

// The perspective getters are written out because the engine calls these values horizontal and
// vertical, which the forwarding macro cannot map.
double QVCropAndPerspectiveProcessor::perspectiveHorizontal() const {
    return perspectiveProcessor_->horizontal();
}
double QVCropAndPerspectiveProcessor::minPerspectiveHorizontal() const {
    return perspectiveProcessor_->minHorizontal();
}
double QVCropAndPerspectiveProcessor::maxPerspectiveHorizontal() const {
    return perspectiveProcessor_->maxHorizontal();
}
double QVCropAndPerspectiveProcessor::defaultPerspectiveHorizontal() const {
    return perspectiveProcessor_->defaultHorizontal();
}
double QVCropAndPerspectiveProcessor::perspectiveVertical() const {
    return perspectiveProcessor_->vertical();
}
double QVCropAndPerspectiveProcessor::minPerspectiveVertical() const {
    return perspectiveProcessor_->minVertical();
}
double QVCropAndPerspectiveProcessor::maxPerspectiveVertical() const {
    return perspectiveProcessor_->maxVertical();
}
double QVCropAndPerspectiveProcessor::defaultPerspectiveVertical() const {
    return perspectiveProcessor_->defaultVertical();
}
QV_PERSPECTIVE_FORWARD(rotationAngle, RotationAngle)
QV_PERSPECTIVE_FORWARD(distortion, Distortion)
QV_PERSPECTIVE_SETTER(PerspectiveHorizontal, "perspectiveHorizontal", setHorizontal)
QV_PERSPECTIVE_SETTER(PerspectiveVertical, "perspectiveVertical", setVertical)
QV_PERSPECTIVE_SETTER(RotationAngle, "rotationAngle", setRotationAngle)
QV_PERSPECTIVE_SETTER(Distortion, "distortion", setDistortion)

#undef QV_PERSPECTIVE_FORWARD
#undef QV_PERSPECTIVE_SETTER

std::string QVCropAndPerspectiveProcessor::presentableRotationAngle() const {
    // The angle is in radians and is rounded to whole degrees: 0.1 is about 5.73 degrees and shows
    // as 6. Rounding to an integer also means a tiny negative angle shows as 0 without a minus
    // sign.
    const long degrees = std::lround(rotationAngle() / M_PI * 180);
    return std::to_string(degrees) + "\u00B0";
}

// ---- Bounds ----

pf::Size QVCropAndPerspectiveProcessor::size() const {
    // Measures the perspective pass's texture, not the output, which after an applied crop is the
    // smaller cropped texture.
    if (!intermediateTexture_) return {0, 0};
    const cv::Size2d s = intermediateTexture_->size();
    return {s.width, s.height};
}
double QVCropAndPerspectiveProcessor::minLeft() const {
    // The bounding rectangle is in units of the texture and can reach past its edges, so it is
    // clamped before scaling. With a width of 1000, an origin of 0.05 gives 50 and one of -0.1
    // gives 0.
    return std::max(perspectiveProcessor_->boundingRect().origin.x, 0.0) * width();
}
double QVCropAndPerspectiveProcessor::minTop() const {
    return std::max(perspectiveProcessor_->boundingRect().origin.y, 0.0) * height();
}
double QVCropAndPerspectiveProcessor::maxRight() const {
    const pf::Rect b = perspectiveProcessor_->boundingRect();
    // The far edge is clamped to 1 in the same way: an origin of 0.05 and a width of 0.8 give 850
    // for a texture 1000 wide.
    return std::min(b.origin.x + b.size.width, 1.0) * width();
}
double QVCropAndPerspectiveProcessor::maxBottom() const {
    const pf::Rect b = perspectiveProcessor_->boundingRect();
    return std::min(b.origin.y + b.size.height, 1.0) * height();
}

bool QVCropAndPerspectiveProcessor::isPointInTexture(pf::Point point) const {
    // Takes a point in texture pixels and divides it by the size, because the perspective
    // processor tests unit coordinates.
    return perspectiveProcessor_->pointInTexture({point.x / width(), point.y / height()});
}

pf::Point QVCropAndPerspectiveProcessor::centerOfMass() const {
    const MVVector2 tl = perspectiveProcessor_->topLeft(), br = perspectiveProcessor_->bottomRight();
    const MVVector2 bl = perspectiveProcessor_->bottomLeft(), tr = perspectiveProcessor_->topRight();
    // Uses the midpoint of the shorter diagonal, compared in unit coordinates; a tie takes bottom
    // left to top right. With corners (0, 0), (0.8, 0), (1, 1) and (0, 0.6) the diagonals measure
    // about 1.41 and 1.0, so the midpoint is (0.4, 0.3), or (400, 150) in a 1000 by 500 texture.
    const bool first = perspectiveDistance(tl, br) < perspectiveDistance(bl, tr);
    const MVVector2 a = first ? tl : bl, b = first ? br : tr;
    return {(double(a.x) + double(b.x)) / 2 * width(), (double(a.y) + double(b.y)) / 2 * height()};
}

void QVCropAndPerspectiveProcessor::resetCropRectangle() {
    const pf::Point c = centerOfMass();
    const double m = minRectangleSize().width;
    const double r = ratio();
    // Starts from a small rectangle whose shorter side is the minimum width. For a minimum of 50,
    // ratio 1.5 gives 75 by 50, ratio 0.5 gives 50 by 100, and ratio 0, meaning free, gives 50 by
    // 50. It is centred on centerOfMass and then grown by the expansion that matches the ratio.
    const pf::Size start = r > 1 ? pf::Size{m * r, m} : r > 0 ? pf::Size{m, m / r} : pf::Size{m, m};
    setCropRectangle(MVRect{c.x - start.width / 2, c.y - start.height / 2, start.width, start.height});
    if (r == 0)
        expandCropRectangleForFreeRatio();
    else
        expandCropRectangleForFixedRatio();
}
