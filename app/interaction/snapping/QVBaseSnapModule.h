#pragma once

#include <memory>

#include "app/interaction/snapping/QVSnapModule.h"

// The sticky snap state machine every single-target module runs, over the geometry its
// information provider (held weakly; in practice the module that owns this one) gives:
//   Unprimed (no previous value) -> Free on the first value, which only primes;
//   Free -> Snapped when a value enters the snap zone with a step the provider accepts;
//   Snapped -> Free (or Blocked while still in the snap zone) when the accumulated value enters
//   the release zone, or leaves the snap zone with a value in the release zone;
//   Blocked -> Free once the value leaves the snap zone into the release zone or enters the
//   release zone outside the snap zone.
// While snapped it answers the target and accumulates the incoming motion from the target; the
// releasing step still answers the target, so a value never jumps when it is let go. A declined
// snap can only happen again after the value has left the snap zone and entered it anew.
class QVBaseSnapModule : public QVSnapModuleObject {
    PF_CLASS(QVBaseSnapModule, QVSnapModuleObject)
public:
    // The provider must be given (parameter assertion).
    explicit QVBaseSnapModule(const std::shared_ptr<QVSnapModuleInformationProvider>& informationProvider);
    static std::shared_ptr<QVBaseSnapModule> withSnapInfoProvider(
        const std::shared_ptr<QVSnapModuleInformationProvider>& informationProvider);

    // A nil value is a parameter assertion.
    pf::Value valueForValue(const pf::Value& value) override;
    void resetState() override;

    std::shared_ptr<QVSnapModuleInformationProvider> informationProvider() const { return provider_.lock(); }
    // The target last snapped to; kept after a release.
    const pf::Value& currentSnapValue() const { return currentSnapValue_; }
    bool snapActive() const { return snapActive_; }
    bool snapAllowed() const { return snapAllowed_; }
    // Nil after a reset; the accumulated value while snapped.
    const pf::Value& previousValue() const { return previousValue_; }

    // Reports changes only, before storing the flag: snapped on NO to YES, released on YES to NO,
    // each with currentSnapValue.
    void setSnapActive(bool snapActive);

protected:
    void updateStateAccordingToCurrentValue(const pf::Value& value);
    void enterSnapZoneAtValue(const pf::Value& value);
    void leaveSnapZoneAt(const pf::Value& value);
    void enterReleaseZoneAt(const pf::Value& value);
    bool isValueInSnapZone(const pf::Value& value) const;
    bool isValueInReleaseZone(const pf::Value& value) const;

private:
    std::shared_ptr<QVSnapModuleInformationProvider> requiredProvider() const;

    std::weak_ptr<QVSnapModuleInformationProvider> provider_;
    pf::Value currentSnapValue_;
    pf::Value previousValue_;
    bool snapActive_ = false;
    bool snapAllowed_ = true;
};

// A module of one target: it owns its base state machine, serves it as information provider and
// delegate, and passes the base module's calls on naming itself. Made through the subclasses'
// factories, which call setUpSnapModule once the object is owned.
class QVInformedSnapModule : public QVSnapModuleObject,
                             public QVSnapModuleDelegate,
                             public QVSnapModuleInformationProvider {
    PF_CLASS(QVInformedSnapModule, QVSnapModuleObject)
public:
    pf::Value valueForValue(const pf::Value& value) override { return snapModule_->valueForValue(value); }
    void resetState() override { snapModule_->resetState(); }
    const std::shared_ptr<QVBaseSnapModule>& snapModule() const { return snapModule_; }

    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                   const pf::Value& value) override;
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                      const pf::Value& value) override;

protected:
    void setUpSnapModule();

private:
    std::shared_ptr<QVBaseSnapModule> snapModule_;
};
