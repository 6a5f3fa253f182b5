/*
 * Checks the bus that hands posted objects to observers registered by class. A registration joins
 * a class, a weakly held target and a handler, and a post reaches the registrations for the
 * event's class and for its base classes. The fixture installs a new injector for each test and
 * thereby a new bus, which the static functions and the bus member share. The later tests destroy
 * targets, remove observers, and register or post from inside a delivery.
 */
#include "app/foundation/bus/QVEventBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "platform/runtime/Injector.h"

namespace {

// DerivedEvent extends this class, while OtherEvent shares only pf::Object with it, so a
// registration for BaseEvent must receive the first and miss the second.
class BaseEvent : public pf::Object {
    PF_CLASS(BaseEvent, pf::Object)
};
class DerivedEvent : public BaseEvent {
    PF_CLASS(DerivedEvent, BaseEvent)
};
class OtherEvent : public pf::Object {
    PF_CLASS(OtherEvent, pf::Object)
};

// Records every event it receives; a hook lets a test act from inside a delivery.
class Recorder : public pf::Object {
    PF_CLASS(Recorder, pf::Object)
public:
    std::vector<std::string> received;
    std::function<void(const std::shared_ptr<pf::Object>&)> hook;

    void onEvent(const std::shared_ptr<pf::Object>& event) {
        // Recorded before the hook runs, so the list already holds this event when the hook posts
        // or unregisters something.
        received.push_back(event->className());
        if (hook) hook(event);
    }
    // Takes the concrete class instead of pf::Object. It is absent from describe() because its
    // test passes the method itself to observeClass.
    void onDerived(DerivedEvent& event) { received.push_back("typed:" + event.className()); }
    // This method and the next have the wrong number of arguments on purpose, for the test of
    // refused registrations.
    void noArgument() {}
    void twoArguments(const std::shared_ptr<pf::Object>&, const std::shared_ptr<pf::Object>&) {}

    // Selectors given as text are looked up among these names; one that is not listed, such as
    // "missing:", is refused at registration.
    static void describe(pf::ClassDescription<Recorder>& d) {
        d.handler("onEvent:", &Recorder::onEvent)
            .handler("noArgument", &Recorder::noArgument)
            .handler("twoArguments::", &Recorder::twoArguments);
    }
};

class QVEventBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = pf::Injector::defaultInjector();
        // Must come before instance(): the bus belongs to the default injector, so in the other
        // order the test would use the previous injector's bus, with the registrations left on it.
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
        bus = QVEventBus::instance();
    }
    // Puts the earlier injector back, so that tests run afterwards do not find this one.
    void TearDown() override { pf::Injector::setDefaultInjector(previous_); }

    std::shared_ptr<QVEventBus> bus;
    std::shared_ptr<pf::Injector> previous_;
};

// Gives the message of a refused call for searching; other exception types pass through and fail
// the test.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const MVInvalidArgumentException& e) {
        return e.reason();
    }
    return "no failure";
}

TEST_F(QVEventBusTest, InstanceIsOneSingletonPerInjector) {
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus, QVEventBus::instance());
    EXPECT_EQ(bus, pf::Injector::defaultInjector()->get<QVEventBus>());
}

TEST_F(QVEventBusTest, DeliversByClassAndBaseClasses) {
    auto root = std::make_shared<Recorder>();
    auto base = std::make_shared<Recorder>();
    auto other = std::make_shared<Recorder>();
    QVEventBus::observe(&pf::Object::staticClass(), root, "onEvent:");
    QVEventBus::observe(&BaseEvent::staticClass(), base, "onEvent:");
    QVEventBus::observe(&OtherEvent::staticClass(), other, "onEvent:");

    QVEventBus::post(std::make_shared<DerivedEvent>());
    QVEventBus::post(std::make_shared<OtherEvent>());
    // Matching goes from the event's class up to its bases and not down, so a plain pf::Object
    // reaches only the root registration.
    QVEventBus::post(std::make_shared<pf::Object>());

    EXPECT_EQ(root->received, (std::vector<std::string>{"DerivedEvent", "OtherEvent", "Object"}));
    EXPECT_EQ(base->received, (std::vector<std::string>{"DerivedEvent"}));
    EXPECT_EQ(other->received, (std::vector<std::string>{"OtherEvent"}));
}

TEST_F(QVEventBusTest, EachRegistrationIsCalledDuplicatesIncluded) {
    auto target = std::make_shared<Recorder>();
    // Identical registrations are not merged: one for the root class and two for BaseEvent give 1
    // + 2 = 3 calls for a single event.
    QVEventBus::observe(&pf::Object::staticClass(), target, "onEvent:");
    QVEventBus::observe(&BaseEvent::staticClass(), target, "onEvent:");
    QVEventBus::observe(&BaseEvent::staticClass(), target, "onEvent:");
    QVEventBus::post(std::make_shared<BaseEvent>());
    EXPECT_EQ(target->received.size(), 3u);
}

TEST_F(QVEventBusTest, TypedMethodReceivesItsClass) {
    auto target = std::make_shared<Recorder>();
    // The registration is for BaseEvent but the method wants a DerivedEvent. The plain BaseEvent
    // reaches the registration, does not fit the method and is passed over without a failure, so
    // one entry is recorded.
    bus->observeClass(&BaseEvent::staticClass(), target, "onDerived:", &Recorder::onDerived);
    bus->postEvent(std::make_shared<BaseEvent>());
    bus->postEvent(std::make_shared<DerivedEvent>());
    EXPECT_EQ(target->received, (std::vector<std::string>{"typed:DerivedEvent"}));
}

TEST_F(QVEventBusTest, DestroyedTargetIsSkippedAndDroppedByTheNextPost) {
    auto keeper = std::make_shared<Recorder>();
    auto target = std::make_shared<Recorder>();
    QVEventBus::observe(&BaseEvent::staticClass(), keeper, "onEvent:");
    QVEventBus::observe(&BaseEvent::staticClass(), target, "onEvent:");
    // The bus holds its targets weakly, so this destroys the recorder. Its registration is still
    // counted until a post reaches BaseEvent.
    target.reset();
    EXPECT_EQ(bus->observersOfClass(BaseEvent::staticClass()).size(), 2u);
    QVEventBus::post(std::make_shared<OtherEvent>());  // does not reach the class: nothing dropped
    EXPECT_EQ(bus->observersOfClass(BaseEvent::staticClass()).size(), 2u);
    QVEventBus::post(std::make_shared<BaseEvent>());
    EXPECT_EQ(keeper->received.size(), 1u);
    EXPECT_EQ(bus->observersOfClass(BaseEvent::staticClass()).size(), 1u);
}

TEST_F(QVEventBusTest, PostingWithoutObserversDoesNothing) {
    EXPECT_NO_THROW(QVEventBus::post(std::make_shared<OtherEvent>()));
    // Posting must not create an entry for the class it looked for.
    EXPECT_TRUE(bus->observedClasses().empty());
}

TEST_F(QVEventBusTest, RemovalCoversDerivedClassesOnly) {
    auto target = std::make_shared<Recorder>();
    QVEventBus::observe(&pf::Object::staticClass(), target, "onEvent:");
    QVEventBus::observe(&BaseEvent::staticClass(), target, "onEvent:");
    QVEventBus::observe(&DerivedEvent::staticClass(), target, "onEvent:");
    // Removal goes the opposite way to delivery: from the named class down to the derived ones.
    // The registration for pf::Object stays, so the target would still receive BaseEvent through
    // it.
    QVEventBus::removeObserver(target.get(), &BaseEvent::staticClass());
    EXPECT_EQ(bus->observersOfClass(pf::Object::staticClass()).size(), 1u);
    EXPECT_TRUE(bus->observersOfClass(BaseEvent::staticClass()).empty());
    EXPECT_TRUE(bus->observersOfClass(DerivedEvent::staticClass()).empty());

    QVEventBus::observe(&OtherEvent::staticClass(), target, "onEvent:");
    QVEventBus::removeObserver(target.get(), nullptr);
    // A null class removes the target from all classes. The lists are checked instead of the
    // number of classes, since a class may stay known with an empty list.
    for (const pf::Class* cls : bus->observedClasses()) EXPECT_TRUE(bus->observersOfClass(*cls).empty());
}

TEST_F(QVEventBusTest, RemovingNullTargetDropsOnlyDeadRegistrations) {
    auto live = std::make_shared<Recorder>();
    auto gone = std::make_shared<Recorder>();
    QVEventBus::observe(&BaseEvent::staticClass(), live, "onEvent:");
    QVEventBus::observe(&BaseEvent::staticClass(), gone, "onEvent:");
    gone.reset();
    // The null class covers all classes, and the null target stands for registrations whose target
    // has expired; the live one must survive.
    QVEventBus::removeObserver(nullptr, nullptr);
    auto left = bus->observersOfClass(BaseEvent::staticClass());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].target.lock(), live);
}

// Unregisters itself on the way out, as asset fronts do; its weak references have already
// expired when its destructor runs.
class SelfRemovingObserver : public Recorder {
public:
    ~SelfRemovingObserver() override {
        // The raw pointer is passed because no shared pointer to the object can be made once its
        // destructor runs.
        if (auto bus = QVEventBus::instance()) bus->removeObserverForClass(this, nullptr);
    }
};

TEST_F(QVEventBusTest, ATargetRemovingItselfInItsDestructorLeavesNoRegistration) {
    auto keeper = std::make_shared<Recorder>();
    bus->observeClass(&BaseEvent::staticClass(), keeper, "onEvent:");
    // Each round's target dies at the closing brace, just after registering twice. If its
    // destructor removed nothing, three dead registrations would be left on each class and the
    // first count below would be 4 instead of 1.
    for (int i = 0; i < 3; ++i) {
        auto leaving = std::make_shared<SelfRemovingObserver>();
        bus->observeClass(&BaseEvent::staticClass(), leaving, "onEvent:");
        bus->observeClass(&OtherEvent::staticClass(), leaving, "onEvent:");
    }
    // Without a post in between, nothing but the live registration may stay behind.
    EXPECT_EQ(bus->observersOfClass(BaseEvent::staticClass()).size(), 1u);
    EXPECT_TRUE(bus->observersOfClass(OtherEvent::staticClass()).empty());
    bus->postEvent(std::make_shared<BaseEvent>());
    EXPECT_EQ(keeper->received, std::vector<std::string>{"BaseEvent"});
}

TEST_F(QVEventBusTest, RegistrationFailuresNameTheCause) {
    auto target = std::make_shared<Recorder>();
    const pf::Class* cls = &BaseEvent::staticClass();
    // The texts are matched letter by letter, so they must change together with the bus's
    // messages.
    EXPECT_NE(failureOf([&] {
                  bus->observeClass(nullptr, target, "onEvent:");
              }).find("Attempting to observe nil class. Use NSObject to observe all."),
              std::string::npos);
    EXPECT_NE(
        failureOf([&] { bus->observeClass(cls, target, "missing:"); }).find("Selector missing: not availble on target"),
        std::string::npos);
    // A null target gives the same message as an unknown selector.
    EXPECT_NE(failureOf([&] { bus->observeClass(cls, nullptr, "onEvent:"); }).find("not availble on target"),
              std::string::npos);
    EXPECT_NE(failureOf([&] {
                  bus->observeClass(cls, target, "noArgument");
              }).find("Selector noArgument must accept a single object argument."),
              std::string::npos);
    EXPECT_NE(failureOf([&] {
                  bus->observeClass(cls, target, "twoArguments::");
              }).find("must accept a single object argument."),
              std::string::npos);
    EXPECT_NE(failureOf([&] { bus->postEvent(nullptr); }).find("Attempting to post an invalid object"),
              std::string::npos);
    // None of the refused registrations may leave an entry behind, not even an empty one.
    EXPECT_TRUE(bus->observedClasses().empty());
}

// A handler that registers observers (for a class already observed and for a new one) and
// removes others while a post is delivered. Delivery goes over what was registered when the post
// reached each class; a registration removed meanwhile still receives the event.
TEST_F(QVEventBusTest, NestedRegistrationAndRemovalDuringAPost) {
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    // Keeps the recorders made in the hook alive. The bus holds them weakly, so without this list
    // they would die in the loop and the final count would be 0.
    std::vector<std::shared_ptr<Recorder>> added;
    QVEventBus::observe(&BaseEvent::staticClass(), first, "onEvent:");
    QVEventBus::observe(&BaseEvent::staticClass(), second, "onEvent:");
    first->hook = [&](const std::shared_ptr<pf::Object>&) {
        // The second recorder has not been called yet at this point, but it belongs to what is
        // being delivered and so still gets this one event.
        QVEventBus::removeObserver(second.get(), nullptr);
        // New entries for many classes force the bus's list of entries to grow meanwhile.
        for (int i = 0; i < 64; ++i) {
            auto r = std::make_shared<Recorder>();
            added.push_back(r);
            // Odd numbers go to BaseEvent and even ones to DerivedEvent, 32 each, and all 64 also
            // observe OtherEvent.
            QVEventBus::observe(i % 2 ? &BaseEvent::staticClass() : &DerivedEvent::staticClass(), r, "onEvent:");
            QVEventBus::observe(&OtherEvent::staticClass(), r, "onEvent:");
        }
        // Without this the second post would run the hook again and add another 64 recorders.
        first->hook = nullptr;
    };
    QVEventBus::post(std::make_shared<BaseEvent>());
    EXPECT_EQ(first->received.size(), 1u);
    EXPECT_EQ(second->received.size(), 1u);
    for (const auto& r : added) EXPECT_TRUE(r->received.empty());

    QVEventBus::post(std::make_shared<BaseEvent>());
    // The removal counts from the next post on, so the total stays at 1.
    EXPECT_EQ(second->received.size(), 1u);
    // The second event is a plain BaseEvent, so it reaches the 32 recorders with odd numbers and
    // not those on DerivedEvent.
    int reached = 0;
    for (const auto& r : added) reached += static_cast<int>(r->received.size());
    EXPECT_EQ(reached, 32);
}

TEST_F(QVEventBusTest, NestedPostIsDeliveredBeforeTheOuterGoesOn) {
    auto outer = std::make_shared<Recorder>();
    auto log = std::make_shared<Recorder>();
    // The order of these two registrations matters: with the log registered first, it would
    // receive BaseEvent before the hook posts, and the expected list would be reversed.
    QVEventBus::observe(&BaseEvent::staticClass(), outer, "onEvent:");
    QVEventBus::observe(&pf::Object::staticClass(), log, "onEvent:");
    outer->hook = [&](const std::shared_ptr<pf::Object>&) {
        outer->hook = nullptr;
        // Posting delivers at once and does not queue: the log has received this event by the time
        // the call returns.
        QVEventBus::post(std::make_shared<OtherEvent>());
    };
    QVEventBus::post(std::make_shared<BaseEvent>());
    // The root-class entry was made after BaseEvent's, so the nested event arrives first.
    EXPECT_EQ(log->received, (std::vector<std::string>{"OtherEvent", "BaseEvent"}));
}

}  // namespace
