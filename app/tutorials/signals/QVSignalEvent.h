#pragma once

#include "app/tutorials/signals/QVSignal.h"

// Strikes once per arming, when an event of one of its trigger classes (or a subclass) is posted
// and passes the optional predicate. Saves nothing.
class QVSignalEvent : public QVSignal {
    PF_CLASS(QVSignalEvent, QVSignal)
public:
    PF_READONLY_PROPERTY(pf::Array, triggers, Triggers)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, triggerPredicate, TriggerPredicate)

    void startObserving() override { restartObserving(); }
    // Replaces the signal's registrations by one per trigger class.
    void restartObserving() override;
    void trigger(const std::shared_ptr<pf::Object>& event);

    static void describe(pf::ClassDescription<QVSignalEvent>& d);
};
