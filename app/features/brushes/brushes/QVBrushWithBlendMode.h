#pragma once

#include "app/features/brushes/models/QVBrushBlendMode.h"

// A brush whose dabs combine with the target by a blend mode. Users test for it (dynamic_cast)
// before they touch a brush's mode.
class QVBrushWithBlendMode {
public:
    virtual ~QVBrushWithBlendMode() = default;
    virtual QVBrushBlendMode blendMode() const = 0;
    // A mode without a field fails a parameter assertion and changes nothing.
    virtual void setBlendMode(QVBrushBlendMode blendMode) = 0;
};
