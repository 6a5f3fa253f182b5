/*
 * Adds up step lengths regardless of direction: (0.3, 0.4) and the way back (-0.3, -0.4) make 0.5
 * + 0.5 = 1.0. A sum equal to the threshold does not strike yet.
 */
#include "app/tutorials/signals/QVSignalValueDistance.h"

#include <cmath>

#include "app/foundation/events/QVValueAdjustedRawEvent.h"

const pf::Class& QVSignalValueDistance::triggerBaseClass() const { return QVValueAdjustedRawEvent::staticClass(); }

void QVSignalValueDistance::recordValue(const pf::Object& event) {
    const auto* raw = dynamic_cast<const QVValueAdjustedRawEvent*>(&event);
    if (!raw) return;
    distance_ += std::hypot(raw->translation().x, raw->translation().y);
    if (distance_ > changeThreshold()) strike();
}
