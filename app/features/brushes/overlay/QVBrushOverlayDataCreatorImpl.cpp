/*
 * Scales a layout's normalised coordinates to pixels, in two independent ways. Stroke key frames
 * pass through the centred stroke box to become painter points, which are then joined into
 * strokes; polygon corners are scaled by the full texture size and filled into a new texture.
 * Nothing is kept between calls, so strokes and background can be made in either order, but they
 * line up only when the data's rectangle and the texture size describe the same panel.
 */
#include "app/features/brushes/overlay/QVBrushOverlayDataCreatorImpl.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVCGPath.h"
#include "app/features/brushes/overlay/QVBrushOverlayLayoutModel.h"
#include "app/features/brushes/strokes/QVPainterLimitedStroke.h"
#include "platform/graphics/BitmapContext.h"

pf::Value QVBrushOverlayDataCreatorImpl::strokesFromModel(const QVBrushOverlayLayoutModel& layout,
                                                          const QVBrushOverlayConversionData& data) {
    const auto& keyFrames = layout.keyFrames();
    // Nil and an empty array stay distinct here, yet QVBrushOverlayDrawerImpl::setStrokes turns
    // both into an empty stroke list, which shows the background alone.
    if (!keyFrames) return pf::Value();
    const auto& limits = layout.numberOfSamplePoints();
    // The number of limits picks the kind of stroke for the whole layout, not stroke by stroke.
    // Limits {40, 60} make every stroke a limited one; no limits, or a list of any other length,
    // makes curves.
    const bool limited = limits && limits->size() == 2;
    pf::Array strokes;
    strokes.reserve(keyFrames->size());
    for (std::size_t i = 0; i < keyFrames->size(); ++i) {
        auto points = pointsFromKeyFrames((*keyFrames)[i], layout.boxModel().get(), data);
        // Both branches read points.front(), which is undefined on an empty vector, so this check
        // has to come before them.
        MVAssert(!points.empty(), "points.count");
        std::shared_ptr<MVPainterStroke> stroke;
        if (limited) {
            MVAssert(points.size() == 2, "points.count == 2");
            // Stroke i takes limit i. The index relies on there being no more strokes than the two
            // limits, which QVBrushOverlayLayoutModel::validateForOverlay establishes beforehand.
            stroke = std::make_shared<QVPainterLimitedStroke>(points.front(), points.back(), (*limits)[i]);
        } else {
            stroke = std::make_shared<MVPainterStroke>(std::make_shared<MVCatmullRomInterpolantFactory>(),
                                                       points.front());
            // Starts at 1 because the constructor has already taken the first point. Four key
            // frames therefore add three segments, and a single key frame adds none.
            for (std::size_t p = 1; p < points.size(); ++p) stroke->addSegmentTo(points[p]);
        }
        strokes.push_back(pf::Value(std::move(stroke)));
    }
    return pf::Value(std::move(strokes));
}

std::vector<std::shared_ptr<MVPainterPoint>> QVBrushOverlayDataCreatorImpl::pointsFromKeyFrames(
    const std::vector<MVVector2>& keyFrames, const QVBrushOverlayStrokeBoxModel* boxModel,
    const QVBrushOverlayConversionData& data) {
    std::vector<std::shared_ptr<MVPainterPoint>> points;
    points.reserve(keyFrames.size());
    for (MVVector2 keyFrame : keyFrames) points.push_back(painterPointAtNormalizedLocation(keyFrame, boxModel, data));
    return points;
}

std::shared_ptr<MVPainterPoint> QVBrushOverlayDataCreatorImpl::painterPointAtNormalizedLocation(
    MVVector2 location, const QVBrushOverlayStrokeBoxModel* boxModel, const QVBrushOverlayConversionData& data) {
    auto point = MVPainterPoint::point();
    point->setZoomScale(data.scale);
    const MVVector2 position = locationFromNormalizedLocation(location, boxModel, data);
    point->setContentPosition(pf::Point{position.x, position.y});
    return point;
}

// The box dimensions are fractions of the rectangle, and half of what the box leaves free becomes
// the margin on each side. With a rectangle at (10, 20) of 200 by 100 and a box of (0.5, 0.25),
// the box is 100 by 25 pixels with margins 50 and 37.5: (0, 0) lands at (60, 57.5), (1, 1) at
// (160, 82.5) and (0.5, 0.5) at the rectangle's centre, (110, 70).
MVVector2 QVBrushOverlayDataCreatorImpl::locationFromNormalizedLocation(MVVector2 location,
                                                                        const QVBrushOverlayStrokeBoxModel* model,
                                                                        const QVBrushOverlayConversionData& data) {
    MVParameterAssert(model);
    const MVVector2 box = model->boxDimensions();
    const pf::Rect& area = data.rect;
    const double boxWidth = box.x * area.size.width;
    const double boxHeight = box.y * area.size.height;
    const float marginX = float((area.size.width - boxWidth) / 2);
    const float marginY = float((area.size.height - boxHeight) / 2);
    return MVVector2{location.x * float(boxWidth) + (float(area.origin.x) + marginX),
                     location.y * float(boxHeight) + (float(area.origin.y) + marginY)};
}

std::shared_ptr<MVTexture> QVBrushOverlayDataCreatorImpl::backgroundTextureWithSize(
    cv::Size size, const QVBrushOverlayLayoutModel& layout) {
    // A layout without a background model leaves this list empty, and the result is a fully
    // transparent texture rather than null.
    std::vector<std::shared_ptr<QVBrushOverlayBackgroundPolygonModel>> polygons;
    if (const auto& background = layout.backgroundModel()) polygons = background->polygonModels();
    // Paths and colours first: a polygon that cannot be drawn fails before a texture is made.
    const std::vector<pf::Path> paths = bezierPathsFromModel(polygons, size);
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    texture->drawWithCoreGraphics([&](pf::BitmapContext& context) {
        // Whatever storage the texture kind hands out, the uncovered pixels are transparent.
        context.clearRect(pf::Rect{{0, 0}, {double(size.width), double(size.height)}});
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Polygon i belongs to path i because bezierPathsFromModel keeps the order and skips
            // none. Loading already refuses a polygon without a colour, so black serves only
            // polygons that got here another way.
            context.setFillColor(polygons[i]->color().value_or(pf::Color::black()));
            context.fillPath(paths[i], pf::FillRule::Winding);
        }
    });
    return texture;
}

std::vector<pf::Path> QVBrushOverlayDataCreatorImpl::bezierPathsFromModel(
    const std::vector<std::shared_ptr<QVBrushOverlayBackgroundPolygonModel>>& polygons, cv::Size size) {
    std::vector<pf::Path> paths;
    paths.reserve(polygons.size());
    for (const auto& polygon : polygons) {
        MVParameterAssert(polygon, "polygon");
        paths.push_back(bezierPathFromModel(*polygon, size));
    }
    return paths;
}

// The corners scale with the texture, not with the stroke box. On a texture of 200 by 100, the
// corners (0, 0), (1, 0), (0, 1) become (0, 0), (200, 0), (0, 100); the path is closed, so the
// list need not repeat its first corner.
pf::Path QVBrushOverlayDataCreatorImpl::bezierPathFromModel(const QVBrushOverlayBackgroundPolygonModel& polygon,
                                                            cv::Size size) {
    MVPolyline2 polyline;
    polyline.reserve(polygon.vertices().size());
    for (MVVector2 vertex : polygon.vertices())
        polyline.push_back(MVVector2{vertex.x * float(size.width), vertex.y * float(size.height)});
    return MVCGPathCreateWithControlPoints(polyline, true, 0);
}
