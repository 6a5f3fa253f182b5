/*
 * Looks up saved generator states by key path and builds a set that restarts a brush's generators
 * from one seed.
 */
#include "MVEngine/painting/MVBrushRandomState.h"

#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRandom.h"

std::shared_ptr<MVRandomState> MVBrushRandomState::stateForKeyPath(const std::string& keyPath) const {
    const pf::Value* value = states().find(pf::Value(keyPath));
    return value ? value->objectAs<MVRandomState>() : nullptr;
}

std::shared_ptr<MVBrushRandomState> MVBrushRandomState::randomStateWithSeed(std::uint64_t seed, const MVBrush& brush) {
    // Just the keys of the brush's current state are used; the values under them are all replaced
    // below.
    pf::Dictionary states = brush.randomState()->states();
    MVRandom fresh(seed);
    setValuesOfDictionary(&states, pf::Value(std::static_pointer_cast<pf::Object>(fresh.engineState())));
    return stateWithStates(std::move(states));
}

void MVBrushRandomState::setValuesOfDictionary(pf::Dictionary* dictionary, const pf::Value& value) {
    MVParameterAssert(dictionary != nullptr);
    // No key is added, so an empty dictionary stays empty.
    for (const auto& key : dictionary->keys()) dictionary->set(key, value);
}
