#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "MVKit/MVAssert.h"
#include "MVKit/MVRandom.h"

namespace {

// std::minstd_rand is the same engine by definition of the standard (its outputs, not its
// distributions), so it gives independent engine values to compare with.
std::minstd_rand referenceEngine(std::uint32_t state) {
    return std::minstd_rand(state);
}

// True when the next outputs agree, that is, when both stand at the same state.
bool sameState(const MVRandom& random, std::minstd_rand reference) {
    return referenceEngine(random.currentEngineState())() == reference();
}

TEST(MVRandom, SeedsTheEngineFromTheSeedModuloBothModuli) {
    struct Case {
        std::uint64_t seed;
        std::uint32_t state;
    };
    const Case cases[] = {
        {0, 1},
        {2147483647, 1},
        {4294967295ull, 1},
        {4294967296ull, 1},
        {5, 5},
        {2147483648ull, 1},
        {2147483650ull, 3},
        {1ull << 40, static_cast<std::uint32_t>(((1ull << 40) % 4294967295ull) % 2147483647ull)},
    };
    for (const auto& c : cases) {
        MVRandom random(c.seed);
        EXPECT_EQ(random.currentEngineState(), c.state) << c.seed;
        EXPECT_EQ(random.seed(), c.seed);
    }
}

TEST(MVRandom, EngineMatchesTheMinimalStandardGenerator) {
    MVRandom random(1);
    // Each double draw takes two engine steps; the first two outputs are 48271 and 48271^2 mod m.
    random.randomDouble();
    EXPECT_EQ(random.currentEngineState(), 182605794u);
    auto reference = referenceEngine(1);
    reference();
    EXPECT_EQ(reference(), 182605794u);
    for (int i = 0; i < 1000; ++i) random.randomDouble();
    reference.discard(2000);
    EXPECT_TRUE(sameState(random, reference));
    // One step before the modulus wraps: the largest state.
    MVRandom high(2147483646);
    auto highReference = referenceEngine(2147483646);
    high.randomDouble();
    highReference.discard(2);
    EXPECT_TRUE(sameState(high, highReference));
}

TEST(MVRandom, CanonicalDoubleCombinesTwoOutputs) {
    MVRandom random(1);
    const double g2 = 182605794.0;
    const double expected = (48270.0 + (g2 - 1) * 2147483646.0) / (2147483646.0 * 2147483646.0);
    EXPECT_EQ(random.randomDouble(), expected);
    EXPECT_NEAR(expected, 0.0850324, 1e-7);

    MVRandom ranged(1);
    EXPECT_EQ(ranged.randomDoubleBetween(-2, 6), 8 * expected - 2);
    EXPECT_EQ(MVRandom(9).randomDoubleBetween(3, 3), 3);
    // Every double draw takes exactly two steps.
    MVRandom a(77), b(77);
    for (int i = 0; i < 50; ++i) a.randomDouble();
    auto reference = referenceEngine(77);
    reference.discard(100);
    EXPECT_TRUE(sameState(a, reference));
}

// For widths up to 30 bits one integer draw is: take u = g - 1 until u is below the largest
// multiple of 2^w not above 2147483646, then S = u mod 2^w; repeat until S is below the range.
std::uint32_t referenceDrawBelow(std::minstd_rand& engine, std::uint32_t range) {
    std::uint32_t width = 0;
    while ((1ull << width) < range) ++width;
    const std::uint64_t limit = (2147483646ull >> width) << width;
    for (;;) {
        std::uint64_t u;
        do {
            u = engine() - 1;
        } while (u >= limit);
        const std::uint32_t s = static_cast<std::uint32_t>(u & ((1ull << width) - 1));
        if (s < range) return s;
    }
}

TEST(MVRandom, IntegerRangesFollowTheBitSource) {
    for (std::uint32_t range : {2u, 3u, 6u, 7u, 8u, 100u, 1000000u, (1u << 30) - 3, 1u << 30}) {
        MVRandom random(12345);
        auto reference = referenceEngine(12345);
        for (int i = 0; i < 200; ++i) {
            const std::uint32_t expected = referenceDrawBelow(reference, range);
            ASSERT_EQ(random.randomUnsignedIntegerBelow(range), expected) << "range " << range << ", draw " << i;
        }
        EXPECT_TRUE(sameState(random, reference)) << range;  // both consumed the same steps
    }
    MVRandom random(99);
    auto reference = referenceEngine(99);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(random.randomIntegerBetween(-3, 2), -3 + int(referenceDrawBelow(reference, 6)));
}

TEST(MVRandom, SixValuesTakeOutputsBelowTheLimitThenModuloEight) {
    // From a state whose next outputs are known, drive the draw by hand.
    MVRandom random(424242);
    auto reference = referenceEngine(424242);
    std::vector<int> values;
    for (int i = 0; i < 100; ++i) values.push_back(random.randomIntegerBetween(0, 5));
    for (int v : values) {
        std::uint64_t u;
        do {
            do {
                u = reference() - 1;
            } while (u >= 2147483640u);
        } while (u % 8 >= 6);
        EXPECT_EQ(v, static_cast<int>(u % 8));
    }
}

TEST(MVRandom, WideRangesUseTwoDraws) {
    // 31 bits: one draw of 15 bits (outputs below 2147450880), then one of 16 (below 2147418112).
    // 32 bits: two draws of 16 bits.
    auto draw = [](std::minstd_rand& e, std::uint64_t limit, std::uint32_t bits) {
        std::uint64_t u;
        do {
            u = e() - 1;
        } while (u >= limit);
        return static_cast<std::uint32_t>(u & ((1ull << bits) - 1));
    };
    MVRandom random(2024);
    auto reference = referenceEngine(2024);
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t hi = draw(reference, 2147450880u, 15);
        const std::uint32_t lo = draw(reference, 2147418112u, 16);
        ASSERT_EQ(random.randomUnsignedIntegerBelow(1u << 31), (hi << 16) + lo);
    }
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t hi = draw(reference, 2147418112u, 16);
        const std::uint32_t lo = draw(reference, 2147418112u, 16);
        const std::int32_t full = random.randomIntegerBetween(std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max());
        // The full range takes the bits as they are, without adding the minimum.
        ASSERT_EQ(static_cast<std::uint32_t>(full), (hi << 16) + lo);
    }
}

TEST(MVRandom, SingleValueRangesTakeNoStep) {
    MVRandom random(7);
    EXPECT_EQ(random.randomIntegerBetween(3, 3), 3);
    EXPECT_EQ(random.randomIntegerBetween(-8, -8), -8);
    EXPECT_EQ(random.randomUnsignedIntegerBelow(1), 0u);
    EXPECT_EQ(random.currentEngineState(), 7u);
}

TEST(MVRandom, RefusesInvertedRanges) {
    MVRandom random(7);
    EXPECT_THROW(random.randomIntegerBetween(4, 3), MVInvalidArgumentException);
    EXPECT_THROW(random.randomDoubleBetween(1, 0), MVInvalidArgumentException);
    EXPECT_THROW(random.randomUnsignedIntegerBelow(0), MVInvalidArgumentException);
    EXPECT_EQ(random.currentEngineState(), 7u);
}

TEST(MVRandom, SavedStateReplaysTheSameDraws) {
    MVRandom random(31337);
    random.randomDouble();
    auto state = random.engineState();
    std::vector<double> first;
    for (int i = 0; i < 10; ++i) first.push_back(random.randomDoubleBetween(0, 10) + random.randomIntegerBetween(0, 9));
    ASSERT_TRUE(random.resetToState(*state).ok());
    std::vector<double> second;
    for (int i = 0; i < 10; ++i)
        second.push_back(random.randomDoubleBetween(0, 10) + random.randomIntegerBetween(0, 9));
    EXPECT_EQ(first, second);
    EXPECT_EQ(random.seed(), 31337u);  // restoring leaves the seed

    // Another generator continues exactly where this one stood.
    MVRandom other(1);
    ASSERT_TRUE(other.resetToState(*state).ok());
    EXPECT_EQ(other.randomDoubleBetween(0, 10) + other.randomIntegerBetween(0, 9), first[0]);

    random.reset();
    EXPECT_EQ(random.currentEngineState(), 31337u);
}

TEST(MVRandom, EngineStateIsDecimalText) {
    EXPECT_EQ(MVRandom(1).engineState()->engineState(), "1");
    MVRandom random(1);
    random.randomDouble();
    EXPECT_EQ(random.engineState()->engineState(), "182605794");
    EXPECT_EQ(*random.engineState(), MVRandomState("182605794"));
    EXPECT_EQ(random.engineState()->hash(), MVRandomState("182605794").hash());
    EXPECT_FALSE(MVRandomState("1").isEqual(MVRandomState("01")));
}

TEST(MVRandom, RestoresOnlyStatesTheEngineCanBeIn) {
    struct Case {
        const char* text;
        bool restores;
        std::uint32_t state;
    };
    const Case cases[] = {
        {" 42", true, 42},
        {"\t\n7", true, 7},
        {"42abc", true, 42},
        {"1", true, 1},
        {"2147483646", true, 2147483646u},
        {"abc", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-5", false, 0},
        {"0", false, 0},  // would repeat 0 forever and hang integer draws
        {"2147483647", false, 0},
        {"4294967297", false, 0},
        {"99999999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        MVRandom random(5);
        const auto status = random.resetToState(MVRandomState(c.text));
        EXPECT_EQ(status.ok(), c.restores) << '"' << c.text << '"';
        EXPECT_EQ(random.currentEngineState(), c.restores ? c.state : 5u) << '"' << c.text << '"';
        if (!status.ok()) {
            EXPECT_EQ(status.error().domain(), MVRandomErrorDomain());
            EXPECT_EQ(status.error().code(), MVRandomErrorInvalidState);
        }
    }
}

TEST(MVRandom, PlainInitializerSeedsFromTheSystem) {
    // Two fresh generators share a 32-bit seed with a chance of 2^-32 per pair; a third one makes
    // a false alarm practically impossible.
    MVRandom a, b, c;
    EXPECT_LE(a.seed(), 0xffffffffull);
    EXPECT_FALSE(a.seed() == b.seed() && b.seed() == c.seed());
    const double v = a.randomDouble();
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
}

}  // namespace
