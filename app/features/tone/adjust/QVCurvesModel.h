#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "app/features/tone/adjust/QVCurvesInterpolator.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// The editing state behind the tone-curve widget: the points of the one curve being edited, the
// selected point (held apart from the others while selected and dragged) and the curve computed
// from all of them. Coordinates are the unit square of the curve, x to the right and y upward;
// distances are Euclidean in those units.
//
// A dragged point keeps 0.05 from its neighbours where they leave room; where they do not, it
// goes midway between them, and it never lands on another point's x (as a 32-bit float), so the
// curve always stays one the interpolator can take. Observers of "controlPoints" hear every
// recomputation.
class QVCurvesModel : public pf::Object {
    PF_CLASS(QVCurvesModel, pf::Object)
public:
    static constexpr double kSelectionRadius = 0.125;
    static constexpr double kMinimumSpacing = 0.05;
    static constexpr double kCurveNearDistance = 0.05;

    // Stores y under x (an equal key is replaced) and recomputes; the point is not selected.
    void addControlPoint(pf::Point point);
    // Deselects, then selects the point nearest the touch within the selection radius (strictly),
    // taking it out of the dictionary. True when one was selected. Does not recompute.
    bool selectControlPointNearPoint(pf::Point point);
    // Adds an unselected point at the curve sample nearest the touch and posts
    // "Control Point.Add". A point within the selection radius of the touch fails a parameter
    // assertion and is left selected.
    void addControlPointNearPoint(pf::Point point);
    // The (lower, upper) bounds of the selected point's x.
    std::pair<double, double> constraintSelectedMovement() const;
    // Moves the selected point to the touch, x within its bounds and y within [0, 1]; recomputes.
    void moveSelectedPoint(pf::Point point);
    // Puts a selected point back among the others where it is (recomputes) and clears the selection.
    void deselectSelectedPoint();
    // Drops the selected point when at least two others remain, recomputes and posts
    // "Control Point.Remove"; otherwise nothing happens and the point stays selected.
    void removeSelectedPoint();
    // The nearest curve sample (i / 255, curve_i) to the point, from i = 1 on.
    pf::Point closestPointOnCurveToPoint(pf::Point point) const;
    bool isCurveNearPoint(pf::Point point) const;

    // Every point, the selected one included at its current place.
    pf::Dictionary controlPoints() const;
    // Deselects and replaces the points; points the interpolator cannot take fail its parameter
    // assertion and change nothing.
    void setControlPoints(const pf::Dictionary& controlPoints);
    const cv::Mat_<double>& curveValues() const { return interpolator().curveValues(); }
    const std::optional<pf::Point>& selectedPoint() const { return selectedPoint_; }
    // The points other than the selected one.
    const pf::Dictionary& mutableControlPoints() const;

    // {0: 0, 1: 1}.
    static pf::Dictionary defaultControlPoints();
    // Keys ascending by numeric value.
    static std::vector<pf::Value> sortedKeys(const pf::Dictionary& dictionary) {
        return QVCurvesInterpolator::sortedKeys(dictionary);
    }

    void calculateCurves();

private:
    QVCurvesInterpolator& interpolator() const;
    // Whether x, as a float, is the x of one of the unselected points.
    bool landsOnAPoint(double x) const;

    mutable std::optional<pf::Dictionary> mutableControlPoints_;
    std::optional<pf::Point> selectedPoint_;
    mutable std::optional<QVCurvesInterpolator> interpolator_;

    PF_DETAIL_MEMBER(controlPoints) {
        d.property("controlPoints", &pfSelf::controlPoints, &pfSelf::setControlPoints);
    }
};
