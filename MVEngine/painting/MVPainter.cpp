#include "MVEngine/painting/MVPainter.h"

#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainterMergeShaderFsh.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVPainterStrokeSegment.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"

std::shared_ptr<MVPainter> MVPainter::painterWithMode(unsigned mode, const std::shared_ptr<MVTexture>& canvasTexture) {
    return make<MVPainter>(mode, canvasTexture);
}

MVPainter::MVPainter(unsigned mode, std::shared_ptr<MVTexture> canvasTexture)
    : mode_(mode), canvasTexture_(std::move(canvasTexture)) {
    MVParameterAssert(canvasTexture_);
}

MVPainter::~MVPainter() = default;

void MVPainter::setUp() {
    strokeTexture_ = createStrokeTexture();
    strokeDrawer_ = createStrokeDrawer();
    createFbos();
    createDefaultConfiguration();
}

std::shared_ptr<MVTexture> MVPainter::createStrokeTexture() {
    auto texture = mode_ == 0 ? MVTexture::textureWithPropertiesOf(*canvasTexture_)
                              : MVTexture::textureWithSize({1, 1}, canvasTexture_->pixelFormat(), true);
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    return texture;
}

std::shared_ptr<MVRectDrawer> MVPainter::createStrokeDrawer() {
    auto program = MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPainterMergeShaderFsh::source());
    auto drawer = MVRectDrawer::drawerWithProgram(std::move(program), strokeTexture_);
    drawer->setRenderState(MVRenderState::sourceOver());
    return drawer;
}

void MVPainter::createFbos() {
    auto pool = MVFboPool::currentPool();
    MVAssert(pool, "A painter is made with a GL context current");
    canvasFbo_ = pool->fboWithTexture(canvasTexture_);
    strokeFbo_ = pool->fboWithTexture(strokeTexture_);
    strokeFbo_->clearWithColor({0, 0, 0, 0});
}

void MVPainter::createDefaultConfiguration() {
    brush_ = createDefaultBrush();
    splineFactory_ = createDefaultSplineFactory();
}

std::shared_ptr<MVBrush> MVPainter::createDefaultBrush() {
    return MVBrush::make();
}

std::shared_ptr<MVPolynomialInterpolantFactory> MVPainter::createDefaultSplineFactory() {
    return std::make_shared<MVCatmullRomInterpolantFactory>();
}

void MVPainter::clearWithColor(MVVector4 color) {
    canvasFbo_->clearWithColor(color);
    clearStrokes();
}

std::shared_ptr<MVPainterStroke> MVPainter::lastStroke() const {
    return mutableStrokes_.empty() ? nullptr : mutableStrokes_.back();
}

const std::shared_ptr<MVFbo>& MVPainter::fboForPainting() const {
    return mode_ != 0 ? canvasFbo_ : strokeFbo_;
}

// The stroke texture holds premultiplied paint; source-over puts it on the canvas as the brush
// would have painted it there directly.
void MVPainter::mergeStrokeCanvasWithPainterCanvasIfNecessary() {
    if (mode_ != 0) return;
    const cv::Rect2d dirty = strokeDirtyRect_;
    strokeDirtyRect_ = cv::Rect2d();
    if (dirty.area() <= 0) return;
    // The stroke texture has the canvas's size, so a rect is the same pixels in both.
    strokeDrawer_->drawRect(dirty, canvasFbo_, dirty);
    strokeFbo_->bindAndDraw([&] {
        MVRenderState::replace().withScissorBox(dirty).executeInScope([] {
            MVGLContext::currentContext()->clearWithColor({0, 0, 0, 0});
        });
    });
}

void MVPainter::notePaintedRects(const std::vector<std::shared_ptr<MVRotatedRect>>& rects) {
    if (mode_ != 0 || rects.empty()) return;
    const cv::Size2d size = strokeTexture_->size();
    const cv::Rect2d canvas(cv::Point2d(), size);
    for (const auto& rect : rects) {
        if (!rect) continue;
        const pf::Rect box = rect->boundingRect();
        // Whole pixels, one more on every side for the dab's anti-aliased rim and its sampling.
        const double left = std::floor(box.origin.x * size.width) - 1;
        const double top = std::floor(box.origin.y * size.height) - 1;
        const double right = std::ceil((box.origin.x + box.size.width) * size.width) + 1;
        const double bottom = std::ceil((box.origin.y + box.size.height) * size.height) + 1;
        if (!(right > left) || !(bottom > top)) continue;
        const cv::Rect2d pixels = cv::Rect2d(left, top, right - left, bottom - top) & canvas;
        if (pixels.area() <= 0) continue;
        strokeDirtyRect_ = strokeDirtyRect_.area() > 0 ? (strokeDirtyRect_ | pixels) : pixels;
    }
}

pf::Status MVPainter::paintStroke(const std::shared_ptr<MVPainterStroke>& stroke) {
    MVParameterAssert(stroke);
    if (auto status = stroke->validateGeometry(); !status) return status;
    const auto items = stroke->segments();
    if (items.empty()) return {};

    brush_->startNewStrokeAtPoint(stroke->startingPoint());
    std::shared_ptr<MVPainterPoint> lastDrawn;
    for (const auto& item : items) {
        if (const auto* point = std::get_if<std::shared_ptr<MVPainterPoint>>(&item); point && *point) {
            notePaintedRects(brush_->drawPoint(**point, fboForPainting()));
            lastDrawn = *point;
        } else if (const auto* segment = std::get_if<std::shared_ptr<MVPainterStrokeSegment>>(&item);
                   segment && *segment) {
            std::shared_ptr<MVPainterPoint> drawn;
            notePaintedRects(brush_->drawStrokeSegment(**segment, lastDrawn, fboForPainting(), &drawn));
            if (drawn) lastDrawn = drawn;
        } else {
            MVAssert(false, "Unsupported segment type");
        }
    }
    mergeStrokeCanvasWithPainterCanvasIfNecessary();
    return {};
}
