/*
 * Checks reading and writing of properties by string key, using small fixture classes whose class
 * tables come from PF_PROPERTY and from describe(). Tests build their own objects, write by key or
 * key path, and then look at the same property through its typed getter, which holds the keyed and
 * the typed route to the same storage. Failures are compared as plain numbers, with 0 standing for
 * success. Property defaults, such as a width of 1.0 and a corner of 0.5, enter into expected
 * results, so changing one changes those too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "tests/support/TestSupport.h"

using pf::Value;

namespace {

struct Point2 {
    double x, y;
};

enum class Blend : int { Normal = 0, Multiply = 1, Screen = 2 };

} // namespace

// A specialization of a pf template cannot be declared inside the unnamed namespace, so that
// namespace is closed before it and reopened after. It must also come before the first use of the
// encoding, here the origin property below.
template <>
struct pf::StructEncoding<Point2> {
    static constexpr std::string_view value = "{Point2=dd}";
};

namespace {

// Each property has a different type, so that one table of cases can cover the conversions between
// Value and number, string, enum, struct, object, dictionary and optional.
class KvcShape : public pf::Object {
    PF_CLASS(KvcShape, pf::Object)
public:
    PF_PROPERTY(std::string, name, Name)
    PF_PROPERTY(double, width, Width, 1.0)
    PF_PROPERTY(std::uint64_t, count, Count)
    PF_PROPERTY(bool, visible, Visible, true)
    PF_PROPERTY(Blend, blend, Blend)
    PF_PROPERTY(Point2, origin, Origin)
    PF_PROPERTY(std::shared_ptr<KvcShape>, child, Child)
    PF_PROPERTY(pf::Dictionary, attributes, Attributes)
    PF_PROPERTY(std::optional<std::string>, note, Note)

    double area() const { return width() * width(); }
    // This accessor pair is written by hand, so its key exists only because describe() registers
    // it.
    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }

    // A getter alone makes "area" read-only, and writing it must give ReadOnlyKey; "level" gets a
    // setter as well. The order of the two calls is visible in properties(), which
    // SubclassTablesExtendTheirBase compares name by name.
    static void describe(pf::ClassDescription<KvcShape>& d) {
        d.property("area", &KvcShape::area).property("level", &KvcShape::level, &KvcShape::setLevel);
    }

private:
    // An int narrower than the 64-bit integers a Value can hold, which is what gives the range
    // cases for "level" something to refuse.
    int level_ = 0;
};

// The lambda for "area" calls the C++ member area() directly and not through the key, so
// redeclaring the key does not make it call itself. With a width of 3 and the default corner it
// yields 9 - 0.5 = 8.5.
class KvcSquare : public KvcShape {
    PF_CLASS(KvcSquare, KvcShape)
public:
    PF_PROPERTY(double, corner, Corner, 0.5)
    static void describe(pf::ClassDescription<KvcSquare>& d) {
        // A subclass may redeclare a base's key with its own accessors.
        d.property("area", [](const KvcSquare& s) { return s.area() - s.corner(); });
    }
};

// A failed read is recorded without ending the test, and the caller goes on with a nil Value. The
// streamed message is evaluated only when the expectation fails, so error() is not called on a
// good result.
Value read(const pf::Object& o, std::string_view key) {
    auto r = o.valueForKey(key);
    EXPECT_TRUE(r.ok()) << key << ": " << r.error().debugDescription();
    return r.ok() ? *r : Value();
}

// Mapping success to 0 lets a comparison with an expected code fail cleanly when the call
// unexpectedly succeeded, without asking a good result for its error.
long errorCode(const pf::Status& s) { return s.ok() ? 0 : s.error().code(); }
long errorCode(const pf::Result<Value>& r) { return r.ok() ? 0 : r.error().code(); }
using qvtest::code;

TEST(KeyValueCoding, SetByNameReachesTheTypedPropertyAndReadsBackWithItsOwnType) {
    auto child = std::make_shared<KvcShape>();
    struct Case {
        const char* key;
        Value given;
        Value expected;
        Value::Type expectedType;
    };
    // Where given and expected differ, the property's type decides: 7.9 loses its fraction and
    // reads back as 7u, and the integer 0 reads back as false. An enum reads back as a plain Int,
    // so 2 stands for Blend::Screen.
    const Case cases[] = {
        {"name", Value("leaf"), Value("leaf"), Value::Type::String},
        {"width", Value(3), Value(3.0), Value::Type::Double},  // an integer stored into a double
        {"count", Value(7.9), Value(7u), Value::Type::UInt},   // a double into an unsigned
        {"visible", Value(0), Value(false), Value::Type::Bool},
        {"blend", Value(2), Value(2), Value::Type::Int},
        {"origin", Value::fromStruct(Point2{1.5, -2}), Value::fromStruct(Point2{1.5, -2}), Value::Type::Struct},
        {"child", Value(child), Value(child), Value::Type::Object},
        {"attributes", Value(pf::Dictionary{{"color", "red"}}), Value(pf::Dictionary{{"color", "red"}}),
         Value::Type::Dictionary},
        {"note", Value("hi"), Value("hi"), Value::Type::String},
        {"level", Value(4), Value(4), Value::Type::Int},
    };
    // One shape takes all the cases, so the typed getters after the loop can check the accumulated
    // result.
    auto shape = std::make_shared<KvcShape>();
    for (const auto& c : cases) {
        ASSERT_TRUE(shape->setValueForKey(c.given, c.key).ok()) << c.key;
        Value back = read(*shape, c.key);
        EXPECT_EQ(back, c.expected) << c.key;
        // The type is checked apart from the value, so that a number equal in value but of the
        // wrong kind still fails.
        EXPECT_EQ(back.type(), c.expectedType) << c.key;
    }
    EXPECT_EQ(shape->name(), "leaf");
    EXPECT_EQ(shape->width(), 3.0);
    EXPECT_EQ(shape->count(), 7u);
    EXPECT_FALSE(shape->visible());
    EXPECT_EQ(shape->blend(), Blend::Screen);
    EXPECT_EQ(shape->origin().y, -2);
    EXPECT_EQ(shape->child(), child);
    EXPECT_EQ(shape->level(), 4);
    // Nothing stores "area"; the read calls the getter, which squares the width of 3.0 set above.
    EXPECT_EQ(read(*shape, "area"), Value(9.0));

    // nil and the null marker clear object and optional properties.
    ASSERT_TRUE(shape->setValueForKey(Value::null(), "child").ok());
    ASSERT_TRUE(shape->setValueForKey(Value(), "note").ok());
    EXPECT_EQ(shape->child(), nullptr);
    EXPECT_FALSE(shape->note().has_value());
    EXPECT_TRUE(read(*shape, "note").isNil());
}

TEST(KeyValueCoding, BadKeysAndValuesAreErrorsThatChangeNothing) {
    auto shape = std::make_shared<KvcShape>();
    // Neither value is the default, so a refused write that reset the property would show up below
    // as clearly as one that stored something.
    shape->setName("kept");
    shape->setWidth(2);
    struct Case {
        const char* key;
        Value value;
        pf::RuntimeErrorCode code;
    };
    // The numbers sit where a careless cast would go wrong. 1.8446744073709552e19 is 2^64, one
    // more than count can hold; 4294967301 is 2^32 + 5 and would wrap to 5 in 32 bits; -2147483649
    // is one below the smallest int; 1 << 40 would narrow to 0, which is a real Blend. The struct
    // case has the right size, two doubles in 16 bytes, and differs only in the name within its
    // encoding.
    const Case cases[] = {
        {"nosuchkey", Value(1), pf::RuntimeErrorCode::UnknownKey},
        {"area", Value(1.0), pf::RuntimeErrorCode::ReadOnlyKey},
        {"width", Value("wide"), pf::RuntimeErrorCode::InvalidValue},
        {"width", Value::null(), pf::RuntimeErrorCode::InvalidValue},
        {"width", Value(), pf::RuntimeErrorCode::InvalidValue},
        {"name", Value(12), pf::RuntimeErrorCode::InvalidValue},
        {"origin", Value::fromStructBytes("{Size2=dd}", std::string(16, '\0')), pf::RuntimeErrorCode::InvalidValue},
        {"child", Value(std::make_shared<pf::Object>()), pf::RuntimeErrorCode::InvalidValue},
        {"attributes", Value(pf::Array{}), pf::RuntimeErrorCode::InvalidValue},
        // Numbers that the field's type cannot hold are refused, never narrowed.
        {"count", Value(-1), pf::RuntimeErrorCode::InvalidValue},
        {"count", Value(-0.0 - 1.5), pf::RuntimeErrorCode::InvalidValue},
        {"count", Value(std::nan("")), pf::RuntimeErrorCode::InvalidValue},
        {"count", Value(1.8446744073709552e19), pf::RuntimeErrorCode::InvalidValue},
        {"level", Value(4294967301ULL), pf::RuntimeErrorCode::InvalidValue},
        {"level", Value(-2147483649LL), pf::RuntimeErrorCode::InvalidValue},
        {"level", Value(3.0e9), pf::RuntimeErrorCode::InvalidValue},
        {"blend", Value(1ULL << 40), pf::RuntimeErrorCode::InvalidValue},
    };
    for (const auto& c : cases) {
        auto status = shape->setValueForKey(c.value, c.key);
        EXPECT_EQ(errorCode(status), code(c.code)) << c.key << " <- " << c.value.description();
        // Validation must refuse with the same code as the write itself.
        EXPECT_EQ(errorCode(shape->validateValueForKey(c.value, c.key)), code(c.code)) << c.key;
        if (!status.ok()) {
            EXPECT_EQ(status.error().domain(), pf::RuntimeErrorDomain);
            EXPECT_NE(status.error().localizedDescription().find(c.key), std::string::npos);
        }
    }
    EXPECT_EQ(shape->name(), "kept");
    EXPECT_EQ(shape->width(), 2.0);
    EXPECT_EQ(shape->count(), 0u);
    EXPECT_EQ(shape->level(), 0);
    // The extremes themselves fit.
    ASSERT_TRUE(shape->setValueForKey(Value(-2147483648LL), "level").ok());
    EXPECT_EQ(shape->level(), -2147483648LL);
    ASSERT_TRUE(shape->setValueForKey(Value(18446744073709551615ULL), "count").ok());
    EXPECT_EQ(shape->count(), 18446744073709551615ULL);
    // Range is judged after the fraction is dropped: -0.5 becomes 0 and fits, while the -1.5 in
    // the table becomes -1 and is refused.
    ASSERT_TRUE(shape->setValueForKey(Value(-0.5), "count").ok());  // truncates to zero
    EXPECT_EQ(shape->count(), 0u);
    EXPECT_EQ(errorCode(shape->valueForKey("nosuchkey")), code(pf::RuntimeErrorCode::UnknownKey));
    // Validation alone never sets.
    EXPECT_TRUE(shape->validateValueForKey(Value(5), "width").ok());
    EXPECT_EQ(shape->width(), 2.0);
}

TEST(KeyValueCoding, KeyPathsRunThroughObjectsAndDictionaries) {
    auto root = std::make_shared<KvcShape>();
    auto mid = std::make_shared<KvcShape>();
    auto leaf = std::make_shared<KvcShape>();
    root->setChild(mid);
    mid->setChild(leaf);
    leaf->setName("leaf");
    // Dictionaries nest here so that a path can step from a property into one dictionary and on
    // into another.
    mid->setAttributes(pf::Dictionary{{"style", pf::Dictionary{{"color", "red"}}}});

    EXPECT_EQ(*root->valueForKeyPath("child.child.name"), Value("leaf"));
    EXPECT_EQ(*root->valueForKeyPath("child.attributes.style.color"), Value("red"));
    EXPECT_EQ(*root->valueForKeyPath("name"), Value(""));

    // The components before the last are followed to find the receiver, leaf, and the last one
    // names the property set on it.
    ASSERT_TRUE(root->setValueForKeyPath(Value(8), "child.child.width").ok());
    EXPECT_EQ(leaf->width(), 8.0);

    // A nil link ends the path quietly.
    leaf->setChild(nullptr);
    EXPECT_TRUE(root->valueForKeyPath("child.child.child.name")->isNil());
    // The write reports success although there is no object to receive the value.
    EXPECT_TRUE(root->setValueForKeyPath(Value("x"), "child.child.child.name").ok());

    // Errors along the way are reported with the place they happened.
    EXPECT_EQ(errorCode(root->valueForKeyPath("child.nosuch.name")), code(pf::RuntimeErrorCode::UnknownKey));
    // The width is a number, so there is nothing on which to look up "name".
    EXPECT_EQ(errorCode(root->valueForKeyPath("child.width.name")), code(pf::RuntimeErrorCode::NotAnObject));
    EXPECT_EQ(errorCode(root->setValueForKeyPath(Value(1), "child.width.name")),
              code(pf::RuntimeErrorCode::NotAnObject));
    // A path may read through a dictionary but not write into one: here the receiver would be the
    // attributes dictionary, which is not an object.
    EXPECT_EQ(errorCode(root->setValueForKeyPath(Value(1), "child.attributes.style")),
              code(pf::RuntimeErrorCode::NotAnObject));
    // An empty component is refused wherever it stands: alone, at the end, at the start or in the
    // middle. Only failure is required, not a particular code.
    for (const char* bad : {"", ".", "child.", ".child", "child..name"})
        EXPECT_FALSE(root->valueForKeyPath(bad).ok()) << '"' << bad << '"';
}

TEST(KeyValueCoding, SubclassTablesExtendTheirBase) {
    auto square = std::make_shared<KvcSquare>();
    square->setWidth(3);
    EXPECT_EQ(read(*square, "corner"), Value(0.5));
    EXPECT_EQ(read(*square, "width"), Value(3.0));
    EXPECT_EQ(read(*square, "area"), Value(8.5));  // the subclass's own reading of the key
    // The base's table must be untouched by the subclass's redeclaration: the default width gives
    // 1.0 * 1.0.
    EXPECT_EQ(read(KvcShape(), "area"), Value(1.0));
    EXPECT_FALSE(std::make_shared<KvcShape>()->respondsTo("corner"));
    EXPECT_TRUE(square->respondsTo("corner"));
    EXPECT_TRUE(square->respondsTo("name"));

    // Declaration order, the base's first; a redeclared key keeps its place.
    std::vector<std::string> names;
    // "area" stays tenth, ahead of "level", although KvcSquare declares it again, and only the new
    // key "corner" is appended.
    for (const auto* p : KvcSquare::staticClass().properties()) names.push_back(p->name);
    const std::vector<std::string> expected = {"name",       "width", "count", "visible", "blend", "origin",
                                               "child",      "attributes", "note",  "area",    "level", "corner"};
    EXPECT_EQ(names, expected);

    EXPECT_EQ(square->className(), "KvcSquare");
    EXPECT_TRUE(square->isKindOfClass(KvcShape::staticClass()));
    EXPECT_FALSE(std::make_shared<KvcShape>()->isKindOfClass(KvcSquare::staticClass()));
    EXPECT_NE(square->description().find("KvcSquare"), std::string::npos);
}

} // namespace
