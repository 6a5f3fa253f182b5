#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "MVKit/MVRandomState.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Object.h"

// A seeded generator whose draws are the same on every machine and with every standard library:
// the minimal-standard linear congruential engine (x <- 48271 x mod 2^31 - 1) with its own
// canonical double, bit source and integer ranges, so that a saved stroke replays exactly. Not
// thread-safe: a generator belongs to one object and is used on that object's thread.
class MVRandom : public pf::Object {
public:
    // Seeded with a fresh 32-bit value from the operating system's random source.
    MVRandom();
    explicit MVRandom(std::uint64_t seed);

    static std::shared_ptr<MVRandom> random() { return std::make_shared<MVRandom>(); }
    static std::shared_ptr<MVRandom> randomWithSeed(std::uint64_t seed) { return std::make_shared<MVRandom>(seed); }

    // Restarts the sequence from the seed.
    void reset();
    std::uint64_t seed() const { return seed_; }
    // Takes effect at the next reset().
    void setSeed(std::uint64_t seed) { seed_ = seed; }

    // The current position, to continue from later with resetToState().
    std::shared_ptr<MVRandomState> engineState() const;
    // Moves to a saved position; the seed is unchanged. The text is an unsigned decimal number,
    // after optional leading white space, naming a state the engine can be in (1 to 2147483646).
    // Any other text leaves the generator where it was and is reported: state 0 would repeat
    // itself forever, and a state beyond the modulus is not one the engine produces.
    pf::Status resetToState(const MVRandomState& state);

    // Uniform in [0, 1) (exactly 1 only through rounding); two engine steps per draw.
    double randomDouble();
    // Uniform in [min, max); min must not exceed max.
    double randomDoubleBetween(double min, double max);
    // Uniform in [min, max], both ends included; min must not exceed max.
    std::int32_t randomIntegerBetween(std::int32_t min, std::int32_t max);
    // Uniform in [0, max); max must be positive.
    std::uint32_t randomUnsignedIntegerBelow(std::uint32_t max);

    // The engine's raw state, for tests and diagnostics.
    std::uint32_t currentEngineState() const { return x_; }

    std::string description() const override;

    static constexpr std::uint32_t Modulus = 2147483647u;
    static constexpr std::uint32_t Multiplier = 48271u;

private:
    std::uint32_t nextEngineOutput();
    double canonicalDouble();
    std::uint32_t bits(std::uint32_t width);
    std::uint32_t uniformInteger(std::uint32_t min, std::uint32_t rangeSize);

    std::uint32_t x_ = 1;
    double unitMin_ = 0;
    double unitMax_ = 1;
    std::uint64_t seed_ = 0;
};

// Errors of restoring a generator.
const std::string& MVRandomErrorDomain();
enum : long {
    MVRandomErrorInvalidState = 1,
};
