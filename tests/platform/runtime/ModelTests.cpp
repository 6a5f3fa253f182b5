/*
 * Checks how models built from declared properties compare, hash, copy, archive and convert to and
 * from dictionaries and JSON. The model classes at the top each set up one situation, such as a
 * renamed key, a class chosen by the data or a transformer that is not registered, and their
 * describe functions tell the adapter how to treat the fields. Class and transformer registration
 * is shared by the whole suite and happens once, before the first test. Most tests start from
 * sampleShape, send it through one conversion and rely on isEqual to notice a lost field. Refusals
 * are checked by error code and, where several share a code, by a part of the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/ValueTransformerRegistry.h"
#include "tests/support/TestSupport.h"

using pf::Value;

namespace {

struct Vec2 {
    float x, y;
};

enum class ShapeBlend : int { Normal = 0, Multiply = 1 };

}  // namespace

// The anonymous namespace is closed around this because an explicit specialization has to be
// declared in a namespace that encloses the primary template. It also has to come before Corner,
// whose point property is the first use of the encoding.
template <>
struct pf::StructEncoding<Vec2> {
    // This text does double duty: it is the declared type of a Vec2 field and the name under which
    // registerTransformers stores the Vec2 transformer. Both uses read it from here, so they
    // cannot drift apart.
    static constexpr std::string_view value = "{ModelTestVec2=ff}";
};

namespace {

using qvtest::code;
// Reduces a result or status to one comparable number, with 0 standing for success. A call that
// unexpectedly succeeds then shows up as 0 against the expected code, and error() is not touched
// on a success.
template <class R>
long errorCode(const R& r) {
    return r.ok() ? 0 : r.error().code();
}

// Serves as the nested model in Shape and also as the class of the wrong family in the polymorphic
// tests: it is registered and is a model, but derives from neither Signal nor Look.
class Corner : public pf::Model {
    PF_CLASS(Corner, pf::Model)
public:
    PF_PROPERTY(Vec2, point, Point)
    PF_PROPERTY(std::string, label, Label)
};

// Holds one field of each kind the conversions have to handle: text, numbers, an enumeration, an
// optional, a nested model, an array of models, an untyped array, a bounded number and a read-only
// text.
class Shape : public pf::Model {
    PF_CLASS(Shape, pf::Model)
public:
    // The order of these declarations is checked: propertyKeys has to return them in this
    // sequence, with a subclass's fields after them. Adding, removing or moving a property means
    // updating that expected list and the count of JSON keys.
    PF_PROPERTY(std::string, name, Name)
    PF_PROPERTY(double, opacity, Opacity, 1.0)
    PF_PROPERTY(std::int32_t, count, Count)
    PF_PROPERTY(bool, visible, Visible, true)
    PF_PROPERTY(ShapeBlend, blend, Blend)
    PF_PROPERTY(std::optional<std::string>, note, Note)
    PF_PROPERTY(std::shared_ptr<Corner>, anchor, Anchor)
    PF_PROPERTY(std::vector<std::shared_ptr<Corner>>, corners, Corners)
    PF_PROPERTY(pf::Array, tags, Tags)
    PF_BOUNDED_PROPERTY(double, strength, Strength, 0.0, 1.0, 0.5)
    PF_READONLY_PROPERTY(std::string, identifier, Identifier, "none")
    PF_PROPERTY(std::int32_t, cache, Cache)

    // Derived: not a field.
    double weight() const { return opacity() * count(); }

    // The weight property can be read by key but is not stored, so building from a dictionary
    // refuses it as unknown. The JSON settings rename opacity to alpha, leave cache out in both
    // directions and send blend through a transformer named by its registry key.
    static void describe(pf::ClassDescription<Shape>& d) {
        d.property("weight", &Shape::weight)
            .jsonKey("opacity", "alpha")
            .jsonExcluded("cache")
            .jsonTransformer("blend", "ModelTests.ShapeBlend");
    }

    // Gives the tests a way to fill the read-only field, since setting it by key is refused with
    // ReadOnlyKey.
    void makeIdentifier(std::string id) { setIdentifier(std::move(id)); }
};

// Adds one field to Shape, which is enough to show that base fields come first and that a model's
// class counts in equality even when the shared fields match.
class Square : public Shape {
    PF_CLASS(Square, Shape)
public:
    PF_PROPERTY(double, side, Side)
};

// A reading that fails the model's own check once all values are in.
class Checked : public pf::Model {
    PF_CLASS(Checked, pf::Model)
public:
    // Each bound is acceptable alone; only the pair can be wrong. That is why the comparison sits
    // in didLoad and not in a validator, which sees one value at a time.
    PF_PROPERTY(std::int32_t, low, Low)
    PF_PROPERTY(std::int32_t, high, High)
    // A setter that guards itself against programming errors, with a validator that checks data
    // from outside before the setter sees it.
    void setGuarded(std::string value) {
        // Reaching this throw from a dictionary would mean the validator was skipped or ran too
        // late. The test expects an error result with the validator's own message, so an exception
        // here fails it.
        if (value.empty()) throw std::invalid_argument("an empty guarded value reached the setter");
        guarded_ = std::move(value);
    }
    const std::string& guarded() const { return guarded_; }
    static void describe(pf::ClassDescription<Checked>& d) {
        // The member is written by hand, without a property macro, so it becomes a field only
        // through this call, which pairs its getter with its setter.
        d.field("guarded", &Checked::guarded, &Checked::setGuarded);
        // Runs on the incoming text before setGuarded. For an empty string the status returned
        // here becomes the error of the whole build, and its wording is looked for in the test.
        d.template validator<std::string>("guarded", [](const Checked&, const std::string& value) -> pf::Status {
            if (value.empty()) return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, "guarded must not be empty");
            return {};
        });
    }
    // Judges the finished model. With low 5 and high 1 it fails and the build returns this error
    // unchanged; equal values pass.
    pf::Status didLoad() override {
        if (low() > high()) return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, "low above high");
        return {};
    }

private:
    // Starts non-empty, so a model built without this key already meets the rule that the setter
    // and the validator enforce.
    std::string guarded_ = "set";
};

// Polymorphic family chosen by "type".
class Signal : public pf::Model {
    PF_CLASS(Signal, pf::Model)
public:
    // The child and signals fields hold the same family again, so the class choice is exercised at
    // the top, in a nested model and inside an array. The child link also lets the depth test
    // build a chain of any length.
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(std::shared_ptr<Signal>, child, Child)
    PF_PROPERTY(std::vector<std::shared_ptr<Signal>>, signals, Signals)
    // Left nil, written as null, and read back as nil again (not as the null marker).
    PF_PROPERTY(Value, payload, Payload)
    static void describe(pf::ClassDescription<Signal>& d) { d.jsonClassByTypeKey(); }
};
class Gate : public Signal {
    PF_CLASS(Gate, Signal)
public:
    // The default is 1, so the tests use 3 and 2 to tell a value that was read from one that was
    // merely left alone.
    PF_PROPERTY(std::uint32_t, needed, Needed, 1u)
};
class Timeout : public Signal {
    PF_CLASS(Timeout, Signal)
public:
    PF_PROPERTY(double, seconds, Seconds)
};
// A provider family whose "type" is required.
class Provider : public pf::Model {
    PF_CLASS(Provider, pf::Model)
public:
    // The true passed below makes the key compulsory: JSON with only a source is refused with
    // UnknownClass, where a Signal without a type is simply read as the class asked for.
    PF_PROPERTY(std::string, source, Source)
    static void describe(pf::ClassDescription<Provider>& d) { d.jsonClassByTypeKey(true); }
};
// A family that picks its class from a key of its own, as a kind name.
class Look : public pf::Model {
    PF_CLASS(Look, pf::Model)
public:
    PF_PROPERTY(double, opacity, Opacity)
    static void describe(pf::ClassDescription<Look>& d);
};
class StrokedLook : public Look {
    PF_CLASS(StrokedLook, Look)
public:
    PF_PROPERTY(double, strokeOpacity, StrokeOpacity)
};
// Defined after StrokedLook because the chooser calls its staticClass, which needs the complete
// class.
void Look::describe(pf::ClassDescription<Look>& d) {
    d.jsonClassChooser([](const pf::Class& receiver, const pf::Dictionary& json) -> pf::Result<const pf::Class*> {
        // An absent kind matches neither comparison below, so the reading falls through to the
        // class that was passed in.
        const Value& kind = json.get(Value("kind"));
        if (kind == Value("stroked")) return &StrokedLook::staticClass();
        // The chooser may name any class; the adapter still checks the answer against the family.
        // Returning Corner gives the test a choice that has to end in WrongClass.
        if (kind == Value("corner")) return &Corner::staticClass();  // not a look: refused
        return &receiver;
    });
}

// A model whose field names a transformer nobody registered.
class Orphan : public pf::Model {
    PF_CLASS(Orphan, pf::Model)
public:
    PF_PROPERTY(std::int32_t, value, Value)
    static void describe(pf::ClassDescription<Orphan>& d) { d.jsonTransformer("value", "ModelTests.NeverRegistered"); }
};

// Numbers of each width, for reading values a field's type cannot hold.
class Gauge : public pf::Model {
    PF_CLASS(Gauge, pf::Model)
public:
    // The float sits beside a double so that one number can be tried on both: 1e300 is refused for
    // level and accepted for reading.
    PF_PROPERTY(float, level, Level)
    PF_PROPERTY(double, reading, Reading)
    PF_PROPERTY(std::int32_t, count, Count)
};

// A one-way transformer, as for predicates and class lists: read, never written back.
class OneWay : public pf::Model {
    PF_CLASS(OneWay, pf::Model)
public:
    PF_PROPERTY(std::string, upper, Upper)
    PF_PROPERTY(std::int32_t, plain, Plain)
    static void describe(pf::ClassDescription<OneWay>& d) {
        // Only the forward function is given, so there is no way back to the JSON form. The field
        // is then left out when the model is written, without an error.
        d.jsonTransformer("upper", pf::ValueTransformer::make([](const Value& v) -> pf::Result<Value> {
                              auto s = v.asString();
                              if (!s) return Value();
                              std::string out = *s;
                              // The cast through unsigned char is needed because toupper is
                              // undefined for negative values other than EOF, and a plain char may
                              // be negative.
                              for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                              return Value(out);
                          }));
    }
};

// The forms the kit gives its vectors and enumerations, registered here by the test as the kit
// registers its own.
void registerTransformers() {
    // Filed under the struct's encoding, so Corner's point is converted without any mention in a
    // describe function. While this entry is absent, writing a Corner fails with NotSerializable.
    pf::ValueTransformerRegistry::set(
        std::string(pf::StructEncoding<Vec2>::value),
        pf::ValueTransformer::make(
            [](const Value& v) -> pf::Result<Value> {
                auto s = v.asString();
                // Anything but text becomes nil instead of an error here. The refusal comes
                // afterwards, because nil cannot fill a plain Vec2: a point of 5 ends as
                // InvalidValue naming "point".
                if (!s) return Value();
                Vec2 p{0, 0};
                char end = 0;
                // The third conversion exists to prove that the closing bracket was reached. For
                // "(1, 2" sscanf fills both numbers but returns 2, so the half-accepted point is
                // put back to zero. A malformed text therefore gives the origin, not an error.
                if (std::sscanf(s->c_str(), " (%f , %f %c", &p.x, &p.y, &end) != 3 || end != ')') p = {0, 0};
                return Value::fromStruct(p);
            },
            [](const Value& v) -> pf::Result<Value> {
                auto p = v.structValue<Vec2>();
                if (!p) return Value();
                char text[64];
                // The %g format drops trailing zeros, which is why the tests expect "(1.5, -2)"
                // and "(10, 0)". It keeps six significant digits, so points used in round trips
                // need short values.
                std::snprintf(text, sizeof text, "(%g, %g)", p->x, p->y);
                return Value(text);
            }));
    pf::ValueTransformerRegistry::set(
        "ModelTests.ShapeBlend",
        pf::ValueTransformer::make(
            [](const Value& v) -> pf::Result<Value> {
                // The forward direction yields the enumeration's underlying number, matching the
                // field's "i" encoding. An unknown name is an error here, unlike a malformed
                // point, which falls back.
                if (v == Value("normal")) return Value(0);
                if (v == Value("multiply")) return Value(1);
                return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, "no blend named " + v.description());
            },
            [](const Value& v) -> pf::Result<Value> { return Value(v.intValue() == 1 ? "multiply" : "normal"); }));
}

class ModelTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The class names matter to polymorphic JSON,
    // where a type that is not registered ends in UnknownClass. A test that alters the transformer
    // registry has to restore it, because the following tests share it.
    static void SetUpTestSuite() {
        registerTransformers();
        pf::registerClasses<Corner, Shape, Square, Checked, Signal, Gate, Timeout, Provider, Look, StrokedLook, Orphan,
                            OneWay, Gauge>();
    }

    static std::shared_ptr<Corner> corner(float x, float y, std::string label) {
        auto c = std::make_shared<Corner>();
        c->setPoint({x, y});
        c->setLabel(std::move(label));
        return c;
    }
    // Builds a Square behind a Shape pointer, so conversions have to go by the object's real class
    // or lose the side field. Nearly every value differs from its default, which makes a skipped
    // field visible as inequality. The cache field is the exception: JSON leaves it out, so
    // setting it here would break the JSON round trip. Each call makes new nested corners, so
    // changing one sample does not touch another.
    static std::shared_ptr<Shape> sampleShape() {
        auto s = std::make_shared<Square>();
        s->setName("decal");
        s->setOpacity(0.25);
        s->setCount(3);
        s->setVisible(false);
        s->setBlend(ShapeBlend::Multiply);
        s->setNote(std::string("hello"));
        s->setAnchor(corner(1.5f, -2, "anchor"));
        s->setCorners({corner(0, 0, "a"), corner(10, 0, "b")});
        s->setTags({Value("x"), Value(2), Value::null()});
        s->setStrength(0.75);
        s->makeIdentifier("id-1");
        s->setSide(4);
        return s;
    }
};

TEST_F(ModelTest, FieldsAreTheDeclaredStoredPropertiesInOrderBasesFirst) {
    // Derived values and the flags and limits of bounded properties are not fields.
    std::vector<std::string> expected{"name",    "opacity", "count",    "visible",    "blend", "note", "anchor",
                                      "corners", "tags",    "strength", "identifier", "cache", "side"};
    EXPECT_EQ(pf::Model::propertyKeys(Square::staticClass()), expected);
    // A read-only field is read-only by name but still a field.
    Square s;
    // Setting by key is the only route closed to this field; copying, dictionaries and JSON still
    // carry it, as the later tests show.
    EXPECT_EQ(errorCode(s.setValueForKey(Value("x"), "identifier")), code(pf::RuntimeErrorCode::ReadOnlyKey));
    // Declared types reach readers of outside data.
    const pf::Class& cls = Shape::staticClass();
    EXPECT_EQ(cls.property("opacity")->type.encoding, "d");
    EXPECT_EQ(cls.property("count")->type.encoding, "i");
    EXPECT_EQ(cls.property("visible")->type.encoding, "B");
    // An enumeration is described by its underlying int, so its encoding is the same as that of
    // count.
    EXPECT_EQ(cls.property("blend")->type.encoding, "i");
    // The descriptor holds the address of the class accessor function, not of the class object, so
    // the comparison is between function pointers.
    EXPECT_EQ(cls.property("anchor")->type.objectClass, &Corner::staticClass);
    EXPECT_TRUE(cls.property("anchor")->type.nullable);
    EXPECT_TRUE(cls.property("corners")->type.isArrayOfObjects());
    EXPECT_EQ(Corner::staticClass().property("point")->type.encoding, "{ModelTestVec2=ff}");
}

TEST_F(ModelTest, EqualityAndHashFollowEveryFieldAndTheClass) {
    auto a = sampleShape();
    auto b = sampleShape();
    // Rules out that the two samples are one object, which would make the equality below trivially
    // true.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    // Wrapping the models in values keeps comparison by content: two different pointers still give
    // equal values.
    EXPECT_EQ(Value(a), Value(b));

    // Each field, a nested model's field and a read-only field take part.
    std::vector<std::function<void(Shape&)>> changes{
        [](Shape& s) { s.setName("other"); },
        [](Shape& s) { s.setNote(std::nullopt); },
        [](Shape& s) { s.anchor()->setLabel("moved"); },
        [](Shape& s) { s.setCorners({}); },
        [](Shape& s) { s.setStrength(0.1); },
        [](Shape& s) { s.makeIdentifier("id-2"); },
        [](Shape& s) { s.setCache(9); },
    };
    // Every change starts from a new sample, so each one has to cause the inequality alone and
    // cannot hide behind an earlier one. The index in the message tells which field was ignored.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        auto changed = sampleShape();
        changes[i](*changed);
        EXPECT_FALSE(a->isEqual(*changed)) << "change " << i;
    }
    // Two absent values are equal; a base-class model with equal fields is not.
    EXPECT_TRUE(Shape().isEqual(Shape()));
    // All fields the two have in common are at their defaults, so the difference lies in the class
    // and in the extra side field.
    EXPECT_FALSE(Shape().isEqual(Square()));
}

TEST_F(ModelTest, CopyAndDictionaryRoundTripKeepEveryField) {
    auto original = sampleShape();
    auto copy = original->copyAs<Shape>();
    EXPECT_NE(copy.get(), original.get());
    // The copy is requested as a Shape but has to be a Square, the class of the object it was made
    // from.
    EXPECT_EQ(&copy->objectClass(), &Square::staticClass());
    EXPECT_TRUE(copy->isEqual(*original));
    EXPECT_EQ(copy->identifier(), "id-1");  // read-only field copied too

    // The dictionary contains the read-only identifier, and building accepts it. If it were
    // skipped, the rebuilt model would keep "none" against "id-1" and the comparison below would
    // fail.
    auto rebuilt = pf::Model::withDictionary(Square::staticClass(), original->dictionaryValue());
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().debugDescription();
    EXPECT_TRUE((*rebuilt)->isEqual(*original));
}

TEST_F(ModelTest, AModelHoldingNaNEqualsItsCopyAndItsArchiveRoundTrip) {
    auto original = sampleShape();
    // Under ordinary floating-point rules NaN differs from itself, so a plain comparison would
    // make this model unequal to its own copy. Field comparison has to treat NaN as equal to NaN,
    // and the hash has to agree.
    original->setOpacity(std::nan(""));
    // Puts a float NaN and a negated double NaN in an untyped array, so width and sign are covered
    // as well as a declared double field.
    original->setTags(pf::Array{Value(std::numeric_limits<float>::quiet_NaN()), Value(-std::nan(""))});
    auto copy = original->copyAs<Shape>();
    EXPECT_TRUE(copy->isEqual(*original));
    EXPECT_EQ(copy->hash(), original->hash());
    auto back = pf::KeyedUnarchiver::unarchiveObject<Shape>(pf::KeyedArchiver::archivedData(Value(original)).value());
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    EXPECT_TRUE((*back)->isEqual(*original));
    EXPECT_EQ((*back)->hash(), original->hash());
    // A NaN is still unequal to every number.
    copy->setOpacity(1.0);
    EXPECT_FALSE(copy->isEqual(*original));
    EXPECT_NE(Value(std::nan("")), Value(0.0));
}

TEST_F(ModelTest, BuildingFromADictionaryChecksEveryValue) {
    struct Case {
        const char* what;
        pf::Dictionary values;
        long expected;
        const char* messagePart;
    };
    // Each row breaks one rule, and the message has to name the key or the reason. The 32-bit case
    // uses 4294967301, which is 2^32 + 5: a careless narrowing would store a believable 5 instead
    // of failing.
    std::vector<Case> cases{
        {"unknown key", {{"colour", Value(1)}}, code(pf::RuntimeErrorCode::UnknownKey), "colour"},
        {"derived key", {{"weight", Value(1)}}, code(pf::RuntimeErrorCode::UnknownKey), "weight"},
        {"non-string key", {{Value(3), Value(1)}}, code(pf::RuntimeErrorCode::InvalidValue), "not a string"},
        {"wrong type", {{"count", Value("three")}}, code(pf::RuntimeErrorCode::InvalidValue), "count"},
        {"beyond 32 bits", {{"count", Value(4294967301LL)}}, code(pf::RuntimeErrorCode::InvalidValue), "count"},
        {"nil for a number", {{"opacity", Value::null()}}, code(pf::RuntimeErrorCode::InvalidValue), "opacity"},
        {"out of range", {{"strength", Value(2.0)}}, code(pf::RuntimeErrorCode::InvalidValue), "strength"},
        {"model of another class",
         {{"anchor", Value(std::make_shared<Gate>())}},
         code(pf::RuntimeErrorCode::InvalidValue),
         "anchor"},
    };
    for (const auto& c : cases) {
        auto made = pf::Model::withDictionary(Shape::staticClass(), c.values);
        ASSERT_FALSE(made.ok()) << c.what;
        EXPECT_EQ(made.error().code(), c.expected) << c.what;
        EXPECT_NE(made.error().localizedDescription().find(c.messagePart), std::string::npos)
            << c.what << ": " << made.error().localizedDescription();
    }

    // Absent keys keep the initialiser's values; the null marker clears an optional.
    auto made = pf::Model::withDictionary<Shape>({{"name", Value("n")}, {"note", Value::null()}});
    ASSERT_TRUE(made.ok());
    // Opacity still has its declared 1.0, because a key missing from the dictionary does not touch
    // the field.
    EXPECT_EQ((*made)->opacity(), 1.0);
    EXPECT_EQ((*made)->identifier(), "none");
    EXPECT_FALSE((*made)->note().has_value());

    // A validator's refusal (before the setter runs) and the model's final check are errors.
    auto guarded = pf::Model::withDictionary<Checked>({{"guarded", Value("")}});
    ASSERT_FALSE(guarded.ok());
    EXPECT_NE(guarded.error().localizedDescription().find("guarded must not be empty"), std::string::npos);
    // Both numbers are valid for their fields, so this gets past the single checks and fails only
    // in didLoad. The message is compared whole, which shows that nothing is wrapped around the
    // model's own error.
    auto inverted = pf::Model::withDictionary<Checked>({{"low", Value(5)}, {"high", Value(1)}});
    ASSERT_FALSE(inverted.ok());
    EXPECT_EQ(inverted.error().localizedDescription(), "low above high");

    // Only models are made this way.
    EXPECT_EQ(errorCode(pf::Model::withDictionary(pf::ValueTransformer::staticClass(), {})),
              code(pf::RuntimeErrorCode::WrongClass));
}

TEST_F(ModelTest, JsonWritesMappedKeysWithTransformersAndReadsBackEqual) {
    auto shape = sampleShape();
    auto json = pf::JsonModelAdapter::jsonFromModel(*shape);
    ASSERT_TRUE(json.ok()) << json.error().debugDescription();
    const Value& j = *json;
    EXPECT_EQ(j["name"], Value("decal"));
    EXPECT_EQ(j["alpha"], Value(0.25));  // renamed
    // The renamed field must appear under its new key only; a lookup under the old one gives nil.
    EXPECT_TRUE(j["opacity"].isNil());
    EXPECT_TRUE(j["cache"].isNil());                      // left out
    EXPECT_EQ(j["blend"], Value("multiply"));             // named transformer
    EXPECT_EQ(j["anchor"]["point"], Value("(1.5, -2)"));  // registered under the struct's encoding
    EXPECT_EQ(j["corners"][1]["point"], Value("(10, 0)"));
    EXPECT_EQ(j["identifier"], Value("id-1"));
    EXPECT_EQ(j["strength"], Value(0.75));
    // Square has 13 fields. Leaving out cache makes 12, the derived weight is not written, and no
    // type key is added because Shape did not ask for one.
    EXPECT_EQ(j.size(), 12u);

    // Through JSON text and back.
    auto text = pf::Json::write(j);
    ASSERT_TRUE(text.ok()) << text.error().debugDescription();
    auto parsed = pf::Json::parse(*text);
    ASSERT_TRUE(parsed.ok());
    auto back = pf::JsonModelAdapter::modelFromJson(*parsed, Square::staticClass());
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    // Equality holds although cache was not written, because the sample leaves it at the value a
    // new model has.
    EXPECT_TRUE((*back)->isEqual(*shape)) << (*back)->description() << "\n" << shape->description();

    // Absent optionals and models are written as null and read back absent.
    Shape empty;
    // Absent fields are still written, as null, so the keys of the JSON do not depend on which
    // optionals are set. Reading accepts that null for the optional and for the model pointer.
    auto emptyJson = pf::JsonModelAdapter::jsonFromModel(empty);
    ASSERT_TRUE(emptyJson.ok());
    EXPECT_TRUE((*emptyJson)["note"].isNull());
    EXPECT_TRUE((*emptyJson)["anchor"].isNull());
    auto emptyBack = pf::JsonModelAdapter::modelFromJson<Shape>(*emptyJson);
    ASSERT_TRUE(emptyBack.ok()) << emptyBack.error().debugDescription();
    EXPECT_TRUE((*emptyBack)->isEqual(empty));
}

TEST_F(ModelTest, JsonReadingKeepsDefaultsIgnoresStrangersAndNamesTheFailingKey) {
    auto read = [](const char* text) {
        auto json = pf::Json::parse(text);
        EXPECT_TRUE(json.ok()) << text;
        // A text that does not parse is reported by the expectation above, then read as nil, so
        // the lambda returns a result and does not dereference a failed one.
        return pf::JsonModelAdapter::modelFromJson<Shape>(json.ok() ? *json : Value());
    };
    // Mixes four things that must not fail the reading: a key the class does not know, a key
    // excluded from JSON, missing fields and a malformed point.
    auto partial = read(R"({"name": "n", "unknown": [1, 2], "cache": 7, "anchor": {"point": "(1, 2"}})");
    ASSERT_TRUE(partial.ok()) << partial.error().debugDescription();
    EXPECT_EQ((*partial)->name(), "n");
    EXPECT_EQ((*partial)->opacity(), 1.0);
    EXPECT_EQ((*partial)->cache(), 0);                 // left out of JSON, so not read either
    EXPECT_EQ((*partial)->anchor()->point().x, 0.0f);  // the transformer's fallback for a broken text

    struct Case {
        const char* json;
        long expected;
        const char* messagePart;
    };
    // All rows share one code, so the message part is what separates them. The alpha row has to
    // name "opacity", the model's field and not the JSON key, and the nested rows show which key
    // of an inner model or array is named.
    std::vector<Case> cases{
        {R"([1, 2])", code(pf::RuntimeErrorCode::InvalidValue), "JSON dictionary"},
        {R"({"count": "three"})", code(pf::RuntimeErrorCode::InvalidValue), "\"count\""},
        {R"({"alpha": null})", code(pf::RuntimeErrorCode::InvalidValue), "\"opacity\""},
        {R"({"blend": "screen"})", code(pf::RuntimeErrorCode::InvalidValue), "no blend named"},
        {R"({"strength": 7})", code(pf::RuntimeErrorCode::InvalidValue), "strength"},
        {R"({"anchor": 5})", code(pf::RuntimeErrorCode::InvalidValue), "\"anchor\""},
        {R"({"anchor": {"point": 5}})", code(pf::RuntimeErrorCode::InvalidValue), "\"point\""},
        {R"({"corners": [{"label": "a"}, 3]})", code(pf::RuntimeErrorCode::InvalidValue), "\"corners\""},
    };
    for (const auto& c : cases) {
        auto made = read(c.json);
        ASSERT_FALSE(made.ok()) << c.json;
        EXPECT_EQ(made.error().code(), c.expected) << c.json << ": " << made.error().debugDescription();
        EXPECT_NE(made.error().localizedDescription().find(c.messagePart), std::string::npos)
            << c.json << ": " << made.error().localizedDescription();
    }
}

// A number beyond what the field's type holds is refused, for reals as for integers, instead of
// becoming infinite; the extremes a float field writes read back.
TEST_F(ModelTest, JsonNumbersBeyondTheFieldsTypeAreRefused) {
    constexpr float floatMax = std::numeric_limits<float>::max();
    struct Case {
        const char* json;
        bool fits;
        float level;
    };
    // The largest float is about 3.40282347e38, so the text 3.4028235e38 is slightly above it as a
    // double and still rounds to it. The check has to accept numbers that round into range and
    // refuse 3.5e38, which would become infinite. For count, 3e9 exceeds 2147483647.
    const std::vector<Case> cases{
        {R"({"level": 1e300})", false, 0},
        {R"({"level": -1e300})", false, 0},
        {R"({"level": 3.5e38})", false, 0},
        {R"({"level": 1e39})", false, 0},
        {R"({"count": 1e300})", false, 0},
        {R"({"count": 3e9})", false, 0},
        {R"({"level": 3.4028235e38})", true, floatMax},
        {R"({"level": -3.4028235e38})", true, -floatMax},
        {R"({"level": 2.5, "reading": 1e300})", true, 2.5f},
    };
    for (const auto& c : cases) {
        auto json = pf::Json::parse(c.json);
        ASSERT_TRUE(json.ok()) << c.json;
        auto made = pf::JsonModelAdapter::modelFromJson<Gauge>(*json);
        // A refused row ends here, since there is no model whose level could be read. The level
        // streamed into the message is evaluated only when the assertion fails.
        if (!c.fits) {
            ASSERT_FALSE(made.ok()) << c.json << " read as level " << (*made)->level();
            EXPECT_EQ(made.error().code(), code(pf::RuntimeErrorCode::InvalidValue)) << c.json;
            continue;
        }
        ASSERT_TRUE(made.ok()) << c.json << ": " << made.error().debugDescription();
        EXPECT_EQ((*made)->level(), c.level) << c.json;
        EXPECT_TRUE(std::isfinite((*made)->reading())) << c.json;
    }

    // A float field's largest value goes out as JSON and comes back the same.
    auto gauge = std::make_shared<Gauge>();
    // The negative extreme is used because its decimal text may round to either side of the limit,
    // so writer, parser and range check have to agree for the value to survive.
    gauge->setLevel(-floatMax);
    auto written = pf::JsonModelAdapter::jsonFromModel(*gauge);
    ASSERT_TRUE(written.ok());
    auto text = pf::Json::write(*written);
    ASSERT_TRUE(text.ok());
    auto parsed = pf::Json::parse(*text);
    ASSERT_TRUE(parsed.ok()) << *text;
    auto back = pf::JsonModelAdapter::modelFromJson<Gauge>(*parsed);
    ASSERT_TRUE(back.ok()) << *text << ": " << back.error().debugDescription();
    EXPECT_EQ((*back)->level(), -floatMax) << *text;

    // Values from elsewhere are held to the same range.
    EXPECT_EQ(errorCode(pf::Model::withDictionary<Gauge>({{"level", Value(1e300)}})),
              code(pf::RuntimeErrorCode::InvalidValue));
    EXPECT_EQ(errorCode(gauge->setValueForKey(Value(-1e300), "level")), code(pf::RuntimeErrorCode::InvalidValue));
    // Shows that the range is checked before the field is assigned: the refused -1e300 leaves the
    // earlier value in place.
    EXPECT_EQ(gauge->level(), -floatMax) << "a refused value leaves the field as it was";
}

TEST_F(ModelTest, PolymorphicJsonChoosesTheNamedClassAndRefusesOthers) {
    auto json = pf::Json::parse(R"({"type": "Gate", "title": "outer", "needed": 3,
        "child": {"type": "Timeout", "seconds": 2.5},
        "signals": [{"title": "plain"}, {"type": "Gate", "needed": 2}]})");
    ASSERT_TRUE(json.ok());
    // Asked for as a Signal, the top object has to come back as a Gate because of its type key;
    // the casts below fail if a base object was made and the extra fields were dropped.
    auto signal = pf::JsonModelAdapter::modelFromJson<Signal>(*json);
    ASSERT_TRUE(signal.ok()) << signal.error().debugDescription();
    auto gate = std::dynamic_pointer_cast<Gate>(*signal);
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->needed(), 3u);
    auto timeout = std::dynamic_pointer_cast<Timeout>(gate->child());
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->seconds(), 2.5);
    ASSERT_EQ(gate->signals().size(), 2u);
    EXPECT_EQ(&gate->signals()[0]->objectClass(), &Signal::staticClass());  // no "type": the class asked for
    EXPECT_EQ(&gate->signals()[1]->objectClass(), &Gate::staticClass());

    // Written with "type" first, read back equal.
    auto written = pf::JsonModelAdapter::jsonFromModel(*gate);
    ASSERT_TRUE(written.ok()) << written.error().debugDescription();
    // Dictionary entries keep their order, so the position of the type key can be checked.
    EXPECT_EQ(written->dictionary().entries().front().first, Value("type"));
    EXPECT_EQ((*written)["child"]["type"], Value("Timeout"));
    auto back = pf::JsonModelAdapter::modelFromJson<Signal>(*written);
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    EXPECT_TRUE((*back)->isEqual(*gate));

    struct Case {
        const char* json;
        const pf::Class& expected;
        long code;
    };
    // Each row names the class asked for, because the same name can be right for one request and
    // wrong for another: Signal is registered, yet refused when a Gate is wanted. An unknown name
    // gives UnknownClass, a known one outside the family gives WrongClass, and a type that is not
    // text gives InvalidValue.
    std::vector<Case> cases{
        {R"({"type": "NoSuchSignal"})", Signal::staticClass(), code(pf::RuntimeErrorCode::UnknownClass)},
        {R"({"type": "Corner"})", Signal::staticClass(),
         code(pf::RuntimeErrorCode::WrongClass)},  // registered, wrong base
        {R"({"type": "Signal"})", Gate::staticClass(),
         code(pf::RuntimeErrorCode::WrongClass)},  // a base of the one asked for
        {R"({"type": "Object"})", Signal::staticClass(), code(pf::RuntimeErrorCode::WrongClass)},
        {R"({"type": 3})", Signal::staticClass(), code(pf::RuntimeErrorCode::InvalidValue)},
        {R"({"child": {"type": "Corner"}})", Signal::staticClass(), code(pf::RuntimeErrorCode::WrongClass)},
        {R"({"signals": [{"type": "Nope"}]})", Signal::staticClass(), code(pf::RuntimeErrorCode::UnknownClass)},
        {R"({"source": "x"})", Provider::staticClass(), code(pf::RuntimeErrorCode::UnknownClass)},  // required
        {R"({"kind": "corner"})", Look::staticClass(), code(pf::RuntimeErrorCode::WrongClass)},
        {R"({})", pf::Object::staticClass(), code(pf::RuntimeErrorCode::WrongClass)},  // not a model class
    };
    for (const auto& c : cases) {
        auto parsed = pf::Json::parse(c.json);
        ASSERT_TRUE(parsed.ok()) << c.json;
        auto made = pf::JsonModelAdapter::modelFromJson(*parsed, c.expected);
        ASSERT_FALSE(made.ok()) << c.json;
        EXPECT_EQ(made.error().code(), c.code) << c.json << ": " << made.error().debugDescription();
    }

    // A class chosen by a key of the model's own.
    auto stroked =
        pf::JsonModelAdapter::modelFromJson<Look>(*pf::Json::parse(R"({"kind": "stroked", "strokeOpacity": 1})"));
    // The kind key is not a field of Look, so it serves only the choice and is then ignored like
    // any unknown key.
    ASSERT_TRUE(stroked.ok()) << stroked.error().debugDescription();
    EXPECT_EQ(&(*stroked)->objectClass(), &StrokedLook::staticClass());
}

TEST_F(ModelTest, TransformersThatCannotRunAreErrorsAndOneWayOnesAreNotWritten) {
    auto orphan = pf::JsonModelAdapter::modelFromJson<Orphan>(*pf::Json::parse(R"({"value": 1})"));
    ASSERT_FALSE(orphan.ok());
    EXPECT_EQ(orphan.error().code(), code(pf::RuntimeErrorCode::NoTransformer));
    EXPECT_NE(orphan.error().localizedDescription().find("ModelTests.NeverRegistered"), std::string::npos);
    // Writing fails in the same way as reading, so a missing named transformer cannot silently
    // drop the field or write it raw.
    EXPECT_EQ(errorCode(pf::JsonModelAdapter::jsonFromModel(Orphan())), code(pf::RuntimeErrorCode::NoTransformer));

    auto oneWay = pf::JsonModelAdapter::modelFromJson<OneWay>(*pf::Json::parse(R"({"upper": "abc", "plain": 4})"));
    ASSERT_TRUE(oneWay.ok());
    EXPECT_EQ((*oneWay)->upper(), "ABC");
    auto written = pf::JsonModelAdapter::jsonFromModel(**oneWay);
    ASSERT_TRUE(written.ok());
    // The whole dictionary is compared, so the one-way field must be missing altogether, not
    // present as null.
    EXPECT_EQ(*written, Value(pf::Dictionary{{"plain", Value(4)}}));

    // A registered transformer can be replaced and removed while models are in use.
    const std::string name(pf::StructEncoding<Vec2>::value);
    // Keeps the transformer so that the same one can be put back, as the registry is shared with
    // the other tests.
    auto saved = pf::ValueTransformerRegistry::find(name);
    ASSERT_TRUE(saved);
    pf::ValueTransformerRegistry::remove(name);
    auto c = corner(1, 2, "x");
    auto noForm = pf::JsonModelAdapter::jsonFromModel(*c);
    // The entry is restored before the first assertion on the result, because a failed ASSERT
    // leaves the test at once and would leave the registry without it.
    pf::ValueTransformerRegistry::set(name, saved);
    ASSERT_FALSE(noForm.ok());
    // A transformer found through the type's encoding is optional, so its absence is reported as a
    // value that cannot be written. A transformer named by the class and not found is
    // NoTransformer, as with Orphan above.
    EXPECT_EQ(noForm.error().code(), code(pf::RuntimeErrorCode::NotSerializable));
    EXPECT_NE(noForm.error().localizedDescription().find("\"point\""), std::string::npos);
}

TEST_F(ModelTest, DeeplyNestedModelsAreRefusedNotOverflowed) {
    Value json = Value(pf::Dictionary{{"title", Value("leaf")}});
    // Each turn wraps the previous value in one more child. The count is derived from MaxDepth, so
    // the chain stays over the limit if that constant changes.
    for (std::size_t i = 0; i < pf::JsonModelAdapter::MaxDepth + 5; ++i) json = Value(pf::Dictionary{{"child", json}});
    auto made = pf::JsonModelAdapter::modelFromJson<Signal>(json);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().localizedDescription().find("nested too deeply"), std::string::npos);

    Value shallow = Value(pf::Dictionary{{"title", Value("leaf")}});
    // Fifty levels have to be accepted, which keeps the limit from being lowered into ordinary
    // use.
    for (int i = 0; i < 50; ++i) shallow = Value(pf::Dictionary{{"child", shallow}});
    EXPECT_TRUE(pf::JsonModelAdapter::modelFromJson<Signal>(shallow).ok());
}

TEST_F(ModelTest, ModelTransformersReadAndWriteValuesThatDoNotDeclareTheirClass) {
    auto dictionary = pf::JsonModelAdapter::dictionaryTransformer(Signal::staticClass());
    auto array = pf::JsonModelAdapter::arrayTransformer(Signal::staticClass());
    auto one = dictionary->transformedValue(*pf::Json::parse(R"({"type": "Timeout", "seconds": 1})"));
    ASSERT_TRUE(one.ok());
    ASSERT_TRUE(one->objectAs<Timeout>());
    // The second element has no type and becomes a plain Signal, the class given to the
    // transformer, so one array can mix classes.
    auto many = array->transformedValue(*pf::Json::parse(R"([{"type": "Gate"}, {}])"));
    ASSERT_TRUE(many.ok());
    ASSERT_EQ(many->size(), 2u);
    EXPECT_TRUE((*many)[0].objectAs<Gate>());
    // Nil passes through as nil and is not an error, while a value of the wrong form, such as text
    // for an array, is refused.
    EXPECT_TRUE(dictionary->transformedValue(Value()).value().isNil());
    EXPECT_FALSE(array->transformedValue(Value("x")).ok());

    auto back = array->reverseTransformedValue(*many);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ((*back)[0]["type"], Value("Gate"));
    // Going back needs a model; a number has no JSON form through this transformer, so the call
    // fails and does not pass the number on.
    EXPECT_EQ(errorCode(dictionary->reverseTransformedValue(Value(3))), code(pf::RuntimeErrorCode::NotSerializable));
}

}  // namespace
