#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "MVKit/MVRandomState.h"
#include "platform/runtime/Model.h"

class MVBrush;

// The saved positions of all generators of one brush: key path of the generator in the brush
// ("random", "scatterEffect.random", ...) to its MVRandomState. Restored into a brush before a
// stroke is painted again, it makes the replay draw exactly what the first painting drew.
class MVBrushRandomState : public pf::Model {
    PF_CLASS(MVBrushRandomState, pf::Model)
public:
    // Key path (text) to MVRandomState; taken as given and checked when a brush restores it.
    PF_READONLY_PROPERTY(pf::Dictionary, states, States)

    MVBrushRandomState() = default;
    explicit MVBrushRandomState(pf::Dictionary states) { setStates(std::move(states)); }
    static std::shared_ptr<MVBrushRandomState> stateWithStates(pf::Dictionary states) {
        return std::make_shared<MVBrushRandomState>(std::move(states));
    }

    // The saved state under a key path, or null.
    std::shared_ptr<MVRandomState> stateForKeyPath(const std::string& keyPath) const;

    // A state with the key paths of the brush's current state, every one holding the first
    // position of a generator seeded with `seed`: all generators of the brush start alike.
    static std::shared_ptr<MVBrushRandomState> randomStateWithSeed(std::uint64_t seed, const MVBrush& brush);
    // Stores the value under every key the dictionary already has.
    static void setValuesOfDictionary(pf::Dictionary* dictionary, const pf::Value& value);
};
