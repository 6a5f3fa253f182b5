#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/features/tone/dualmask/QVDualMaskFeatureProcessing.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"

class MVView;
class QVDualMaskWidgetView;
namespace pf {
class View;
}

// Which way the spread chevrons point: away from the mask line, or toward it (the screen turns
// them inward when the spread is at its highest, where it can only shrink).
enum : std::uint64_t { QVSpreadHandlesDirectionOutward = 0, QVSpreadHandlesDirectionInward = 1 };

// What the widget's paths depend on besides the mask: the canvas's content scale factor s and
// zoom z, and the length L of the Linear body's half-segments (long enough to leave the canvas
// whatever the zoom, pan and angle).
struct QVDualMaskWidgetMetrics {
    double contentScaleFactor = 1;
    double zoomScale = 1;
    double linearEdgeLength = 0;
};

// Draws the dual mask's outline over the canvas: reads the mask from its state provider (the
// feature screen) on every overlay pass of the canvas and rebuilds the three paths of its widget
// view in view points for the canvas's current zoom and pan, without animation.
//
// Paths are built in a local frame (view points, origin at the mask centre, x along the mask
// line) and then turned by the mask's angle and moved to the centre on screen; only the centre
// goes through the canvas transform, the sizes carry the zoom themselves. Radial: a circle of
// radius r = diameter / 2 / s * z; Linear: the line through the centre with a gap of 6 points
// each side; Mirror: two lines r either side. The chevrons (20 points wide, 4 deep) sit
// o = (100 spread + 150) / s points beyond the body (beyond the line for Linear). Constant and
// None have no paths. Main thread only.
class QVDualMaskWidgetBehavior {
public:
    static constexpr double kCenterHandleRadius = 6;
    static constexpr double kLinearGap = 6;
    static constexpr double kSpreadHandleHalfWidth = 10;
    static constexpr double kSpreadHandleDepth = 4;

    // All three must be given (parameter assertion). The canvas and the parent are kept, the
    // provider weakly. The widget view is added to the parent, over the canvas's frame.
    QVDualMaskWidgetBehavior(std::shared_ptr<MVView> mvView, std::shared_ptr<pf::View> parentView,
                             const std::shared_ptr<QVDualMaskStateProvider>& stateProvider);

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<pf::View>& parentView() const { return parentView_; }
    std::shared_ptr<QVDualMaskStateProvider> stateProvider() const { return stateProvider_.lock(); }
    const std::shared_ptr<QVDualMaskWidgetView>& widgetView() const { return widgetView_; }

    // One overlay pass of the canvas, with its content-to-framebuffer transform: asserts that the
    // provider still exists, then, unless the widget is hidden, reads the mask and rebuilds the
    // paths.
    void updateWithTransform(const pf::AffineTransform& transform);

    bool isWidgetHidden() const;
    void setIsWidgetHidden(bool hidden);
    double widgetOpacity() const;
    void setWidgetOpacity(double opacity);
    std::optional<pf::Color> centerHandleFillColor() const;
    // A colour must be given (parameter assertion).
    void setCenterHandleFillColor(const std::optional<pf::Color>& color);
    std::uint64_t spreadHandlesDirection() const { return spreadHandlesDirection_; }
    void setSpreadHandlesDirection(std::uint64_t direction) { spreadHandlesDirection_ = direction; }

    const std::optional<QVDualMaskType>& maskType() const { return maskType_; }
    // A missing type fails an assertion.
    void setMaskType(const std::optional<QVDualMaskType>& type);
    const QVDualMaskState& maskState() const { return maskState_; }
    void setMaskState(const QVDualMaskState& state) { maskState_ = state; }

    // The current canvas's metrics.
    QVDualMaskWidgetMetrics metrics() const;
    // The three paths in the local frame for the stored type and state; none for a type without a
    // widget. The body asserts that a type is stored.
    std::optional<pf::Path> centerHandlePath() const;
    std::optional<pf::Path> widgetBodyPath() const;
    std::optional<pf::Path> spreadHandlesPath() const;
    // Rotation by the angle, then translation to the centre on screen (view points).
    pf::AffineTransform widgetTransformWithBaseTransform(const pf::AffineTransform& transform) const;
    pf::Point centerOnScreenWithTransform(const pf::AffineTransform& transform) const;

    // The geometry itself, for given metrics.
    static std::optional<pf::Path> centerHandlePathFor(const QVDualMaskType& type);
    static std::optional<pf::Path> widgetBodyPathFor(const QVDualMaskType& type, const QVDualMaskState& state,
                                                     const QVDualMaskWidgetMetrics& metrics);
    static std::optional<pf::Path> spreadHandlesPathFor(const QVDualMaskType& type, const QVDualMaskState& state,
                                                        const QVDualMaskWidgetMetrics& metrics,
                                                        std::uint64_t direction);
    static double transformedWidgetRadius(const QVDualMaskState& state, const QVDualMaskWidgetMetrics& metrics);
    static double spreadHandlesOffset(const QVDualMaskType& type, const QVDualMaskState& state,
                                      const QVDualMaskWidgetMetrics& metrics);
    static double spreadHandlesYOffset(std::uint64_t direction);
    static pf::Path circleWithCenter(pf::Point center, double radius);

private:
    void setupWidgetView();

    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<pf::View> parentView_;
    std::weak_ptr<QVDualMaskStateProvider> stateProvider_;
    std::shared_ptr<QVDualMaskWidgetView> widgetView_;
    std::optional<QVDualMaskType> maskType_;
    QVDualMaskState maskState_;
    std::uint64_t spreadHandlesDirection_ = QVSpreadHandlesDirectionOutward;
};
