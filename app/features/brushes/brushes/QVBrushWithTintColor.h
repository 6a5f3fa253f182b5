#pragma once

#include "MVKit/MVVector.h"

// A brush that can paint its tips in one colour instead of their own. Users test for it
// (dynamic_cast) before they touch a brush's tint. The colour is a bounded value in [0, 1] per
// component; `tinted` takes effect at the brush's next uniform refresh.
class QVBrushWithTintColor {
public:
    virtual ~QVBrushWithTintColor() = default;
    virtual MVVector3 tintColor() const = 0;
    virtual void setTintColor(MVVector3 tintColor) = 0;
    virtual bool tintColorIsSet() const = 0;
    virtual void setTintColorIsSet(bool isSet) = 0;
    virtual MVVector3 minTintColor() const = 0;
    virtual MVVector3 maxTintColor() const = 0;
    virtual MVVector3 defaultTintColor() const = 0;
    virtual bool tinted() const = 0;
    virtual void setTinted(bool tinted) = 0;
};
