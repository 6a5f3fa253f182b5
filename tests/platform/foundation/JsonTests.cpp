/*
 * Tests the conversion between pf::Value and JSON text, in memory and through files. Values are
 * written, compared with the exact text and read back, so both directions are held to the same
 * rules. Other tests feed in malformed text, values that JSON cannot express and nesting at and
 * beyond the limit, and expect an error result with a specific code where the cause matters.
 * Finally Python's json module acts as an independent reader and writer, with both sides compared
 * in a common canonical form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "platform/foundation/FoundationError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Object.h"
#include "tests/platform/foundation/PythonReference.h"
#include "tests/support/TestSupport.h"

namespace {

using pf::Json;
using pf::Value;
using T = Value::Type;

using qvtest::code;

TEST(Json, ValuesKeepTheirTypeThroughText) {
    struct Case {
        const char* name;
        Value value;
        const char* text;
        T readBack;
    };
    // The text alone decides the type on reading. A whole double therefore keeps its ".0", as "1"
    // would come back as an Int, and an integer becomes a UInt only when it is too large for a
    // signed 64-bit one. The NUL case gives the string's length explicitly, because a plain C
    // string would end at the zero byte.
    const Case cases[] = {
        {"true", Value(true), "true", T::Bool},
        {"null", Value::null(), "null", T::Null},
        {"negative", Value(-7), "-7", T::Int},
        {"int min", Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808", T::Int},
        {"small unsigned", Value(5u), "5", T::Int},  // JSON text carries no signedness
        {"unsigned max", Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615", T::UInt},
        {"integral double", Value(1.0), "1.0", T::Double},
        {"double", Value(0.1), "0.1", T::Double},
        {"large double", Value(1e300), "1e+300", T::Double},
        {"float", Value(0.1f), "0.1", T::Double},
        {"unicode", Value("h\u00e9 \U0001F600 \"q\" \\ \n"), "\"h\u00e9 \U0001F600 \\\"q\\\" \\\\ \\n\"", T::String},
        {"NUL", Value(std::string("a\0b", 3)), "\"a\\u0000b\"", T::String},
    };
    for (const auto& c : cases) {
        auto text = Json::write(c.value);
        ASSERT_TRUE(text.ok()) << c.name << ": " << text.error().debugDescription();
        EXPECT_EQ(*text, c.text) << c.name;
        auto back = Json::parse(*text);
        ASSERT_TRUE(back.ok()) << c.name << ": " << back.error().debugDescription();
        // The type is checked apart from the value because equality does not settle it: 5u reads
        // back as an Int and still compares equal.
        EXPECT_EQ(back->type(), c.readBack) << c.name;
        // A Float reads back as the double of its shortest decimal form.
        EXPECT_EQ(*back, c.value.type() == T::Float ? Value(0.1) : c.value) << c.name;
    }
}

TEST(Json, NumbersAreWrittenTheSameInEveryLocale) {
    // With a decimal comma in force, locale-aware formatting would turn 2.5 into "2,5", which
    // inside an array reads as two numbers.
    qvtest::CommaDecimalLocale comma;
    if (!comma.available()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    auto text = Json::write(Value(pf::Array{Value(0.1f), Value(2.5), Value(1e-7f)}));
    ASSERT_TRUE(text.ok()) << text.error().debugDescription();
    EXPECT_EQ(*text, "[0.1,2.5,1e-07]");
    EXPECT_EQ(Value(2.5).description(), "2.5");
}

TEST(Json, ObjectsKeepTheOrderTheyAreWrittenIn) {
    // The keys are deliberately not in alphabetical order, and the nested object has y before b,
    // so sorting at either level would show.
    auto value = Json::parse(R"({"zulu": 1, "alpha": {"y": [1, 2.5, "x"], "b": null}, "mike": true, "alpha2": {}})");
    ASSERT_TRUE(value.ok()) << value.error().debugDescription();
    std::vector<std::string> keys;
    for (const auto& k : value->dictionary().keys()) keys.push_back(k.string());
    EXPECT_EQ(keys, (std::vector<std::string>{"zulu", "alpha", "mike", "alpha2"}));
    EXPECT_EQ(*Json::write(*value), R"({"zulu":1,"alpha":{"y":[1,2.5,"x"],"b":null},"mike":true,"alpha2":{}})");
    // A repeated key keeps its first place and its last value, as a dictionary's set does.
    EXPECT_EQ(*Json::write(*Json::parse(R"({"a": 1, "b": 2, "a": 3})")), R"({"a":3,"b":2})");
    // Escaped text arrives as UTF-8.
    EXPECT_EQ(*Json::parse(R"("\u00e9\ud83d\ude00")"), Value("\u00e9\U0001F600"));
}

// An object with no JSON form, used to check that arbitrary objects are refused.
struct OpaqueObject : pf::Object {};

// JSON has no dates or data: writing them is an error, as for every value without a JSON form.
TEST(Json, ValuesWithoutAFormAreRefused) {
    struct Case {
        const char* name;
        Value value;
    };
    // JSON has no literal for NaN or infinity, and its keys must be strings, so a number key is
    // refused and not converted. The byte 0xff cannot occur in UTF-8. The nested date shows that
    // one bad value deep inside fails the whole write instead of being skipped.
    const Case cases[] = {
        {"date", Value(pf::Date{0})},
        {"data", Value(pf::Data{1, 2})},
        {"nil", Value()},
        {"object", Value(std::make_shared<OpaqueObject>())},
        {"struct", Value::fromStructBytes("{P=dd}", std::string(16, '\0'))},
        {"NaN", Value(std::nan(""))},
        {"infinity", Value(std::numeric_limits<float>::infinity())},
        {"invalid UTF-8", Value(std::string("bad\xff"))},
        {"number key", Value(pf::Dictionary{{Value(1), Value(2)}})},
        {"nested date", Value(pf::Dictionary{{"a", Value(pf::Array{Value(1), Value(pf::Date{0})})}})},
    };
    for (const auto& c : cases) {
        auto text = Json::write(c.value);
        // The streamed part is evaluated only when the assertion fails, which is when there is a
        // text to dereference.
        ASSERT_FALSE(text.ok()) << c.name << " written as " << *text;
        EXPECT_EQ(text.error().code(), code(pf::FoundationErrorCode::JsonUnsupportedValue)) << c.name;
    }
}

TEST(Json, MalformedTextIsAnError) {
    const char* cases[] = {
        "",          "   ",         "{",
        "[1,]",      "{\"a\":1,}",  "nul",
        "tru",       "01",          "1.",
        "-",         "'a'",         "{a:1}",
        "{1:2}",     "[1] 2",       "\"unterminated",
        "\"\\x\"",   "\"\\ud800\"", "\"bad \xff\"",
        "1e400",     "-1e400",      "[1e999]",
        "/* c */ 1",
    };
    for (const char* text : cases) {
        auto value = Json::parse(text);
        EXPECT_FALSE(value.ok()) << "'" << text << "' read as " << value->description();
        // The error is read only if there is one, so a text that was wrongly accepted is reported
        // above and the loop goes on to the next.
        if (!value) {
            EXPECT_EQ(value.error().code(), code(pf::FoundationErrorCode::JsonCorrupt)) << text;
        }
    }
}

TEST(Json, NestingIsBoundedOnReadAndWrite) {
    auto nested = [](std::size_t depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    const std::size_t limit = Json::MaxDepth;
    // The limit itself is allowed, and one level more is refused.
    EXPECT_TRUE(Json::parse(nested(limit, '[', ']')).ok());
    EXPECT_FALSE(Json::parse(nested(limit + 1, '[', ']')).ok());
    // A parser that recursed for each level without a bound could exhaust the stack here. The next
    // line repeats it without closing brackets, so the depth has to be checked on the way in.
    EXPECT_FALSE(Json::parse(nested(1'000'000, '[', ']')).ok());
    EXPECT_FALSE(Json::parse(std::string(1'000'000, '[')).ok());
    std::string objects;
    // The loop runs limit + 1 times, so the objects go one level too deep and show that they count
    // like arrays.
    for (std::size_t i = 0; i <= limit; ++i) objects += "{\"k\":";
    objects += "1" + std::string(limit + 1, '}');
    EXPECT_FALSE(Json::parse(objects).ok());

    // The empty array is already one level, so limit - 1 wraps reach the limit exactly: for a
    // limit of 3, i takes 1 and 2 and the depth is 3. The extra wrap below must then fail.
    Value deep(pf::Array{});
    for (std::size_t i = 1; i < limit; ++i) deep = Value(pf::Array{deep});
    EXPECT_TRUE(Json::write(deep).ok());
    EXPECT_FALSE(Json::write(Value(pf::Array{deep})).ok());
}

TEST(Json, FilesAreReadAndWritten) {
    qvtest::TemporaryDirectory dir;
    auto path = dir.path() / "menu.json";
    Value model(
        pf::Dictionary{{"models", Value(pf::Array{Value(pf::Dictionary{{"name", "Save"}, {"enabled", true}})})}});
    ASSERT_TRUE(Json::writeFile(model, path).ok());
    auto back = Json::readFile(path);
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    EXPECT_EQ(*back, model);

    // The temporary stream truncates the file and is closed at the end of this statement, so the
    // text is on file before it is read.
    std::ofstream(path) << "{\"models\": [";
    auto damaged = Json::readFile(path);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error().code(), code(pf::FoundationErrorCode::JsonCorrupt));
    // An error in a file's text also names the file, which parsing from memory could not do.
    EXPECT_EQ(damaged.error().userInfo()[pf::FilePathErrorKey], Value(path.string()));
    EXPECT_EQ(Json::readFile(dir.path() / "missing.json").error().code(), code(pf::FoundationErrorCode::FileNotFound));
}

// Python's json module tells integers from reals by the text alone: it checks that we write each
// as what it is, and writes text for us to read.
TEST(Json, AgreesWithPythonJson) {
    qvtest::TemporaryDirectory dir;
    // The values sit where a reader could mistake the type: 2.0 has to reach Python as a real, and
    // the largest unsigned integer must not turn into one. 0.25f is exact in binary, so its float
    // and double forms agree.
    Value ours(pf::Dictionary{
        {"z", Value(-5)},
        {"big", Value(std::numeric_limits<std::uint64_t>::max())},
        {"whole real", Value(2.0)},
        {"float", Value(0.25f)},
        {"s", Value("\u00e9\U0001F600\t")},
        {"list", Value(pf::Array{Value(true), Value::null(), Value(pf::Dictionary{{"b", 1}, {"a", 2}})})},
    });
    auto file = dir.path() / "ours.json";
    ASSERT_TRUE(Json::writeFile(ours, file).ok());
    EXPECT_EQ(qvtest::pythonRead("json", file), qvtest::canonical(ours));

    // This is a Python literal, not JSON, hence None, False and the single quotes. The doubled
    // backslashes leave the escapes for Python to decode. It is used twice: Python writes it to
    // the file we read, and also gives the canonical form we compare with.
    const std::string literal =
        "{'n': -9223372036854775808, 'u': 18446744073709551615, 'r': 1e-07, 'w': 3.0, 'b': False, 'none': None, "
        "'s': '\\u00e9\\U0001F600\\u0000', 'o': {'k2': [1, 2.5], 'k1': 'v'}}";
    auto theirs = dir.path() / "python.json";
    qvtest::pythonWrite("json", literal, theirs);
    auto value = Json::readFile(theirs);
    ASSERT_TRUE(value.ok()) << value.error().debugDescription();
    EXPECT_EQ(qvtest::canonical(*value), qvtest::pythonCanonical(literal));
}

}  // namespace
