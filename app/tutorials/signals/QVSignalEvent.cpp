/*
 * Arms one registration per trigger class and turns the first event that passes the predicate into
 * a strike; later events go unheard until restartObserving() runs again.
 */
#include "app/tutorials/signals/QVSignalEvent.h"

#include "app/foundation/models/QVValueTransformers.h"

void QVSignalEvent::restartObserving() {
    removeObservations(triggers());
    observeClasses<QVSignalEvent>(triggers(), "trigger:", &QVSignalEvent::trigger);
}

void QVSignalEvent::trigger(const std::shared_ptr<pf::Object>& event) {
    if (!eventPasses(triggerPredicate(), event)) return;
    // Unregistering precedes the delegate call because a delegate such as QVSignalGate re-arms the
    // signal from within it; the other order would remove the fresh registrations.
    removeObservations(triggers());
    notifyDelegate();
}

void QVSignalEvent::describe(pf::ClassDescription<QVSignalEvent>& d) {
    d.jsonTransformer("triggers", eventClassListTransformer());
    d.jsonTransformer("triggerPredicate", QVValueTransformers::qv_transformerForNSPredicate());
}
