/*
 * Builds a brush dab by scattering many small soft tips over a square texture. Shape, bristle
 * count and thickness decide where the tips may fall and how large they are; changing one of them
 * marks the dab as outdated, and the next stroke start redraws it. The layout comes from a
 * generator with a fixed seed, so equal properties give an equal dab. Each mipmap level has its
 * own framebuffer and is drawn directly from the same list of rectangles.
 */
#include "MVEngine/painting/brushes/MVBristleBrush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVRandom.h"

namespace {

constexpr int kDabSize = 256;
constexpr int kBristleTipSize = 64;

bool isRound(unsigned shape) {
    // Relies on the round shapes having the lowest enum values, with the fan last among them;
    // isFlat needs its shapes contiguous in the same way.
    return shape <= MVBristleBrushShapeRoundFan;
}

bool isFlat(unsigned shape) {
    return shape >= MVBristleBrushShapeFlatBlunt && shape <= MVBristleBrushShapeFlatFan;
}

// Levels of `size`, size / 2, ... 1 pixels square, each made by `level`.
template <class F>
std::vector<cv::Mat> mipmapLevels(int size, F level) {
    std::vector<cv::Mat> levels;
    // Halving 256 down to 1 gives nine levels, and 64 gives seven; the sizes are powers of two, so
    // no step rounds.
    for (int s = size; s >= 1; s /= 2) levels.push_back(level(s));
    return levels;
}

// One draw between a and b in either order: the pointed radii run backwards for very thick
// bristles, and the draw still falls between them.
double randomDoubleBetweenEnds(MVRandom& random, double a, double b) {
    if (a <= b) return random.randomDoubleBetween(a, b);
    // With a = 40 and b = 10, a draw of 0.5 gives (10 - 40) * 0.5 + 40 = 25.
    return (b - a) * random.randomDoubleBetween(0, 1) + a;
}

}  // namespace

void MVBristleBrush::initWithRandom(std::shared_ptr<MVRandom> random) {
    MVBrush::initWithRandom(std::move(random));
    setBristleBrushDefaults();
    brushFbos_ = createBrushFbos();
    bristleDrawer_ = createBristleDrawer();
    setShouldUpdateBrush(true);
}

void MVBristleBrush::setBristleBrushDefaults() {
    setShape(MVBristleBrushShapeRoundBlunt);
    setBristles(defaultBristles());
    setThickness(defaultThickness());
}

std::shared_ptr<MVTexture> MVBristleBrush::createTexture() {
    // Cleared at the first redraw; zeros until then rather than whatever memory held.
    auto texture = MVTexture::textureWithMipmapImages(
        mipmapLevels(kDabSize, [](int s) { return cv::Mat(s, s, CV_16UC1, cv::Scalar(0)); }));
    texture->setMinFilterInterpolation(MVTextureInterpolationLinearMipmapLinear);
    texture->setMagFilterInterpolation(MVTextureInterpolationLinear);
    return texture;
}

std::vector<std::shared_ptr<MVFbo>> MVBristleBrush::createBrushFbos() {
    std::vector<std::shared_ptr<MVFbo>> fbos;
    // The index in the list equals the mipmap level, and the last level is included.
    for (int level = 0; level <= texture()->maxMipmapLevel(); ++level)
        fbos.push_back(MVFbo::fboWithTexture(texture(), static_cast<unsigned>(level)));
    return fbos;
}

std::shared_ptr<MVRectDrawer> MVBristleBrush::createBristleDrawer() {
    auto levels = mipmapLevels(kBristleTipSize, [](int s) {
        const cv::Mat gaussian = MVCreateGaussianMat(cv::Size2d(s, s), 0.4, true);
        cv::Mat rgba;
        // The same value in all four channels makes the tip premultiplied white, which the
        // blending below depends on.
        cv::merge(std::vector<cv::Mat>{gaussian, gaussian, gaussian, gaussian}, rgba);
        return rgba;
    });
    bristleTexture_ = MVTexture::textureWithMipmapImages(levels);
    bristleTexture_->setMinFilterInterpolation(MVTextureInterpolationLinearMipmapLinear);
    bristleTexture_->setMagFilterInterpolation(MVTextureInterpolationLinear);
    auto drawer = MVRectDrawer::drawerWithSourceTexture(bristleTexture_);
    // Premultiplied "over" in colour and alpha: the red channel gathers 1 - Π(1 - g) over the
    // bristles covering a texel.
    drawer->setRenderState(MVRenderState::blending({GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE},
                                                   {GL_FUNC_ADD, GL_FUNC_ADD}));
    return drawer;
}

void MVBristleBrush::setBristles(unsigned value) {
    // Before the first set there is no value to compare with, so that call goes through whatever
    // it brings.
    if (bristlesIsSet() && value == bristles()) return;
    changeValue("bristles", [&] { _verifyAndSetBristles(value); });
    setShouldUpdateBrush(true);
}

void MVBristleBrush::setThickness(double value) {
    if (thicknessIsSet() && value == thickness()) return;
    changeValue("thickness", [&] { _verifyAndSetThickness(value); });
    setShouldUpdateBrush(true);
}

void MVBristleBrush::setShape(unsigned shape) {
    if (shape == shape_) return;
    changeValue("shape", [&] { shape_ = shape; });
    setShouldUpdateBrush(true);
}

void MVBristleBrush::startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) {
    MVBrush::startNewStrokeAtPoint(point);
    // Redrawing waits until here, so several property changes between strokes cost one redraw.
    if (shouldUpdateBrush()) updateBrushForCurrentProperties();
}

std::vector<std::string> MVBristleBrush::adjustableProperties() const {
    return {"scale", "spacing", "flow", "opacity", "angle", "bristles", "thickness"};
}

double MVBristleBrush::bristleSide() const {
    // At 32 bristles and half the maximum thickness, a side is 256 / 32 * 0.5 = 4 texels. More
    // bristles therefore means thinner ones.
    return static_cast<double>(kDabSize) / bristles() * thickness() / maxThickness();
}

std::pair<double, double> MVBristleBrush::radiusBoundsForCurrentShape() const {
    const double s = kDabSize;
    const double b = bristleSide();
    // A bristle centred at r just reaches the dab's edge: side 16 gives r = 120, and 120 + 8 =
    // 128. The floor of a quarter keeps very thick bristles spread out, so a side of 200 gives 64
    // rather than 28.
    const double r = std::max((s - b) / 2, s / 4);
    switch (shape_) {
        case MVBristleBrushShapeRoundPoint:
        case MVBristleBrushShapeFlatPoint:
            // Side 16 gives 16 to 60, about half the reach of the other shapes. Above a side of
            // 51.2 the first bound exceeds the second, which is why the draw must accept either
            // order.
            return {b, (s - b) / 4};
        case MVBristleBrushShapeRoundFan:
        case MVBristleBrushShapeFlatFan:
            // The lower bound keeps bristle centres away from the middle: with side 16 they lie
            // between 30 and 120.
            return {r / 4, r};
        default:
            return {std::min(b, r / 2), r};
    }
}

double MVBristleBrush::randomAngleForCurrentShape(MVRandom& random) const {
    // Angle and radius are drawn evenly, not by area, so bristles crowd towards the centre.
    if (isRound(shape_)) return random.randomDoubleBetween(0, 2 * std::numbers::pi);
    if (isFlat(shape_)) {
        const double angle = random.randomDoubleBetween(-std::numbers::pi / 6, std::numbers::pi / 6);
        // The draw of 0 or 1 adds a half turn or nothing, giving two opposite wedges of 30 degrees
        // to either side of the vertical axis.
        return angle + std::numbers::pi * random.randomUnsignedIntegerBelow(2);
    }
    // A shape in neither range puts its bristles on a single ray from the centre.
    return 0;
}

MVRotatedRects MVBristleBrush::bristlesForCurrentProperties() const {
    // A fresh generator on each call restarts the sequence. The order of draws, angle before
    // radius, is part of the layout: swapping them or adding one would move the bristles.
    MVRandom random(kBristleLayoutSeed);
    const double w = texture()->size().width, h = texture()->size().height;
    const auto [minRadius, maxRadius] = radiusBoundsForCurrentShape();
    const double side = bristleSide();
    MVRotatedRects rects;
    rects.reserve(bristles());
    for (unsigned i = 0; i < bristles(); ++i) {
        const double angle = randomAngleForCurrentShape(random);
        const double radius = randomDoubleBetweenEnds(random, minRadius, maxRadius);
        // Sine goes with x and cosine with y, so angle 0 at radius 60 lands at (128, 188) in a 256
        // dab.
        rects.push_back(MVRotatedRect::rectWithCenter(
            {radius * std::sin(angle) + w / 2, radius * std::cos(angle) + h / 2}, {side, side}, -angle));
    }
    return rects;
}

void MVBristleBrush::updateBrushForCurrentProperties() {
    setShouldUpdateBrush(false);
    const MVRotatedRects targets = bristlesForCurrentProperties();
    const MVRotatedRects sources(targets.size(),
                                 MVRotatedRect::rect(pf::Rect::make(0, 0, kBristleTipSize, kBristleTipSize)));
    for (const auto& fbo : brushFbos_) {
        // Red has to start at 0 for coverage to build up: two bristles of 0.5 over one texel give
        // 0.5, then 0.5 + 0.5 * 0.5 = 0.75.
        fbo->clearWithColor({0, 0, 0, 1});
        bristleDrawer_->drawRotatedRects(targets, fbo, sources);
    }
}
