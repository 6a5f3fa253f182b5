#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

// The whole undoable state of a feature's processor: its input model, the active preset's unique
// identifier (none without a preset) and the preset's intensity.
class QVProcessorUndoBehaviorProcessorState : public pf::Object {
    PF_CLASS(QVProcessorUndoBehaviorProcessorState, pf::Object)
public:
    QVProcessorUndoBehaviorProcessorState() = default;
    QVProcessorUndoBehaviorProcessorState(pf::Dictionary inputModel, std::optional<std::string> presetIdentifier,
                                          double presetIntensity)
        : inputModel_(std::move(inputModel)),
          presetIdentifier_(std::move(presetIdentifier)),
          presetIntensity_(presetIntensity) {}

    const pf::Dictionary& inputModel() const { return inputModel_; }
    const std::optional<std::string>& presetIdentifier() const { return presetIdentifier_; }
    double presetIntensity() const { return presetIntensity_; }

    // Exactly equal intensities, equal identifiers (or both none) and equal input models.
    bool isEqual(const pf::Object& other) const override;

private:
    pf::Dictionary inputModel_;
    std::optional<std::string> presetIdentifier_;
    double presetIntensity_ = 0;
};
