/*
 * Decides from the previous and the current value whether the input crosses into or out of a zone,
 * and answers the target while snapped. valueForValue folds the input into the accumulated value
 * if a snap is active, lets updateStateAccordingToCurrentValue compare the zones, then picks the
 * next previous value from how the snapped flag changed. That flag changes through setSnapActive,
 * which also tells the delegate. QVInformedSnapModule plugs itself in as both provider and
 * delegate of such a state machine.
 */
#include "app/interaction/snapping/QVBaseSnapModule.h"

#include "MVKit/MVAssert.h"

QVBaseSnapModule::QVBaseSnapModule(const std::shared_ptr<QVSnapModuleInformationProvider>& informationProvider) {
    MVParameterAssert(informationProvider, "informationProvider");
    // A strong pointer would form a cycle with QVInformedSnapModule, which owns this module and is
    // its provider.
    provider_ = informationProvider;
    // Reports nothing here: snapActive_ is still false, so setSnapActive returns before it needs
    // selfModule.
    resetState();
}

std::shared_ptr<QVBaseSnapModule> QVBaseSnapModule::withSnapInfoProvider(
    const std::shared_ptr<QVSnapModuleInformationProvider>& informationProvider) {
    return std::make_shared<QVBaseSnapModule>(informationProvider);
}

std::shared_ptr<QVSnapModuleInformationProvider> QVBaseSnapModule::requiredProvider() const {
    auto provider = provider_.lock();
    MVAssert(provider, "The snap module's information provider is gone.");
    return provider;
}

pf::Value QVBaseSnapModule::valueForValue(const pf::Value& value) {
    MVParameterAssert(!value.isNil(), "value");
    if (previousValue_.isNil()) {
        previousValue_ = value;
        return value;
    }
    auto provider = requiredProvider();
    pf::Value current = value;
    // Take a provider that snaps within 5 of 100, releases beyond 8 and adds each step from the
    // target to the previous value. After 90, input 96 snaps and answers 100; 104 accumulates to
    // 104, and 105 then to 109, which releases but still answers 100.
    if (snapActive_) {
        currentSnapValue_ = provider->snapValueForValue(current);
        current = provider->accumulatedValueDuringSnappingForPreviousValue(previousValue_, current);
    }
    const bool wasSnapped = snapActive_;
    updateStateAccordingToCurrentValue(current);
    const bool isSnapped = snapActive_;
    if (!wasSnapped && isSnapped) {
        previousValue_ = currentSnapValue_;
    } else if (wasSnapped && !isSnapped) {
        current = currentSnapValue_;
        // Restarting from the target, when that lies in the snap zone, means a small next step
        // does not count as entering the zone and cannot snap again at once.
        previousValue_ = current;
    } else {
        previousValue_ = current;
    }
    return snapActive_ ? currentSnapValue_ : current;
}

void QVBaseSnapModule::resetState() {
    previousValue_ = pf::Value();
    setSnapActive(false);
    snapAllowed_ = true;
}

void QVBaseSnapModule::setSnapActive(bool snapActive) {
    if (snapActive == snapActive_) return;
    MVAssert(!currentSnapValue_.isNil(), "self.currentSnapValue");
    auto self = selfModule();
    if (snapActive)
        notifySnapped(self, currentSnapValue_);
    else
        notifyReleased(self, currentSnapValue_);
    snapActive_ = snapActive;
}

void QVBaseSnapModule::updateStateAccordingToCurrentValue(const pf::Value& value) {
    const bool previousInSnapZone = isValueInSnapZone(previousValue_);
    const bool currentInSnapZone = isValueInSnapZone(value);
    const bool previousInReleaseZone = isValueInReleaseZone(previousValue_);
    const bool currentInReleaseZone = isValueInReleaseZone(value);
    if (currentInSnapZone && !previousInSnapZone)
        enterSnapZoneAtValue(value);
    else if (previousInSnapZone && !currentInSnapZone)
        leaveSnapZoneAt(value);
    // If one step enters both zones and snaps, the release follows within the same call.
    if (currentInReleaseZone && !previousInReleaseZone) enterReleaseZoneAt(value);
}

void QVBaseSnapModule::enterSnapZoneAtValue(const pf::Value& value) {
    auto provider = requiredProvider();
    if (!snapAllowed_ || !provider->shouldSnapValue(value, previousValue_)) return;
    // The target is stored before the delegate hears of the snap.
    currentSnapValue_ = provider->snapValueForValue(value);
    setSnapActive(true);
    snapAllowed_ = false;
}

void QVBaseSnapModule::leaveSnapZoneAt(const pf::Value& value) {
    // A value that has left the snap zone but not reached the release zone stays snapped;
    // enterReleaseZoneAt ends the snap later.
    if (!isValueInReleaseZone(value)) return;
    setSnapActive(false);
    snapAllowed_ = true;
}

void QVBaseSnapModule::enterReleaseZoneAt(const pf::Value& value) {
    setSnapActive(false);
    // Inside the snap zone the block stays, so a value resting where both zones overlap does not
    // snap over and over.
    if (!isValueInSnapZone(value)) snapAllowed_ = true;
}

bool QVBaseSnapModule::isValueInSnapZone(const pf::Value& value) const {
    return requiredProvider()->snapZoneContainsValue(value);
}

bool QVBaseSnapModule::isValueInReleaseZone(const pf::Value& value) const {
    return requiredProvider()->releaseZoneContainsValue(value);
}

void QVInformedSnapModule::setUpSnapModule() {
    // shared_from_this needs an owning shared_ptr, so this cannot run in a constructor.
    auto self = std::dynamic_pointer_cast<QVInformedSnapModule>(shared_from_this());
    snapModule_ = QVBaseSnapModule::withSnapInfoProvider(self);
    snapModule_->setDelegate(self);
}

void QVInformedSnapModule::snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>&,
                                                                     const pf::Value& value) {
    notifySnapped(selfModule(), value);
}

void QVInformedSnapModule::snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>&,
                                                                        const pf::Value& value) {
    notifyReleased(selfModule(), value);
}
