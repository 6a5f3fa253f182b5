/*
 * Carries the listening cycle of signals that build up a value from events. Starting checks the
 * trigger classes and then arms; a trigger event that passes its predicate goes to recordValue,
 * and a resetter event that passes its own goes to the reset without arguments. A strike disarms
 * both lists until restartObserving is called. The value itself lives in the subclass, which must
 * supply recordValue, reset and triggerBaseClass.
 */
#include "app/tutorials/signals/QVSignalAbstractValueChange.h"

#include "app/foundation/models/QVValueTransformers.h"

void QVSignalAbstractValueChange::startObserving() {
    verifyParameters();
    restartObserving();
}

void QVSignalAbstractValueChange::restartObserving() {
    // Both removals come before both registrations. If a class is in both lists, removing the
    // resetters after registering the triggers would also drop its new trigger registration.
    // Removing first also keeps a repeated restart from registering the same handlers twice.
    removeObservations(triggers());
    removeObservations(resetters());
    observeClasses<QVSignalAbstractValueChange>(triggers(), "trigger:", &QVSignalAbstractValueChange::trigger);
    // The cast picks the overload that takes an event; the name reset alone would be ambiguous.
    observeClasses<QVSignalAbstractValueChange>(
        resetters(), "reset:", static_cast<void (QVSignalAbstractValueChange::*)(const std::shared_ptr<pf::Object>&)>(
                                   &QVSignalAbstractValueChange::reset));
    reset();
}

void QVSignalAbstractValueChange::verifyParameters() {
    qv_verifySignalTriggers(triggers(), triggerBaseClass());
}

// Both verifyParameters and didLoad call this, so a subclass without an override raises as soon as
// didLoad runs, not just at the start.
const pf::Class& QVSignalAbstractValueChange::triggerBaseClass() const {
    raiseAbstract("QVSignalAbstractValueChange::verifyParameters");
}

void QVSignalAbstractValueChange::trigger(const std::shared_ptr<pf::Object>& event) {
    if (!eventPasses(triggerPredicate(), event)) return;
    recordValue(*event);
}

void QVSignalAbstractValueChange::reset(const std::shared_ptr<pf::Object>& event) {
    if (!eventPasses(resetPredicate(), event)) return;
    reset();
}

void QVSignalAbstractValueChange::recordValue(const pf::Object&) {
    raiseAbstract("QVSignalAbstractValueChange::recordValue");
}

void QVSignalAbstractValueChange::reset() { raiseAbstract("QVSignalAbstractValueChange::reset"); }

void QVSignalAbstractValueChange::strike() {
    // Disarming has to come before the notification. The delegate may call restartObserving from
    // inside it, and removals made afterwards would undo those fresh registrations.
    removeObservations(triggers());
    removeObservations(resetters());
    notifyDelegate();
}

pf::Status QVSignalAbstractValueChange::didLoad() {
    // Read from a file, a wrong trigger class is a configuration error; the start-time assertion
    // stays for signals built in code.
    return qv_checkSignalTriggers(triggers(), triggerBaseClass());
}

// Only triggers are checked against triggerBaseClass; resetters may name any known event class.
void QVSignalAbstractValueChange::describe(pf::ClassDescription<QVSignalAbstractValueChange>& d) {
    d.jsonTransformer("triggers", eventClassListTransformer());
    d.jsonTransformer("resetters", eventClassListTransformer());
    d.jsonTransformer("triggerPredicate", QVValueTransformers::qv_transformerForNSPredicate());
    d.jsonTransformer("resetPredicate", QVValueTransformers::qv_transformerForNSPredicate());
}
