/*
 * Produces repeatable pseudo-random integers and doubles from a multiplicative generator whose
 * whole state is x_, kept within 1 ... Modulus - 1. A seed or a saved state sets x_, and
 * nextEngineOutput() advances it for the number methods. Doubles take two outputs each; integers
 * go through uniformInteger(), which asks bits() for just enough bits and redraws what falls out
 * of range. Redraws use up outputs too, so repeating a sequence needs the same calls in the same
 * order.
 */
#include "MVKit/MVRandom.h"

#include <sys/random.h>

#include <random>

#include "MVKit/MVAssert.h"
#include "MVKit/MVKitConfiguration.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/Error.h"

namespace {

// The number of distinct engine outputs (1 ... 2147483646).
constexpr std::uint64_t kOutputCount = MVRandom::Modulus - 1;
// Bits one engine output is trusted to give: floor(log2(kOutputCount)).
constexpr std::uint32_t kBitsPerOutput = 30;

std::uint32_t operatingSystemRandom32() {
    std::uint32_t value = 0;
    // A failed or short read is discarded, and random_device supplies the value instead.
    if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
    return std::random_device()();
}

// The largest multiple of 2^width not above kOutputCount; 0 when 2^width does not fit 32 bits.
std::uint64_t acceptanceLimit(std::uint32_t width) {
    return width >= 32 ? 0 : (kOutputCount >> width) << width;
}

}  // namespace

const std::string& MVRandomErrorDomain() {
    static const std::string domain = MVPrefixedIdentifier("MVKit.MVRandomErrorDomain");
    return domain;
}

MVRandom::MVRandom() : MVRandom(operatingSystemRandom32()) {}

MVRandom::MVRandom(std::uint64_t seed) : seed_(seed) {
    reset();
    unitMin_ = 0;
    unitMax_ = 1;
}

void MVRandom::reset() {
    // Both remainders matter: seed 4294967296 gives 1 here, but % Modulus alone would give 2 and
    // so another sequence.
    const std::uint64_t state = (seed_ % 4294967295ull) % Modulus;
    // A zero state would stay zero under multiplication. Seeds 0 and 1 therefore share a sequence.
    x_ = state == 0 ? 1 : static_cast<std::uint32_t>(state);
}

std::shared_ptr<MVRandomState> MVRandom::engineState() const {
    return MVRandomState::stateWithEngineState(std::to_string(x_));
}

pf::Status MVRandom::resetToState(const MVRandomState& state) {
    const std::string& text = state.engineState();
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    std::uint64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Anything past the modulus is refused below; stop growing before the number overflows.
        if (value <= Modulus) value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    // Refusal leaves x_ as it was. Success leaves seed_ alone, so a later reset() returns to the
    // seed's sequence.
    if (!digits || value == 0 || value >= Modulus) {
        return pf::Error(MVRandomErrorDomain(), MVRandomErrorInvalidState,
                         MVStringWithFormat("Invalid random engine state \"%s\": expected a number from 1 to %u",
                                            text.c_str(), Modulus - 1));
    }
    x_ = static_cast<std::uint32_t>(value);
    return {};
}

std::uint32_t MVRandom::nextEngineOutput() {
    // Schrage's method keeps 48271 * x mod m within 32-bit signed arithmetic.
    constexpr std::int32_t q = 44488, r = 3399;
    const std::int32_t x = static_cast<std::int32_t>(x_);
    // Modulus is 48271 * q + r, so the difference stays above -Modulus and one addition is enough.
    // For x = 44488 it is -3399, corrected to 2147480248, which is 48271 * 44488.
    std::int32_t next = static_cast<std::int32_t>(Multiplier) * (x % q) - r * (x / q);
    if (next < 0) next += static_cast<std::int32_t>(Modulus);
    x_ = static_cast<std::uint32_t>(next);
    return x_;
}

double MVRandom::canonicalDouble() {
    const double g1 = nextEngineOutput() - 1.0;
    const double g2 = nextEngineOutput() - 1.0;
    const double range = static_cast<double>(kOutputCount);
    // The outputs are two digits in base kOutputCount, the first drawn being the low one.
    return (g1 + g2 * range) / (range * range);
}

double MVRandom::randomDouble() {
    return (unitMax_ - unitMin_) * canonicalDouble() + unitMin_;
}

double MVRandom::randomDoubleBetween(double min, double max) {
    MVParameterAssert(min <= max);
    return (max - min) * canonicalDouble() + min;
}

// Needs a width of 1 to 32, since 0 would divide by zero draws. A width of 31 takes two draws, 15
// bits and then 16.
std::uint32_t MVRandom::bits(std::uint32_t width) {
    std::uint32_t draws = (width + kBitsPerOutput - 1) / kBitsPerOutput;
    std::uint32_t w0 = width / draws;
    std::uint64_t y0 = acceptanceLimit(w0);
    if (kOutputCount - y0 > y0 / draws) {
        ++draws;
        w0 = width / draws;
        y0 = acceptanceLimit(w0);
    }
    const std::uint32_t narrowDraws = draws - width % draws;
    const std::uint64_t y1 = w0 >= 31 ? 0 : acceptanceLimit(w0 + 1);

    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < draws; ++k) {
        const std::uint32_t w = k < narrowDraws ? w0 : w0 + 1;
        const std::uint64_t limit = k < narrowDraws ? y0 : y1;
        std::uint64_t u;
        do {
            // The limit is a multiple of 2^w, so each pattern of the low w bits is equally likely
            // among accepted values.
            u = nextEngineOutput() - 1u;
        } while (u >= limit);
        const std::uint64_t mask = w >= 32 ? 0xffffffffull : (1ull << w) - 1;
        sum = static_cast<std::uint32_t>((w >= 32 ? 0 : (static_cast<std::uint64_t>(sum) << w)) + (u & mask));
    }
    return sum;
}

std::uint32_t MVRandom::uniformInteger(std::uint32_t min, std::uint32_t rangeSize) {
    if (rangeSize == 1) return min;
    if (rangeSize == 0) return bits(32);
    // Finds the smallest width covering the range: size 6 gives 2, raised to 3, and the results 6
    // and 7 are redrawn. Size 8 keeps 3 and redraws nothing.
    std::uint32_t width = 31 - static_cast<std::uint32_t>(__builtin_clz(rangeSize));
    if (rangeSize & (rangeSize - 1)) ++width;
    std::uint32_t value;
    do {
        value = bits(width);
    } while (value >= rangeSize);
    return min + value;
}

std::int32_t MVRandom::randomIntegerBetween(std::int32_t min, std::int32_t max) {
    MVParameterAssert(min <= max);
    const auto umin = static_cast<std::uint32_t>(min);
    // Unsigned wrap-around is intended: -2 to 3 gives 6, and the full signed range gives 0, which
    // uniformInteger() treats as all 2^32 values.
    const std::uint32_t size = static_cast<std::uint32_t>(max) - umin + 1u;
    return static_cast<std::int32_t>(uniformInteger(umin, size));
}

std::uint32_t MVRandom::randomUnsignedIntegerBelow(std::uint32_t max) {
    MVParameterAssert(max > 0);
    return uniformInteger(0, max);
}

std::string MVRandom::description() const {
    return MVStringWithFormat("<MVRandom: %p, seed: %llu, state: %u>", static_cast<const void*>(this),
                              static_cast<unsigned long long>(seed_), x_);
}
