#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <opencv2/core.hpp>

#include "app/features/tone/adjust/QVCurvesModel.h"
#include "app/foundation/views/QVView.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Point.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace pf {
class Layer;
class ShapeLayer;
}  // namespace pf

class QVCurvesView;

// What the owner of a curves view hears of the user's edits. Every call is optional (the
// defaults do nothing) and comes on the main thread from the view's gesture handlers.
class QVCurvesViewDelegate {
public:
    virtual ~QVCurvesViewDelegate() = default;
    // Before and after a tap on the curve adds a point.
    virtual void curvesViewWillAddControlPoint(QVCurvesView&) {}
    virtual void curvesViewDidAddControlPoint(QVCurvesView&) {}
    // A drag: its beginning, each move of the selected point, its end (cancelled ones included).
    virtual void curvesViewControlPointMovementBegan(QVCurvesView&) {}
    virtual void curvesViewControlPointMoved(QVCurvesView&) {}
    virtual void curvesViewControlPointMovementEnded(QVCurvesView&) {}
    // Before and after a long press on a point asks for its removal; the model may decline (a
    // curve keeps two points), and both calls come all the same.
    virtual void curvesViewWillRemoveControlPoint(QVCurvesView&) {}
    virtual void curvesViewDidRemoveControlPoint(QVCurvesView&) {}
};

// The tone-curve editor laid over the canvas: one curve with a circle at each control point and
// a filled histogram strip along the bottom edge, drawn by shape layers whose paths are rebuilt
// from a QVCurvesModel at each display pass. Taps select a point or add one on the curve, a long
// press removes the point under the finger, a drag moves the selected point; the delegate hears
// each edit so that its owner can pass the points on and record undo steps.
//
// The curve area is the view inset by 7 points at the left, right and top, above the 59-point
// histogram band and a 6-point gap; model y grows upward, view y downward, and neither mapping
// clamps. The curve's ends run flat to the view's left and right edges. The curve is hidden inside
// each control point's circle by a mask (the circles plus the bounds, even-odd). New curves after a
// removal and new histograms move to their place over 0.2 s on the toolkit's clock.
//
// The platform's layers draw their vectors at every composite rather than caching a raster, so the
// rasterization scale of fast rendering is only kept for whoever reads it. Main thread only.
class QVCurvesView : public QVView {
public:
    static constexpr int kNumberOfBins = 256;
    static constexpr double kHistogramHeight = 59;
    static constexpr double kCurveInset = 7;
    static constexpr double kCircleRadius = 6;
    static constexpr double kFlatEndLength = 6;
    static constexpr double kPathAnimationDuration = 0.2;
    static constexpr std::string_view kPathAnimationKey = "pathAnimation";
    static constexpr double kLongPressDuration = 0.5;
    static constexpr double kRasterizationScale = 1.5;
    static constexpr double kHistogramBackgroundAlpha = 0.34;

    explicit QVCurvesView(const pf::Rect& frame = pf::Rect::zero());
    ~QVCurvesView() override;
    // A view with its model, a constant histogram (every bin 0.5), its recognizers and layers.
    static std::shared_ptr<QVCurvesView> make(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVCurvesModel>& model() const { return model_; }
    std::shared_ptr<QVCurvesViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCurvesViewDelegate>& delegate) { delegate_ = delegate; }

    // Every point of the model, the selected one included. Setting deselects (see QVCurvesModel)
    // and requests display.
    pf::Dictionary controlPoints() const;
    void setControlPoints(const pf::Dictionary& controlPoints);

    // Stroke of the curve and circles, fill of the selected circle and the mask; white at first.
    const pf::Color& curveColor() const { return curveColor_; }
    void setCurveColor(const pf::Color& color);
    // Fill of the histogram; white at first, applied to its layer only once set.
    const pf::Color& histogramColor() const { return histogramColor_; }
    void setHistogramColor(const pf::Color& color);
    // 256 rows of one float each in [0, 1]. Anything else fails an assertion ("Invalid histogram
    // values") and keeps the histogram shown; a new one moves into place over 0.2 s.
    const cv::Mat_<float>& histogramValues() const { return histogramValues_; }
    void setHistogramValues(const cv::Mat_<float>& values);
    static bool histogramValuesInRange(const cv::Mat_<float>& values);
    static cv::Mat_<float> createConstantHistogram();

    bool fastRendering() const { return fastRendering_; }
    void setFastRendering(bool fastRendering);
    // The scale at which the drawing layers would be rasterised: 1.5 while fast rendering, else 0.
    double rasterizationScale() const { return fastRendering_ ? kRasterizationScale : 0.0; }

    // Model (unit square, y up) to view points and back; the curve path's ends use the view's
    // full width.
    pf::Point modelToView(pf::Point model) const;
    pf::Point viewToModel(pf::Point view) const;
    pf::Point curvePathBoundsModelToView(pf::Point model) const;
    static pf::Path circleWithCenter(pf::Point center, double radius);

    // The paths last built.
    const pf::Path& curvePath() const { return curvePath_; }
    const pf::Path& circlesPath() const { return circlesPath_; }
    const pf::Path& selectedCirclePath() const { return selectedCirclePath_; }
    const pf::Path& histogramPath() const { return histogramPath_; }
    const pf::Path& rectPath() const { return rectPath_; }

    const std::shared_ptr<pf::ShapeLayer>& histogramBackgroundLayer() const { return histogramBackgroundLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& histogramPathLayer() const { return histogramPathLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& circlesLayer() const { return circlesLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& curveLayer() const { return curveLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& curveMaskLayer() const { return curveMaskLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& selectedCircleLayer() const { return selectedCircleLayer_; }

    // The gesture handlers, acting on the recognizer's state and its location in this view.
    void didTap(pf::GestureRecognizer& recognizer);
    void didLongPress(pf::GestureRecognizer& recognizer);
    void didPan(pf::GestureRecognizer& recognizer);
    // The same edits at a location in view points, by gesture state.
    void tapAtLocation(pf::Point location);
    void longPressAtLocation(pf::Point location);
    void panAtLocation(pf::GestureRecognizerState state, pf::Point location);

    // Asks the delegate around an add at the model point p, and a removal of the selected point.
    void addControlPoint(pf::Point modelPoint);
    void removeSelectedPoint();

    bool isDuringCurvesAnimation() const;
    bool isDuringHistogramAnimation() const;

    // Rebuilds every path from the model and hands them to the layers (the display pass).
    void updateDrawing();

    void layoutSubviews() override;
    bool displayLayer(pf::Layer& layer) override;

private:
    void setup();
    void setupGestureRecognizers();
    void setupLayers();
    void setupDrawingLayer(pf::ShapeLayer& layer);
    void updateCurveColor(const pf::Color& color);
    void updateCurvePath();
    void updateAllCirclesPath();
    void updateSelectedCirclePath();
    void updateHistogramPath();
    void updateHistogramPathDrawing();
    void updateHistogramBackground();
    void updateLayers();
    void updateAndAnimateControlPoints();
    void updateAndAnimateHistogramValues();
    void animatePathForLayer(pf::ShapeLayer& layer, const pf::Path& endPath, double duration);
    void stopCurvesAnimation();
    void stopHistogramAnimation();

    std::shared_ptr<QVCurvesModel> model_;
    std::weak_ptr<QVCurvesViewDelegate> delegate_;
    pf::Color curveColor_ = pf::Color::white();
    pf::Color histogramColor_ = pf::Color::white();
    cv::Mat_<float> histogramValues_;
    bool fastRendering_ = false;
    pf::Path curvePath_, circlesPath_, selectedCirclePath_, rectPath_, histogramPath_;
    std::shared_ptr<pf::ShapeLayer> histogramBackgroundLayer_, histogramPathLayer_, circlesLayer_, curveLayer_,
        curveMaskLayer_, selectedCircleLayer_;
};
