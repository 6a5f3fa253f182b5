#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "MVKit/MVVector.h"
#include "app/feature/screen/brushes/QVBrushOverlayDataCreator.h"
#include "platform/graphics/Path.h"

class MVPainterPoint;
class QVBrushOverlayBackgroundPolygonModel;
class QVBrushOverlayStrokeBoxModel;

// The brushes subsystem's maker of what the sample-stroke panel paints: one overlay layout becomes
// painter strokes in the pixels of the panel's texture and a background texture with the layout's
// polygons. Stateless; the screen makes one whenever it applies an overlay model.
//
// Key frames are normalised to the stroke box, which is centred in the data's rectangle: (0, 0)
// is the box's top-left corner and (1, 1) its bottom-right; nothing is clamped. A layout whose
// sample points are limited (exactly two limits) makes straight QVPainterLimitedStrokes of two
// key frames each; any other layout makes Catmull-Rom strokes through all key frames.
//
// Layouts reach it checked (QVBrushOverlayLayoutModel::validateForOverlay); what that check does
// not cover is an assertion: key frames without a stroke box (parameter assertion "model"), a
// stroke without key frames ("points.count"), a limited stroke of other than two key frames
// ("points.count == 2"), a polygon of fewer than two vertices ("polyline.size() > 1").
//
// Needs the GL context current for the background texture.
class QVBrushOverlayDataCreatorImpl : public QVBrushOverlayDataCreator {
public:
    // An array of MVPainterStroke values, one per stroke of the layout in order; nil when the
    // layout has no key frames (an empty array for an empty list).
    pf::Value strokesFromModel(const QVBrushOverlayLayoutModel& layout,
                               const QVBrushOverlayConversionData& data) override;
    // A new 8-bit RGBA texture of the size, transparent where no polygon lies, with the polygons
    // filled in list order (non-zero winding, each over what is there, alpha included).
    std::shared_ptr<MVTexture> backgroundTextureWithSize(cv::Size size, const QVBrushOverlayLayoutModel& layout) override;

    static std::vector<std::shared_ptr<MVPainterPoint>> pointsFromKeyFrames(
        const std::vector<MVVector2>& keyFrames, const QVBrushOverlayStrokeBoxModel* boxModel,
        const QVBrushOverlayConversionData& data);
    // A new point at the location, with the data's scale as its zoom scale.
    static std::shared_ptr<MVPainterPoint> painterPointAtNormalizedLocation(MVVector2 location,
                                                                           const QVBrushOverlayStrokeBoxModel* boxModel,
                                                                           const QVBrushOverlayConversionData& data);
    // Pixels, computed in single precision as the panel's strokes are placed.
    static MVVector2 locationFromNormalizedLocation(MVVector2 location, const QVBrushOverlayStrokeBoxModel* boxModel,
                                                    const QVBrushOverlayConversionData& data);

    // One closed path per polygon, in order, in the pixels of a texture of the size.
    static std::vector<pf::Path> bezierPathsFromModel(
        const std::vector<std::shared_ptr<QVBrushOverlayBackgroundPolygonModel>>& polygons, cv::Size size);
    static pf::Path bezierPathFromModel(const QVBrushOverlayBackgroundPolygonModel& polygon, cv::Size size);
};
