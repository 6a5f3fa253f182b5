#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "MVKit/MVJSONSerializing.h"
#include "platform/foundation/Value.h"

class QVValueInterpolator;

// A processor whose properties blend with the preset intensity. Properties of type double blend
// linearly unless the processor gives an interpolator of its own; any other adjustable property
// needs one.
class QVPresetAdjusting {
public:
    virtual ~QVPresetAdjusting() = default;
    // The properties that blend, in the order they are set.
    virtual const MVKeySet& adjustablePresetPropertyKeys() const = 0;
    // The processor's own blending of a property; none: the float interpolator for doubles.
    virtual std::shared_ptr<QVValueInterpolator> valueInterpolatorForKey(std::string_view) const { return nullptr; }
    // The value of a property at intensity 0 when it is not its default.
    virtual std::optional<pf::Value> baseInterpolationValueForKey(std::string_view) const { return std::nullopt; }
    // The intensity a preset that names none opens at; none: the shared default (1).
    virtual std::optional<double> defaultPresetIntensity() const { return std::nullopt; }
};
