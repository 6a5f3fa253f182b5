// The seven signal kinds on the real event bus and the stepped clock: each kind's edge cases as
// tables of posted events and expected strikes, the JSON form and its refusals, and saved state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/signals/QVSignalAggregator.h"
#include "app/tutorials/signals/QVSignalEvent.h"
#include "app/tutorials/signals/QVSignalGate.h"
#include "app/tutorials/signals/QVSignalTimeout.h"
#include "app/tutorials/signals/QVSignalValueChange.h"
#include "app/tutorials/signals/QVSignalValueDistance.h"
#include "app/tutorials/signals/QVSignalValueTranslation.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {
namespace QVSignalsTests_ {

// Counts the strikes it is told of; a hook acts from inside the strike.
class StrikeCounter : public QVSignalDelegate {
public:
    // The count runs on across signals within one test, so each table loop sets it back to 0
    // before starting its next case.
    int strikes = 0;
    // The hook runs after the count has gone up and while the signal is still inside its strike,
    // so re-arming from here exercises re-entry. An empty hook is skipped.
    std::function<void(QVSignal&)> hook;
    void signalStruck(QVSignal& signal) override {
        ++strikes;
        if (hook) hook(signal);
    }
};

// A parse error and a refusal by the model adapter both come back as the error of the result, so
// tests of refused JSON can inspect it without a failure being recorded.
pf::Result<std::shared_ptr<QVSignal>> read(const std::string& json) {
    auto value = pf::Json::parse(json);
    if (!value) return value.error();
    return pf::JsonModelAdapter::modelFromJson<QVSignal>(*value);
}

// For JSON that must be accepted. A refusal is recorded as a failure but does not end the test,
// because EXPECT_TRUE carries on; the null result lets the caller stop with ASSERT_TRUE before
// dereferencing it.
std::shared_ptr<QVSignal> signalFrom(const std::string& json) {
    auto signal = read(json);
    EXPECT_TRUE(signal.ok()) << json << ": " << (signal.ok() ? "" : signal.error().debugDescription());
    return signal.ok() ? *signal : nullptr;
}

// Gives the message of the MVException that f raises, or an empty string if it returns normally.
// Callers search the text for an expected phrase, so a call that fails to raise also fails the
// check. Exceptions of other types pass through.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MVException& e) {
        return e.what();
    }
    return "";
}

using EventMaker = std::function<std::shared_ptr<pf::Object>()>;
// The makers defer construction, so a table holds recipes and each post builds its own event. A
// raw event carries a step (x, y), which the distance and translation signals add up.
EventMaker raw(double x, double y) {
    return [=] { return QVValueAdjustedRawEvent::valueOf("Clarity", pf::Point{x, y}); };
}
// Carries an absolute value, not a step: the value-change signal compares it with the first value
// it heard.
EventMaker value(double v) {
    return [=] { return QVValueAdjustedEvent::valueOf("Clarity", v); };
}
// The key is taken by value and copied into the closure, since the table entry outlives the
// argument.
EventMaker screen(std::string key, std::uint64_t state = QVScreenEvent::Started) {
    return [=] { return QVScreenEvent::screen(key, state); };
}
EventMaker button(std::string keyPath) {
    return [=] { return QVButtonPressedEvent::buttonSelected(keyPath); };
}

class QVSignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The classes have to be registered before any test reads JSON, where types and triggers
        // are given by class name.
        QVTutorialsRegisterClasses();
        previous = pf::Injector::defaultInjector();
        // Each test gets an empty injector of its own; the former default is kept in previous and
        // put back in TearDown, so bindings do not carry over between tests.
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
    }
    void TearDown() override {
        // Drains work still queued on the main run loop, which outlives the test, so that it
        // cannot run during the next one. This comes before the injector is restored, so late work
        // still sees this test's injector.
        EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
        pf::Injector::setDefaultInjector(previous);
    }
    // Starts the signal with the counter as its delegate.
    std::shared_ptr<QVSignal> started(const std::string& json) {
        auto signal = signalFrom(json);
        if (!signal) return nullptr;
        // The delegate goes in before observing starts, so that no strike is missed. The caller
        // has to hold the returned pointer for as long as the signal should listen; the discarded
        // timeout further down shows that a released one stays silent.
        signal->setDelegate(counter);
        signal->startObserving();
        return signal;
    }
    // Posts the events in order and gives the strike count after each.
    std::vector<int> post(const std::vector<EventMaker>& events) {
        // The count is read straight after each post without turning the run loop, so the expected
        // tables also demand that a strike happens within the delivery. Counts are running totals:
        // {0, 1, 1} means that only the second event struck.
        std::vector<int> counts;
        for (const auto& make : events) {
            QVEventBus::post(make());
            counts.push_back(counter->strikes);
        }
        return counts;
    }
    // Moves the clock in small steps and empties the run loop after each, so timers fire close to
    // their due time. The last step is cut to fit: 0.12 becomes 0.05, 0.05 and 0.02. The 1e-9
    // stops rounding in the running sum from adding a sliver of a step. With 0 seconds the body is
    // skipped and the run loop is not turned at all.
    void advance(double seconds, double step = 0.05) {
        for (double done = 0; done + 1e-9 < seconds; done += step) {
            clock->advance(std::min(step, seconds - done));
            while (pf::RunLoop::main()->runOnce()) {
            }
        }
    }
    // Counts live bus entries of exactly this class that point at the target. The pointer is only
    // compared, not dereferenced.
    std::size_t registrations(const pf::Class& cls, const pf::Object* target) const {
        std::size_t n = 0;
        for (const auto& observer : QVEventBus::instance()->observersOfClass(cls))
            if (observer.isAlive() && observer.targetAddress == target) ++n;
        return n;
    }

    std::shared_ptr<pf::Injector> previous;
    std::shared_ptr<StrikeCounter> counter = std::make_shared<StrikeCounter>();
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    // Declared after clock because members are built in order and the scope needs a finished
    // clock; destruction runs in reverse, so the scope ends before the clock is released.
    pf::SharedClockScope clockScope{clock};
};

// --- The JSON form.

TEST_F(QVSignalsTest, TypeChoosesOneOfTheSevenClassesAndRefusesEveryOtherName) {
    // Each entry gives nothing but the type, so this also requires every one of the seven to be
    // readable with all its other properties left out.
    const std::vector<std::pair<std::string, const pf::Class*>> valid = {
        {"QVSignalEvent", &QVSignalEvent::staticClass()},
        {"QVSignalValueChange", &QVSignalValueChange::staticClass()},
        {"QVSignalValueDistance", &QVSignalValueDistance::staticClass()},
        {"QVSignalValueTranslation", &QVSignalValueTranslation::staticClass()},
        {"QVSignalGate", &QVSignalGate::staticClass()},
        {"QVSignalTimeout", &QVSignalTimeout::staticClass()},
        {"QVSignalAggregator", &QVSignalAggregator::staticClass()},
    };
    for (const auto& [type, cls] : valid) {
        auto signal = signalFrom("{\"type\": \"" + type + "\"}");
        ASSERT_TRUE(signal) << type;
        // Compares the addresses of the class objects, so a subclass or the base class would not
        // pass.
        EXPECT_EQ(&signal->objectClass(), cls) << type;
    }
    // Real signal classes that are abstract are refused just like an event class or an unknown
    // name; being a known class is not enough.
    for (const std::string type : {"QVSignal", "QVSignalAbstractValueChange", "QVScreenEvent", "NSObject", "Nothing"}) {
        auto signal = read("{\"type\": \"" + type + "\"}");
        ASSERT_FALSE(signal.ok()) << type;
        EXPECT_NE(signal.error().debugDescription().find("Given type " + type + " is not one of the valid classes"),
                  std::string::npos)
            << signal.error().debugDescription();
    }
    // Without "type" the abstract base is built; starting it is a programming error.
    auto abstract = signalFrom("{}");
    ASSERT_TRUE(abstract);
    EXPECT_EQ(&abstract->objectClass(), &QVSignal::staticClass());
    // Both ways of arming are checked, since a subclass supplies them separately from the base. An
    // empty message, meaning nothing was raised, fails here too.
    EXPECT_NE(failureOf([&] { abstract->startObserving(); }).find("is an abstract method"), std::string::npos);
    EXPECT_NE(failureOf([&] { abstract->restartObserving(); }).find("is an abstract method"), std::string::npos);
}

TEST_F(QVSignalsTest, ClassListsNameBusEventClassesOnlyAndPredicatesMustCompile) {
    // The flag says whether reading succeeds. SELF stands for the list of child flags, so with one
    // child only index 0 exists and SELF[3] is refused at reading rather than at the first strike.
    // A negative timeout is refused, while 0 is valid and used by a later test.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"type": "QVSignalEvent", "triggers": "QVScreenEvent"})", true},
        {R"({"type": "QVSignalEvent", "triggers": ["QVScreenEvent", "QVButtonPressedEvent"]})", true},
        {R"({"type": "QVSignalEvent", "triggers": "QVSignalGate"})", false},  // a class, but no event
        {R"({"type": "QVSignalEvent", "triggers": "QVNoSuchEvent"})", false},
        {R"({"type": "QVSignalEvent", "triggers": 3})", false},
        {R"({"type": "QVSignalEvent", "triggers": "QVScreenEvent", "triggerPredicate": "key =="})", false},
        {R"({"type": "QVSignalValueDistance", "triggers": "QVScreenEvent"})", false},  // not a raw event
        {R"({"type": "QVSignalValueChange", "triggers": "QVValueAdjustedRawEvent"})", false},
        {R"({"type": "QVSignalAggregator", "predicate": "SELF > 1", "signals": [{"type": "QVSignalEvent"}]})", false},
        {R"({"type": "QVSignalAggregator", "predicate": "SELF[3] == TRUE", "signals": [{"type": "QVSignalEvent"}]})",
         false},
        {R"({"type": "QVSignalAggregator", "predicate": "ALL SELF == TRUE", "signals": [{"type": "QVSignalEvent"}]})",
         true},
        {R"({"type": "QVSignalTimeout", "timeout": -1})", false},
    };
    // Uses read and not signalFrom, because here a refusal is an expected outcome.
    for (const auto& [json, ok] : cases) EXPECT_EQ(read(json).ok(), ok) << json;
}

// --- The event signal.

TEST_F(QVSignalsTest, EventSignalStrikesOncePerArmingOnEventsThatPassItsPredicate) {
    struct Case {
        std::string json;
        std::vector<EventMaker> events;
        // One running total per event, so it has to be as long as events.
        std::vector<int> counts;
    };
    const std::vector<Case> cases = {
        // A single class name behaves like a one-element list.
        {R"({"type": "QVSignalEvent", "triggers": "QVScreenEvent"})", {screen("A"), screen("B")}, {1, 1}},
        {R"({"type": "QVSignalEvent", "triggers": ["QVScreenEvent"]})", {screen("A"), screen("B")}, {1, 1}},
        // Rejected first, accepted second, deaf third.
        {R"({"type": "QVSignalEvent", "triggers": "QVScreenEvent", "triggerPredicate": "key == 'B'"})",
         {screen("A"), screen("B"), screen("B")},
         {0, 1, 1}},
        // A property the event lacks: no event passes, nothing raises.
        {R"({"type": "QVSignalEvent", "triggers": ["QVScreenEvent", "QVButtonPressedEvent"],
             "triggerPredicate": "keyPath == 'Undo'"})",
         {screen("Undo"), button("Redo"), button("Undo")},
         {0, 0, 1}},
        // No triggers: never strikes.
        {R"({"type": "QVSignalEvent"})", {screen("A"), button("B")}, {0, 0}},
        // The root class observes every event.
        {R"({"type": "QVSignalEvent", "triggers": "NSObject"})", {value(1)}, {1}},
    };
    for (const auto& c : cases) {
        counter->strikes = 0;
        // The signal lives for one iteration only, so the signal of an earlier case is released
        // before the next case posts.
        auto signal = started(c.json);
        ASSERT_TRUE(signal);
        EXPECT_EQ(post(c.events), c.counts) << c.json;
    }
}

TEST_F(QVSignalsTest, ArmingTwiceLeavesOneRegistrationPerClassAndRearmingFromTheStrikeIsHonoured) {
    auto signal = started(R"({"type": "QVSignalEvent", "triggers": ["QVScreenEvent", "QVButtonPressedEvent"]})");
    // With the start this makes three armings in a row. Each has to replace the registrations of
    // the one before, or one event would be delivered several times.
    signal->restartObserving();
    signal->restartObserving();
    EXPECT_EQ(registrations(QVScreenEvent::staticClass(), signal.get()), 1u);
    EXPECT_EQ(registrations(QVButtonPressedEvent::staticClass(), signal.get()), 1u);

    // The delegate re-arms the signal from inside the delivery that made it strike: the next event
    // strikes again, and the same delivery does not reach it twice.
    counter->hook = [](QVSignal& s) { s.restartObserving(); };
    // Were the registration made inside the hook served by the same delivery, the first event
    // would count more than once. The result also covers both trigger classes, as the third event
    // is a button press.
    EXPECT_EQ(post({screen("A"), screen("B"), button("C")}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(registrations(QVScreenEvent::staticClass(), signal.get()), 1u);

    // A signal without a delegate strikes to nobody and stops hearing.
    signal->setDelegate(std::weak_ptr<QVSignalDelegate>());
    post({screen("A")});
    EXPECT_EQ(registrations(QVScreenEvent::staticClass(), signal.get()), 0u);
}

// --- The value-change family.

TEST_F(QVSignalsTest, ValueSignalsCrossTheirThresholdsExactlyAsSpecified) {
    struct Case {
        std::string type;
        double threshold;
        std::vector<EventMaker> events;
        std::vector<int> counts;
    };
    // Steps such as 0.375, 0.25 and 0.125 are exact in binary, so those sums meet the threshold
    // without rounding. In the diagonal case (0.3, 0.3) has length 0.42, below 0.5, and the sum
    // (0.4, 0.4) has length 0.57, above it. In the last case the change is -0.3, and its size 0.3
    // exceeds 0.25 whatever the sign.
    const std::vector<Case> cases = {
        // Back and forth: the distance travels 0.75, the translation goes nowhere.
        {"QVSignalValueDistance", 0.5, {raw(0.375, 0), raw(-0.375, 0)}, {0, 1}},
        {"QVSignalValueTranslation", 0.5, {raw(0.375, 0), raw(-0.375, 0)}, {0, 0}},
        // Exactly the threshold does not strike; a step more does.
        {"QVSignalValueTranslation", 0.5, {raw(0.25, 0), raw(0.25, 0), raw(0.125, 0)}, {0, 0, 1}},
        {"QVSignalValueDistance", 0.5, {raw(0.3, 0.4)}, {0}},
        {"QVSignalValueDistance", 0.5, {raw(0.3, 0.4), raw(0, 0.001)}, {0, 1}},
        // Diagonal steps count by their length.
        {"QVSignalValueTranslation", 0.5, {raw(0.3, 0.3), raw(0.1, 0.1)}, {0, 1}},
        // Threshold 0: a step of (0, 0) does not strike, any movement does.
        {"QVSignalValueDistance", 0, {raw(0, 0), raw(0.001, 0)}, {0, 1}},
        // After a strike, further events are not heard.
        {"QVSignalValueDistance", 0.1, {raw(0.2, 0), raw(0.2, 0), raw(0.2, 0)}, {1, 1, 1}},
        // The value change: the first event only sets the baseline, even at threshold 0.
        {"QVSignalValueChange", 0, {value(5), value(5), value(5.01)}, {0, 0, 1}},
        // Small steps drifting away strike once the total distance from the first value exceeds it.
        {"QVSignalValueChange", 0.25, {value(0), value(0.1), value(0.2), value(0.25), value(0.26)}, {0, 0, 0, 0, 1}},
        // Away and back to the baseline stays armed.
        {"QVSignalValueChange", 0.25, {value(0), value(0.2), value(0), value(-0.2)}, {0, 0, 0, 0}},
        {"QVSignalValueChange", 0.25, {value(0), value(-0.3)}, {0, 1}},
    };
    for (const auto& c : cases) {
        counter->strikes = 0;
        // The value change reads absolute values and the other two read raw steps. Pairing a type
        // with the wrong event class would be refused when the JSON is read.
        const std::string trigger =
            c.type == "QVSignalValueChange" ? "QVValueAdjustedEvent" : "QVValueAdjustedRawEvent";
        // std::to_string writes six decimals, so a threshold in the table must not need more; a
        // finer one would be rounded without notice.
        auto signal = started(R"({"type": ")" + c.type + R"(", "triggers": ")" + trigger +
                              R"(", "changeThreshold": )" + std::to_string(c.threshold) + "}");
        ASSERT_TRUE(signal);
        EXPECT_EQ(post(c.events), c.counts) << c.type << " threshold " << c.threshold;
    }
}

TEST_F(QVSignalsTest, ResettersStartTheMeasurementAgainUnlessTheirPredicateFails) {
    struct Case {
        std::string type;
        std::string trigger;
        std::vector<EventMaker> events;
        std::vector<int> counts;
    };
    // The threshold is 0.5 throughout. Two steps of 0.3 make 0.6 and strike, but with a reset
    // between them only the second 0.3 remains. For the value change, the reset makes 1 the new
    // baseline, and 1.2 is only 0.2 away; without it, 1 is already a full 1 away from 0.
    const std::vector<Case> cases = {
        {"QVSignalValueDistance", "QVValueAdjustedRawEvent", {raw(0.3, 0), screen("Reset"), raw(0.3, 0)}, {0, 0, 0}},
        {"QVSignalValueDistance", "QVValueAdjustedRawEvent", {raw(0.3, 0), screen("Other"), raw(0.3, 0)}, {0, 0, 1}},
        {"QVSignalValueTranslation", "QVValueAdjustedRawEvent", {raw(0.3, 0), screen("Reset"), raw(0.3, 0)}, {0, 0, 0}},
        // The value change: a reset clears the baseline; the next event sets a new one.
        {"QVSignalValueChange", "QVValueAdjustedEvent", {value(0), screen("Reset"), value(1), value(1.2)}, {0, 0, 0, 0}},
        {"QVSignalValueChange", "QVValueAdjustedEvent", {value(0), screen("Other"), value(1)}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        counter->strikes = 0;
        // The resetter listens to every screen event and its predicate picks the key, so
        // screen("Other") is delivered but must leave the measurement alone.
        auto signal = started(R"({"type": ")" + c.type + R"(", "triggers": ")" + c.trigger +
                              R"(", "resetters": "QVScreenEvent", "resetPredicate": "key == 'Reset'",
                                   "changeThreshold": 0.5})");
        ASSERT_TRUE(signal);
        EXPECT_EQ(post(c.events), c.counts) << c.type;
    }
}

TEST_F(QVSignalsTest, ValueSignalsCheckTheirTriggersAtStartAndRestartClearsTheAccumulation) {
    // Built in code, a wrong trigger class raises at start (reading from JSON refuses it earlier).
    auto distance = std::make_shared<QVSignalValueDistance>();
    // Sets the property directly as an array of class references, which passes by the check made
    // when JSON is read and leaves the one at start to catch the wrong class.
    ASSERT_TRUE(distance->loadValue(*QVSignalValueDistance::staticClass().property("triggers"),
                                    pf::Value(pf::Array{pf::Value::fromStruct(
                                        QVClassReference{&QVScreenEvent::staticClass()})}))
                    .ok());
    EXPECT_NE(failureOf([&] { distance->startObserving(); })
                  .find("Trigger signals must be a subclass of QVValueAdjustedRawEvent"),
              std::string::npos);

    // The cast is unchecked and holds because the JSON names this very type.
    auto signal = std::static_pointer_cast<QVSignalValueDistance>(
        started(R"({"type": "QVSignalValueDistance", "triggers": "QVValueAdjustedRawEvent", "changeThreshold": 0.5})"));
    // The first step stays below 0.5; the second brings the sum to 0.6 and strikes.
    post({raw(0.4, 0), raw(0.2, 0)});
    EXPECT_EQ(counter->strikes, 1);
    // A tolerance is needed because 0.4 + 0.2 is not exactly 0.6 in floating point.
    EXPECT_NEAR(signal->distance(), 0.6, 1e-12);  // kept after the strike
    signal->restartObserving();
    EXPECT_EQ(signal->distance(), 0);
    // From 0 the step reaches only 0.4 and stays silent. Had the old 0.6 been kept, the sum would
    // be 1.0 and the count would go to 2.
    post({raw(0.4, 0)});
    EXPECT_EQ(counter->strikes, 1);
}

// --- The gate.

TEST_F(QVSignalsTest, GateCountsTriggerStrikesWhileOpenAndNotDisabled) {
    // The % marks where the key goes. childFor replaces the first one, and std::string::replace
    // throws if there is none, so the template has to keep it.
    const std::string child = R"({"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == '%'"})";
    const auto childFor = [&](const std::string& key) {
        std::string json = child;
        json.replace(json.find('%'), 1, key);
        return json;
    };
    // The extra text is appended after the last child, so it must be empty or begin with a comma.
    const auto gate = [&](const std::string& extra) {
        return R"({"type": "QVSignalGate", "trigger": )" + childFor("T") + R"(, "closer": )" + childFor("C") +
               R"(, "opener": )" + childFor("O") + R"(, "disabler": )" + childFor("D") + extra + "}";
    };
    struct Case {
        std::string name;
        std::string extra;
        std::vector<std::string> buttons;
        std::vector<int> counts;
    };
    // In the case that needs 3, the first T counts 1, C closes the gate, the next T is ignored, O
    // opens it, and the last two count 2 and 3. An event child strikes once per arming, so the
    // gate has to re-arm its children for any of this to work. With canDisableWhileClosed, the
    // later O does not revive the gate.
    const std::vector<Case> cases = {
        {"needs 1: strikes once, then silent until restarted", "", {"T", "T", "T"}, {1, 1, 1}},
        {"needs 3: strikes while closed do not count",
         R"(, "triggersNeeded": 3)",
         {"T", "C", "T", "O", "T", "T"},
         {0, 0, 0, 0, 0, 1}},
        {"needs 0: never", R"(, "triggersNeeded": 0)", {"T", "T"}, {0, 0}},
        {"starts closed without an opener", R"(, "startClosed": true)", {"T", "T"}, {0, 0}},
        {"starts closed, then opened", R"(, "startClosed": true)", {"T", "O", "T"}, {0, 0, 1}},
        {"disabler while closed is ignored", "", {"C", "D", "O", "T"}, {0, 0, 0, 1}},
        {"disabler while closed with canDisableWhileClosed", R"(, "canDisableWhileClosed": true)",
         {"C", "D", "O", "T"}, {0, 0, 0, 0}},
        {"disabler while open always disables", "", {"D", "T"}, {0, 0}},
    };
    for (const auto& c : cases) {
        counter->strikes = 0;
        auto signal = started(gate(c.extra));
        ASSERT_TRUE(signal) << c.name;
        std::vector<EventMaker> events;
        for (const auto& key : c.buttons) events.push_back(button(key));
        EXPECT_EQ(post(events), c.counts) << c.name;
    }
}

TEST_F(QVSignalsTest, GateStateCarriesOverAndADisabledGateStaysInert) {
    const std::string json = R"({"type": "QVSignalGate", "triggersNeeded": 3,
        "trigger": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == 'T'"},
        "disabler": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == 'D'"}})";
    // Saved with 2 of 3: the first counted strike after loading strikes.
    auto saved = signalFrom(json);
    // The state is loaded before the start and holds the counter alone; the missing disabled entry
    // leaves the gate enabled. One more T makes 3 of 3.
    saved->loadStateFrom(pf::Dictionary{{pf::Value("triggerCounter"), pf::Value(2)}});
    saved->setDelegate(counter);
    saved->startObserving();
    EXPECT_EQ(post({button("T")}), (std::vector<int>{1}));
    auto state = saved->saveState();
    ASSERT_TRUE(state);
    // The counter keeps the value it struck at and is not cleared by the strike.
    EXPECT_EQ(state->get(pf::Value("triggerCounter")).uintValue(), 3u);
    EXPECT_FALSE(state->get(pf::Value("disabled")).boolValue());
    EXPECT_FALSE(state->contains(pf::Value("trigger")));  // the event child saves nothing

    // Disabled and saved: a later run's gate never starts its children.
    counter->strikes = 0;
    // After its strike the gate no longer listens, so it has to be armed again before it can hear
    // the disabler.
    saved->restartObserving();
    post({button("D")});
    auto disabledState = saved->saveState();
    EXPECT_TRUE(disabledState->get(pf::Value("disabled")).boolValue());
    auto later = signalFrom(json);
    later->loadStateFrom(disabledState);
    later->setDelegate(counter);
    // Both ways of arming are tried, since either could wake a disabled gate by mistake.
    later->startObserving();
    later->restartObserving();
    // Four presses are one more than the gate needs. The first gate is still alive with the same
    // counter, so the zeros show that it stays silent as well.
    EXPECT_EQ(post({button("T"), button("T"), button("T"), button("T")}), (std::vector<int>{0, 0, 0, 0}));
    // Looks at the trigger child itself: the child must not be listening at all, which a zero
    // strike count alone would not prove.
    EXPECT_EQ(registrations(QVButtonPressedEvent::staticClass(), std::static_pointer_cast<QVSignalGate>(later)->trigger().get()), 0u);

    // Loading nothing leaves every counter at 0 and every flag false.
    auto fresh = std::static_pointer_cast<QVSignalGate>(signalFrom(json));
    fresh->loadStateFrom(std::nullopt);
    EXPECT_EQ(fresh->triggerCounter(), 0u);
    EXPECT_FALSE(fresh->disabled());
}

TEST_F(QVSignalsTest, NestedGateCountsCompletedInnerCounts) {
    // The inner gate strikes at b and again at d, and the outer one counts those two. For this the
    // inner gate must be re-armed after b and count two fresh presses; c alone must not complete
    // it.
    auto signal = started(R"({"type": "QVSignalGate", "triggersNeeded": 2,
        "trigger": {"type": "QVSignalGate", "triggersNeeded": 2,
                    "trigger": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent"}}})");
    EXPECT_EQ(post({button("a"), button("b"), button("c"), button("d")}), (std::vector<int>{0, 0, 0, 1}));
}

// --- The timeout.

TEST_F(QVSignalsTest, TimeoutRunsPausesAndStopsOnTheSteppedClock) {
    // All three roles listen to the same event class and are told apart by their predicates alone,
    // so each press reaches every role that is listening.
    const std::string json = R"({"type": "QVSignalTimeout", "timeout": 10, "startersNeeded": 2,
        "starters": "QVButtonPressedEvent", "startPredicate": "keyPath == 'S'",
        "pausers": "QVButtonPressedEvent", "pausePredicate": "keyPath == 'P'",
        "stoppers": "QVButtonPressedEvent", "stopPredicate": "keyPath == 'X'"})";
    // Each step: an event (or none) then a wait; the strike count after the wait.
    struct Step {
        // Empty means that only time passes in this step.
        std::string button;
        double wait;
        int strikes;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // Waits land 0.1 on either side of the deadline, so the 0.05 clock step and rounding cannot
    // decide a case. With a pause, 6 of 10 seconds are used, the 30 paused seconds do not count,
    // and 4 remain: silent after 3.9, struck after 0.2 more. A stop while running discards the 6,
    // so the full 10 are needed again.
    const std::vector<Case> cases = {
        {"the first starter only counts", {{"S", 20, 0}, {"S", 9.9, 0}, {"", 0.2, 1}}},
        {"pausers and stoppers before any start do nothing", {{"P", 1, 0}, {"X", 1, 0}, {"S", 1, 0}, {"S", 10.1, 1}}},
        {"a starter while running changes nothing", {{"S", 0, 0}, {"S", 5, 0}, {"S", 4.9, 0}, {"", 0.2, 1}}},
        {"pause, then a starter continues with the time left",
         {{"S", 0, 0}, {"S", 6, 0}, {"P", 30, 0}, {"S", 3.9, 0}, {"", 0.2, 1}}},
        {"stop while running, then a starter starts from the full length",
         {{"S", 0, 0}, {"S", 6, 0}, {"X", 30, 0}, {"S", 9.9, 0}, {"", 0.2, 1}}},
        {"stop while paused changes nothing",
         {{"S", 0, 0}, {"S", 6, 0}, {"P", 1, 0}, {"X", 1, 0}, {"S", 3.9, 0}, {"", 0.2, 1}}},
        {"after expiry nothing is heard", {{"S", 0, 0}, {"S", 10.1, 1}, {"S", 0, 1}, {"S", 20, 1}}},
    };
    for (const auto& c : cases) {
        counter->strikes = 0;
        auto signal = started(json);
        ASSERT_TRUE(signal);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            if (!c.steps[i].button.empty()) QVEventBus::post(QVButtonPressedEvent::buttonSelected(c.steps[i].button));
            advance(c.steps[i].wait);
            EXPECT_EQ(counter->strikes, c.steps[i].strikes) << c.name << ", step " << i;
        }
    }
}

TEST_F(QVSignalsTest, TimeoutKeepsItsStarterCountAcrossRestartsAndRuns) {
    const std::string json =
        R"({"type": "QVSignalTimeout", "timeout": 5, "startersNeeded": 2, "starters": "QVScreenEvent"})";
    auto signal = std::static_pointer_cast<QVSignalTimeout>(started(json));
    // The second event reaches the needed 2 and starts the 5 second countdown, of which 3 are then
    // used.
    post({screen("A"), screen("A")});
    advance(3);
    // Restarting while running cancels the countdown: the old one never strikes; the new one
    // waits for a starter, which, with the count reached, sets it going at once.
    signal->restartObserving();
    // Longer than both the 2 seconds left and a full 5, so neither a surviving countdown nor one
    // started by the restart itself could go unnoticed.
    advance(10);
    EXPECT_EQ(counter->strikes, 0);
    post({screen("A")});
    advance(5.1);
    EXPECT_EQ(counter->strikes, 1);
    // Counts every starter heard, not just the 2 needed: two before the restart and one after.
    EXPECT_EQ(signal->saveState()->get(pf::Value("startersCounter")).uintValue(), 3u);

    // A later run loads the count: one starter is enough.
    counter->strikes = 0;
    auto later = std::static_pointer_cast<QVSignalTimeout>(signalFrom(json));
    // Loads a count of 3, already past the 2 needed, so the next starter sets the countdown going.
    later->loadStateFrom(signal->saveState());
    later->setDelegate(counter);
    later->startObserving();
    post({screen("B")});
    advance(5.1);
    EXPECT_EQ(counter->strikes, 1);

    // A timeout of 0 expires on the next pass of the run loop; a discarded one never strikes.
    counter->strikes = 0;
    // Leaves out timeout and startersNeeded, which relies on their defaults: no delay, and a
    // single starter being enough.
    auto zero = started(R"({"type": "QVSignalTimeout", "starters": "QVScreenEvent"})");
    post({screen("C")});
    // Even with no delay the strike must not happen inside the post; it waits for the run loop.
    EXPECT_EQ(counter->strikes, 0);
    // The wait has to be above 0, since advance(0) would not turn the run loop.
    advance(0.01);
    EXPECT_EQ(counter->strikes, 1);
    auto discarded = started(R"({"type": "QVSignalTimeout", "timeout": 1, "starters": "QVScreenEvent"})");
    post({screen("D")});
    // Drops the test's only pointer while the countdown is running, so the pending timer must
    // neither keep the signal alive nor call into it. The earlier signals still exist but have
    // expired, and an expired timeout no longer hears starters.
    discarded.reset();
    advance(2);
    EXPECT_EQ(counter->strikes, 1);
    // No starter classes: never.
    auto none = started(R"({"type": "QVSignalTimeout", "timeout": 0})");
    advance(1);
    EXPECT_EQ(counter->strikes, 1);
}

// --- The aggregator.

TEST_F(QVSignalsTest, AggregatorAllAndAnyOverItsChildrensFlags) {
    // Builds an event child that strikes on one button only, so each press sets the flag of a
    // known position in the list.
    const auto child = [](const std::string& key) {
        return R"({"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == ')" +
               key + "'\"}";
    };
    const std::string children = "[" + child("A") + "," + child("B") + "," + child("C") + "]";
    struct Case {
        std::string predicate;
        std::vector<std::string> buttons;
        std::vector<int> counts;
    };
    // A flag stays true once its child has struck, so a repeated A adds nothing and ALL waits for
    // B. With ANY, each newly set flag strikes again: B gives 1, the second B changes nothing, A
    // gives 2 and C gives 3. So the aggregator goes on listening to its remaining children after a
    // strike.
    const std::vector<Case> cases = {
        {"ALL SELF == TRUE", {"C", "A", "A", "B"}, {0, 0, 0, 1}},
        {"ALL SELF == TRUE", {"B", "C", "A"}, {0, 0, 1}},
        {"ANY SELF == TRUE", {"B", "B", "A", "C"}, {1, 1, 2, 3}},
        {"SELF[0] == TRUE AND SELF[2] == TRUE", {"A", "B", "C"}, {0, 0, 1}},
        {"", {"A", "B", "C"}, {0, 0, 0}},  // no predicate: never
    };
    for (const auto& c : cases) {
        counter->strikes = 0;
        // An empty entry leaves the key out altogether instead of writing an empty predicate.
        const std::string predicate = c.predicate.empty() ? "" : R"(, "predicate": ")" + c.predicate + "\"";
        auto signal = started(R"({"type": "QVSignalAggregator", "signals": )" + children + predicate + "}");
        ASSERT_TRUE(signal);
        std::vector<EventMaker> events;
        for (const auto& key : c.buttons) events.push_back(button(key));
        EXPECT_EQ(post(events), c.counts) << c.predicate;
    }
    // Two children of identical configuration keep separate flags.
    counter->strikes = 0;
    auto twins = started(R"({"type": "QVSignalAggregator", "predicate": "ALL SELF == TRUE", "signals": [)" +
                         child("A") + "," + child("A") + "]}");
    // One press reaches both children. After the first the flags are {true, false} and ALL fails;
    // after the second they are {true, true}, so there is exactly one strike.
    EXPECT_EQ(post({button("A")}), (std::vector<int>{1}));
    EXPECT_EQ(std::static_pointer_cast<QVSignalAggregator>(twins)->signalValues(), (std::vector<bool>{true, true}));
    // Empty: never strikes, saves an empty dictionary.
    auto empty = started(R"({"type": "QVSignalAggregator", "predicate": "ANY SELF == TRUE"})");
    EXPECT_TRUE(empty->saveState()->empty());
}

TEST_F(QVSignalsTest, NestedSavedStateRoundTripsThroughAGateAnAggregatorAndATimeout) {
    const std::string json = R"({"type": "QVSignalGate", "triggersNeeded": 5,
        "trigger": {"type": "QVSignalAggregator", "predicate": "ANY SELF == TRUE", "signals": [
            {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent"},
            {"type": "QVSignalTimeout", "timeout": 1, "starters": "QVScreenEvent"}]}})";
    auto signal = started(json);
    // The first screen event starts the timeout and the second only raises its starter count to 2.
    // The clock is not moved, so the timeout cannot strike; the button press alone makes ANY true
    // and gives the gate its single count.
    post({screen("A"), screen("B"), button("x")});
    auto state = signal->saveState();
    ASSERT_TRUE(state);
    // {"triggerCounter": 1, "disabled": false, "trigger": {"1": {"startersCounter": 2}}}
    const pf::Value trigger = state->get(pf::Value("trigger"));
    ASSERT_TRUE(trigger.asDictionary());
    // Children are saved under their position as text, and a child with nothing to save leaves its
    // key out instead of moving the others up, so the timeout stays at "1".
    EXPECT_FALSE(trigger.asDictionary()->contains(pf::Value("0")));
    const pf::Value timeout = trigger.asDictionary()->get(pf::Value("1"));
    ASSERT_TRUE(timeout.asDictionary());
    EXPECT_EQ(timeout.asDictionary()->get(pf::Value("startersCounter")).uintValue(), 2u);
    EXPECT_EQ(state->get(pf::Value("triggerCounter")).uintValue(), 1u);

    auto later = signalFrom(json);
    later->loadStateFrom(state);
    // The second signal is not started, so the match comes from loading alone: saving at once must
    // give back the same nested dictionary.
    EXPECT_EQ(later->saveState(), state);
}

}  // namespace QVSignalsTests_
}  // namespace
