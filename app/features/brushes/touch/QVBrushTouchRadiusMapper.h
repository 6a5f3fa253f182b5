#pragma once

#include <optional>

#include "MVEngine/painting/MVBrush.h"
#include "app/features/brushes/models/QVBrushTouchRadiusMapperType.h"

// A touch radius mapper of the application: besides the engine's scale factor it tells the type
// it was made from, so that a brush's mapper can be written back into a brush model.
class QVBrushTouchRadiusMapper : public MVBrushTouchRadiusMapper {
public:
    virtual QVBrushTouchRadiusMapperType type() const = 0;
    virtual void setType(QVBrushTouchRadiusMapperType type) = 0;
};
