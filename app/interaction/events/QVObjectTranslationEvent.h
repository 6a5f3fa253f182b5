#pragma once

#include "app/interaction/events/QVObjectMovementEvent.h"

// A step of a one-finger drag. The began location is where the finger came down, not where the
// drag was recognised; the active location is the finger's position at the step.
class QVObjectTranslationEvent : public QVObjectMovementEvent {
    PF_CLASS(QVObjectTranslationEvent, QVObjectMovementEvent)
public:
    // Stores every field unchanged, whatever the state.
    QVObjectTranslationEvent(QVObjectMovementEventState state, pf::Point startLocation, pf::Point currentTranslation,
                             pf::Point currentLocation, pf::Point endLocation);

    static std::shared_ptr<QVObjectTranslationEvent> translationBeganEventWithLocation(pf::Point location);
    static std::shared_ptr<QVObjectTranslationEvent> translationActiveEventWithLocation(pf::Point location,
                                                                                        pf::Point translation);
    static std::shared_ptr<QVObjectTranslationEvent> translationEndedEventWithLocation(pf::Point location);

    pf::Point startLocation() const { return startLocation_; }
    pf::Point currentTranslation() const { return currentTranslation_; }
    pf::Point currentLocation() const { return currentLocation_; }
    pf::Point endLocation() const { return endLocation_; }

    static void describe(pf::ClassDescription<QVObjectTranslationEvent>&) {}

private:
    const pf::Point startLocation_;
    const pf::Point currentTranslation_;
    const pf::Point currentLocation_;
    const pf::Point endLocation_;
};
