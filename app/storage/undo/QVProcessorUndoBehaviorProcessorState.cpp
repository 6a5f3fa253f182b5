/*
 * Decides whether two captured processor states match, so that an unchanged transaction leaves no
 * step; an object of another type is unequal.
 */
#include "app/storage/undo/QVProcessorUndoBehaviorProcessorState.h"

bool QVProcessorUndoBehaviorProcessorState::isEqual(const pf::Object& other) const {
    const auto* state = dynamic_cast<const QVProcessorUndoBehaviorProcessorState*>(&other);
    return state && state->presetIntensity_ == presetIntensity_ && state->presetIdentifier_ == presetIdentifier_ &&
           state->inputModel_ == inputModel_;
}
