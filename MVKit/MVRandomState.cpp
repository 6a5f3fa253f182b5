/*
 * Compares, hashes and prints a saved state by its text alone, so "7" and "07" are unequal
 * although they name the same number.
 */
#include "MVKit/MVRandomState.h"

#include <functional>

bool MVRandomState::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* state = dynamic_cast<const MVRandomState*>(&other);
    return state && engineState() == state->engineState();
}

std::size_t MVRandomState::hash() const {
    return std::hash<std::string>()(engineState());
}

std::string MVRandomState::description() const {
    return "<MVRandomState: " + engineState() + ">";
}
