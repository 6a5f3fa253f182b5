/*
 * Draws the crop grid as stroked lines through a shape drawer and the corner handles as textured
 * rectangles through a rect drawer. Both paths first order the rectangle's corners, then map them
 * through the transform to whole framebuffer pixels. The grid's path and parameters are rebuilt on
 * each draw, so changes to colours or cell counts show at the next one. The handles depend on a
 * picture loaded in the constructor, and their methods do nothing or return empty lists without
 * it.
 */
#include "app/features/geometry/crop/QVCropDrawer.h"

#include <GLES3/gl3.h>

#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/drawers/MVShapeDrawer.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"

// For x 10, y 20, width -4 and height 6 this gives x0 6, y0 20, x1 10, y1 26, so later code can
// take x0 as left and y0 as the smaller y.
QVCropDrawerRect QVCropDrawerRect::fromRect(const MVRect& r) {
    return {std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::max(r.x, r.x + r.width),
            std::max(r.y, r.y + r.height)};
}

QVCropDrawer::QVCropDrawer() {
    shapeDrawer_ = std::make_shared<MVShapeDrawer>();
    // A handle picture that is missing or damaged is said by the loader, naming the file; the crop
    // rectangle is then drawn with its grid and without handles.
    auto image = MVImageLoader::sharedInstance()->imageNamed("CropOverlayHandle");
    // Leaving here keeps both the handle texture and the handles drawer null, and the handle
    // methods test for that.
    if (!image) return;
    handleTexture_ = MVTexture::textureWithUIImage(image);
    auto program = MVProgram::programWithSources(MVPassthroughShaderVsh::source(), QVCropDrawerHandlesFsh::source());
    handlesDrawer_ = MVRectDrawer::drawerWithProgram(program, handleTexture_);
    // Premultiplied source-over; the alpha keeps what is under it.
    handlesDrawer_->setRenderState(MVRenderState::blending(
        MVGLContextBlendFunc{GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE},
        MVGLContextBlendEquation{GL_FUNC_ADD, GL_FUNC_ADD}));
}

QVCropDrawer::~QVCropDrawer() = default;

// Goes through the colour's own setter, so the alpha gets the same range check as the colour. The
// handles' setter below works the same way.
void QVCropDrawer::setGridOpacity(double opacity) {
    MVVector4 color = gridColor();
    color.w = static_cast<float>(opacity);
    setGridColor(color);
}

void QVCropDrawer::setHandlesOpacity(double opacity) {
    MVVector4 color = handlesColor();
    color.w = static_cast<float>(opacity);
    setHandlesColor(color);
}

// Rounding comes after the transform, so positions land on whole framebuffer pixels at any zoom,
// not on whole content pixels.
pf::Point QVCropDrawer::mapPoint(pf::Point point, const pf::AffineTransform& transform) {
    const pf::Point mapped = transform.apply(point);
    return {std::round(mapped.x), std::round(mapped.y)};
}

// A width of 2 has radius 1 and gives no shift; a width of 3 has radius 1.5 and shifts by half a
// pixel on both axes. The width is read from the parameters now set on the shape drawer, so those
// must be in place before the call.
pf::Point QVCropDrawer::translationForCurrentLineRadius() const {
    const double radius = shapeDrawer_->drawingParameters()->lineWidth() / 2;
    const double f = radius - std::floor(radius);
    return {f, f};
}

std::vector<std::array<pf::Point, 2>> QVCropDrawer::gridSegmentsForCropRectangle(
    const QVCropDrawerRect& r, const pf::AffineTransform& transform) const {
    std::vector<std::array<pf::Point, 2>> segments;
    const std::uint64_t columns = gridColumns(), rows = gridRows();
    // Starting at 1 and stopping before the count leaves out the outer edges. With 3 columns from
    // x 0 to 300 the lines fall at 100 and 200; a single column gives none.
    for (std::uint64_t i = 1; i < columns; ++i) {
        const double x = r.x0 + (r.x1 - r.x0) / double(columns) * double(i);
        segments.push_back({mapPoint({x, r.y0}, transform), mapPoint({x, r.y1}, transform)});
    }
    for (std::uint64_t i = 1; i < rows; ++i) {
        const double y = r.y0 + (r.y1 - r.y0) / double(rows) * double(i);
        segments.push_back({mapPoint({r.x0, y}, transform), mapPoint({r.x1, y}, transform)});
    }
    return segments;
}

void QVCropDrawer::addGridForCropRectangle(const QVCropDrawerRect& rect, const pf::AffineTransform& transform) {
    const MVVector4 color = gridColor();
    // The colour's alpha is left out here because drawGridForCropRectangle already hands it to the
    // drawer as its opacity; in both places it would count twice.
    shapeDrawer_->drawingParameters()->setStrokeColor(MVVector4{color.x, color.y, color.z, 1});
    // The path has to be opened before the loop, as the moves and lines below are added to it.
    shapeDrawer_->addPathWithTranslation(translationForCurrentLineRadius(), 0);
    for (const auto& segment : gridSegmentsForCropRectangle(rect, transform)) {
        shapeDrawer_->moveToPoint(segment[0]);
        shapeDrawer_->addLineToPoint(segment[1]);
    }
}

void QVCropDrawer::drawGridForCropRectangle(const MVRect& rect, cv::Size2d framebufferSize,
                                            const pf::AffineTransform& transform) {
    // Without this the lines of earlier draws would stay and pile up with the new ones.
    shapeDrawer_->removeAllShapes();
    shapeDrawer_->setOpacity(gridOpacity());
    auto parameters = std::make_shared<MVShapeDrawerParams>();
    parameters->setLineWidth(kLineWidth);
    parameters->setShadowWidth(kShadowWidth);
    parameters->setShadowColor(gridShadowColor());
    // Must come before the grid is added: that step reads the line width from these parameters and
    // writes the stroke colour into them.
    shapeDrawer_->setDrawingParameters(parameters);
    addGridForCropRectangle(QVCropDrawerRect::fromRect(rect), transform);
    auto context = MVGLContext::currentContext();
    MVAssert(context, "The crop grid draws in the current context");
    // The lines blend themselves; the scissor a canvas pass may leave on is switched off.
    context->executeAndPreserveState([&](MVGLContext& scoped) {
        scoped.setScissorTestEnabled(false);
        shapeDrawer_->drawInFramebufferWithSize(framebufferSize);
    });
}

std::vector<std::shared_ptr<MVRotatedRect>> QVCropDrawer::handleTargetRectsForCropRectangle(
    const QVCropDrawerRect& r, const pf::AffineTransform& transform) const {
    if (!handleTexture_) return {};
    // The handle's size comes from the texture and is not put through the transform, so handles
    // keep the same framebuffer size at any zoom while their corners follow the rectangle.
    const cv::Size2d s = handleTexture_->size();
    const double w = s.width, h = s.height;
    const pf::Point tl = mapPoint({r.x0, r.y0}, transform), tr = mapPoint({r.x1, r.y0}, transform);
    const pf::Point bl = mapPoint({r.x0, r.y1}, transform), br = mapPoint({r.x1, r.y1}, transform);
    // Each centre lies half a handle inwards from its corner. With a 20 by 20 picture and a
    // top-left corner mapped to (100, 50), the centre is (110, 60) and the handle spans 100 to 120
    // and 50 to 70.
    return {MVRotatedRect::rectWithCenter({tl.x + w / 2, tl.y + h / 2}, {w, h}, 0),
            MVRotatedRect::rectWithCenter({tr.x - w / 2, tr.y + h / 2}, {w, h}, M_PI_2),
            MVRotatedRect::rectWithCenter({bl.x + w / 2, bl.y - h / 2}, {w, h}, -M_PI_2),
            MVRotatedRect::rectWithCenter({br.x - w / 2, br.y - h / 2}, {w, h}, M_PI)};
}

std::vector<std::shared_ptr<MVRotatedRect>> QVCropDrawer::handleSourceRects() const {
    if (!handleTexture_) return {};
    const cv::Size2d s = handleTexture_->size();
    std::vector<std::shared_ptr<MVRotatedRect>> rects;
    // Four copies of the whole, unturned picture, one for each target rectangle; the quarter turns
    // come from the targets alone.
    for (int i = 0; i < 4; ++i) rects.push_back(MVRotatedRect::rect(pf::Rect::make(0, 0, s.width, s.height), 0));
    return rects;
}

void QVCropDrawer::drawHandlesForCropRectangle(const MVRect& rect, cv::Size2d framebufferSize,
                                               const pf::AffineTransform& transform) {
    if (!handlesDrawer_) return;
    const auto targets = handleTargetRectsForCropRectangle(QVCropDrawerRect::fromRect(rect), transform);
    const auto sources = handleSourceRects();
    const MVVector4 color = handlesColor();
    // Colour and opacity are sent at each draw, so the setters only store values and a fade needs
    // just a redraw to show.
    handlesDrawer_->setUniform("tint", valueWithMVVector3(MVVector3{color.x, color.y, color.z}));
    handlesDrawer_->setUniform("opacity", pf::Value(double(color.w)));
    handlesDrawer_->drawRotatedRectsInFramebufferWithSize(targets, framebufferSize, sources);
}
