#include "MVEngine/painting/MVPainter.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainterMergeShaderFsh.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVPainterStrokeSegment.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVKit/MVAssert.h"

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
    const cv::Size2d strokeSize = strokeTexture_->size();
    strokeDrawer_->drawRect({0, 0, canvasFbo_->size().width, canvasFbo_->size().height}, canvasFbo_,
                            {0, 0, strokeSize.width, strokeSize.height});
    strokeFbo_->clearWithColor({0, 0, 0, 0});
}

void MVPainter::paintStroke(const std::shared_ptr<MVPainterStroke>& stroke) {
    MVParameterAssert(stroke);
    const auto items = stroke->segments();
    if (items.empty()) return;

    brush_->startNewStrokeAtPoint(stroke->startingPoint());
    std::shared_ptr<MVPainterPoint> lastDrawn;
    for (const auto& item : items) {
        if (const auto* point = std::get_if<std::shared_ptr<MVPainterPoint>>(&item); point && *point) {
            brush_->drawPoint(**point, fboForPainting());
            lastDrawn = *point;
        } else if (const auto* segment = std::get_if<std::shared_ptr<MVPainterStrokeSegment>>(&item);
                   segment && *segment) {
            std::shared_ptr<MVPainterPoint> drawn;
            brush_->drawStrokeSegment(**segment, lastDrawn, fboForPainting(), &drawn);
            if (drawn) lastDrawn = drawn;
        } else {
            MVAssert(false, "Unsupported segment type");
        }
    }
    mergeStrokeCanvasWithPainterCanvasIfNecessary();
}
