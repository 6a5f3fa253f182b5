/*
 * Exercises the conversion between dictionaries of typed values and JSON dictionaries, with the
 * declared properties of TestSettings deciding how a JSON value is read. The two directions fail
 * differently: writing a value without a JSON form throws, while reading or merging unsuitable
 * data returns an error. The helpers read, readFailure and writeFailure turn those outcomes into
 * dictionaries and strings that the tests can compare. The later tests call the transformers for
 * vectors, enumerations and arrays directly, and then register them with the platform's model
 * layer, whose registry is shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVEnum.h"
#include "MVKit/MVError.h"
#include "MVKit/MVJSONSerializationAdapter.h"
#include "MVKit/MVRect.h"
#include "MVKit/MVTransformers.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/ValueTransformerRegistry.h"

// The fields count from 0, so Radial is 0, Linear is 1 and Mirror is 2. The tests use 3 and 7 as
// values that have no field.
MV_ENUM(MVTestMaskType, MVTestMaskTypeRadial, MVTestMaskTypeLinear, MVTestMaskTypeMirror);
// A second enumeration lets the tests offer a value of the wrong enumeration where MVTestMaskType
// is expected.
MV_ENUM(MVTestBrushKind, MVTestBrushKindRound, MVTestBrushKindFlat);

using pf::Value;

namespace {

// A nested model, read from a JSON dictionary by the platform's model layer.
class TestStroke : public pf::Model {
    PF_CLASS(TestStroke, pf::Model)
public:
    PF_PROPERTY(double, width, Width)
    PF_PROPERTY(MVVector4, color, Color)
};

// A class whose values the adapter reads, as a processor's input model is read.
class TestSettings : public pf::Object, public MVJSONSerializing {
    PF_CLASS(TestSettings, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // Each key listed here must name a property declared below, because a listed key without a
    // property is treated as a fault of the class and throws. The set is built on the first call
    // and lives until the program ends, so the returned reference stays valid.
    static const MVKeySet& serializableKeyPaths() {
        static const MVKeySet keys{"amount", "title",  "maskType", "tint", "offset", "enabled",
                                   "gain",   "stroke", "origin",   "crop", "tags",   "extra"};
        return keys;
    }
    // Gives the same set through an instance, so that asking the class and asking an object cannot
    // disagree.
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }

    // The merge test steps outside the range 0.0 to 1.0 with 1.5 and -1. In the bounded tint
    // below, the parentheses around each vector keep the commas inside its braces from splitting
    // the macro's arguments.
    PF_BOUNDED_PROPERTY(double, amount, Amount, 0.0, 1.0, 0.5)
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(MVTestMaskType, maskType, MaskType)
    PF_BOUNDED_PROPERTY(MVVector4, tint, Tint, (MVVector4{}), (MVVector4{1, 1, 1, 1}), (MVVector4{1, 1, 1, 1}))
    PF_PROPERTY(MVVector2, offset, Offset)
    PF_PROPERTY(bool, enabled, Enabled)
    PF_PROPERTY(float, gain, Gain)
    PF_PROPERTY(std::shared_ptr<TestStroke>, stroke, Stroke)
    PF_PROPERTY(pf::Point, origin, Origin)
    PF_PROPERTY(MVRect, crop, Crop)
    PF_PROPERTY(pf::Array, tags, Tags)
    PF_PROPERTY(Value, extra, Extra)
    // Not a serializable key.
    PF_PROPERTY(double, secret, Secret)
};

// On an error this records a failure and returns an empty dictionary, so the caller's comparison
// still runs and fails in its turn instead of using a missing value.
pf::Dictionary read(const pf::Dictionary& json) {
    auto values = MVJSONSerializationAdapter::dictionaryFromJSONDictionary<TestSettings>(json);
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a successful result.
    EXPECT_TRUE(values.ok()) << values.error().debugDescription();
    return values.ok() ? *values : pf::Dictionary{};
}

// The error's description, or "" when reading succeeds.
std::string readFailure(const pf::Dictionary& json) {
    std::string failure;
    // Unsuitable data has to come back as an error in the result. An assertion that escapes as an
    // exception fails the test here, and the failure text then stays empty.
    EXPECT_NO_THROW({
        auto values = MVJSONSerializationAdapter::dictionaryFromJSONDictionary<TestSettings>(json);
        if (!values) {
            // Whatever went wrong inside, the caller sees one domain and one code; only the
            // description tells the cases apart.
            EXPECT_EQ(values.error().domain(), MVErrorDomain());
            EXPECT_EQ(values.error().code(), MVErrorCodeObjectCreationFailed);
            failure = values.error().localizedDescription();
        }
    });
    return failure;
}

// Runs f and returns the reason of the MVInvalidArgumentException it throws, or "" when it returns
// normally. An exception of another type passes through to the calling test.
template <class F>
std::string writeFailure(F&& f) {
    try {
        f();
    } catch (const MVInvalidArgumentException& e) {
        return e.reason();
    }
    return "";
}

TEST(MVJSONSerializationAdapter, WritesValuesByTheirKind) {
    // The enumeration is wrapped with fromStruct, which keeps its type with the number. A bare 1
    // would be written as a number and not as a field name.
    const pf::Dictionary model{{"amount", Value(0.25)},
                               {"title", Value("Dusk")},
                               {"maskType", Value::fromStruct(MVTestMaskType(MVTestMaskTypeLinear))},
                               {"tint", valueWithMVVector4({0.5f, 0.5f, 0.5f, 1})},
                               {"offset", valueWithMVVector2({-1, 1e7f})},
                               {"none", Value::null()},
                               {"tags", Value(pf::Array{Value("a"), Value(2)})}};
    const pf::Dictionary json = MVJSONSerializationAdapter::JSONDictionaryFromDictionary(model);
    // Vectors become text with short numbers: 1e7f is written as 1e+07 and -1 has no decimal
    // point. Null stays null, and the array keeps its items unchanged.
    const pf::Dictionary expected{{"amount", Value(0.25)},
                                  {"title", Value("Dusk")},
                                  {"maskType", Value("MVTestMaskTypeLinear")},
                                  {"tint", Value("(0.5, 0.5, 0.5, 1)")},
                                  {"offset", Value("(-1, 1e+07)")},
                                  {"none", Value::null()},
                                  {"tags", Value(pf::Array{Value("a"), Value(2)})}};
    EXPECT_EQ(json, expected);
    // Equality alone would not show that the result consists only of values the JSON writer
    // accepts.
    EXPECT_TRUE(pf::Json::write(Value(json)).ok());

    // Models become their JSON dictionaries; nil and an enumeration value without a field leave
    // their keys out.
    auto stroke = std::make_shared<TestStroke>();
    stroke->setWidth(2);
    stroke->setColor({1, 0, 0, 1});
    const pf::Dictionary more = MVJSONSerializationAdapter::JSONDictionaryFromDictionary(
        {{"stroke", Value(stroke)}, {"maskType", Value::fromStruct(MVTestMaskType(7))}, {"nothing", Value()}});
    // Of the three keys only stroke is left: 7 lies beyond Mirror, the last field at 2, and an
    // empty Value is nil, not JSON null. Null, in contrast, keeps its key, as "none" shows above.
    EXPECT_EQ(more, (pf::Dictionary{{"stroke", pf::Dictionary{{"width", 2.0}, {"color", "(1, 0, 0, 1)"}}}}));
}

TEST(MVJSONSerializationAdapter, ValuesWithoutAJSONFormCannotBeWritten) {
    struct Case {
        Value value;
        // A fragment to be found anywhere in the reason. For the date and the plain object it
        // stops after "object: ", leaving their own descriptions unchecked.
        std::string message;
    };
    const Case cases[] = {
        {Value::fromStruct(pf::Size{1, 2}), ". No transformer found for object: <struct {CGSize=dd}>"},
        {valueWithMVRect({0, 0, 1, 1}), ". No transformer found for object: <struct {MVRect={CGPoint=dd}{CGSize=dd}}>"},
        {Value(pf::Date{}), ". No transformer found for object: "},
        {Value(std::make_shared<pf::Object>()), ". No transformer found for object: "},
    };
    for (const auto& c : cases) {
        const std::string reason = writeFailure([&] {
            MVJSONSerializationAdapter::JSONDictionaryFromDictionary({{"key", c.value}});
        });
        // When nothing is thrown the reason is "", in which no message can be found, so a value
        // that is written after all fails here too.
        EXPECT_NE(reason.find(c.message), std::string::npos) << reason;
    }
    // The value 1 could be written, so it is the integer key alone that causes this failure.
    const std::string reason = writeFailure([] {
        MVJSONSerializationAdapter::JSONDictionaryFromDictionary({{Value(1), Value(1)}});
    });
    EXPECT_NE(reason.find(". Key must be a string, got: "), std::string::npos) << reason;
}

TEST(MVJSONSerializationAdapter, ReadsValuesForTheDeclaredTypes) {
    const pf::Dictionary values = read({{"amount", Value(1)},
                                        {"title", Value("Dusk")},
                                        {"maskType", Value("MVTestMaskTypeLinear")},
                                        {"tint", Value("(0.5, 0.5, 0.5, 1)")},
                                        {"offset", Value("(1, 2")},
                                        {"enabled", Value(true)},
                                        {"gain", Value(0.5)},
                                        {"tags", Value(pf::Array{Value("a")})},
                                        {"extra", Value(pf::Dictionary{{"any", Value::null()}})},
                                        {"secret", Value(3.0)},
                                        {"unknown", Value("ignored")}});
    // Two inputs are gone without an error: secret is a property but not a listed key, and unknown
    // is no property at all. The null inside extra is kept, since that property is declared as a
    // plain Value.
    const pf::Dictionary expected{{"amount", Value(1)},
                                  {"title", Value("Dusk")},
                                  {"maskType", Value::fromStruct(MVTestMaskType(MVTestMaskTypeLinear))},
                                  {"tint", valueWithMVVector4({0.5f, 0.5f, 0.5f, 1})},
                                  // A malformed vector text reads as the zero vector.
                                  {"offset", valueWithMVVector2({0, 0})},
                                  {"enabled", Value(true)},
                                  {"gain", Value(0.5)},
                                  {"tags", Value(pf::Array{Value("a")})},
                                  {"extra", Value(pf::Dictionary{{"any", Value::null()}})}};
    EXPECT_EQ(values, expected);

    // An enumeration may also be named by a dictionary of its class and field.
    EXPECT_EQ(read({{"maskType", pf::Dictionary{{"type", "MVTestMaskType"}, {"name", "MVTestMaskTypeMirror"}}}}),
              (pf::Dictionary{{"maskType", Value::fromStruct(MVTestMaskType(MVTestMaskTypeMirror))}}));
    // JSON null for an object reference, and a nested model from its dictionary.
    EXPECT_EQ(read({{"stroke", Value::null()}}), (pf::Dictionary{{"stroke", Value::null()}}));
    // The nested dictionary is read by the model layer, so the integer 3 ends up in a double
    // property and the text in a vector property.
    const pf::Dictionary nested = read({{"stroke", pf::Dictionary{{"width", 3}, {"color", "(0, 1, 0, 1)"}}}});
    auto stroke = nested.get(Value("stroke")).objectAs<TestStroke>();
    // ASSERT ends the test here, before a null stroke would be dereferenced below.
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->width(), 3);
    EXPECT_EQ(stroke->color(), (MVVector4{0, 1, 0, 1}));
}

TEST(MVJSONSerializationAdapter, OutsideDataThatDoesNotFitIsAnErrorNotAnAssertion) {
    struct Case {
        pf::Dictionary json;
        // The beginning of the expected description. Some entries stop early, where the
        // description of a dictionary or a nested error follows.
        std::string failure;
    };
    // The messages show how far each value got. Text for a float, or null for a double, finds no
    // transformer for the property's type. A number for a vector reaches a transformer, which
    // answers nil. An unknown field name makes the transformer itself fail, and that error is
    // passed on. A value that converts well can still be refused at the end, when its type is not
    // the declared one, as with the MVTestBrushKind value.
    const Case cases[] = {
        {{{"gain", Value("0.5")}}, "No transformer is available for type encoding f"},
        {{{"enabled", Value("yes")}}, "No transformer is available for type encoding B"},
        {{{"amount", Value::null()}}, "No transformer is available for type encoding d"},
        {{{"tint", Value(3)}}, "Got nil deserialized object from 3, for type encoding {MVVector4=ffff}"},
        {{{"maskType", Value("MVTestMaskTypeSquare")}},
         "Field MVTestMaskTypeSquare does not exist in the enum MVTestMaskType"},
        {{{"maskType", Value(1)}}, "Got nil deserialized object from 1, for type encoding {MVTestMaskType=Q}"},
        {{{"maskType", pf::Dictionary{{"type", "MVTestNothing"}, {"name", "MVTestMaskTypeLinear"}}}},
         "Got nil deserialized object from "},
        // The dictionary names another enumeration: its instance does not fit the property.
        {{{"maskType", pf::Dictionary{{"type", "MVTestBrushKind"}, {"name", "MVTestBrushKindFlat"}}}},
         "Deserialized object <struct {MVTestBrushKind=Q}> from "},
        {{{"title", Value(5)}}, "Object is not serializable and no transformer found: 5"},
        {{{"stroke", Value("thin")}},
         "A model of class TestStroke is the target of deserialization, which needs a dictionary, got: string"},
        {{{"stroke", pf::Dictionary{{"width", "wide"}}}}, "A model of class TestStroke cannot be read: "},
        {{{"origin", Value("(1, 2)")}}, "No transformer is available for type encoding {CGPoint=dd}"},
        {{{"crop", Value("(1, 2, 3, 4)")}},
         "No transformer is available for type encoding {MVRect={CGPoint=dd}{CGSize=dd}}"},
        {{{Value(1), Value(1)}}, "Key must be a string, got: int"},
    };
    for (const auto& c : cases) {
        const std::string failure = readFailure(c.json);
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // failure begins with the expected text. A read that succeeds gives "" and fails this
        // check.
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << Value(c.json).description() << " gave: " << failure;
    }
}

TEST(MVJSONSerializationAdapter, MergingChecksEveryValueBeforeSettingAny) {
    auto settings = std::make_shared<TestSettings>();
    settings->setAmount(0.25);
    settings->setTitle("Before");
    ASSERT_TRUE(MVJSONSerializationAdapter::mergeJSONDictionary(
                    {{"title", Value("After")}, {"tint", Value("(0, 0.5, 1, 1)")}, {"secret", Value(9)}}, *settings)
                    .ok());
    EXPECT_EQ(settings->title(), "After");
    EXPECT_EQ(settings->tint(), (MVVector4{0, 0.5f, 1, 1}));
    // secret was given as 9, but it is not a listed key, so merging passes over it and still
    // reports success.
    EXPECT_EQ(settings->secret(), 0);

    // Out of range: reported, and the title before it in the dictionary is not set either.
    const pf::Dictionary outOfRange[] = {
        {{"title", Value("Lost")}, {"amount", Value(1.5)}},
        {{"title", Value("Lost")}, {"tint", Value("(0, 0, 2, 1)")}},
        {{"title", Value("Lost")}, {"tint", Value("(nan, 0, 0, 1)")}},
        {{"title", Value("Lost")}, {"maskType", Value("Nope")}},
    };
    // The title in each dictionary would be accepted on its own. The other entry is what fails:
    // 1.5 exceeds the maximum of amount, 2 exceeds the maximum of the third tint component, nan
    // lies in no range, and "Nope" names no field and already fails while being read.
    for (const auto& json : outOfRange) {
        pf::Status status;
        EXPECT_NO_THROW(status = MVJSONSerializationAdapter::mergeJSONDictionary(json, *settings));
        EXPECT_FALSE(status.ok()) << Value(json).description();
        // These are still the values from before the loop. A merge that set each value as soon as
        // it was checked could leave "Lost" here.
        EXPECT_EQ(settings->title(), "After");
        EXPECT_EQ(settings->amount(), 0.25);
        EXPECT_EQ(settings->tint(), (MVVector4{0, 0.5f, 1, 1}));
    }
    // The outer error names the value, the property and the class, which is what a reader of the
    // JSON needs to find the entry.
    auto status = MVJSONSerializationAdapter::mergeJSONDictionary({{"amount", Value(-1)}}, *settings);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().localizedDescription(), "Value -1 cannot be set for amount of TestSettings");
    // The underlying error carries the condition that did not hold. For -1 that is the lower
    // bound, because -1 >= 0.0 is false.
    auto underlying = mv_underlyingError(status.error());
    ASSERT_TRUE(underlying.has_value());
    EXPECT_EQ(underlying->localizedDescription(), "amount >= self.minAmount");

    // Only objects that list serializable keys can be merged into.
    pf::Object plain;
    // This throws even for an empty dictionary. The wrong kind of target is a mistake in the
    // calling code, whereas unsuitable JSON is reported through the returned status.
    EXPECT_THROW((void)MVJSONSerializationAdapter::mergeJSONDictionary({}, plain), MVInvalidArgumentException);
}

TEST(MVJSONSerializationAdapter, WrittenValuesReadBackThroughJSONText) {
    // These components survive the short text form: 0.1f is written as 0.1 and reads back as the
    // same float. A component such as 1234567 would be written as 1.23457e+06 and come back
    // changed, so it could not be compared this way.
    const pf::Dictionary model{{"amount", Value(0.125)},
                               {"title", Value("Noon")},
                               {"maskType", Value::fromStruct(MVTestMaskType(MVTestMaskTypeMirror))},
                               {"tint", valueWithMVVector4({0.1f, 0.2f, 0.3f, 0.4f})},
                               {"offset", valueWithMVVector2({-3, 0.5f})},
                               {"enabled", Value(false)},
                               {"stroke", Value::null()}};
    auto text = pf::Json::write(Value(MVJSONSerializationAdapter::JSONDictionaryFromDictionary(model)));
    ASSERT_TRUE(text.ok());
    auto parsed = pf::Json::parse(*text);
    ASSERT_TRUE(parsed.ok());
    // The comparison holds only if each key of the model is a serializable key of TestSettings,
    // because reading drops other keys.
    EXPECT_EQ(read(parsed->dictionary()), model);
}

TEST(MVJSONSerializationAdapter, TypeEncodingsAndLookups) {
    // The list includes B, so a bool counts as numeric.
    for (const char* numeric : {"c", "C", "s", "S", "i", "I", "l", "L", "q", "Q", "f", "d", "B"})
        EXPECT_TRUE(MVJSONSerializationAdapter::typeEncodingIsNumeric(numeric)) << numeric;
    // The whole encoding has to be a single accepted code: "ff" is refused although "f" alone is
    // numeric, and so is the empty string.
    for (const char* other : {"", "@", "{MVVector2=ff}", "ff", "D", "*"})
        EXPECT_FALSE(MVJSONSerializationAdapter::typeEncodingIsNumeric(other)) << other;

    const pf::Property* tint =
        MVJSONSerializationAdapter::propertyAttributesForClass(TestSettings::staticClass(), "tint");
    ASSERT_NE(tint, nullptr);
    // The encoding holds the type's name and its layout, here four floats. The same text is the
    // key under which the vector's transformer is found.
    EXPECT_EQ(tint->type.encoding, "{MVVector4=ffff}");
    EXPECT_EQ(MVJSONSerializationAdapter::propertyAttributesForClass(TestSettings::staticClass(), "nothing"), nullptr);
    // A key the class lists but does not have is the class's own fault.
    EXPECT_THROW(
        (void)MVJSONSerializationAdapter::objectFromJSONObject(Value(1), "nothing", TestSettings::staticClass()),
        MVInternalInconsistencyException);

    EXPECT_NE(MVJSONSerializationAdapter::transformerForObject(valueWithMVVector3({})), nullptr);
    EXPECT_NE(MVJSONSerializationAdapter::transformerForObject(Value::fromStruct(MVTestBrushKind(1))), nullptr);
    // Null is not a failure for these two: numbers and strings are written to JSON as they are.
    EXPECT_EQ(MVJSONSerializationAdapter::transformerForObject(Value(1.5)), nullptr);
    EXPECT_EQ(MVJSONSerializationAdapter::transformerForObject(Value("x")), nullptr);
}

TEST(MVTransformers, VectorsAndEnumerationsConvertBothWays) {
    // A transformer can answer in three ways: with a value, with nil, or with an error. Text with
    // a missing bracket still gives a value, the zero vector, while 0.5 is not text at all and
    // gives nil.
    auto v2 = MVTransformers::MVVector2Transformer();
    EXPECT_EQ(*v2->transformedValue(Value("(0.5, 1)")), valueWithMVVector2({0.5f, 1}));
    EXPECT_EQ(*v2->transformedValue(Value("(0.5, 1")), valueWithMVVector2({}));
    EXPECT_TRUE(v2->transformedValue(Value(0.5))->isNil());
    // Components are written with six significant digits, so 1234567 is rounded to 1.23457e+06.
    EXPECT_EQ(*v2->reverseTransformedValue(valueWithMVVector2({1234567, 0.1f})), Value("(1.23457e+06, 0.1)"));
    // The reverse direction is stricter: a vector of another size is an error, not nil.
    EXPECT_FALSE(v2->reverseTransformedValue(valueWithMVVector3({})).ok());
    auto v3 = MVTransformers::MVVector3Transformer();
    EXPECT_EQ(*v3->reverseTransformedValue(valueWithMVVector3({1, 2, 3})), Value("(1, 2, 3)"));
    auto nan4 = MVTransformers::MVVector4Transformer()->transformedValue(Value("(nan, nan, nan, nan)"));
    // The test asks isNull instead of comparing with an expected vector, since nan is not equal to
    // itself.
    EXPECT_TRUE(MVVector4Value(*nan4).isNull());

    // The table holds one shared instance per encoding; the named transformers are new each time.
    const auto& table = MVTransformers::typeEncodingToTransformer();
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(MVTransformers::transformerForTypeEncoding("{MVVector4=ffff}"), table.at("{MVVector4=ffff}"));
    EXPECT_NE(MVTransformers::MVVector4Transformer(), table.at("{MVVector4=ffff}"));
    // With no entry for CGPoint, text given for the origin property cannot be read.
    EXPECT_EQ(MVTransformers::transformerForTypeEncoding("{CGPoint=dd}"), nullptr);
    // TestSettings is a class but not an enumeration, so its name leads to no transformer.
    EXPECT_EQ(MVTransformers::transformerForClass("TestSettings"), nullptr);

    // The same split applies to enumerations: text that names no field is an error, while a
    // number, being neither text nor a dictionary, gives nil.
    auto masks = MVTransformers::MVEnumTransformerForClass<MVTestMaskType>();
    EXPECT_EQ(*masks->transformedValue(Value("MVTestMaskTypeRadial")), Value::fromStruct(MVTestMaskType(0)));
    EXPECT_FALSE(masks->transformedValue(Value("MVTestMaskTypeSquare")).ok());
    EXPECT_TRUE(masks->transformedValue(Value(0))->isNil());
    EXPECT_EQ(*masks->reverseTransformedValue(Value::fromStruct(MVTestMaskType(2))), Value("MVTestMaskTypeMirror"));
    // 3 is one past Mirror and has no name, which gives nil; this is why writing a dictionary
    // leaves such a key out. A value of another enumeration is an error, even when its number
    // would be valid here.
    EXPECT_TRUE(masks->reverseTransformedValue(Value::fromStruct(MVTestMaskType(3)))->isNil());
    EXPECT_FALSE(masks->reverseTransformedValue(Value::fromStruct(MVTestBrushKind(0))).ok());
    ASSERT_NE(MVTransformers::transformerForClass("MVTestBrushKind"), nullptr);
    EXPECT_EQ(*MVTransformers::transformerForClass("MVTestBrushKind")->transformedValue(Value("MVTestBrushKindFlat")),
              Value::fromStruct(MVTestBrushKind(MVTestBrushKindFlat)));

    // A {type, name} dictionary gives an instance of the class it names, whichever that is.
    EXPECT_EQ(*masks->transformedValue(pf::Dictionary{{"type", "MVTestBrushKind"}, {"name", "MVTestBrushKindFlat"}}),
              Value::fromStruct(MVTestBrushKind(MVTestBrushKindFlat)));
    // A type that is not an enumeration and a missing name both give nil. Once the type is known
    // and a name is present, a name that is not among its fields is an error.
    EXPECT_TRUE(MVTransformers::enumFromDictionary({{"type", "TestSettings"}, {"name", "x"}})->isNil());
    EXPECT_TRUE(MVTransformers::enumFromDictionary({{"type", "MVTestBrushKind"}})->isNil());
    EXPECT_FALSE(MVTransformers::enumFromDictionary({{"type", "MVTestBrushKind"}, {"name", "Nope"}}).ok());
}

TEST(MVTransformers, ArraysByApplyingAFunction) {
    auto doubled =
        MVTransformers::transformerForArrayByApplying([](const Value& v) { return Value(v.doubleValue() * 2); });
    EXPECT_EQ(*doubled->transformedValue(Value(pf::Array{1, 2, 3})), Value(pf::Array{2, 4, 6}));
    // Input that is not an array gives nil, and the function is not applied to it.
    EXPECT_TRUE(doubled->transformedValue(Value(1))->isNil());
    // Only the forward function is supplied and it has no inverse to call, so even an empty array
    // cannot be reversed.
    EXPECT_FALSE(doubled->allowsReverseTransformation());
    EXPECT_FALSE(doubled->reverseTransformedValue(Value(pf::Array{})).ok());

    auto partial =
        MVTransformers::transformerForArrayByApplying([](const Value& v) { return v.isString() ? v : Value(); });
    // A nil result for one item fails the whole array instead of leaving a gap. Here "a" passes,
    // but for 1 the function returns nil.
    EXPECT_FALSE(partial->transformedValue(Value(pf::Array{"a", 1})).ok());

    // A null function is refused when the transformer is made, not when it is first used.
    const std::string reason = writeFailure([] { MVTransformers::transformerForArrayByApplying(nullptr); });
    EXPECT_NE(reason.find("itemTransform"), std::string::npos) << reason;
    EXPECT_NE(reason.find(". Block transform must be non-nil"), std::string::npos) << reason;
}

TEST(MVTransformers, RegisteredForTheModelsOfThePlatform) {
    auto stroke = std::make_shared<TestStroke>();
    stroke->setWidth(1.5);
    stroke->setColor({0.25f, 0.5f, 0.75f, 1});
    // The registry is shared by the whole process, and other code may have filled it already.
    // Removing the entries first makes the failure below independent of the order in which tests
    // run.
    pf::ValueTransformerRegistry::remove("{MVVector4=ffff}");
    pf::ValueTransformerRegistry::remove("{MVTestBrushKind=Q}");
    // Without an entry for its vector type, color has no JSON form, and that fails the whole
    // model.
    EXPECT_FALSE(pf::JsonModelAdapter::jsonFromModel(*stroke).ok());

    // The second call checks that registering again is harmless.
    MVTransformers::registerTransformers();
    MVTransformers::registerTransformers();
    EXPECT_NE(pf::ValueTransformerRegistry::find("{MVVector2=ff}"), nullptr);
    // This entry was removed above, so finding it shows that enumerations are registered along
    // with the vectors.
    EXPECT_NE(pf::ValueTransformerRegistry::find("{MVTestBrushKind=Q}"), nullptr);

    // A model with vector fields maps to JSON through them.
    auto json = pf::JsonModelAdapter::jsonFromModel(*stroke);
    ASSERT_TRUE(json.ok()) << json.error().debugDescription();
    EXPECT_EQ(*json, Value(pf::Dictionary{{"width", 1.5}, {"color", "(0.25, 0.5, 0.75, 1)"}}));
    auto back = pf::JsonModelAdapter::modelFromJson<TestStroke>(*json);
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    // The model read back is a new object, so its contents are compared and not the pointers.
    EXPECT_TRUE((*back)->isEqual(*stroke));
}

}  // namespace
