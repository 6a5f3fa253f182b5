#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/features/retouch/QVCircularPatchProcessor.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Point.h"

class MVView;
namespace pf {
class BasicAnimation;
class ShapeLayer;
}  // namespace pf

// The geometry of a circular patch as the widget draws it: content pixels and radians.
struct QVCircularPatchOverlayModel {
    pf::Point targetCenter;
    pf::Point sourceCenter;
    double radius = 0;
    double rotation = 0;
    bool operator==(const QVCircularPatchOverlayModel&) const = default;
};

// The visibility of one of the widget's circles: opacity 1, 0.4 and 0 with lines of 1, 1.5 and
// 1 points.
enum QVCircularPatchOverlayState : std::uint64_t {
    QVCircularPatchOverlayStateActive = 0,
    QVCircularPatchOverlayStateInactive = 1,
    QVCircularPatchOverlayStateHidden = 2,
};
double qv_circularPatchOverlayOpacity(QVCircularPatchOverlayState state);
double qv_circularPatchOverlayLineWidth(QVCircularPatchOverlayState state);

// Where the overlay reads the canvas's scales: points to screen pixels, and screen pixels per
// content pixel.
class QVCircularPatchOverlayCoordinateProvider {
public:
    virtual ~QVCircularPatchOverlayCoordinateProvider() = default;
    virtual double contentScaleFactor() const = 0;
    virtual double zoomScale() const = 0;
};

// The canvas as a provider, held weakly: a canvas that has gone reads scale 1 and zoom 1.
std::shared_ptr<QVCircularPatchOverlayCoordinateProvider> qv_circularPatchOverlayCoordinatesOfMVView(
    const std::shared_ptr<MVView>& view);

// The heal widget over the canvas: a thin white circle around the patch's target and, in Patch
// mode, a second circle around the source with a gap where an arrow leaves it for the target, and
// a short tick inward along the source's turned x axis that shows its rotation. Two shape layers,
// drawn by the toolkit's compositor (the source layer below the target layer), each with a soft
// black shadow. It has no subviews, so every touch passes through it to the canvas.
//
// The screen feeds it the geometry and the mode and re-places it on every canvas draw with the
// canvas's content-to-framebuffer transform (`updateWithTransform`), so it follows zoom and pan;
// re-placing never animates. State changes fade opacity and line width over 0.1 s on the
// toolkit's clock. Both layers start invisible and without a figure. Main thread only.
class QVCircularPatchOverlayView : public QVTransparentView {
public:
    static constexpr double kStateAnimationDuration = 0.1;
    static constexpr double kGapLength = 10;      // points of the source circle left out for the arrow
    static constexpr double kArrowTargetGap = 10; // points between the arrow's shaft and the target circle
    static constexpr double kArrowHead = 5;
    static constexpr double kRotationMarkLength = 10;

    // The provider is required (parameter assertion "provider").
    explicit QVCircularPatchOverlayView(std::shared_ptr<QVCircularPatchOverlayCoordinateProvider> provider);
    static std::shared_ptr<QVCircularPatchOverlayView> make(
        std::shared_ptr<QVCircularPatchOverlayCoordinateProvider> provider);

    static QVCircularPatchOverlayModel defaultOverlayModel();
    static QVCircularPatchMode defaultCircularPatchMode() { return QVCircularPatchMode(QVCircularPatchModeNone); }

    const std::shared_ptr<QVCircularPatchOverlayCoordinateProvider>& coordProvider() const { return coordProvider_; }
    const std::shared_ptr<pf::ShapeLayer>& sourceLayer() const { return sourceLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& targetLayer() const { return targetLayer_; }
    QVCircularPatchOverlayState sourceState() const { return sourceState_; }
    QVCircularPatchOverlayState targetState() const { return targetState_; }
    const QVCircularPatchOverlayModel& overlayModel() const { return overlayModel_; }
    void setOverlayModel(const QVCircularPatchOverlayModel& model) { overlayModel_ = model; }
    QVCircularPatchMode circularPatchMode() const { return circularPatchMode_; }
    // A new mode is stored; None clears both figures.
    void setCircularPatchMode(QVCircularPatchMode mode);
    double rasterizationScale() const { return rasterizationScale_; }

    // Re-places both figures for the transform from content pixels to framebuffer pixels. Both
    // centres must be set (parameter assertion "Source and target centers must not be used when
    // undefined.").
    void updateWithTransform(const pf::AffineTransform& transform);

    // Both circles, or the target alone, to the state: over 0.1 s when animated, the completion
    // called when the change has ended (at once when not animated).
    void setSourceAndTargetState(QVCircularPatchOverlayState state, bool animated,
                                 std::function<void()> completion = nullptr);
    void setTargetState(QVCircularPatchOverlayState state, bool animated, std::function<void()> completion = nullptr);
    void setLayers(const std::vector<std::shared_ptr<pf::ShapeLayer>>& layers, double opacity, double lineWidth,
                   bool animated, std::function<void()> completion);

    // The figures' pieces, in view points; public for the tests.
    double transformedRadius() const;
    double sourceTargetAngle() const;
    pf::Point viewPositionOfContentPoint(pf::Point point, const pf::AffineTransform& transform) const;
    // Rotation by the model's rotation, then translation to the centre's place in the view.
    pf::AffineTransform layerTransform(pf::Point center, const pf::AffineTransform& transform) const;
    pf::Path circleWithRadius(double radius) const { return circleWithRadius(radius, 0); }
    pf::Path circleWithRadius(double radius, double gapAngle) const;
    void appendArrowToSource(pf::Path& path) const;
    void appendRotationMarkToSource(pf::Path& path) const;
    void resetWidgetLayerPaths();

private:
    void setupLayers();
    std::shared_ptr<pf::ShapeLayer> setupLayer();
    void updateLayersWithTransform(const pf::AffineTransform& transform);

    std::shared_ptr<QVCircularPatchOverlayCoordinateProvider> coordProvider_;
    std::shared_ptr<pf::ShapeLayer> sourceLayer_, targetLayer_;
    QVCircularPatchOverlayState sourceState_ = QVCircularPatchOverlayStateHidden;
    QVCircularPatchOverlayState targetState_ = QVCircularPatchOverlayStateHidden;
    std::shared_ptr<pf::BasicAnimation> opacityAnimation_, lineWidthAnimation_;
    QVCircularPatchOverlayModel overlayModel_;
    QVCircularPatchMode circularPatchMode_{QVCircularPatchModeNone};
    double rasterizationScale_ = 1;
};
