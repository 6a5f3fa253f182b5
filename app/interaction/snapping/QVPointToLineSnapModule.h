#pragma once

#include "app/interaction/snapping/QVBaseSnapModule.h"

// Snaps a point onto the infinite line through two points, or onto the segment between them
// (useEdge). A snapped point slides along the line: each step answers the projection of the new
// point, and only the motion across the line accumulates. The release zone includes its
// boundary: a point exactly releaseDistance away is let go.
class QVPointToLineSnapModule : public QVInformedSnapModule {
    PF_CLASS(QVPointToLineSnapModule, QVInformedSnapModule)
public:
    // Points closer than 1e-8 and distances that are not positive are parameter assertions.
    static std::shared_ptr<QVPointToLineSnapModule> withLineThroughPoint(pf::Point point, pf::Point secondPoint,
                                                                         double snapDistance, double releaseDistance,
                                                                         double maximumSnapZoneEnterStepSize);
    static std::shared_ptr<QVPointToLineSnapModule> withEdgeFromPoint(pf::Point point, pf::Point secondPoint,
                                                                      double snapDistance, double releaseDistance,
                                                                      double maximumSnapZoneEnterStepSize);
    QVPointToLineSnapModule(pf::Point point, pf::Point secondPoint, double snapDistance, double releaseDistance,
                            double maximumSnapZoneEnterStepSize);

    pf::Point point() const { return point_; }
    void setPoint(pf::Point point) { point_ = point; }
    pf::Point secondPoint() const { return secondPoint_; }
    void setSecondPoint(pf::Point point) { secondPoint_ = point; }
    double snapDistance() const { return snapDistance_; }
    void setSnapDistance(double distance) { snapDistance_ = distance; }
    double releaseDistance() const { return releaseDistance_; }
    void setReleaseDistance(double distance) { releaseDistance_ = distance; }
    double maximumSnapZoneEnterStepSize() const { return maximumStep_; }
    void setMaximumSnapZoneEnterStepSize(double step) { maximumStep_ = step; }
    bool useEdge() const { return useEdge_; }
    void setUseEdge(bool useEdge) { useEdge_ = useEdge; }

    bool snapZoneContainsValue(const pf::Value& value) const override;
    bool releaseZoneContainsValue(const pf::Value& value) const override;
    pf::Value snapValueForValue(const pf::Value& value) const override;
    pf::Value accumulatedValueDuringSnappingForPreviousValue(const pf::Value& previousValue,
                                                             const pf::Value& currentValue) const override;
    bool shouldSnapValue(const pf::Value& value, const pf::Value& previousValue) const override;

private:
    double distanceOf(pf::Point point) const;
    pf::Point closestPointTo(pf::Point point) const;

    pf::Point point_;
    pf::Point secondPoint_;
    double snapDistance_;
    double releaseDistance_;
    double maximumStep_;
    bool useEdge_ = false;
};
