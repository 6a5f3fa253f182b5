/*
 * Tests macro-generated enumeration classes, the registry that finds them by name or type
 * encoding, and the bidirectional map that links their field names and values. A generated class
 * wraps an unsigned 64-bit number, and its fields count up from 0 in the order of the macro's
 * argument list. The enumerations are declared at file scope, and the registry test relies on
 * their being known before an instance is made. Several failing calls go through reasonOf so that
 * the text of the exception can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <regex>

#include "MVKit/MVEnum.h"

MV_ENUM(MVTestColor, MVTestColorRed, MVTestColorGreen, MVTestColorBlue);
MV_ENUM(MVTestShape, MVTestShapeCircle, MVTestShapeSquare);
// Fields need not start with the class name.
MV_ENUM(MVTestEventCode, MVTestEventLaunch, MVTestEventQuit);

// An owner adds members of its own beside the pattern.
MV_ENUM_BEGIN(MVTestRatio, MVTestRatioSquare, MVTestRatioWide)
double ratio() const {
    return value() == MVTestRatioSquare ? 1.0 : 16.0 / 9.0;
}
MV_ENUM_END(MVTestRatio);

namespace {

// An exception of an unrelated type passes through. When nothing is thrown, the failure is
// recorded and an empty reason returned, so a caller's search for a text in it fails as well.
template <class Exception, class F>
std::string reasonOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.reason();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

TEST(MVEnum, ConstantsAndFieldsRunInDeclarationOrder) {
    EXPECT_EQ(MVTestColorRed, 0u);
    EXPECT_EQ(MVTestColorBlue, 2u);
    EXPECT_EQ(MVTestColor::fieldNames(),
              (std::vector<std::string>{"MVTestColorRed", "MVTestColorGreen", "MVTestColorBlue"}));
    EXPECT_EQ(MVTestEventCode::fieldNames(), (std::vector<std::string>{"MVTestEventLaunch", "MVTestEventQuit"}));
    // Spaces, tabs and newlines around a name are dropped, as a macro's argument list may be
    // spread over several lines.
    EXPECT_EQ(MVEnumParseFieldList(" A,\n\tB , C "), (std::vector<std::string>{"A", "B", "C"}));

    auto fields = MVTestColor::fields();
    ASSERT_EQ(fields.size(), 3u);
    for (std::uint64_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].value(), i);

    // Names are the keys and numbers the objects, so operator[] goes from name to number and
    // keyForObject goes back.
    const MVBidirectionalMap& table = MVTestColor::fieldNamesToValues();
    EXPECT_EQ(table.count(), 3u);
    EXPECT_EQ(table["MVTestColorGreen"], pf::Value(1u));
    EXPECT_EQ(table.keyForObject(pf::Value(2u)), pf::Value("MVTestColorBlue"));
    EXPECT_EQ(MVTestColor::enumWithLowestValue(), MVTestColor(MVTestColorRed));
}

TEST(MVEnum, LooksUpByNameAndByValue) {
    MVTestColor green = MVTestColor::enumWithName("MVTestColorGreen");
    EXPECT_EQ(green.value(), MVTestColorGreen);
    EXPECT_EQ(green.name(), "MVTestColorGreen");
    EXPECT_EQ(MVTestColor::enumWithValue(MVTestColorBlue).name(), "MVTestColorBlue");

    std::string reason = reasonOf<MVInvalidArgumentException>([] { MVTestColor::enumWithName("MVTestColorPink"); });
    EXPECT_NE(reason.find(". Field MVTestColorPink does not exist in the enum MVTestColor"), std::string::npos)
        << reason;
    // A field of another enumeration is not a field of this one.
    EXPECT_THROW(MVTestColor::enumWithName("MVTestShapeCircle"), MVInvalidArgumentException);
}

TEST(MVEnum, StepsThroughEveryValueAndStopsAfterTheLast) {
    std::vector<std::string> visited;
    // Each step yields an optional that is empty after the last field, which ends the loop: 0, 1,
    // 2, then nothing. Dereferencing name() is valid because these values have fields.
    for (std::optional<MVTestColor> e = MVTestColor(0); e; e = e->enumWithNextValue()) visited.push_back(*e->name());
    EXPECT_EQ(visited, MVTestColor::fieldNames());
    EXPECT_EQ(MVTestColor::enumWithValue(MVTestColorBlue).enumWithNextValue(), std::nullopt);
}

TEST(MVEnum, ValueWithoutFieldHasNoNameAndCannotStep) {
    // enumWithValue accepts a number without a field, here 7 where the fields are 0 to 2; the lack
    // shows only later, as an empty name and as a failure to step.
    MVTestColor unknown = MVTestColor::enumWithValue(7);
    EXPECT_EQ(unknown.value(), 7u);
    EXPECT_EQ(unknown.name(), std::nullopt);
    // The address differs between runs, so it is matched by a pattern; a missing name is shown as
    // (null).
    EXPECT_TRUE(std::regex_match(unknown.description(), std::regex(R"(<MVTestColor: 0x[0-9a-f]+, \(null\): 7>)")))
        << unknown.description();
    // An empty optional would read as the end of the list, so stepping from an unknown value
    // raises instead.
    std::string reason = reasonOf<MVInternalInconsistencyException>([&] { unknown.enumWithNextValue(); });
    EXPECT_NE(reason.find("Could not find mapping for enum value <MVTestColor: "), std::string::npos) << reason;
}

TEST(MVEnum, ComparesHashesAndDescribesByValue) {
    MVTestColor a(MVTestColorGreen), b = MVTestColor::enumWithName("MVTestColorGreen");
    MVTestColor copy = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(copy, a);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, MVTestColor(MVTestColorBlue));
    EXPECT_LT(a, MVTestColor(MVTestColorBlue));
    EXPECT_GT(a, MVTestColor(MVTestColorRed));
    EXPECT_TRUE(std::regex_match(a.description(), std::regex(R"(<MVTestColor: 0x[0-9a-f]+, MVTestColorGreen: 1>)")))
        << a.description();
}

TEST(MVEnum, BoxedInstancesAreEqualOnlyWithinTheirClass) {
    pf::Value green = pf::Value::fromStruct(MVTestColor(MVTestColorGreen));
    // The encoding carries the class name as well as Q, the code for an unsigned 64-bit integer.
    EXPECT_EQ(green.structEncoding(), "{MVTestColor=Q}");
    EXPECT_EQ(green, pf::Value::fromStruct(MVTestColor::enumWithName("MVTestColorGreen")));
    EXPECT_EQ(green.hash(), pf::Value::fromStruct(MVTestColor(MVTestColorGreen)).hash());
    // Same value, other class.
    EXPECT_NE(pf::Value::fromStruct(MVTestColor(1)), pf::Value::fromStruct(MVTestShape(1)));
    EXPECT_EQ(green.structValue<MVTestColor>(), MVTestColor(MVTestColorGreen));
    EXPECT_EQ(green.structValue<MVTestShape>(), std::nullopt);

    // Usable as keys and values of a bidirectional map.
    MVBidirectionalMap map;
    // setObject takes the object first and the key second, so the boxed enumeration is the value
    // here and 5 is the key.
    map.setObject(green, pf::Value(5));
    EXPECT_EQ(map.keyForObject(pf::Value::fromStruct(MVTestColor(MVTestColorGreen))), pf::Value(5));
    EXPECT_TRUE(map.keyForObject(pf::Value::fromStruct(MVTestShape(1))).isNil());
}

TEST(MVEnum, RawValueBoxingReadsIntegersOnly) {
    // This form boxes the bare number without its class, unlike fromStruct, so such a number can
    // be read as either enumeration.
    pf::Value box = valueWithMVTestColor(MVTestColorBlue);
    EXPECT_EQ(box.type(), pf::Value::Type::UInt);
    EXPECT_EQ(MVTestColorValue(box), MVTestColorBlue);
    // A negative number converts modulo 2^64, so -1 becomes the largest unsigned value.
    EXPECT_EQ(MVTestColorValue(pf::Value(-1)), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(MVTestShapeValue(pf::Value(1)), 1u);

    // A double is refused even when it holds a whole number; d is its type code.
    std::string reason = reasonOf<MVInternalInconsistencyException>([] { MVTestColorValue(pf::Value(1.0)); });
    EXPECT_NE(reason.find(". Invalid type encoding for enum value: d"), std::string::npos) << reason;
    EXPECT_THROW(MVTestColorValue(pf::Value("1")), MVInternalInconsistencyException);
    EXPECT_THROW(MVTestColorValue(pf::Value(true)), MVInternalInconsistencyException);
}

TEST(MVEnum, ReadsAndWritesItsJSONForm) {
    EXPECT_EQ(MVTestColor(MVTestColorGreen).JSONValue(), pf::Value("MVTestColorGreen"));
    // A value without a field has no name to write, so the result is nil.
    EXPECT_TRUE(MVTestColor(9).JSONValue().isNil());

    struct Case {
        pf::Value json;
        std::optional<MVTestColor> expected;
    };
    // Two forms are read: the bare field name, and a dictionary whose type is the class name and
    // whose name is a field. Matching is case-sensitive, and raw numbers are not accepted. Input
    // of the wrong kind yields an empty optional, not an exception.
    const Case cases[] = {
        {"MVTestColorBlue", MVTestColor(MVTestColorBlue)},
        {pf::Dictionary{{"type", "MVTestColor"}, {"name", "MVTestColorRed"}}, MVTestColor(MVTestColorRed)},
        // Unknown names, other enumerations and other kinds of value are not read.
        {"MVTestColorPink", std::nullopt},
        {"mvtestcolorblue", std::nullopt},
        {"MVTestShapeCircle", std::nullopt},
        {pf::Dictionary{{"type", "MVTestShape"}, {"name", "MVTestColorRed"}}, std::nullopt},
        {pf::Dictionary{{"type", "MVTestColor"}, {"name", "Nope"}}, std::nullopt},
        {pf::Dictionary{{"type", "MVTestColor"}, {"name", 1}}, std::nullopt},
        {pf::Dictionary{{"name", "MVTestColorRed"}}, std::nullopt},
        {1, std::nullopt},
        {pf::Value(), std::nullopt},
        {pf::Value::null(), std::nullopt},
        {pf::Array{"MVTestColorRed"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MVTestColor::enumFromJSONValue(c.json), c.expected) << c.json.description();
}

TEST(MVEnum, EnumeratesInDeclarationOrder) {
    std::vector<std::uint64_t> sorted, values;
    std::vector<MVTestShape> instances;
    MVTestColor::enumerateSortedValuesUsingBlock([&](std::uint64_t v) { sorted.push_back(v); });
    MVTestColor::enumerateValuesUsingBlock([&](std::uint64_t v) { values.push_back(v); });
    MVTestShape::enumerateEnumUsingBlock([&](const MVTestShape& e) { instances.push_back(e); });
    EXPECT_EQ(sorted, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(values, sorted);
    EXPECT_EQ(instances, MVTestShape::fields());
    EXPECT_THROW(MVTestColor::enumerateSortedValuesUsingBlock(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(MVTestColor::enumerateValuesUsingBlock(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(MVTestColor::enumerateEnumUsingBlock(nullptr), MVInvalidArgumentException);
}

TEST(MVEnum, OwnersAddMembersBesideThePattern) {
    MVTestRatio wide = MVTestRatio::enumWithName("MVTestRatioWide");
    EXPECT_DOUBLE_EQ(wide.ratio(), 16.0 / 9.0);
    EXPECT_EQ(wide.enumWithNextValue(), std::nullopt);
    // Members added by an owner must keep the class trivially copyable; a std::string field, for
    // example, would stop the build here.
    static_assert(std::is_trivially_copyable_v<MVTestRatio>);
}

TEST(MVEnumRegistry, KnowsEveryEnumerationWhoseInstancesAreMade) {
    // No instance of MVTestEventCode has been made when this runs; the class is known anyway.
    const MVEnumClass* events = MVEnumRegistry::enumClassNamed("MVTestEventCode");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->typeEncoding(), "{MVTestEventCode=Q}");
    EXPECT_EQ(MVEnumRegistry::enumClassWithTypeEncoding("{MVTestEventCode=Q}"), events);
    const auto all = MVEnumRegistry::enumClasses();
    EXPECT_NE(std::find(all.begin(), all.end(), events), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), MVEnumRegistry::enumClassNamed("MVTestRatio")), all.end());
    for (const char* unknown : {"MVTestPlant", "", "{MVTestEventCode=Q"})
        EXPECT_EQ(MVEnumRegistry::enumClassNamed(unknown), nullptr) << unknown;
    // These are near misses: a signed q in place of Q, the bare name, an empty name, and a struct
    // that is not an enumeration.
    for (const char* encoding : {"{MVTestEventCode=q}", "MVTestEventCode", "{=Q}", "{MVVector2=ff}"})
        EXPECT_EQ(MVEnumRegistry::enumClassWithTypeEncoding(encoding), nullptr) << encoding;

    // Boxed instances made by name are the instances the class boxes itself.
    const pf::Value quit = pf::Value::fromStruct(MVTestEventCode(MVTestEventQuit));
    EXPECT_EQ(events->boxedEnumWithName("MVTestEventQuit"), quit);
    // Here an unknown name gives an empty optional, where the class's own enumWithName raises.
    EXPECT_EQ(events->boxedEnumWithName("MVTestColorRed"), std::nullopt);
    EXPECT_EQ(events->valueOfBoxedEnum(quit), MVTestEventQuit);
    EXPECT_EQ(events->nameOfBoxedEnum(quit), "MVTestEventQuit");
    EXPECT_EQ(quit.structValue<MVTestEventCode>(), MVTestEventCode(MVTestEventQuit));
    // Instances of other classes, raw numbers and values without a field have no name here.
    EXPECT_EQ(events->valueOfBoxedEnum(pf::Value::fromStruct(MVTestColor(1))), std::nullopt);
    EXPECT_EQ(events->valueOfBoxedEnum(pf::Value(1u)), std::nullopt);
    EXPECT_EQ(events->nameOfBoxedEnum(events->boxedEnumWithValue(7)), std::nullopt);
}

TEST(MVBidirectionalMap, FindsEntriesBothWays) {
    MVBidirectionalMap map;
    EXPECT_EQ(map.count(), 0u);
    EXPECT_EQ(map.description(), "{}");
    map.setObject("one", 1);
    map.setObject("two", 2);
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(map[1], pf::Value("one"));
    EXPECT_EQ(map.keyForObject("two"), pf::Value(2));
    EXPECT_TRUE(map[3].isNil());
    EXPECT_TRUE(map.keyForObject("three").isNil());
    // Asking for the key of nil is allowed and finds nothing, while nil used as a key is refused.
    EXPECT_TRUE(map.keyForObject(pf::Value()).isNil());
    EXPECT_EQ(map.allValues(), (std::vector<pf::Value>{"one", "two"}));

    // Values must be unique for the reverse lookup to have one answer: "one" is already held under
    // key 1, so storing it under 3 is refused and the count stays 2.
    std::string reason = reasonOf<MVInvalidArgumentException>([&] { map.setObject("one", 3); });
    EXPECT_NE(reason.find(". Object must not exist in the map prior to insertion"), std::string::npos) << reason;
    EXPECT_EQ(map.count(), 2u);

    // Removal has to clear both directions; a leftover reverse entry would make the insertion
    // under 10 below fail as a duplicate.
    map.removeObjectForKey(1);
    EXPECT_TRUE(map[1].isNil());
    EXPECT_TRUE(map.keyForObject("one").isNil());
    map.removeObjectForKey(99);
    EXPECT_EQ(map.count(), 1u);
    // The removed value may be added again.
    map.setObject("one", 10);
    EXPECT_EQ(map.keyForObject("one"), pf::Value(10));
}

TEST(MVBidirectionalMap, ReplacingAKeysValueDropsTheOldReverseEntry) {
    MVBidirectionalMap map;
    map.setObject("a", "key");
    map.setObject("b", "key");
    EXPECT_EQ(map["key"], pf::Value("b"));
    EXPECT_EQ(map.keyForObject("b"), pf::Value("key"));
    // A stale reverse entry would lead from "a" to a key that now holds "b".
    EXPECT_TRUE(map.keyForObject("a").isNil());
}

TEST(MVBidirectionalMap, RefusesNilKeysAndValues) {
    MVBidirectionalMap map;
    EXPECT_THROW(map[pf::Value()], MVInvalidArgumentException);
    EXPECT_THROW(map.setObject(pf::Value(), "k"), MVInvalidArgumentException);
    EXPECT_THROW(map.setObject("v", pf::Value()), MVInvalidArgumentException);
    EXPECT_THROW(map.removeObjectForKey(pf::Value()), MVInvalidArgumentException);
}

TEST(MVBidirectionalMap, AcceptsADictionaryHoldingAValueTwice) {
    // Building from a dictionary does not apply setObject's ban on repeated values. The map keeps
    // x, y and z, so the count is 3, but the reverse lookup of 1 can return just one of x and y,
    // and the test leaves open which.
    MVBidirectionalMap map = MVBidirectionalMap::mapWithDictionary(pf::Dictionary{{"x", 1}, {"y", 1}, {"z", 2}});
    EXPECT_EQ(map.count(), 3u);
    pf::Value key = map.keyForObject(1);
    EXPECT_TRUE(key == pf::Value("x") || key == pf::Value("y"));
    EXPECT_EQ(map.keyForObject(2), pf::Value("z"));

    // The order in which entries are given does not affect equality, even with 1 held twice.
    EXPECT_EQ(map, MVBidirectionalMap(pf::Dictionary{{"z", 2}, {"y", 1}, {"x", 1}}));
    EXPECT_FALSE(map == MVBidirectionalMap::map());
}

}  // namespace
