/*
 * Drives properties declared with the bounded-property macros through their whole life: a default
 * stored on first read, a range check, the store, the declared reaction and the notice to
 * observers. BoundedProcessor carries a double, an integer, a struct and a custom-setter property,
 * and its reactions leave countable traces, so a test can tell a plain store from a full set. A
 * failed check throws, either the class's own ParameterAssertion or std::invalid_argument. The
 * same members are also reached by string key, and both routes must agree. The flag that marks a
 * property as set decides whether a read stores the default again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/BoundedProperty.h"

using pf::Value;

namespace {

// Equality compares the three floats exactly, so expected values must be written with the same
// float literals that were stored.
struct Vec3 {
    float x, y, z;
    bool operator==(const Vec3&) const = default;
};

} // namespace

// Both specialisations sit outside the unnamed namespace, because a template of pf can be
// specialised only in a namespace that encloses pf. They also have to precede BoundedProcessor,
// whose tint property uses Vec3.
template <>
struct pf::StructEncoding<Vec3> {
    // The three f's stand for the three float members, so a change to Vec3's layout has to be made
    // here too.
    static constexpr std::string_view value = "{Vec3=fff}";
};
// Bounds apply component by component: a value is in range when x, y and z each are.
template <>
struct pf::BoundedTraits<Vec3> : pf::FloatComponentBounds<Vec3> {};

namespace {

// Stands in for a layer's own assertion, as the kit raises for its classes.
struct ParameterAssertion : std::invalid_argument {
    // The base is initialised before the members, so it copies the condition while the parameter
    // is still intact, and the member then moves from it. Moving in the base initialiser would
    // leave the member with a moved-from string.
    ParameterAssertion(std::string condition, std::string operation)
        : std::invalid_argument(condition), condition(std::move(condition)), operation(std::move(operation)) {}
    std::string condition, operation;
};

constexpr double TwoPi = 2 * M_PI;

class BoundedProcessor : public pf::Object {
    PF_CLASS(BoundedProcessor, pf::Object)
public:
    // Must leave by throwing, since returning from a noreturn function is undefined behaviour. The
    // throw also ends the setter before anything is stored. Subclasses inherit this handler, and
    // the operation text still names the object's actual class.
    [[noreturn]] static void boundedCheckFailed(const pf::BoundedCheckFailure& f) {
        throw ParameterAssertion(f.condition, f.operation());
    }

    // The arguments are type, getter name, capitalised stem for derived names, minimum, maximum,
    // default and reaction. The reaction runs after the store, which is why radius's reaction can
    // call radius() and box the new value: setRadius(3) appends 3, not 10. The Vec3 arguments need
    // their parentheses because the preprocessor would otherwise split them at the commas inside
    // the braces. The custom-setter form takes no reaction and leaves setAngle to the class.
    PF_BOUNDED_PROPERTY(double, targetProgress, TargetProgress, 0.0, 1.0, 0.0, ++reactions)
    PF_BOUNDED_PROPERTY(std::uint64_t, radius, Radius, 1, 50, 10, uniforms.push_back(Value(radius())))
    PF_BOUNDED_PROPERTY(Vec3, tint, Tint, (Vec3{0, 0, 0}), (Vec3{1, 1, 1}), (Vec3{1, 0.5f, 0}), needsUpdate = true)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, angle, Angle, 0.0, TwoPi, 0.0)

    int reactions = 0;
    bool needsUpdate = false;
    // Gains one entry for each run of radius's reaction, so its size serves as a run count.
    std::vector<Value> uniforms;
};

// Subtracting whole turns maps the input to one turn from zero: for -1, floor(-0.159) is -1, so
// the result is TwoPi - 1. The store on its own notifies nobody, so changeValue has to enclose it
// for observers of "angle" to hear of the change.
void BoundedProcessor::setAngle(double value) {
    // Brought into range before the check, as some of the pattern's users do.
    changeValue("angle", [&] { _verifyAndSetAngle(value - TwoPi * std::floor(value / TwoPi)); });
}

class BoundedSubProcessor : public BoundedProcessor {
    PF_CLASS(BoundedSubProcessor, BoundedProcessor)
public:
    // The getter asks this virtual function for the default, so a first read here stores 0.25
    // instead of the declared 0.0.
    double defaultTargetProgress() const override { return 0.25; }
};

// Uses the platform's own failure (std::invalid_argument) and has a default outside its range.
class BoundedMisdeclared : public pf::Object {
    PF_CLASS(BoundedMisdeclared, pf::Object)
public:
    PF_BOUNDED_PROPERTY(double, gain, Gain, 0.0, 1.0, 2.0)
};

// Joins condition and operation with " | ", the separator that the range test later cuts at. Only
// ParameterAssertion is caught, so another exception type escapes and fails the calling test.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ParameterAssertion& a) {
        return a.condition + " | " + a.operation;
    }
    return "";
}

TEST(BoundedProperty, ReadingAnUnsetPropertyStoresItsDefaultWithoutTheReaction) {
    auto p = std::make_shared<BoundedProcessor>();
    int told = 0;
    auto o = p->observe("targetProgress", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++told; });
    // The flag has to be asked before the getter, because the read itself sets it.
    EXPECT_FALSE(p->targetProgressIsSet());
    EXPECT_EQ(p->targetProgress(), 0.0);
    EXPECT_TRUE(p->targetProgressIsSet());
    EXPECT_EQ(p->tint(), (Vec3{1, 0.5f, 0}));
    EXPECT_EQ(p->reactions, 0);
    EXPECT_FALSE(p->needsUpdate);
    EXPECT_EQ(told, 0);

    // Reading by name is the same getter.
    EXPECT_FALSE(p->radiusIsSet());
    EXPECT_EQ(*p->valueForKey("radius"), Value(10u));
    EXPECT_TRUE(p->radiusIsSet());
    EXPECT_TRUE(p->uniforms.empty());

    // A subclass's overridden default is the one used, by C++ and by name.
    auto sub = std::make_shared<BoundedSubProcessor>();
    EXPECT_EQ(*sub->valueForKey("defaultTargetProgress"), Value(0.25));
    EXPECT_EQ(sub->targetProgress(), 0.25);
}

TEST(BoundedProperty, FirstReadsOnTwoThreadsStoreTheDefaultOnce) {
    // Run under ThreadSanitizer this shows the two lazy stores racing, if they do.
    for (int round = 0; round < 200; ++round) {
        // Each object stores its default once, so every round needs a fresh one to give the two
        // threads another chance to collide.
        auto p = std::make_shared<BoundedProcessor>();
        // Holds each thread until both have arrived, so that the two first reads overlap as
        // closely as possible.
        std::latch start(2);
        // Starts at -1 so that a thread that wrote nothing can't pass for one that read the
        // default 0.0. Each thread writes its own element, which keeps the array itself free of a
        // race.
        double seen[2] = {-1, -1};
        std::thread readers[2];
        for (int t = 0; t < 2; ++t)
            readers[t] = std::thread([&, t] {
                start.arrive_and_wait();
                seen[t] = p->targetProgress();
            });
        for (auto& r : readers) r.join();
        EXPECT_EQ(seen[0], 0.0);
        EXPECT_EQ(seen[1], 0.0);
        EXPECT_TRUE(p->targetProgressIsSet());
    }
}

TEST(BoundedProperty, SetterChecksStoresReactsAndNotifies) {
    auto p = std::make_shared<BoundedProcessor>();
    std::vector<Value> seen;
    auto o = p->observe("targetProgress", pf::ObservingOptions::New, [&](const pf::KeyValueChange& c) {
        seen.push_back(c.newValue);
    });
    // One change goes through the C++ setter and the next through the key. Two reactions and two
    // notices in total show that the key route runs the same setter, once.
    p->setTargetProgress(0.5);
    ASSERT_TRUE(p->setValueForKey(Value(0.75), "targetProgress").ok());
    EXPECT_EQ(p->targetProgress(), 0.75);
    EXPECT_TRUE(p->targetProgressIsSet());
    EXPECT_EQ(p->reactions, 2);
    EXPECT_EQ(seen, (std::vector<Value>{Value(0.5), Value(0.75)}));

    p->setRadius(3);
    EXPECT_EQ(p->uniforms, std::vector<Value>{Value(3u)});
    ASSERT_TRUE(p->setValueForKey(Value::fromStruct(Vec3{0.1f, 0.2f, 0.3f}), "tint").ok());
    EXPECT_TRUE(p->needsUpdate);
    EXPECT_EQ(p->tint(), (Vec3{0.1f, 0.2f, 0.3f}));

    // The check and store alone neither reacts nor notifies.
    p->_verifyAndSetTargetProgress(0.1);
    EXPECT_EQ(p->targetProgress(), 0.1);
    EXPECT_EQ(p->reactions, 2);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(BoundedProperty, RangeChecksAcceptTheBoundsAndRefuseEverythingOutside) {
    // Comparisons with NaN are false, so NaN already fails the ">= minimum" check. That check
    // comes first, which is why the table expects the lower-bound message for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string belowProgress = "targetProgress >= self.minTargetProgress | -[BoundedProcessor _verifyTargetProgress:]";
    const std::string aboveProgress = "targetProgress <= self.maxTargetProgress | -[BoundedProcessor _verifyTargetProgress:]";
    const std::string belowTint = "tint >= self.minTint | -[BoundedProcessor _verifyTint:]";
    const std::string aboveTint = "tint <= self.maxTint | -[BoundedProcessor _verifyTint:]";
    const std::string belowRadius = "radius >= self.minRadius | -[BoundedProcessor _verifyRadius:]";
    const std::string aboveRadius = "radius <= self.maxRadius | -[BoundedProcessor _verifyRadius:]";
    struct Case {
        const char* key;
        Value value;
        std::string failure;  // empty: accepted
    };
    const Case cases[] = {
        {"targetProgress", Value(0.0), ""},
        {"targetProgress", Value(1.0), ""},
        {"targetProgress", Value(-1e-12), belowProgress},
        {"targetProgress", Value(1.0000001), aboveProgress},
        {"targetProgress", Value(nan), belowProgress},
        {"radius", Value(1), ""},
        {"radius", Value(50), ""},
        {"radius", Value(0), belowRadius},
        {"radius", Value(51), aboveRadius},
        {"tint", Value::fromStruct(Vec3{0, 0, 0}), ""},
        {"tint", Value::fromStruct(Vec3{1, 1, 1}), ""},
        // One component out is enough, whichever it is.
        {"tint", Value::fromStruct(Vec3{0.5f, 0.5f, 1.01f}), aboveTint},
        {"tint", Value::fromStruct(Vec3{0.5f, -0.01f, 0.5f}), belowTint},
        {"tint", Value::fromStruct(Vec3{0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f}), belowTint},
    };
    // The starting values 0.5, 20 and 0.25 are legal and differ from the defaults, so a refused
    // set that fell back to the default would show up as a change.
    for (const auto& c : cases) {
        auto p = std::make_shared<BoundedProcessor>();
        p->setTargetProgress(0.5);
        p->setRadius(20);
        p->setTint(Vec3{0.25f, 0.25f, 0.25f});
        const Value before = *p->valueForKey(c.key);
        // Counted after the setters above, which have already run their reactions once.
        const int reactions = p->reactions;
        const auto uniforms = p->uniforms.size();
        SCOPED_TRACE(std::string(c.key) + " <- " + c.value.description());

        // Validation reports a bad value as an error result, while the set below throws for the
        // same value. It runs outside failureOf, so a throw here would fail the test.
        auto validation = p->validateValueForKey(c.value, c.key);
        EXPECT_EQ(failureOf([&] { (void)p->setValueForKey(c.value, c.key); }), c.failure);
        if (c.failure.empty()) {
            EXPECT_TRUE(validation.ok());
            EXPECT_EQ(*p->valueForKey(c.key), c.value);
        } else {
            ASSERT_FALSE(validation.ok());
            // The validation error carries the condition alone: for radius 0 that is "radius >=
            // self.minRadius", the part before the separator.
            EXPECT_EQ(validation.error().localizedDescription(), c.failure.substr(0, c.failure.find(" | ")));
            // A refused value leaves the property, its flag and its reaction alone.
            EXPECT_EQ(*p->valueForKey(c.key), before);
            EXPECT_EQ(p->reactions, reactions);
            EXPECT_EQ(p->uniforms.size(), uniforms);
        }
    }
}

TEST(BoundedProperty, MembersAreReachableByTheirDerivedNames) {
    auto p = std::make_shared<BoundedProcessor>();
    EXPECT_EQ(*p->valueForKey("minTargetProgress"), Value(0.0));
    EXPECT_EQ(*p->valueForKey("maxTargetProgress"), Value(1.0));
    EXPECT_EQ(*p->valueForKey("defaultRadius"), Value(10u));
    EXPECT_EQ(p->valueForKey("maxTint")->structValue<Vec3>(), (Vec3{1, 1, 1}));
    EXPECT_TRUE(p->respondsTo("defaultTint"));
    EXPECT_TRUE(p->respondsTo("__tintSet"));
    EXPECT_FALSE(p->respondsTo("defaultNothing"));
    // The derived default can be read by key but not written; the attempt comes back as an error
    // and doesn't throw.
    EXPECT_EQ(p->setValueForKey(Value(0.5), "defaultTargetProgress").error().code(),
              static_cast<long>(pf::RuntimeErrorCode::ReadOnlyKey));

    // The flag: false at creation, true after a store, and back to unset only when written.
    EXPECT_EQ(*p->valueForKey("__targetProgressSet"), Value(false));
    p->setTargetProgress(0.9);
    EXPECT_EQ(*p->valueForKey("__targetProgressSet"), Value(true));
    // Clearing the flag makes the stored 0.9 count as absent, so the next read starts over from
    // the default.
    ASSERT_TRUE(p->setValueForKey(Value(false), "__targetProgressSet").ok());
    EXPECT_FALSE(p->targetProgressIsSet());
    EXPECT_EQ(p->targetProgress(), 0.0);  // unset again: the default is stored anew
    EXPECT_TRUE(p->targetProgressIsSet());
}

TEST(BoundedProperty, CustomSetterAndFailureHandlers) {
    auto p = std::make_shared<BoundedProcessor>();
    std::vector<Value> seen;
    auto o = p->observe("angle", pf::ObservingOptions::New, [&](const pf::KeyValueChange& c) { seen.push_back(c.newValue); });
    // One turn plus 1 wraps to 1. The subtraction rounds, hence the tolerance instead of an exact
    // comparison.
    p->setAngle(TwoPi + 1.0);
    EXPECT_NEAR(p->angle(), 1.0, 1e-12);
    // Checked as given, -1 would fail the minimum 0; success shows that the key route goes through
    // the custom setAngle.
    ASSERT_TRUE(p->setValueForKey(Value(-1.0), "angle").ok());
    EXPECT_NEAR(p->angle(), TwoPi - 1.0, 1e-12);
    // One notice for each of the two sets, so changing by key doesn't notify a second time on top
    // of changeValue.
    EXPECT_EQ(seen.size(), 2u);

    // The failing operation names the object's own class.
    auto sub = std::make_shared<BoundedSubProcessor>();
    EXPECT_EQ(failureOf([&] { sub->setTargetProgress(2); }),
              "targetProgress <= self.maxTargetProgress | -[BoundedSubProcessor _verifyTargetProgress:]");

    // Without a handler of its own a class gets std::invalid_argument; a default outside its range
    // fails on the first read.
    auto m = std::make_shared<BoundedMisdeclared>();
    try {
        (void)m->gain();
        FAIL() << "the default 2 is above the maximum 1";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "gain <= self.maxGain in -[BoundedMisdeclared _verifyGain:]");
    }
    // The check runs before the store, so the refused default leaves the property unset. An
    // explicit legal value then makes it readable, because the default is no longer consulted.
    EXPECT_FALSE(m->gainIsSet());
    m->setGain(1.0);
    EXPECT_EQ(m->gain(), 1.0);
}

} // namespace
