#pragma once

#include "app/interaction/snapping/QVBaseSnapModule.h"

// Snaps a point to one centre point: the snap zone is the disc of snapRadius (its rim included),
// the release zone the outside of the releaseRadius circle (its rim excluded).
class QVPointSnapModule : public QVInformedSnapModule {
    PF_CLASS(QVPointSnapModule, QVInformedSnapModule)
public:
    // The null point (both coordinates NaN) and radii or a step size that are not positive are
    // parameter assertions.
    static std::shared_ptr<QVPointSnapModule> withSnapZoneCenter(pf::Point center, double snapRadius,
                                                                 double releaseRadius,
                                                                 double maximumSnapZoneEnterStepSize);
    QVPointSnapModule(pf::Point center, double snapRadius, double releaseRadius, double maximumSnapZoneEnterStepSize);

    pf::Point center() const { return center_; }
    void setCenter(pf::Point center) { center_ = center; }
    double snapRadius() const { return snapRadius_; }
    void setSnapRadius(double radius) { snapRadius_ = radius; }
    double releaseRadius() const { return releaseRadius_; }
    void setReleaseRadius(double radius) { releaseRadius_ = radius; }
    double maximumSnapZoneEnterStepSize() const { return maximumStep_; }
    void setMaximumSnapZoneEnterStepSize(double step) { maximumStep_ = step; }

    bool snapZoneContainsValue(const pf::Value& value) const override;
    bool releaseZoneContainsValue(const pf::Value& value) const override;
    pf::Value snapValueForValue(const pf::Value& value) const override;
    pf::Value accumulatedValueDuringSnappingForPreviousValue(const pf::Value& previousValue,
                                                             const pf::Value& currentValue) const override;
    bool shouldSnapValue(const pf::Value& value, const pf::Value& previousValue) const override;

private:
    pf::Point center_;
    double snapRadius_;
    double releaseRadius_;
    double maximumStep_;
};
