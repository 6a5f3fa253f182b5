/*
 * Checks the predicate language from text to answer: pf::Predicate::withFormat parses a format
 * string, and the result is evaluated against an object, an array, a dictionary or a string. One
 * sample object graph serves both the table of truths and the table of evaluation errors, so its
 * values and the expected results must change together. Bad syntax has to fail at parsing, bad
 * keys and types at evaluation. The last test checks that canonical text parses back to an equal
 * predicate.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Predicate.h"
#include "tests/support/TestSupport.h"

using pf::Value;

namespace {

using qvtest::code;

class PredicateOwner : public pf::Object {
    PF_CLASS(PredicateOwner, pf::Object)
public:
    // The second argument is the key that formats spell, as in screen.owner.name; the third names
    // the setter, here setName.
    PF_PROPERTY(std::string, name, Name)
};

class PredicateScreen : public pf::Object {
    PF_CLASS(PredicateScreen, pf::Object)
public:
    PF_PROPERTY(std::string, key, Key)
    PF_PROPERTY(std::int32_t, state, State)
    PF_PROPERTY(std::shared_ptr<PredicateOwner>, owner, Owner)
};

class PredicateItem : public pf::Object {
    PF_CLASS(PredicateItem, pf::Object)
public:
    PF_PROPERTY(double, value, Value)
};

// Mixes the kinds of value that formats read: numbers, text, an optional, a nested object, a list
// of objects, untyped containers and a date. The keys are repeated inside format strings, where
// the compiler cannot check a rename.
class PredicateEvent : public pf::Object {
    PF_CLASS(PredicateEvent, pf::Object)
public:
    PF_PROPERTY(std::string, keyPath, KeyPath)
    PF_PROPERTY(double, value, Value)
    PF_PROPERTY(bool, flag, Flag)
    PF_PROPERTY(std::optional<std::string>, note, Note)
    PF_PROPERTY(std::shared_ptr<PredicateScreen>, screen, Screen)
    PF_PROPERTY(std::vector<std::shared_ptr<PredicateItem>>, items, Items)
    PF_PROPERTY(pf::Array, flags, Flags)
    PF_PROPERTY(pf::Dictionary, info, Info)
    PF_PROPERTY(pf::Date, when, When)
};

// Leaves note unset, so that the nil cases have a key that is declared but holds nothing.
std::shared_ptr<PredicateEvent> sampleEvent() {
    auto owner = std::make_shared<PredicateOwner>();
    owner->setName("main");
    auto screen = std::make_shared<PredicateScreen>();
    screen->setKey("Crop");
    screen->setState(2);
    screen->setOwner(owner);
    auto event = std::make_shared<PredicateEvent>();
    event->setKeyPath("Adjust.Exposure");
    event->setValue(0.75);
    event->setFlag(true);
    event->setScreen(screen);
    std::vector<std::shared_ptr<PredicateItem>> items;
    // With 4 in the middle, [FIRST], [1] and [LAST] give three different answers: 1, 4 and 2. As
    // the largest value it also makes ANY items.value > 3 true and > 4 false.
    for (double v : {1.0, 4.0, 2.0}) {
        auto item = std::make_shared<PredicateItem>();
        item->setValue(v);
        items.push_back(item);
    }
    event->setItems(items);
    event->setFlags({Value(true), Value(false)});
    event->setInfo({{"k", Value(2)}, {"nested", Value(pf::Dictionary{{"n", Value("deep")}})}});
    event->setWhen(pf::Date{1000});
    return event;
}

// Parses and evaluates in one step. A failure of either is recorded as a test failure before false
// is returned, so an EXPECT_FALSE around this call cannot hide an error.
bool evaluate(const std::string& format, const Value& object, const pf::Dictionary& variables = {}) {
    auto p = pf::Predicate::withFormat(format);
    EXPECT_TRUE(p.ok()) << format << ": " << p.error().debugDescription();
    // EXPECT_TRUE does not leave the function, so this return keeps a failed parse from being
    // dereferenced. ASSERT_TRUE would need a function returning void.
    if (!p) return false;
    auto r = (*p)->evaluate(object, variables);
    EXPECT_TRUE(r.ok()) << format << ": " << r.error().debugDescription();
    return r.ok() && *r;
}

TEST(Predicate, EvaluatesATableOfCasesAgainstObjects) {
    Value event(sampleEvent());
    struct Case {
        const char* format;
        bool expected;
    };
    // With flag YES, value 0.75 and screen.state 2, the mixed OR/AND row is true because AND binds
    // tighter; grouped from the left it would be false. The 18446744073709551615 row needs a
    // comparison across signedness: read as a signed 64-bit integer that number is -1, and 2 < -1
    // fails. A key missing from a dictionary reads as nil, and nil under ANY or ALL acts like an
    // empty list: ANY is false, ALL is true.
    const std::vector<Case> cases{
        // comparisons and their spellings
        {"value > 0.5", true},
        {"value >= 0.75", true},
        {"value => 0.76", false},
        {"value < 1", true},
        {"value <= 0.7", false},
        {"value =< 0.75", true},
        {"value == 0.75", true},
        {"value = 0.75", true},
        {"value != 0.75", false},
        {"value <> 1", true},
        {"0.5 < value", true},
        {"keyPath == 'Adjust.Exposure'", true},
        {"keyPath == \"Adjust.Exposure\"", true},
        {"keyPath < 'B'", true},
        {"keyPath BEGINSWITH 'Adjust.'", true},
        {"keyPath BEGINSWITH 'Crop'", false},
        // Booleans, nil, numbers of every tag
        {"flag == YES", true},
        {"flag == TRUE", true},
        {"flag == no", false},
        {"flag == 1", true},
        {"note == nil", true},
        {"note == NULL", true},
        {"note != NIL", false},
        {"screen.state == 2.0", true},
        {"screen.state > -1", true},
        {"screen.state < 18446744073709551615", true},
        // key paths, nested, and through nil
        {"screen.key == 'Crop'", true},
        {"screen.owner.name == 'main'", true},
        {"SELF.screen.owner.name == 'main'", true},
        {"info.k == 2", true},
        {"info.nested.n == 'deep'", true},
        {"info.missing == nil", true},
        {"info.missing.deeper == nil", true},
        // IN
        {"screen.state IN {1, 2, 3}", true},
        {"keyPath IN {'a', 'b'}", false},
        {"'Exposure' IN keyPath", true},
        {"2 IN items.value", true},
        {"5 IN items.value", false},
        // ANY, ALL, indexing
        {"ANY items.value > 3", true},
        {"ANY items.value > 4", false},
        {"ALL items.value > 0", true},
        {"ALL items.value > 1", false},
        {"ANY flags == NO", true},
        {"ALL flags == YES", false},
        {"ANY info.missing == 1", false},
        {"ALL info.missing == 1", true},
        {"items[1].value == 4", true},
        {"items[FIRST].value == 1", true},
        {"items[LAST].value == 2", true},
        {"items[SIZE] == 3", true},
        {"flags[0] == YES AND flags[1] == NO", true},
        {"info['k'] == 2", true},
        {"{3, 4, 5}[1] == 4", true},
        // NOT, AND, OR and their precedence
        {"NOT value > 1", true},
        {"!(value > 1)", true},
        {"not not value > 1", false},
        {"value > 1 || screen.state == 2", true},
        {"value > 1 && screen.state == 2", false},
        {"flag == YES OR value > 1 AND screen.state == 3", true},  // flag OR (value AND state)
        {"(value > 1 OR flag == YES) AND screen.state == 2", true},
        {"value > 0 and screen.state == 2 and flag == yes", true},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(c.format, event), c.expected) << c.format;
}

TEST(Predicate, EvaluatesListsOfFlagsDictionariesAndVariables) {
    Value flags(pf::Array{Value(true), Value(true), Value(false)});
    // SELF is the array itself. Two of its three elements are true, enough for ANY but not for
    // ALL.
    EXPECT_TRUE(evaluate("ANY SELF == YES", flags));
    EXPECT_FALSE(evaluate("ALL SELF == YES", flags));
    EXPECT_TRUE(evaluate("SELF[0] == YES AND SELF[1] == YES", flags));
    EXPECT_TRUE(evaluate("SELF[SIZE] == 3", flags));
    EXPECT_TRUE(evaluate("ALL SELF == YES", Value(pf::Array{})));
    EXPECT_TRUE(evaluate("SELF BEGINSWITH 'DemoPhoto'", Value("DemoPhoto3.jpg")));
    EXPECT_FALSE(evaluate("SELF BEGINSWITH 'DemoPhoto'", Value("Other.jpg")));

    Value dictionary(pf::Dictionary{{"type", Value("QVFeatureTypeAdjust")}, {"count", Value(3u)}});
    EXPECT_TRUE(evaluate("type == 'QVFeatureTypeAdjust' AND count >= 3", dictionary));
    // Variables are bound by name without the dollar sign. The unsigned count is compared with an
    // integer and with a double: 3 > 1 and 3 < 3.5.
    EXPECT_TRUE(evaluate("count > $low AND count < $high", dictionary, {{"low", Value(1)}, {"high", Value(3.5)}}));
    EXPECT_FALSE(evaluate("type IN $types", dictionary, {{"types", Value(pf::Set{Value("a")})}}));
    EXPECT_TRUE(evaluate("type IN $types", dictionary, {{"types", Value(pf::Set{Value("QVFeatureTypeAdjust")})}}));
}

TEST(Predicate, MalformedFormatsAreRefusedWhenParsed) {
    // One parenthesis more than the limit but correctly closed, so depth is the sole reason to
    // refuse it.
    std::string deep(pf::Predicate::maxDepth() + 1, '(');
    deep += "a == 1" + std::string(pf::Predicate::maxDepth() + 1, ')');
    std::string longPath = "a";
    // The <= adds maxDepth() + 1 steps, so a long path is refused without any parentheses. The NOT
    // loop below counts the same way.
    for (std::size_t i = 0; i <= pf::Predicate::maxDepth(); ++i) longPath += ".b";
    longPath += " == 1";
    std::string manyNots;
    for (std::size_t i = 0; i <= pf::Predicate::maxDepth(); ++i) manyNots += "NOT ";
    manyNots += "a == 1";

    // Some rows miss valid text by a detail: \x4 has one hex digit where two are needed, 1e999
    // exceeds the range of a double, and x.and uses a keyword as a key.
    const std::vector<std::string> malformed{
        "",
        "   ",
        "value",
        "value >",
        "value 1",
        "> 1",
        "(value > 1",
        "value > 1)",
        "value >> 1",
        "value == 'open",
        "value == 'bad \\q escape'",
        "value == '\\x4'",
        "AND value == 1",
        "value == 1 AND",
        "value == 1 OR OR value == 2",
        "items[0 == 1",
        "items[] == 1",
        "{1, 2 == x",
        "{1,} == x",
        "$ == 1",
        "$1x == 1",
        "x == 1.2.3",
        "12abc == 1",
        "value == and",
        "NOT",
        "x.and == 1",
        "x. == 1",
        "ANY == 1",
        "x == 1e999",
        "x == 1 x == 2",
        "x > 3 .e",
        "'text'.length == 4",
        "size[FIRST == 1",
        deep,
        longPath,
        manyNots,
    };
    for (const auto& format : malformed) {
        auto p = pf::Predicate::withFormat(format);
        // ASSERT rather than EXPECT, because error() below needs a failed result.
        ASSERT_FALSE(p.ok()) << format;
        EXPECT_EQ(p.error().code(), code(pf::RuntimeErrorCode::PredicateSyntax)) << format;
        EXPECT_NE(p.error().localizedDescription().find("at character"), std::string::npos);
    }
    // Just inside the limit still parses, and so does its canonical text.
    std::string nots;
    for (std::size_t i = 0; i + 2 < pf::Predicate::maxDepth(); ++i) nots += "!";
    auto notted = pf::Predicate::withFormat(nots + "a == 1");
    ASSERT_TRUE(notted.ok());
    // Canonical text spells ! as NOT, so it grows longer but must not count as deeper.
    EXPECT_TRUE(pf::Predicate::withFormat((*notted)->predicateFormat()).ok());
    std::string fine(pf::Predicate::maxDepth() - 2, '(');
    fine += "a == 1" + std::string(pf::Predicate::maxDepth() - 2, ')');
    EXPECT_TRUE(pf::Predicate::withFormat(fine).ok());
}

TEST(Predicate, EvaluationFailuresAreErrorsThatTellMissingKeysApart) {
    Value event(sampleEvent());
    struct Case {
        const char* format;
        long expected;
    };
    // screen.unknown is an error although info.missing is nil in the truth table: an object must
    // declare the key, a dictionary need not hold it. items has three elements, so index 3 is the
    // first past the end, and -1 does not count back from the last. $missing parses; the lack of a
    // binding shows when it is evaluated.
    const std::vector<Case> cases{
        {"unknownKey == 1", code(pf::RuntimeErrorCode::UnknownKey)},
        {"screen.unknown == 1", code(pf::RuntimeErrorCode::UnknownKey)},
        {"ANY items.unknown == 1", code(pf::RuntimeErrorCode::UnknownKey)},
        {"value.x == 1", code(pf::RuntimeErrorCode::NotAnObject)},
        {"value < 'a'", code(pf::RuntimeErrorCode::PredicateType)},
        {"when > 999", code(pf::RuntimeErrorCode::PredicateType)},
        {"keyPath BEGINSWITH 1", code(pf::RuntimeErrorCode::PredicateType)},
        {"value IN 3", code(pf::RuntimeErrorCode::PredicateType)},
        {"ANY value == 1", code(pf::RuntimeErrorCode::PredicateType)},
        {"items[3].value == 1", code(pf::RuntimeErrorCode::PredicateType)},
        {"items[-1].value == 1", code(pf::RuntimeErrorCode::PredicateType)},
        {"items['a'] == 1", code(pf::RuntimeErrorCode::PredicateType)},
        {"value[0] == 1", code(pf::RuntimeErrorCode::PredicateType)},
        {"$missing == 1", code(pf::RuntimeErrorCode::PredicateType)},
    };
    for (const auto& c : cases) {
        auto p = pf::Predicate::withFormat(c.format);
        // Parsing must succeed first, which proves that the error comes from evaluation.
        ASSERT_TRUE(p.ok()) << c.format << ": " << p.error().debugDescription();
        auto r = (*p)->evaluate(event);
        ASSERT_FALSE(r.ok()) << c.format;
        EXPECT_EQ(r.error().code(), c.expected) << c.format << ": " << r.error().debugDescription();
    }
    // AND and OR stop at the first operand that decides, so a later bad key is never reached.
    EXPECT_FALSE(evaluate("value > 1 AND unknownKey == 1", event));
    EXPECT_TRUE(evaluate("value < 1 OR unknownKey == 1", event));
    // Orderings with nil or NaN hold neither way.
    EXPECT_FALSE(evaluate("note < 'a'", event));
    EXPECT_FALSE(evaluate("note >= 'a'", event));
    // Both x > 1 and x <= 1 are false for NaN, so an ordering cannot be replaced by the negation
    // of its opposite.
    Value nan(pf::Dictionary{{"x", Value(std::numeric_limits<double>::quiet_NaN())}});
    EXPECT_FALSE(evaluate("x > 1", nan));
    EXPECT_FALSE(evaluate("x <= 1", nan));
}

TEST(Predicate, CanonicalFormatParsesBackToAnEqualPredicate) {
    struct Case {
        const char* format;
        const char* canonical;
    };
    // Spellings are normalised: => becomes >=, <> becomes !=, 1e3 becomes 1000.0 and strings get
    // double quotes. Parentheses around a lone comparison after NOT go away, but a written group
    // such as (b == 1 OR c == 1) inside another OR stays.
    const std::vector<Case> cases{
        {"a = 1 and (b > 2 or c < 3)", "a == 1 AND (b > 2 OR c < 3)"},
        {"a == 1 || b == 2 || c == 3", "a == 1 OR b == 2 OR c == 3"},
        {"!(a => -2.5)", "NOT a >= -2.5"},
        {"!!(a == 1 OR b == 1) AND (c == 1 AND d == 1)", "NOT NOT (a == 1 OR b == 1) AND (c == 1 AND d == 1)"},
        {"a == 1 OR (b == 1 OR c == 1) OR d == 1 AND e == 1", "a == 1 OR (b == 1 OR c == 1) OR d == 1 AND e == 1"},
        {"any x.y[FIRST] in {1, 'q\"\\'', nil, yes}", "ANY x.y[FIRST] IN {1, \"q\\\"'\", NIL, TRUE}"},
        {"SELF[$i] <> 1e3", "SELF[$i] != 1000.0"},
        {"s == 'tab\\there\\x01'", "s == \"tab\\there\\x01\""},
    };
    for (const auto& c : cases) {
        auto p = pf::Predicate::withFormat(c.format);
        ASSERT_TRUE(p.ok()) << c.format << ": " << p.error().debugDescription();
        EXPECT_EQ((*p)->predicateFormat(), c.canonical);
        auto again = pf::Predicate::withFormat((*p)->predicateFormat());
        ASSERT_TRUE(again.ok()) << (*p)->predicateFormat();
        EXPECT_TRUE((*again)->isEqual(**p));
        // Equal predicates must share a hash, or lookups in hashed containers would miss them.
        EXPECT_EQ((*again)->hash(), (*p)->hash());
        EXPECT_EQ((*again)->predicateFormat(), (*p)->predicateFormat());
    }
    auto a = pf::Predicate::withFormat("a == 1");
    auto b = pf::Predicate::withFormat("a == 2");
    // Wrapped in Value, predicates compare by content: separate parses of one condition are equal,
    // even with = written for ==.
    EXPECT_NE(Value(*a), Value(*b));
    EXPECT_EQ(Value(*a), Value(*pf::Predicate::withFormat("a = 1")));
}

}  // namespace
