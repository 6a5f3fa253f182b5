/*
 * Sums the steps per axis and measures the length of the sum, so (0.3, 0.4) followed by (-0.3,
 * -0.4) gives 0, where QVSignalValueDistance counts 1.0.
 */
#include "app/tutorials/signals/QVSignalValueTranslation.h"

#include <cmath>

#include "app/foundation/events/QVValueAdjustedRawEvent.h"

const pf::Class& QVSignalValueTranslation::triggerBaseClass() const {
    return QVValueAdjustedRawEvent::staticClass();
}

void QVSignalValueTranslation::recordValue(const pf::Object& event) {
    const auto* raw = dynamic_cast<const QVValueAdjustedRawEvent*>(&event);
    if (!raw) return;
    totalTranslation_.x += raw->translation().x;
    totalTranslation_.y += raw->translation().y;
    if (std::hypot(totalTranslation_.x, totalTranslation_.y) > changeThreshold()) strike();
}
