/*
 * Checks that new identifiers are random and well formed, and that their text parses back
 * strictly, in either letter case, to the same bytes.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/foundation/Uuid.h"

namespace {

using pf::Uuid;

TEST(Uuid, NewIdentifiersAreRandomVersion4InUpperCase) {
    // The fixed 4 is the version digit; the digit after the next hyphen is limited to 8, 9, A or B
    // because its top two bits must be 10.
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    std::array<int, 16> firstDigit{};
    for (int i = 0; i < 2000; ++i) {
        std::string text = Uuid().string();
        ASSERT_TRUE(std::regex_match(text, shape)) << text;
        seen.insert(text);
        // The first hexadecimal digit, 0 to 15, is the index.
        ++firstDigit[std::stoi(text.substr(0, 1), nullptr, 16)];
    }
    EXPECT_EQ(seen.size(), 2000u);
    // Random bits, not a counter: every leading digit shows up (each misses 2000 draws with
    // probability 16 * (15/16)^2000, about 1e-55).
    for (int count : firstDigit) EXPECT_GT(count, 0);
}

TEST(Uuid, TextParsesBackInEitherCase) {
    Uuid id;
    EXPECT_EQ(Uuid::fromString(id.string()), id);
    auto lower = Uuid::fromString("0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->string(), "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
    EXPECT_EQ(lower->bytes()[0], 0x0A);
    EXPECT_EQ(lower->bytes()[15], 0x5D);
    // Besides the empty text: no hyphens, one digit short, one too many, a wrong separator, a
    // non-hexadecimal letter, and a brace in place of a digit.
    for (const char* bad : {"", "0A1B2C3D4E5F4A7B8C9D0E1F2A3B4C5D", "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5",
                            "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5DD", "0A1B2C3D_4E5F-4A7B-8C9D-0E1F2A3B4C5D",
                            "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4CXD", "{A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D}"}) {
        EXPECT_FALSE(Uuid::fromString(bad).has_value()) << bad;
    }
}

}  // namespace
