/*
 * Checks how vectors and rectangles turn into text and boxed values and back. Text is tested by
 * parsing, by writing and by round trips, including NaN, infinities and a locale with a decimal
 * comma. Boxes are tested by their type encodings and by reading them as a type of another size.
 * Where NaN may occur, the overloads of same stand in for ==, under which a NaN differs from
 * itself.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "MVKit/MVObjCType.h"
#include "MVKit/MVRect.h"
#include "MVKit/MVVector.h"
#include "tests/support/TestSupport.h"

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

// Equal, with NaN equal to NaN.
bool same(float a, float b) {
    // The plain == also takes 0 and -0 as equal, so a lost sign on a zero does not show up through
    // this comparison.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
bool same(MVVector2 a, MVVector2 b) {
    return same(a.x, b.x) && same(a.y, b.y);
}
bool same(MVVector3 a, MVVector3 b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool same(MVVector4 a, MVVector4 b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z) && same(a.w, b.w);
}

TEST(MVVector, ParsesTwoComponentTextForms) {
    struct Case {
        const char* text;
        MVVector2 expected;
    };
    // 1e40 is beyond the largest float, about 3.4e38, and must become infinity instead of failing.
    // The refused rows expect zeros even where a component could be read, such as the 1 in "(1
    // 2)".
    const Case cases[] = {
        {"(1, 2)", {1, 2}},
        {"  ( 1 ,2 )  ", {1, 2}},
        {"\n(1,\t2)\n", {1, 2}},
        {"(nan, inf)", {nan, inf}},
        {"(-inf, -1.5e3)", {-inf, -1500}},
        {"(NAN, Inf)", {nan, inf}},
        {"(+.5, 5.)", {0.5f, 5}},
        {"(1e40, -1e40)", {inf, -inf}},
        // Not the form as a whole: no partial result.
        {"(1, 2) x", {0, 0}},
        {"(1 2)", {0, 0}},
        {"1, 2", {0, 0}},
        {"(1, 2, 3)", {0, 0}},
        {"(1, 2", {0, 0}},
        {"(infinity, 0)", {0, 0}},
        {"(-nan, 1)", {0, 0}},
        {"(1e, 2)", {0, 0}},
        {"(, 2)", {0, 0}},
        {"", {0, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(same(MVVector2FromString(c.text), c.expected)) << c.text;
}

TEST(MVVector, ParsesThreeAndFourComponentForms) {
    EXPECT_EQ(MVVector3FromString("(0.5, 0.25, 1)"), (MVVector3{0.5f, 0.25f, 1}));
    EXPECT_EQ(MVVector3FromString("(0.5, 0.25)"), (MVVector3{}));
    EXPECT_EQ(MVVector4FromString("(0.5, 0.5, 0.5, 1)"), (MVVector4{0.5f, 0.5f, 0.5f, 1}));
    // Text can carry the null vector, because isNull asks for NaN in all four components.
    EXPECT_TRUE(MVVector4FromString("(nan, nan, nan, nan)").isNull());
    EXPECT_EQ(MVVector4FromString("(1, 2, 3, 4, 5)"), (MVVector4{}));
}

TEST(MVVector, WritesPercentGTextForms) {
    EXPECT_EQ(MVStringFromVector2({0.5f, 1}), "(0.5, 1)");
    // %g keeps six significant digits and switches to an exponent at 1e6 and above or below 1e-4.
    // So 1234567 is rounded and gets one, 0.0001 stays plain, and 0.00001 on the next line becomes
    // 1e-05.
    EXPECT_EQ(MVStringFromVector2({1234567, 0.0001f}), "(1.23457e+06, 0.0001)");
    EXPECT_EQ(MVStringFromVector2({0.123456789f, 0.00001f}), "(0.123457, 1e-05)");
    EXPECT_EQ(MVStringFromVector3({nan, nan, nan}), "(nan, nan, nan)");
    EXPECT_EQ(MVStringFromVector4({inf, -inf, -0.0f, 2}), "(inf, -inf, -0, 2)");
    // A NaN with its sign bit set (as 0/0 gives on common hardware) is written the same way.
    float negativeNan = std::bit_cast<float>(0xFFC00000u);
    ASSERT_TRUE(std::isnan(negativeNan));
    // A C library may print this value as -nan, a word the parser refuses, so the writer has to
    // drop the sign for the text to be readable again.
    EXPECT_EQ(MVStringFromVector2({negativeNan, 1}), "(nan, 1)");
}

TEST(MVVector, TextFormsIgnoreTheProcessLocale) {
    // Under such a locale printf's %g writes 0,5 for a half, which would run into the commas
    // between components.
    qvtest::CommaDecimalLocale comma;
    if (!comma.available()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    EXPECT_EQ(MVStringFromVector2({0.5f, 1.25f}), "(0.5, 1.25)");
    EXPECT_EQ(MVStringFromVector3({0.123456789f, 1e-5f, -2.5f}), "(0.123457, 1e-05, -2.5)");
    // The parser must ignore the locale as well: strtof would stop at the point and read 0.5 as 0.
    EXPECT_EQ(MVVector2FromString(MVStringFromVector2({0.5f, 1.25f})), (MVVector2{0.5f, 1.25f}));
}

TEST(MVVector, TextFormsRoundTrip) {
    const MVVector4 vectors[] = {
        {0.1f, 0.2f, 0.3f, 0.4f}, MVVector4::null(), {inf, -inf, 0, -0.0f}, {1e-30f, 3e38f, -7, 123456}};
    // The expected vector is built with the C library alone, so an error shared by the writer and
    // the parser cannot hide itself.
    for (const auto& v : vectors) {
        std::string text = MVStringFromVector4(v);
        MVVector4 back = MVVector4FromString(text);
        // %g keeps six significant digits: the nearest float of the printed decimal comes back.
        MVVector4 expected;
        float* e = &expected.x;
        const float* in = &v.x;
        for (int i = 0; i < 4; ++i) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%g", static_cast<double>(in[i]));
            // NaN skips the printed digits, since their spelling and the sign they give vary
            // between C libraries.
            e[i] = std::isnan(in[i]) ? nan : std::strtof(digits, nullptr);
        }
        EXPECT_TRUE(same(back, expected)) << text;
    }
    EXPECT_EQ(MVVector2FromString(MVStringFromVector2({0.1f, 0.2f})), (MVVector2{0.1f, 0.2f}));
    EXPECT_TRUE(same(MVVector3FromString(MVStringFromVector3({nan, 1, nan})), MVVector3{nan, 1, nan}));
}

TEST(MVVector, BoxesUnderTheirTypeEncodings) {
    pf::Value two = valueWithMVVector2({1, 2});
    pf::Value three = valueWithMVVector3({1, 2, 3});
    pf::Value four = valueWithMVVector4({1, 2, 3, 4});
    // An encoding is the struct's name followed by one letter for each field, here f for float.
    EXPECT_EQ(mv_objCType(two), "{MVVector2=ff}");
    EXPECT_EQ(mv_objCType(three), "{MVVector3=fff}");
    EXPECT_EQ(mv_objCType(four), "{MVVector4=ffff}");
    EXPECT_EQ(MVVector3Value(three), (MVVector3{1, 2, 3}));
    EXPECT_EQ(MVVector4Value(four), (MVVector4{1, 2, 3, 4}));

    EXPECT_TRUE(mv_isKindOfObjCType(two, "{MVVector2=ff}"));
    EXPECT_FALSE(mv_isKindOfObjCType(two, "{MVVector4=ffff}"));
    EXPECT_FALSE(mv_isKindOfObjCType(two, nullptr));

    // A smaller box leaves the missing components zero; a larger one gives its first components
    // without writing past the vector read.
    EXPECT_EQ(MVVector4Value(two), (MVVector4{1, 2, 0, 0}));
    EXPECT_EQ(MVVector2Value(four), (MVVector2{1, 2}));
    // The text is a valid vector form, yet a string is not a boxed vector: reading does not parse
    // it and gives zeros.
    EXPECT_EQ(MVVector4Value(pf::Value("(1, 2)")), (MVVector4{}));
    EXPECT_TRUE(MVVector4Value(valueWithMVVector4(MVVector4::null())).isNull());
}

TEST(MVVector, ReportsTypeEncodingsOfNumbers) {
    // Plain int and unsigned values report q and Q, the letters of the 64-bit integers. Text,
    // arrays and the empty value have no encoding and report an empty string.
    const std::pair<pf::Value, const char*> cases[] = {
        {pf::Value(true), "B"}, {pf::Value(-1), "q"}, {pf::Value(1u), "Q"}, {pf::Value(0.5f), "f"},
        {pf::Value(0.5), "d"},  {pf::Value("x"), ""}, {pf::Value(), ""},    {pf::Value(pf::Array{}), ""},
    };
    for (const auto& [value, encoding] : cases) EXPECT_EQ(mv_objCType(value), encoding) << value.description();
    // Both sides are empty strings here, so comparing them would say yes; a value without an
    // encoding must match nothing.
    EXPECT_FALSE(mv_isKindOfObjCType(pf::Value("x"), ""));
    EXPECT_TRUE(mv_isKindOfObjCType(pf::Value(2.0), "d"));
}

TEST(MVVector, NullColourIsFourNaNs) {
    EXPECT_TRUE(MVVector4::null().isNull());
    EXPECT_FALSE((MVVector4{nan, nan, nan, 0}).isNull());
    // Fixes the exact bits, a quiet NaN with a clear sign, which isNull alone would not tell apart
    // from other NaNs.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(MVVector4::null().x), 0x7FC00000u);
}

TEST(MVVector, ScanFloatTakesTheNonNumberWordsFirst) {
    pf::Scanner scanner(" nan inf -inf -2.5 x");
    float values[4];
    for (float& v : values) ASSERT_TRUE(mv_scanFloat(scanner, &v));
    // Bits are compared because NaN equals nothing, itself included.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(values[0]), 0x7FC00000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(values[1]), 0x7F800000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(values[2]), 0xFF800000u);
    EXPECT_EQ(values[3], -2.5f);
    // The failed scan must leave the scanner in front of the x. The next line then takes it with a
    // capital X, so that match ignores case, and nothing remains.
    EXPECT_FALSE(mv_scanFloat(scanner, nullptr));
    EXPECT_TRUE(scanner.scanString("X"));
    EXPECT_TRUE(scanner.isAtEnd());
}

TEST(MVRect, BoxesAndReadsOverTheNullRectangle) {
    MVRect rect{1.5, -2, 30, 40};
    pf::Value box = valueWithMVRect(rect);
    EXPECT_EQ(mv_objCType(box), "{MVRect={CGPoint=dd}{CGSize=dd}}");
    EXPECT_EQ(MVRectValue(box), rect);
    EXPECT_EQ(box.structValue<MVRect>(), rect);

    const double inf = std::numeric_limits<double>::infinity();
    // A number holds no rectangle, so the null one comes back: infinite origin and zero size.
    EXPECT_EQ(MVRectValue(pf::Value(3)), (MVRect{inf, inf, 0, 0}));
    // A box of two floats fills only the first eight bytes.
    MVRect partial = MVRectValue(valueWithMVVector2({1, 2}));
    // Those eight bytes are the double x, which now holds the bits of two floats and is not
    // checked. The other fields keep the null rectangle's values.
    EXPECT_EQ(partial.y, inf);
    EXPECT_EQ(partial.width, 0);
}

TEST(MVRect, ConvertsToAndFromThePlatformsRectangle) {
    const pf::Rect platform = pf::Rect::make(1.5, -2, -30, 40);
    const MVRect rect = MVRect::fromRect(platform);
    // Field for field: a negative size is kept, not standardised.
    EXPECT_EQ(rect, (MVRect{1.5, -2, -30, 40}));
    EXPECT_EQ(rect.origin(), (pf::Point{1.5, -2}));
    EXPECT_EQ(rect.size(), (pf::Size{-30, 40}));
    EXPECT_EQ(MVRect::make(rect.origin(), rect.size()), rect);
    EXPECT_EQ(rect.rect().size.width, -30);
    EXPECT_EQ(rect.rect(), platform);
    // The null rectangle, and a boxed platform rectangle read as an MVRect.
    EXPECT_TRUE(MVRect::fromRect(pf::Rect::null()).rect().isNull());
    EXPECT_EQ(MVRectValue(pf::Value::fromStruct(platform)), rect);
}

}  // namespace
