/*
 * Compares each adjusted value with a baseline fixed by the first one, so small steps in one
 * direction add up.
 */
#include "app/tutorials/signals/QVSignalValueChange.h"

#include <cmath>

#include "app/foundation/events/QVValueAdjustedEvent.h"

const pf::Class& QVSignalValueChange::triggerBaseClass() const { return QVValueAdjustedEvent::staticClass(); }

void QVSignalValueChange::recordValue(const pf::Object& event) {
    const auto* adjusted = dynamic_cast<const QVValueAdjustedEvent*>(&event);
    if (!adjusted) return;
    const double value = adjusted->value();
    if (!lastValue_) {
        lastValue_ = value;
        return;
    }
    // From a baseline of 0.5 with a threshold of 0.2, 0.6 does not strike and 0.8 does; the
    // baseline stays 0.5.
    if (std::abs(value - *lastValue_) > changeThreshold()) strike();
}
