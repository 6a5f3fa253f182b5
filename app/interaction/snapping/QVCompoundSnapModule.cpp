/*
 * Feeds a value through its members in list order, each one taking the answer of the one before.
 * The compound is the delegate of its members and turns each snap or release into two reports: one
 * naming the member, then one naming the compound. Between the two it updates the list of members
 * now snapped, which relies on each member's snaps and releases alternating.
 */
#include "app/interaction/snapping/QVCompoundSnapModule.h"

#include <algorithm>

#include "MVKit/MVAssert.h"

const pf::Class& QVCompoundSnapModule::requiredSnapModuleClass() const {
    MVMethodNotImplemented();
}

// Validation comes before anything is stored or wired. Members should arrive unsnapped: resetState
// makes a snapped one report a release, and the list just cleared would not contain it.
void QVCompoundSnapModule::initWithSnapModules(const SnapModules& snapModules) {
    validateSnapModules(snapModules);
    snapModules_ = snapModules;
    currentlySnappedModules_.clear();
    setAsDelegateAndParent();
    resetState();
}

void QVCompoundSnapModule::validateSnapModules(const SnapModules& snapModules) const {
    MVParameterAssert(!snapModules.empty(), "snapModules.count");
    const pf::Class& required = requiredSnapModuleClass();
    for (const auto& module : snapModules) {
        // An object that is not a pf::Object casts to null and fails the assertion too.
        auto object = std::dynamic_pointer_cast<pf::Object>(module);
        MVParameterAssert(object && object->isKindOfClass(required),
                          "[object isKindOfClass:[[self class] requiredSnapModuleClass]]");
    }
}

void QVCompoundSnapModule::setAsDelegateAndParent() {
    auto self = std::dynamic_pointer_cast<QVCompoundSnapModule>(shared_from_this());
    for (const auto& module : snapModules_) {
        module->setDelegate(self);
        module->setAncestor(self);
    }
}

pf::Value QVCompoundSnapModule::valueForValue(const pf::Value& value) {
    pf::Value current = value;
    // Members after a snapped one still run, so their own previous values keep following the
    // motion.
    for (const auto& module : snapModules_) current = module->valueForValue(current);
    return current;
}

void QVCompoundSnapModule::resetState() {
    // A snapped member reports its release from here, which takes it off currentlySnappedModules_;
    // looping over snapModules_ avoids walking a list that shrinks meanwhile.
    for (const auto& module : snapModules_) module->resetState();
}

void QVCompoundSnapModule::snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                                     const pf::Value& value) {
    // During this first report the member is not yet listed as snapped; during the compound's own
    // report it is.
    notifySnapped(snapModule, value);
    addCurrentlySnappedModule(snapModule, value);
}

void QVCompoundSnapModule::snapModuleInputValueHasBeenReleasedFromValue(
    const std::shared_ptr<QVSnapModule>& snapModule, const pf::Value& value) {
    notifyReleased(snapModule, value);
    removeCurrentlySnappedModule(snapModule, value);
}

void QVCompoundSnapModule::addCurrentlySnappedModule(const std::shared_ptr<QVSnapModule>& snapModule,
                                                     const pf::Value& value) {
    auto& snapped = currentlySnappedModules_;
    MVParameterAssert(std::find(snapped.begin(), snapped.end(), snapModule) == snapped.end(),
                      "![self.currentlySnappedModules containsObject:snapModule]");
    snapped.push_back(snapModule);
    notifySnapped(selfModule(), value);
}

void QVCompoundSnapModule::removeCurrentlySnappedModule(const std::shared_ptr<QVSnapModule>& snapModule,
                                                        const pf::Value& value) {
    auto& snapped = currentlySnappedModules_;
    auto it = std::find(snapped.begin(), snapped.end(), snapModule);
    // Must hold before the erase, since erasing the end iterator is undefined.
    MVParameterAssert(it != snapped.end(), "[self.currentlySnappedModules containsObject:snapModule]");
    snapped.erase(it);
    notifyReleased(selfModule(), value);
}
