/*
 * Keeps a crop rectangle inside the picture while callers drag it, lock its ratio, or restore it
 * from a stored model. The rectangle lives in the engine crop processor; the methods here read it
 * back, work out a new one and hand it over through one unchecked write. Outside callers pass a
 * checked setter, whereas drags clamp their target first and model restores use a looser test.
 * Limits come from the size of the current output texture, so a process has to run before a
 * rectangle is judged against them. Preset and inverse flag together give the ratio, where 0 means
 * unlocked.
 */
#include "app/features/geometry/crop/QVCropProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVCropProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"

namespace {

// Indexed directly by the preset's value, so the order must match QVCropRatio: QVCropRatio4x3 has
// value 3 and finds 4.0 / 3.0. A new preset needs an entry at the same position here, because the
// array size also decides which values count as valid.
constexpr std::array<double, 8> kCropRatioTable = {0, 1, 1.25, 4.0 / 3.0, 1.5, 1.6, 16.0 / 9.0, 2.35};
// An absolute difference in width / height, not a percentage, so it is relatively stricter for
// wide ratios than for narrow ones.
constexpr double kCropRatioTolerance = 0.05;
// Growth starts with steps of a thirtieth of a side, so thirty rounds are enough for an edge to
// cross the whole picture, and the loops end even if nothing can move.
constexpr int kCropExpansionRounds = 30;

// Clamps between two limits taken in either order.
double cropClampEither(double value, double a, double b) {
    // std::clamp is undefined when its low limit exceeds its high one. The limits here are
    // computed from the current rectangle and can cross, so they are sorted first.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

// Crop rectangles are compared and moved standardised.
MVRect standardizedCropRect(const MVRect& rect) {
    return MVRect::fromRect(rect.rect().standardized());
}

} // namespace

QVCropProcessor::QVCropProcessor(std::shared_ptr<MVTexture> input) {
    // Checked before the move below, which leaves the parameter empty.
    MVParameterAssert(input, "input");
    // The preset is stored before the engine processor exists, so no reset happens here.
    ratioPreset_ = QVCropRatio(QVCropRatioFree);
    updateRatio();
    inputTexture_ = std::move(input);
    // A virtual call made during construction runs this class's version, not a subclass override.
    // It reads inputTexture_, which must therefore be set first.
    cropProcessor_ = createCropProcessor();
    setOutputTexture(cropProcessor_->outputTexture());
}

QVCropProcessor::~QVCropProcessor() = default;

std::shared_ptr<MVCropProcessor> QVCropProcessor::createCropProcessor() {
    auto processor = std::make_shared<MVCropProcessor>(inputTexture_);
    processor->process();
    return processor;
}

double QVCropProcessor::ratioForPreset(const QVCropRatio& preset) {
    return preset.value() < kCropRatioTable.size() ? kCropRatioTable[preset.value()] : 0;
}

pf::Status QVCropProcessor::validateRatioPreset(const QVCropRatio& preset) {
    if (preset.value() < kCropRatioTable.size()) return {};
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "Unknown crop ratio value " + std::to_string(preset.value()));
}

// ---- Processing ----

void QVCropProcessor::process() {
    preprocess();
    if (applyCrop_)
        processAndApplyCrop();
    else
        processWithoutApplyingCrop();
}

void QVCropProcessor::processAndApplyCrop() {
    cropProcessor_->setApplyCrop(true);
    cropProcessor_->process();
    setOutputTexture(cropProcessor_->outputTexture());
}

void QVCropProcessor::processWithoutApplyingCrop() {
    cropProcessor_->process();
    // The same texture object can be rendered into again; the property is then left alone and only
    // a different object goes through changeValue.
    if (cropProcessor_->outputTexture() != outputTexture_)
        setOutputTexture(cropProcessor_->outputTexture());
}

void QVCropProcessor::setOutputTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("outputTexture", [&] { outputTexture_ = std::move(texture); });
}

void QVCropProcessor::setInputModel(const pf::Dictionary& model) {
    MVImageProcessor::setInputModel(model);
    // The working size can follow the other keys: process before the rectangle is put back.
    process();
    restoreCropRectangle(model.get(pf::Value("cropRectangle")));
}

void QVCropProcessor::resetInputModelExceptKeys(const std::vector<std::string>& exceptKeys) {
    // Read before the base reset, because putting ratioPreset back to its default can itself reset
    // the rectangle.
    const MVRect kept = cropRectangle();
    MVImageProcessor::resetInputModelExceptKeys(exceptKeys);
    process();
    const bool keepRectangle = std::find(exceptKeys.begin(), exceptKeys.end(), "cropRectangle") != exceptKeys.end();
    // The kept rectangle is tested after process(), against the limits of the new output, and may
    // no longer fit them.
    if (keepRectangle && isRestorableCropRectangle(kept))
        writeCropRectangle(kept);
    else
        writeCropRectangle(defaultCropRectangle());
}

void QVCropProcessor::restoreCropRectangle(const pf::Value& stored) {
    const MVRect rect = MVRectValue(stored);
    if (isRestorableCropRectangle(rect)) {
        writeCropRectangle(rect);
        return;
    }
    MVLogError("Stored crop rectangle (%g, %g, %g, %g) does not fit the %g x %g picture; using the default",
               rect.x, rect.y, rect.width, rect.height, width(), height());
    writeCropRectangle(defaultCropRectangle());
}

bool QVCropProcessor::isRestorableCropRectangle(const MVRect& rect) const {
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return false;
    // Standardising first lets a rectangle with negative sides pass. In a 1000 x 750 picture,
    // {900, 700, -300, -200} is judged as {600, 500, 300, 200}, which ends at 900 and 700 and is
    // accepted.
    const MVRect r = standardizedCropRect(rect);
    if (r.width < 1 || r.height < 1) return false;
    return r.x >= minLeft() && r.y >= minTop() && r.x + r.width <= maxRight() && r.y + r.height <= maxBottom();
}

// ---- Input model ----

void QVCropProcessor::setRatioPreset(QVCropRatio preset) {
    MVParameterAssert(validateRatioPreset(preset).ok(), "ratioPreset");
    // Choosing the current preset again returns here, so the user's rectangle survives.
    if (preset == ratioPreset_) return;
    changeValue("ratioPreset", [&] { ratioPreset_ = preset; });
    // The ratio has to change before the reset, since the checked setter used by
    // resetCropRectangle compares against ratio_.
    updateRatio();
    if (cropProcessor_) resetCropRectangle();
}

void QVCropProcessor::setInverseRatio(bool inverseRatio, bool resetCropRectangleToo) {
    if (inverseRatio == inverseRatio_) return;
    changeValue("inverseRatio", [&] { inverseRatio_ = inverseRatio; });
    updateRatio();
    if (resetCropRectangleToo && cropProcessor_) resetCropRectangle();
}

void QVCropProcessor::updateRatio() {
    double ratio = ratioForPreset(ratioPreset_);
    // Free stays 0 whatever the flag says, which also avoids dividing by zero. A 4:3 preset turns
    // from 1.333 into 0.75.
    if (inverseRatio_ && ratio != 0) ratio = 1 / ratio;
    setRatio(ratio);
}

void QVCropProcessor::setRatio(double ratio) {
    MVParameterAssert(ratio >= 0, "ratio >= 0");
    ratio_ = ratio;
}

MVRect QVCropProcessor::cropRectangle() const {
    return cropProcessor_ ? cropProcessor_->cropRectangle() : MVRect{};
}

MVRect QVCropProcessor::defaultCropRectangle() const {
    const pf::Size s = size();
    return MVRect{0, 0, s.width, s.height};
}

void QVCropProcessor::writeCropRectangle(const MVRect& rect) {
    // Without an engine processor there is nowhere to keep a rectangle, so the write is ignored
    // and cropRectangle() goes on returning an empty one.
    if (!cropProcessor_) return;
    changeValue("cropRectangle", [&] {
        auto status = cropProcessor_->setCropRectangle(rect);
        // A refusal is only logged. Callers get no result and have to read cropRectangle() to
        // learn what took effect.
        if (!status.ok()) MVLogError("Crop rectangle refused: %s", qv_errorCauseDescription(status.error()).c_str());
    });
}

void QVCropProcessor::setCropRectangle(const MVRect& rect) {
    const pf::Size minimum = minRectangleSize();
    const MVRect r = standardizedCropRect(rect);
    // This test is needed for not-a-number values: each rejecting comparison below is false for
    // them, so they would otherwise reach the engine.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) return;
    // The minimum is at least 1, so this line also keeps the height from being zero in the ratio
    // division below.
    if (r.width < minimum.width || r.height < minimum.height) return;
    if (r.x < minLeft() || r.y < minTop()) return;
    if (r.x + r.width > maxRight() || r.y + r.height > maxBottom()) return;
    // With 4:3 locked, 400 x 290 gives 1.379, which is 0.046 off and passes; 400 x 285 gives
    // 1.404, which is 0.07 off and is dropped.
    if (ratio_ != 0 && std::abs(r.width / r.height - ratio_) > kCropRatioTolerance) return;
    // The rectangle is stored as given, not standardised. Negative sides do no harm to the edge
    // getters, which take the smaller or larger of the two ends.
    writeCropRectangle(rect);
}

// ---- Derived ----

double QVCropProcessor::top() const {
    const MVRect r = cropRectangle();
    return std::min(r.y, r.y + r.height);
}
double QVCropProcessor::left() const {
    const MVRect r = cropRectangle();
    return std::min(r.x, r.x + r.width);
}
double QVCropProcessor::right() const {
    const MVRect r = cropRectangle();
    return std::max(r.x, r.x + r.width);
}
double QVCropProcessor::bottom() const {
    const MVRect r = cropRectangle();
    return std::max(r.y, r.y + r.height);
}

pf::Size QVCropProcessor::size() const {
    // With no output yet the size is zero, and so are the default right and bottom limits.
    if (!outputTexture_) return {0, 0};
    const cv::Size2d s = outputTexture_->size();
    return {s.width, s.height};
}

pf::Size QVCropProcessor::minRectangleSize() const {
    // A 1000 x 750 picture gives a side of 200. The floor of 1 keeps the minimum above zero for
    // tiny or absent pictures.
    const double side = std::max(1.0, 0.2 * std::max(width(), height()));
    return {side, side};
}

MVVector2 QVCropProcessor::deltaFromMinimalRectSize() const {
    // Negative components mean the rectangle is larger than the minimum: 400 x 300 against a
    // minimum of 200 gives (-200, -100), the room left for shrinking.
    const pf::Size minimum = minRectangleSize();
    return MVVector2{static_cast<float>(minimum.width - (right() - left())),
                     static_cast<float>(minimum.height - (bottom() - top()))};
}

// ---- Unchecked writes and moves ----

void QVCropProcessor::setTop(double top) {
    // The opposite edge stays fixed and the size absorbs the change: moving top from 100 to 50
    // with bottom at 400 grows the height from 300 to 350. The parameter hides the method of the
    // same name, here and in the three setters below.
    const double b = bottom();
    writeCropRectangle(MVRect{left(), top, right() - left(), b - top});
}
void QVCropProcessor::setLeft(double left) {
    const double r = right();
    writeCropRectangle(MVRect{left, top(), r - left, bottom() - top()});
}
void QVCropProcessor::setRight(double right) {
    writeCropRectangle(MVRect{left(), top(), right - left(), bottom() - top()});
}
void QVCropProcessor::setBottom(double bottom) {
    writeCropRectangle(MVRect{left(), top(), right() - left(), bottom - top()});
}

void QVCropProcessor::moveTopTowards(double target) {
    // Moving one edge alone would change width / height and break a locked ratio.
    if (ratio_ != 0) return;
    // With bottom at 400 and a minimum of 200, top may lie between 0 and 200, so a target of 350
    // stops at 200.
    setTop(cropClampEither(target, minTop(), bottom() - minRectangleSize().height));
}
void QVCropProcessor::moveLeftTowards(double target) {
    if (ratio_ != 0) return;
    setLeft(cropClampEither(target, minLeft(), right() - minRectangleSize().width));
}
void QVCropProcessor::moveRightTowards(double target) {
    if (ratio_ != 0) return;
    setRight(cropClampEither(target, left() + minRectangleSize().width, maxRight()));
}
void QVCropProcessor::moveBottomTowards(double target) {
    if (ratio_ != 0) return;
    setBottom(cropClampEither(target, top() + minRectangleSize().height, maxBottom()));
}

void QVCropProcessor::moveCornerWithFixedRatio(pf::Point target, int dirX, int dirY) {
    // The corner may only travel along the unit vector (dx, dy), whose sides have the locked
    // ratio. For 4:3, n is 5/3 and the vector is (0.8, 0.6) times the outward signs.
    const float r = static_cast<float>(ratio_);
    const float n = std::sqrt(r * r + 1.0f);
    const float dx = dirX * r / n;
    const float dy = dirY * 1.0f / n;
    const MVVector2 delta = deltaFromMinimalRectSize();
    // Travel t is positive outwards. The larger quotient is the side that reaches its minimum
    // first: deltas (-200, -100) give -250 and -166.7, so shrinking stops at -166.7, with 266.7 x
    // 200 left.
    const double lower = std::max(delta.x / std::abs(dx), delta.y / std::abs(dy));
    const double roomX = dirX < 0 ? left() - minLeft() : maxRight() - right();
    const double roomY = dirY < 0 ? top() - minTop() : maxBottom() - bottom();
    // The axis that runs out of room first limits the growth of both, otherwise the ratio would
    // break at the border.
    const double upper = std::min(roomX / std::abs(dx), roomY / std::abs(dy));
    const pf::Point corner{dirX < 0 ? left() : right(), dirY < 0 ? top() : bottom()};
    // Projects the drag onto the diagonal. Pulling the bottom right corner 100 to the right and 0
    // down gives t0 = 80, so the corner moves by (64, 48).
    const float t0 = static_cast<float>(target.x - corner.x) * dx + static_cast<float>(target.y - corner.y) * dy;
    const double t = cropClampEither(t0, lower, upper);
    const pf::Point moved{corner.x + t * dx, corner.y + t * dy};
    const pf::Point opposite{dirX < 0 ? right() : left(), dirY < 0 ? bottom() : top()};
    writeCropRectangle(MVRect{std::min(moved.x, opposite.x), std::min(moved.y, opposite.y),
                              std::abs(opposite.x - moved.x), std::abs(opposite.y - moved.y)});
}

void QVCropProcessor::moveTopLeftTowards(pf::Point target) {
    if (ratio_ != 0) return moveCornerWithFixedRatio(target, -1, -1);
    // With a free ratio the two edges are clamped and written one after the other, so one corner
    // drag makes two rectangle writes.
    moveLeftTowards(target.x);
    moveTopTowards(target.y);
}
void QVCropProcessor::moveTopRightTowards(pf::Point target) {
    if (ratio_ != 0) return moveCornerWithFixedRatio(target, 1, -1);
    moveRightTowards(target.x);
    moveTopTowards(target.y);
}
void QVCropProcessor::moveBottomLeftTowards(pf::Point target) {
    if (ratio_ != 0) return moveCornerWithFixedRatio(target, -1, 1);
    moveLeftTowards(target.x);
    moveBottomTowards(target.y);
}
void QVCropProcessor::moveBottomRightTowards(pf::Point target) {
    if (ratio_ != 0) return moveCornerWithFixedRatio(target, 1, 1);
    moveRightTowards(target.x);
    moveBottomTowards(target.y);
}

void QVCropProcessor::moveCenterTowards(pf::Point target) {
    const pf::Point c = center();
    // Each axis is limited separately, so a rectangle pressed against one border can still slide
    // along it. With left 700, right 900 and a limit of 1000, a request of +250 becomes +100.
    const double ox = cropClampEither(target.x - c.x, minLeft() - left(), maxRight() - right());
    const double oy = cropClampEither(target.y - c.y, minTop() - top(), maxBottom() - bottom());
    writeCropRectangle(MVRect{left() + ox, top() + oy, right() - left(), bottom() - top()});
}

// ---- Inside tests ----

bool QVCropProcessor::isPointInTexture(pf::Point point) const {
    // Borders count as inside, so an edge lying exactly on a limit passes.
    return point.x >= minLeft() && point.x <= maxRight() && point.y >= minTop() && point.y <= maxBottom();
}
bool QVCropProcessor::isInsideTextureWithTop(double y) const {
    // Both ends and the middle of the edge are asked, since isPointInTexture is virtual and an
    // override may describe something other than an upright rectangle.
    return isPointInTexture({left(), y}) && isPointInTexture({right(), y}) && isPointInTexture({center().x, y});
}
bool QVCropProcessor::isInsideTextureWithBottom(double y) const {
    return isInsideTextureWithTop(y);
}
bool QVCropProcessor::isInsideTextureWithLeft(double x) const {
    return isPointInTexture({x, top()}) && isPointInTexture({x, bottom()}) && isPointInTexture({x, center().y});
}
bool QVCropProcessor::isInsideTextureWithRight(double x) const {
    return isInsideTextureWithLeft(x);
}
bool QVCropProcessor::isInsideTextureWithTopLeft(pf::Point p) const {
    return isInsideTextureWithTop(p.y) && isInsideTextureWithLeft(p.x);
}
bool QVCropProcessor::isInsideTextureWithTopRight(pf::Point p) const {
    return isInsideTextureWithTop(p.y) && isInsideTextureWithRight(p.x);
}
bool QVCropProcessor::isInsideTextureWithBottomLeft(pf::Point p) const {
    return isInsideTextureWithBottom(p.y) && isInsideTextureWithLeft(p.x);
}
bool QVCropProcessor::isInsideTextureWithBottomRight(pf::Point p) const {
    return isInsideTextureWithBottom(p.y) && isInsideTextureWithRight(p.x);
}

// ---- Reset and growth ----

void QVCropProcessor::resetCropRectangle() {
    setCropRectangle(MVRect{minLeft(), minTop(), maxRight() - minLeft(), maxBottom() - minTop()});
}

void QVCropProcessor::expandCropRectangleForFreeRatio() {
    float sx = static_cast<float>(width() / 30);
    float sy = static_cast<float>(height() / 30);
    for (int round = 0; round < kCropExpansionRounds; ++round) {
        bool moved = false;
        // Both conditions matter: a subclass can override the point test and the limit
        // independently. Each accepted edge is written at once, so the following tests already see
        // the larger rectangle.
        if (const double c = top() - sy; isInsideTextureWithTop(c) && c >= minTop()) {
            setTop(c);
            moved = true;
        }
        if (const double c = left() - sx; isInsideTextureWithLeft(c) && c >= minLeft()) {
            setLeft(c);
            moved = true;
        }
        if (const double c = right() + sx; isInsideTextureWithRight(c) && c <= maxRight()) {
            setRight(c);
            moved = true;
        }
        if (const double c = bottom() + sy; isInsideTextureWithBottom(c) && c <= maxBottom()) {
            setBottom(c);
            moved = true;
        }
        if (!moved) {
            // Steps shrink only in a round where all four edges refuse. In a picture 900 wide, a
            // left edge at 310 goes in steps of 30 down to 10, then 30 and 15 are refused and 7.5
            // brings it to 2.5.
            sx /= 2;
            sy /= 2;
        }
    }
}

void QVCropProcessor::expandCropRectangleForFixedRatio() {
    const double r = ratio_;
    const double n = std::sqrt(r * r + 1);
    const double s = std::max(width(), height()) / 30;
    // The step has length s along the ratio's diagonal: for 900 x 600 at 4:3, s is 30 and the
    // corner moves by 24 and 18. Being on that diagonal already, it loses nothing in the
    // projection of the corner move.
    const double fx = s * r / n;
    const double fy = s / n;
    for (int round = 0; round < kCropExpansionRounds; ++round) {
        // Steps are not halved here, so a corner stays put when a full step does not fit, and a
        // gap smaller than one step can remain.
        if (const pf::Point c{left() - fx, top() - fy}; isInsideTextureWithTopLeft(c)) moveTopLeftTowards(c);
        if (const pf::Point c{right() + fx, top() - fy}; isInsideTextureWithTopRight(c)) moveTopRightTowards(c);
        if (const pf::Point c{left() - fx, bottom() + fy}; isInsideTextureWithBottomLeft(c)) moveBottomLeftTowards(c);
        if (const pf::Point c{right() + fx, bottom() + fy}; isInsideTextureWithBottomRight(c))
            moveBottomRightTowards(c);
    }
}
