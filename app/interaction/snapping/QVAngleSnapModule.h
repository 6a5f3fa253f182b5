#pragma once

#include <cstddef>
#include <memory>

#include "app/interaction/snapping/QVCompoundScalarSnapModule.h"

// Snaps an angle in [0, 2π) to the numberOfAngles directions startAngle + k·2π/n (wrapped into
// [0, 2π)). Inside, each direction is a scalar module half a step away from the 0/2π seam, so an
// angle just below 2π snaps to 0 like one just above 0. An angle that does not snap comes back
// exactly as given. The delegate hears one call per target reached or left, naming this module
// and giving the target angle, never a member.
class QVAngleSnapModule : public QVSnapModuleObject, public QVSnapModuleDelegate {
    PF_CLASS(QVAngleSnapModule, QVSnapModuleObject)
public:
    // n > 0, 0 ≤ startAngle < 2π and both distances below half a step are parameter assertions.
    static std::shared_ptr<QVAngleSnapModule> withNumberOfAngles(std::size_t numberOfAngles, double startAngle,
                                                                 double snapDistance, double releaseDistance,
                                                                 double maximumSnapZoneEnterStepSize);
    QVAngleSnapModule(std::size_t numberOfAngles, double startAngle, double snapDistance, double releaseDistance,
                      double maximumSnapZoneEnterStepSize);

    // A number in [0, 2π) (parameter assertion otherwise).
    pf::Value valueForValue(const pf::Value& value) override;
    void resetState() override { compoundSnapModule_->resetState(); }

    std::size_t numberOfAngles() const { return numberOfAngles_; }
    double startAngle() const { return startAngle_; }
    const std::shared_ptr<QVCompoundScalarSnapModule>& compoundSnapModule() const { return compoundSnapModule_; }

    // Between the angles the caller sees and the values of the members' zones.
    pf::Value internallyUsedValue(const pf::Value& value) const;
    pf::Value externallyUsedValue(const pf::Value& value) const;

    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                   const pf::Value& value) override;
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                      const pf::Value& value) override;

private:
    static std::shared_ptr<QVCompoundScalarSnapModule> createCompoundSnapModuleWithNumberOfAngles(
        double numberOfAngles, double stepSize, double snapDistance, double releaseDistance,
        double maximumSnapZoneEnterStepSize);
    bool handleDelegateCallOfSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const;

    std::size_t numberOfAngles_;
    double startAngle_;
    std::shared_ptr<QVCompoundScalarSnapModule> compoundSnapModule_;
};
