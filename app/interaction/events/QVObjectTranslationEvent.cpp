/*
 * Builds the events of a drag. A factory per state forwards to the one constructor, which takes
 * only points, so a field the state does not carry is the NaN point.
 */
#include "app/interaction/events/QVObjectTranslationEvent.h"

#include "MVKit/MVGeometry.h"

QVObjectTranslationEvent::QVObjectTranslationEvent(QVObjectMovementEventState state, pf::Point startLocation,
                                                   pf::Point currentTranslation, pf::Point currentLocation,
                                                   pf::Point endLocation)
    : QVObjectMovementEvent(QVObjectMovementEventType(QVObjectMovementEventTypeTranslation), state),
      startLocation_(startLocation),
      currentTranslation_(currentTranslation),
      currentLocation_(currentLocation),
      endLocation_(endLocation) {}

std::shared_ptr<QVObjectTranslationEvent> QVObjectTranslationEvent::translationBeganEventWithLocation(
    pf::Point location) {
    // The translation is NaN, not zero: adding it to a running sum would turn the whole sum into
    // NaN.
    return std::make_shared<QVObjectTranslationEvent>(QVObjectMovementEventState(QVObjectMovementEventStateBegan),
                                                      location, MVNaNPoint(), MVNaNPoint(), MVNaNPoint());
}

std::shared_ptr<QVObjectTranslationEvent> QVObjectTranslationEvent::translationActiveEventWithLocation(
    pf::Point location, pf::Point translation) {
    // The constructor takes the translation before the location, the reverse of this factory's
    // parameters. Both are points, so the compiler would not notice a swap.
    return std::make_shared<QVObjectTranslationEvent>(QVObjectMovementEventState(QVObjectMovementEventStateActive),
                                                      MVNaNPoint(), translation, location, MVNaNPoint());
}

std::shared_ptr<QVObjectTranslationEvent> QVObjectTranslationEvent::translationEndedEventWithLocation(
    pf::Point location) {
    // Any distance moved since the last active step shows only in the location, as the translation
    // is NaN.
    return std::make_shared<QVObjectTranslationEvent>(QVObjectMovementEventState(QVObjectMovementEventStateEnded),
                                                      MVNaNPoint(), MVNaNPoint(), MVNaNPoint(), location);
}
