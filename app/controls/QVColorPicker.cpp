/*
 * Answers a picker's colour by combining four virtual component reads, and stands in for a base
 * class whose hue, saturation, brightness and setColor raise unless a concrete picker overrides
 * them.
 */
#include "app/controls/QVColorPicker.h"

#include "MVKit/MVAssert.h"

void QVColorPicker::setColor(const pf::Color&, bool) {
    MVMethodNotImplemented();
}

double QVColorPicker::hue() const {
    MVMethodNotImplemented();
}

double QVColorPicker::saturation() const {
    MVMethodNotImplemented();
}

double QVColorPicker::brightness() const {
    MVMethodNotImplemented();
}

pf::Color QVColorPicker::color() const {
    const double h = hue();
    const double s = saturation();
    const double b = brightness();
    const double a = alphaChannel();
    return pf::Color::fromHSB(h, s, b, a);
}
