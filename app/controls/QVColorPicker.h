#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/widgets/Control.h"

// The control events of the colour pickers, in the application's reserved range. Only touches
// send them; a colour set by code sends none.
enum QVColorPickerControlEvents : std::uint32_t {
    // A touch started driving the picker.
    QVColorPickerControlEventColorChangeBegan = 1u << 24,
    // The picked position, and so the colour, changed.
    QVColorPickerControlEventColorChanged = 1u << 25,
    // The touch ended or the running change was cancelled.
    QVColorPickerControlEventColorChangeEnded = 1u << 26,
};

// The control behind the application's colour pickers. It reports its colour as hue, saturation
// and brightness (HSB: hue 0 and 1 are both red, brightness 0 is black whatever the rest) and as a
// colour, and keeps no state of its own: concrete pickers answer the components.
class QVColorPicker : public pf::Control {
public:
    using pf::Control::Control;

    // Moves the picker's controls to show the colour.
    virtual void setColor(const pf::Color& color, bool animated);
    virtual double hue() const;
    virtual double saturation() const;
    virtual double brightness() const;
    // Every picked colour is opaque.
    virtual double alphaChannel() const { return 1.0; }
    // Asks the four components afresh on every call, in the order hue, saturation, brightness,
    // alpha.
    pf::Color color() const;
};
