/*
 * Paints a stroke as a row of textured square dabs and saves or restores the random generators
 * behind it. A segment becomes evenly spaced points, the points become rotated squares in
 * framebuffer pixels, the optional effects alter those squares, and the drawer paints them; the
 * caller gets them back as fractions of the framebuffer. Texture, program and drawer are shared by
 * all these steps, and the program's uniforms hold the current paint, so property changes and
 * coloured drawing both write them. A stroke has to begin with startNewStrokeAtPoint, which
 * settles the angle and the size reference that its segments then read.
 */
#include "MVEngine/painting/MVBrush.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrushFsh.h"
#include "MVEngine/painting/MVBrushVsh.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVScreenPhysical.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Screen.h"

// The order matters: createDrawer asserts that texture and program are already stored. Property
// setters called from setBrushDefaults reach updateProgramForCurrentProperties while both program
// and drawer are still null, which it tolerates, so the final call is what first writes the
// uniforms and render state.
void MVBrush::initWithRandom(std::shared_ptr<MVRandom> random) {
    MVParameterAssert(random != nullptr);
    setBrushDefaults();
    setRandom(std::move(random));
    setTexture(createTexture());
    setProgram(createProgram());
    setDrawer(createDrawer());
    updateProgramForCurrentProperties();
}

void MVBrush::setBrushDefaults() {
    const auto screen = pf::Screen::mainScreen();
    const double pointsPerInch =
        mv_pointsPerInchForPixelsPerInch(*screen, mv_pixelsPerInch(*pf::Device::currentDevice()));
    // The dab is 0.63 inch wide on screen: inches to points, then points to native pixels, with
    // the fraction cut off. At 163 points per inch and a native scale of 2 this gives 163 * 0.63 *
    // 2 = 205.38, stored as 205.
    setBaseDiameter(static_cast<unsigned>(pointsPerInch * 0.63 * screen->nativeScale()));
}

std::shared_ptr<MVTexture> MVBrush::createTexture() {
    // One full-value pixel stretches over the whole dab, which makes it an evenly filled square.
    return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
}

std::shared_ptr<MVProgram> MVBrush::createProgram() {
    return MVProgram::programWithSources(MVBrushVsh::source(), MVBrushFsh::source());
}

std::shared_ptr<MVRectDrawer> MVBrush::createDrawer() {
    MVAssert(texture());
    MVAssert(program());
    return MVRectDrawer::drawerWithProgram(program(), texture());
}

MVRenderState MVBrush::dabRenderState() const {
    return MVRenderState::sourceOver();
}

void MVBrush::updateProgramForCurrentProperties() {
    // Both null checks are needed because bounded setters call this during construction, before
    // drawer and program exist.
    if (drawer_) drawer_->setRenderState(dabRenderState());
    if (!program_) return;
    (*program_).setObjectForKeyedSubscript(pf::Value(flow()), MVBrushFsh::flow());
    (*program_).setObjectForKeyedSubscript(pf::Value(opacity()), MVBrushFsh::opacity());
    (*program_).setObjectForKeyedSubscript(pf::Value::fromStruct(intensity()), MVBrushFsh::intensity());
}

// fmod keeps the sign of its input, so a negative remainder is moved up by one turn: -π/2 becomes
// 3π/2, and 5π becomes π. Reducing before the bounds check lets callers pass angles outside one
// turn.
void MVBrush::setAngle(double value) {
    constexpr double turn = 2 * std::numbers::pi;
    double reduced = std::fmod(value, turn);
    if (reduced < 0) reduced += turn;
    changeValue("angle", [&] { _verifyAndSetAngle(reduced); });
}

void MVBrush::setTexture(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(!texture || texture->components() == MVGLPixelComponentsR);
    installTexture(std::move(texture));
}

void MVBrush::installTexture(std::shared_ptr<MVTexture> texture) {
    texture_ = std::move(texture);
    // Clearing the texture leaves the drawer with its former source; drawRects tests texture_
    // itself, so that source is not painted.
    if (drawer_ && texture_) drawer_->setSourceTexture(texture_);
}

void MVBrush::startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) {
    if (randomAnglePerStroke()) setAngle(random()->randomDoubleBetween(0, 2 * std::numbers::pi));
    // The point is kept by pointer and read again for later segments, so their dabs keep the size
    // this point gives.
    if (forceConsistentScaleDuringStroke()) pointForConsistentScale_ = point;
    updateProgramForCurrentProperties();
}

double MVBrush::touchScaleFactorForPoint(const MVPainterPoint& point) {
    if (!touchRadiusMapper_) return 1;
    return touchRadiusMapper_->scaleForTouchRadius(point.touchRadius(), point.touchRadiusTolerance());
}

double MVBrush::scaleFactorForPoint(const MVPainterPoint& point) {
    MVParameterAssert(point.zoomScale() > 0);
    // Dividing by the zoom keeps the dab the same size on screen: at zoom 4 it covers a quarter of
    // the content pixels across.
    return touchScaleFactorForPoint(point) / point.zoomScale();
}

double MVBrush::diameterForPoint(const MVPainterPoint& point) {
    // The floor of 2 pixels keeps dabs visible at high zoom. With base diameter 200 and scale 1,
    // zoom 4 gives 50, while zoom 200 would give 1 and is raised to 2.
    return std::max(2.0, scaleFactorForPoint(point) * (baseDiameter() * scale()));
}

double MVBrush::diameterForStrokeSegment(const MVPainterStrokeSegment& segment) {
    if (forceConsistentScaleDuringStroke() && pointForConsistentScale_)
        return diameterForPoint(*pointForConsistentScale_);
    // Without a fixed reference, the start point sets one diameter for the whole segment, so size
    // changes between segments and not inside one.
    return diameterForPoint(*segment.startPoint());
}

std::vector<std::shared_ptr<MVPainterPoint>> MVBrush::pointsForStrokeSegment(
    const MVPainterStrokeSegment& segment, const std::shared_ptr<MVPainterPoint>& previousPoint) {
    // The spacing depends on the diameter, so one value is taken up front for both the interval
    // and the dabs. A length or diameter that is infinite or not a number places no dabs.
    const double diameter = diameterForStrokeSegment(segment);
    const double length = segment.length();
    if (!std::isfinite(length) || !std::isfinite(diameter)) return {};
    // However long the segment, its dabs stay bounded: past the cap they spread out evenly.
    const double interval = std::max({1.0, diameter * spacing(), length / static_cast<double>(kMaximalDabsPerSegment)});
    // Carries the spacing across the segment border. With interval 5, a last dab at distance 98
    // and a segment starting at 100, the offset is 5 + (98 - 100) = 3, so the next dab falls at
    // 103. If the gap already exceeds the interval, the offset is 0. Both distances must be
    // measured from the start of the same stroke.
    const double offset =
        previousPoint ? std::max(0.0, interval + (previousPoint->distanceFromStart() - segment.distanceFromStart()))
                      : 0.0;
    auto points = segment.pointsWithInterval(interval, offset);
    for (const auto& point : points) point->setDiameter(diameter);
    return points;
}

MVRotatedRects MVBrush::drawStrokeSegment(const MVPainterStrokeSegment& segment,
                                          const std::shared_ptr<MVPainterPoint>& previousPoint,
                                          const std::shared_ptr<MVFbo>& fbo,
                                          std::shared_ptr<MVPainterPoint>* lastDrawnPoint) {
    auto points = pointsForStrokeSegment(segment, previousPoint);
    // Written before the early return below, so the caller's pointer is also reset when the
    // segment is too short to hold a dab. The caller must then keep its earlier point to pass as
    // previousPoint next time.
    if (lastDrawnPoint) *lastDrawnPoint = points.empty() ? nullptr : points.back();
    MVRotatedRects rects;
    rects.reserve(points.size());
    for (const auto& point : points)
        rects.push_back(MVRotatedRect::squareWithCenter(point->contentPosition(), point->diameter(), angle()));
    if (rects.empty()) return {};
    return applyEffectsAndDrawRects(rects, fbo);
}

MVRotatedRects MVBrush::drawPoint(const MVPainterPoint& point, const std::shared_ptr<MVFbo>& fbo) {
    return applyEffectsAndDrawRects(
        {MVRotatedRect::squareWithCenter(point.contentPosition(), diameterForPoint(point), angle())}, fbo);
}

MVRotatedRects MVBrush::applyEffectsAndDrawRects(const MVRotatedRects& rects, const std::shared_ptr<MVFbo>& fbo) {
    const cv::Size2d size = fbo->size();
    MVRotatedRects target = targetRectsWithEffectsFromRects(rects, size);
    // Counted from the target rects, not the incoming ones, because an effect may return a
    // different number and drawing pairs the two lists by index.
    MVRotatedRects source = sourceRectsWithCount(target.size());
    drawRects(target, fbo, source);
    return normalizedRects(target, size);
}

MVRotatedRects MVBrush::targetRectsWithEffectsFromRects(const MVRotatedRects& rects, cv::Size2d framebufferSize) {
    // This copies pointers, not rects: if neither scatter nor shape dynamics supplies new rects,
    // the colours set below land on the caller's own objects.
    MVRotatedRects result = rects;
    if (const auto& scatter = scatterEffect()) result = scatter->scatteredRectsFromRects(result);
    if (const auto& shape = shapeDynamicsEffect()) result = shape->dynamicRectsFromRects(result);
    if (const auto& color = colorDynamicsEffect()) {
        // Colour comes last, and from normalised rects, because the effect may look colours up in
        // a texture by the dab's final place. It returns one colour per rect in the same order,
        // which the loop relies on.
        const auto colors =
            color->colorsFromRects(normalizedRects(result, framebufferSize), mv_colorWithMVVector(intensity()));
        for (std::size_t i = 0; i < result.size(); ++i) result[i]->setColor(colors[i]);
    }
    return result;
}

MVRotatedRects MVBrush::sourceRectsWithCount(std::size_t count) {
    // Every dab samples the whole texture: one rect, shared (the drawers only read source rects).
    const cv::Size2d size = texture_ ? texture_->size() : cv::Size2d(0, 0);
    return MVRotatedRects(count, MVRotatedRect::rect(pf::Rect::make(0, 0, size.width, size.height)));
}

void MVBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                        const MVRotatedRects& sourceRects) {
    if (!texture_ || targetRects.empty()) return;
    // The first rect decides for the whole batch, since colour dynamics colours all rects or none.
    // A mixed list that starts with an uncoloured rect would be drawn entirely in the brush's
    // intensity.
    if (targetRects.front()->color()) {
        drawColoredRects(targetRects, fbo, sourceRects);
        return;
    }
    drawer_->drawRotatedRects(targetRects, fbo, sourceRects);
}

void MVBrush::drawColoredRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                               const MVRotatedRects& sourceRects) {
    MVParameterAssert(targetRects.size() == sourceRects.size());
    const cv::Size2d size = fbo->size();
    fbo->bindAndDraw([&] {
        // Colour is a uniform, constant within a draw call, so coloured dabs need a draw each
        // instead of one batch. The framebuffer is bound just once around the loop.
        for (std::size_t i = 0; i < targetRects.size(); ++i) {
            const auto& color = targetRects[i]->color();
            const MVVector4 value = color ? mv_mvVector(*color) : intensity();
            program_->setObjectForKeyedSubscript(pf::Value::fromStruct(value), MVBrushFsh::intensity());
            drawer_->drawRotatedRectInFramebufferWithSize(targetRects[i], size, sourceRects[i]);
        }
    });
    // Later uncoloured dabs paint with the brush's own value again, not the last dab's colour.
    program_->setObjectForKeyedSubscript(pf::Value::fromStruct(intensity()), MVBrushFsh::intensity());
}

std::shared_ptr<MVRotatedRect> MVBrush::normalizeRect(const MVRotatedRect& rect, cv::Size2d size) {
    const pf::Point center = rect.center();
    const pf::Size rectSize = rect.rect().size;
    auto normalized =
        MVRotatedRect::rectWithCenter({center.x / size.width, center.y / size.height},
                                      {rectSize.width / size.width, rectSize.height / size.height}, rect.angle());
    // The dab is turned in pixels. On a framebuffer that is not square, scaling the axes apart does
    // not commute with the turn: the corners and the transform are those of the turned rectangle in
    // pixels, scaled, so that the bounding rect covers every pixel the dab painted.
    const pf::AffineTransform toPixels = pf::AffineTransform::makeScale(size.width, size.height);
    const pf::AffineTransform toFractions = pf::AffineTransform::makeScale(1 / size.width, 1 / size.height);
    // Read from left to right: fractions to pixels, the turn, then back to fractions. A 100 pixel
    // square turned by 45° reaches 70.7 pixels from its centre; on a 200 by 100 framebuffer that
    // is 0.354 across and 0.707 down. Turning the already scaled rect would give 0.53 both ways.
    normalized->setTransform(toPixels.concatenating(rect.transform()).concatenating(toFractions));
    normalized->setV0(toFractions.apply(rect.v0()));
    normalized->setV1(toFractions.apply(rect.v1()));
    normalized->setV2(toFractions.apply(rect.v2()));
    normalized->setV3(toFractions.apply(rect.v3()));
    return normalized;
}

MVRotatedRects MVBrush::normalizedRects(const MVRotatedRects& rects, cv::Size2d size) {
    MVRotatedRects result;
    result.reserve(rects.size());
    for (const auto& rect : rects) result.push_back(normalizeRect(*rect, size));
    return result;
}

// randomState saves only what is listed here, so a kind that adds a generator must add its key
// path for it to be restored.
std::vector<std::string> MVBrush::keyPathsForRandomState() const {
    return {"random", "colorDynamicsEffect.random", "scatterEffect.random", "shapeDynamicsEffect.random"};
}

std::vector<std::string> MVBrush::adjustableProperties() const {
    return {"scale", "angle", "spacing", "opacity", "flow"};
}

namespace {
// The value at a key path of the brush; a key path the brush does not have holds nothing.
pf::Value valueAtKeyPath(const MVBrush& brush, const std::string& keyPath) {
    auto value = brush.valueForKeyPath(keyPath);
    return value ? *value : pf::Value();
}
}  // namespace

std::shared_ptr<MVBrushRandomState> MVBrush::randomState() const {
    pf::Dictionary states;
    for (const auto& keyPath : keyPathsForRandomState()) {
        pf::Value value = valueAtKeyPath(*this, keyPath);
        // An effect that is not set has no generator, so its key is left out of the saved state.
        if (value.isNil() || value.isNull()) continue;
        auto random = value.objectAs<MVRandom>();
        MVAssert(random != nullptr, "The value at %s is not a generator", keyPath.c_str());
        states.set(pf::Value(keyPath), pf::Value(std::static_pointer_cast<pf::Object>(random->engineState())));
    }
    return MVBrushRandomState::stateWithStates(std::move(states));
}

pf::Status MVBrush::setRandomState(const MVBrushRandomState& state) {
    struct Restore {
        std::shared_ptr<MVRandom> random;
        std::shared_ptr<MVRandomState> saved;
    };
    // Two passes make the restore all or nothing: the loop checks and collects, and generators
    // move only after the last state has passed.
    std::vector<Restore> restores;
    for (const auto& [key, saved] : state.states()) {
        MVParameterAssert(key.isString());
        pf::Value value = valueAtKeyPath(*this, *key.asString());
        auto random = value.objectAs<MVRandom>();
        MVParameterAssert(value.isNil() || value.isNull() || random != nullptr);
        auto randomState = saved.objectAs<MVRandomState>();
        MVParameterAssert(randomState != nullptr);
        // A state saved with a scatter effect can thus be applied to a brush without one; that
        // entry is skipped before its text is checked.
        if (!random) continue;
        // Checked on a stand-in first, so that a damaged state moves no generator at all.
        MVRandom probe(1);
        if (auto status = probe.resetToState(*randomState); !status) return status;
        restores.push_back({std::move(random), std::move(randomState)});
    }
    // The status is dropped because the probe has already accepted the same state.
    for (const auto& restore : restores) (void)restore.random->resetToState(*restore.saved);
    return {};
}
