/*
 * Checks which text the scanner accepts, the value it yields and where it stops, since a failed
 * scan must leave the location unchanged for another attempt.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Scanner.h"

namespace {

// White space is skipped before a match, and trailing white space still counts as the end.
TEST(Scanner, ScansWordsWithoutLetterCaseAndSkipsWhiteSpace) {
    pf::Scanner scanner("  \n Hello, World  ");
    EXPECT_FALSE(scanner.scanString("world"));
    EXPECT_EQ(scanner.scanLocation(), 0u);
    EXPECT_TRUE(scanner.scanString("hello"));
    EXPECT_TRUE(scanner.scanString(","));
    EXPECT_FALSE(scanner.isAtEnd());
    EXPECT_TRUE(scanner.scanString("WORLD"));
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_FALSE(scanner.scanString("x"));
}

// An exponent without digits is left unread: "2e+" gives 2 and stops at 1. Overflow still
// succeeds, so "1e400" gives infinity with all five characters consumed.
TEST(Scanner, ScansDecimalNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        std::size_t end;
    };
    const Case cases[] = {
        {"12", true, 12, 2}, {" -1.5e3,", true, -1500, 7}, {"+.25", true, 0.25, 4},  {"7.", true, 7, 2},
        {"2e", true, 2, 1},  {"2e+", true, 2, 1},          {"3E-2x", true, 0.03, 4}, {"1e400", true, HUGE_VAL, 5},
        {"-", false, 0, 0},  {".", false, 0, 0},           {"e5", false, 0, 0},      {"inf", false, 0, 0},
        {"", false, 0, 0},   {"  ", false, 0, 0},
    };
    for (const auto& c : cases) {
        pf::Scanner scanner(c.text);
        double value = -99;
        EXPECT_EQ(scanner.scanDouble(&value), c.ok) << c.text;
        EXPECT_EQ(scanner.scanLocation(), c.end) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// The third number is the largest finite float and must survive; 1e-50 is below the smallest one
// and becomes zero.
TEST(Scanner, NarrowsToFloatWithInfinityBeyondItsRange) {
    pf::Scanner scanner("1e39 -1e39 3.4028234e38 1e-50");
    float a, b, c, d;
    ASSERT_TRUE(scanner.scanFloat(&a) && scanner.scanFloat(&b) && scanner.scanFloat(&c) && scanner.scanFloat(&d));
    EXPECT_EQ(a, HUGE_VALF);
    EXPECT_EQ(b, -HUGE_VALF);
    EXPECT_EQ(c, 3.4028234e38f);
    EXPECT_EQ(d, 0.0f);
}

}  // namespace
