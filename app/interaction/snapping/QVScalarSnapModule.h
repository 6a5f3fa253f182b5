#pragma once

#include "app/interaction/snapping/QVBaseSnapModule.h"

// Snaps a number to one centre value: the snap zone is |v − center| ≤ snapRadius, the release
// zone |v − center| > releaseRadius (a value exactly releaseRadius away is still held).
class QVScalarSnapModule : public QVInformedSnapModule {
    PF_CLASS(QVScalarSnapModule, QVInformedSnapModule)
public:
    // Radii that are not positive are parameter assertions; the step size has no bound (0 never
    // snaps).
    static std::shared_ptr<QVScalarSnapModule> withSnapZoneCenter(double center, double snapRadius,
                                                                  double releaseRadius,
                                                                  double maximumSnapZoneEnterStepSize);
    QVScalarSnapModule(double center, double snapRadius, double releaseRadius, double maximumSnapZoneEnterStepSize);

    double center() const { return center_; }
    void setCenter(double center) { center_ = center; }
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
    double center_;
    double snapRadius_;
    double releaseRadius_;
    double maximumStep_;
};
