/*
 * Checks that observers of a key or key path are told of each change, with the right values, and
 * are no longer called once they end. Setters go through changeValue or changeArray, which
 * surround the mutation with the notifications, and dependent keys pass a change on to derived
 * properties. The first tests cover what a notification carries; the later ones cover lifetime,
 * where handles, observers or observed objects go away, sometimes in the middle of a notification.
 * The last three use two threads and depend on latches or a condition variable to make the
 * critical moments overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/ClassDescription.h"
#include "tests/support/TestSupport.h"

using pf::IndexSet;
using pf::KeyValueChange;
using pf::ObservingOptions;
using pf::Value;
using Kind = KeyValueChange::Kind;

namespace {

class ObsPerson : public pf::Object {
    PF_CLASS(ObsPerson, pf::Object)
public:
    PF_PROPERTY(std::string, firstName, FirstName)
    PF_PROPERTY(std::string, lastName, LastName)
    PF_PROPERTY(double, value, Value)
    PF_PROPERTY(std::shared_ptr<ObsPerson>, friendPerson, FriendPerson)

    std::string fullName() const { return firstName() + " " + lastName(); }
    std::string greeting() const { return "Hello, " + fullName(); }

    // Derived properties have no setter, so these declarations are what connects them to changes.
    // The greeting names only fullName, which means a new firstName has to travel through two
    // links to reach it.
    static void describe(pf::ClassDescription<ObsPerson>& d) {
        d.property("fullName", &ObsPerson::fullName)
            .property("greeting", &ObsPerson::greeting)
            .dependentKey("fullName", {"firstName", "lastName"})
            .dependentKey("greeting", {"fullName"});
    }
};

// An array property changed by index sets, as item collections are.
class ObsCollection : public pf::Object {
    PF_CLASS(ObsCollection, pf::Object)
public:
    using Items = std::vector<std::shared_ptr<ObsPerson>>;
    const Items& items() const { return items_; }
    // The assignment happens inside the callable so that changeValue can read the old array before
    // it and the new one after it. Assigning outside would leave an observer with no old value.
    void setItems(Items items) { changeValue("items", [&] { items_ = std::move(items); }); }
    // Here the indexes are positions in the finished array, not in the one before the insertion.
    // For removal and replacement they are positions in the current array.
    void insertItems(Items items, const IndexSet& at) {
        changeArray("items", Kind::Insertion, at, [&] { pf::insertAtIndexes(items_, std::move(items), at); });
    }
    void removeItems(const IndexSet& at) {
        changeArray("items", Kind::Removal, at, [&] { pf::removeAtIndexes(items_, at); });
    }
    void replaceItems(const IndexSet& at, Items items) {
        changeArray("items", Kind::Replacement, at, [&] { pf::replaceAtIndexes(items_, at, std::move(items)); });
    }
    // Has no storage of its own; it is announced through its dependence on items, however the
    // array was changed.
    std::size_t count() const { return items_.size(); }

    static void describe(pf::ClassDescription<ObsCollection>& d) {
        d.property("items", &ObsCollection::items).property("count", &ObsCollection::count);
        d.dependentKey("count", {"items"});
    }

private:
    Items items_;
};

// The names are set before anyone observes, so this is not recorded. An omitted last name stays
// empty, which makes fullName end in a space.
std::shared_ptr<ObsPerson> person(std::string first, std::string last = "") {
    auto p = std::make_shared<ObsPerson>();
    p->setFirstName(std::move(first));
    p->setLastName(std::move(last));
    return p;
}

// Keeps the notifications in order for later inspection. The handler captures this object's
// address, so a recorder has to stay in place and outlive its observation; the tests declare it
// first, since locals are destroyed in reverse order.
struct Recorder {
    std::vector<KeyValueChange> changes;
    pf::ChangeHandler handler() {
        return [this](const KeyValueChange& c) { changes.push_back(c); };
    }
};

TEST(Observation, OptionsDecideWhatAChangeCarries) {
    struct Case {
        ObservingOptions options;
        // Each expected notification: prior?, old, new.
        std::vector<std::tuple<bool, Value, Value>> expected;
    };
    using O = ObservingOptions;
    // The changes all go from 1 to 2. A prior notification carries no new value even when New is
    // asked for, because the change has not happened yet, and an initial one carries no old value
    // even when Old is asked for.
    const Case cases[] = {
        {O::None, {{false, Value(), Value()}}},
        {O::New, {{false, Value(), Value(2.0)}}},
        {O::Old, {{false, Value(1.0), Value()}}},
        {O::Old | O::New, {{false, Value(1.0), Value(2.0)}}},
        {O::Prior | O::Old | O::New, {{true, Value(1.0), Value()}, {false, Value(1.0), Value(2.0)}}},
        {O::Initial | O::New, {{false, Value(), Value(1.0)}, {false, Value(), Value(2.0)}}},
        {O::Initial | O::Old, {{false, Value(), Value()}, {false, Value(1.0), Value()}}},
    };
    for (const auto& c : cases) {
        auto p = person("a");
        p->setValue(1);
        Recorder r;
        // With Initial the handler already runs inside this call, so the recorder has to exist
        // before it.
        auto o = p->observe("value", c.options, r.handler());
        p->setValue(2);
        SCOPED_TRACE(static_cast<unsigned>(c.options));
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(r.changes.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(r.changes[i].kind, Kind::Setting);
            EXPECT_EQ(r.changes[i].isPrior, std::get<0>(c.expected[i]));
            EXPECT_EQ(r.changes[i].oldValue, std::get<1>(c.expected[i])) << i;
            EXPECT_EQ(r.changes[i].newValue, std::get<2>(c.expected[i])) << i;
        }
    }
}

TEST(Observation, DependentKeysAreToldWhenWhatTheyDeriveFromChanges) {
    auto p = person("Ada", "Lovelace");
    Recorder full, greeting, first;
    // The old value of a derived key has to be computed before the stored name changes; read
    // afterwards it would already be "Grace Lovelace".
    auto o1 = p->observe("fullName", ObservingOptions::Old | ObservingOptions::New, full.handler());
    auto o2 = p->observe("greeting", ObservingOptions::New, greeting.handler());
    auto o3 = p->observe("firstName", ObservingOptions::New, first.handler());

    p->setFirstName("Grace");
    ASSERT_TRUE(p->setValueForKey(Value("Hopper"), "lastName").ok());
    p->setValue(3);  // unrelated

    // Two name changes give two notifications, and the unrelated value change adds none.
    ASSERT_EQ(full.changes.size(), 2u);
    EXPECT_EQ(full.changes[0].oldValue, Value("Ada Lovelace"));
    EXPECT_EQ(full.changes[0].newValue, Value("Grace Lovelace"));
    EXPECT_EQ(full.changes[1].newValue, Value("Grace Hopper"));
    // Through a chain of derived keys.
    ASSERT_EQ(greeting.changes.size(), 2u);
    EXPECT_EQ(greeting.changes[1].newValue, Value("Hello, Grace Hopper"));
    // Setting by name goes through the notifying setter once, not twice.
    EXPECT_EQ(first.changes.size(), 1u);
}

TEST(Observation, IndexedArrayChangesCarryTheirKindIndexesAndElements) {
    auto list = std::make_shared<ObsCollection>();
    auto a = person("a"), b = person("b"), c = person("c"), d = person("d"), e = person("e");
    list->setItems({a, b, c});
    Recorder items, count;
    auto o1 = list->observe("items", ObservingOptions::Old | ObservingOptions::New, items.handler());
    auto o2 = list->observe("count", ObservingOptions::New, count.handler());

    // Inserted at positions 0 and 3 of the result: d a b e c.
    list->insertItems({d, e}, IndexSet{0, 3});
    // The array is d a b e c at this point, so positions 1 and 2 are a and b, which the removal
    // has to report as its old value.
    list->removeItems(IndexSet{1, 2});     // d e c
    list->replaceItems(IndexSet{2}, {a});  // d e a
    list->setItems({b});

    // Builds the expected value in the form a notification carries, an array of wrapped objects.
    // An indexed change holds only the affected elements, not the whole array.
    auto v = [](std::initializer_list<std::shared_ptr<ObsPerson>> ps) {
        pf::Array out;
        for (const auto& p : ps) out.push_back(Value(p));
        return Value(out);
    };
    ASSERT_EQ(items.changes.size(), 4u);
    EXPECT_EQ(items.changes[0].kind, Kind::Insertion);
    EXPECT_EQ(items.changes[0].indexes, (IndexSet{0, 3}));
    EXPECT_TRUE(items.changes[0].oldValue.isNil());
    EXPECT_EQ(items.changes[0].newValue, v({d, e}));
    EXPECT_EQ(items.changes[1].kind, Kind::Removal);
    EXPECT_EQ(items.changes[1].indexes, (IndexSet{1, 2}));
    EXPECT_EQ(items.changes[1].oldValue, v({a, b}));
    EXPECT_TRUE(items.changes[1].newValue.isNil());
    EXPECT_EQ(items.changes[2].kind, Kind::Replacement);
    EXPECT_EQ(items.changes[2].oldValue, v({c}));
    EXPECT_EQ(items.changes[2].newValue, v({a}));
    EXPECT_EQ(items.changes[3].kind, Kind::Setting);
    // Replacing the whole array is a plain setting without indexes, and its values are the
    // complete old and new arrays.
    EXPECT_TRUE(items.changes[3].indexes.empty());
    EXPECT_EQ(items.changes[3].oldValue, v({d, e, a}));
    EXPECT_EQ(items.changes[3].newValue, v({b}));

    // A key derived from the array sees settings of its own value.
    ASSERT_EQ(count.changes.size(), 4u);
    for (const auto& ch : count.changes) EXPECT_EQ(ch.kind, Kind::Setting);
    // Three items plus the two inserted make 5; the final setting leaves 1.
    EXPECT_EQ(count.changes[0].newValue, Value(5u));
    EXPECT_EQ(count.changes[3].newValue, Value(1u));
}

TEST(Observation, KeyPathsFollowTheObjectsAlongThePath) {
    auto root = person("root");
    auto mid = person("mid");
    auto leaf = person("leaf");
    root->setFriendPerson(mid);
    mid->setFriendPerson(leaf);
    Recorder r;
    // Three objects take part: the links of root and mid, and the name of leaf. A change at any of
    // these steps can change the value of the path.
    auto o = root->observe("friendPerson.friendPerson.firstName",
                           ObservingOptions::Initial | ObservingOptions::Old | ObservingOptions::New, r.handler());
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].newValue, Value("leaf"));

    leaf->setFirstName("leaf2");
    ASSERT_EQ(r.changes.size(), 2u);
    EXPECT_EQ(r.changes[1].oldValue, Value("leaf"));
    EXPECT_EQ(r.changes[1].newValue, Value("leaf2"));

    // Replacing an object in the middle tells the path's old and new values and moves the links.
    auto mid2 = person("mid2");
    auto leaf2 = person("other");
    mid2->setFriendPerson(leaf2);
    // The single notification compares the path's end values, "leaf2" through the old middle
    // object and "other" through the new one, although neither name was changed.
    root->setFriendPerson(mid2);
    ASSERT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[2].oldValue, Value("leaf2"));
    EXPECT_EQ(r.changes[2].newValue, Value("other"));
    leaf->setFirstName("ignored");  // no longer on the path
    mid->setFirstName("ignored");
    EXPECT_EQ(r.changes.size(), 3u);
    leaf2->setFirstName("followed");
    ASSERT_EQ(r.changes.size(), 4u);
    EXPECT_EQ(r.changes[3].newValue, Value("followed"));

    // A nil link: the path's value is nil until an object comes back.
    mid2->setFriendPerson(nullptr);
    ASSERT_EQ(r.changes.size(), 5u);
    EXPECT_TRUE(r.changes[4].newValue.isNil());
    leaf2->setFirstName("unlinked");
    EXPECT_EQ(r.changes.size(), 5u);
    // The leaf was renamed to "ignored" while it was off the path. The observer now gets that
    // current name, which shows that the value is read anew and not remembered.
    mid2->setFriendPerson(leaf);
    ASSERT_EQ(r.changes.size(), 6u);
    EXPECT_EQ(r.changes[5].newValue, Value("ignored"));
}

TEST(Observation, EndsWithTheHandleOrTheObservedObject) {
    auto p = person("p");
    int calls = 0;
    {
        // The handle is a local of this block, so leaving the block ends the observation and the
        // next name change is not counted.
        auto o = p->observe("firstName", ObservingOptions::New, [&](const KeyValueChange&) { ++calls; });
        EXPECT_TRUE(o.isActive());
        p->setFirstName("x");
    }
    p->setFirstName("y");
    EXPECT_EQ(calls, 1);

    // The observed object goes first: the handle goes inactive and can be dropped safely later.
    pf::Observation kept = p->observe("firstName", ObservingOptions::New, [&](const KeyValueChange&) { ++calls; });
    pf::Observation path = p->observe("friendPerson.firstName", ObservingOptions::New, [&](const KeyValueChange&) { ++calls; });
    auto friendPerson = person("f");
    // The path's value goes from nil to "f", which raises the count from 1 to 2. The other
    // observation watches the root's own name and is not involved.
    p->setFriendPerson(friendPerson);
    EXPECT_EQ(calls, 2);
    // Drops the only owner, so the object dies while both handles still exist.
    p.reset();
    EXPECT_FALSE(kept.isActive());
    EXPECT_FALSE(path.isActive());
    // The path's links into objects that outlive the root are gone with it.
    friendPerson->setFirstName("after");
    EXPECT_EQ(calls, 2);
    // Removing a handle that has already gone inactive has to be accepted as doing nothing.
    kept.remove();
}

// An observer that records into its own members, so a call after its death would be a
// use-after-free that the sanitizer build reports.
struct Watcher {
    std::vector<std::string> seen;
    // Declared last and therefore destroyed first, so the observation ends while the list its
    // handler writes to still exists.
    pf::Observation handle;
};

TEST(Observation, WeaklyHeldObserversLapseWhenTheyGo) {
    auto p = person("p");
    auto w = std::make_shared<Watcher>();
    // No handle is kept here. The callback receives the observer as an argument instead of
    // capturing the pointer, since a captured shared pointer would keep the observer alive and it
    // could not lapse.
    p->addObserver(w, "firstName", ObservingOptions::New,
                   [](Watcher& me, const KeyValueChange& c) { me.seen.push_back(c.newValue.string()); });
    p->addObserver(w, "friendPerson.firstName", ObservingOptions::New,
                   [](Watcher& me, const KeyValueChange& c) { me.seen.push_back("friend " + c.newValue.description()); });
    p->setFirstName("a");
    EXPECT_EQ(w->seen, (std::vector<std::string>{"a"}));
    w.reset();
    p->setFirstName("b");
    p->setFriendPerson(person("f"));

    // Removing by observer and key path.
    auto w2 = std::make_shared<Watcher>();
    p->addObserver(w2, "firstName", ObservingOptions::New,
                   [](Watcher& me, const KeyValueChange& c) { me.seen.push_back(c.newValue.string()); });
    p->addObserver(w2, "lastName", ObservingOptions::New,
                   [](Watcher& me, const KeyValueChange& c) { me.seen.push_back(c.newValue.string()); });
    // The observer is identified by its address and only the named key path is dropped, so the
    // lastName observation still records "d". The later call without a key path ends what remains.
    p->removeObserver(w2.get(), "firstName");
    p->setFirstName("c");
    p->setLastName("d");
    p->removeObserver(w2.get());
    p->setLastName("e");
    EXPECT_EQ(w2->seen, (std::vector<std::string>{"d"}));
}

TEST(Observation, RemovalDuringANotificationIsHonouredAtOnce) {
    auto p = person("p");
    std::vector<std::string> order;
    auto second = std::make_shared<Watcher>();
    // The first observer destroys the second (and with it the second's handle) before the second's
    // turn comes, then ends its own observation from inside its handler.
    pf::Observation first;
    // The handle is declared before it is assigned because the handler refers to it. Calling
    // remove from inside its own handler must not wait for that handler to finish, or the thread
    // would wait for itself.
    first = p->observe("firstName", ObservingOptions::New, [&](const KeyValueChange&) {
        order.push_back("first");
        second.reset();
        first.remove();
    });
    // Captures a plain pointer, so the handler does not keep its watcher alive and a call after
    // the reset would touch freed memory.
    second->handle = p->observe("firstName", ObservingOptions::New, [s = second.get()](const KeyValueChange& c) {
        s->seen.push_back(c.newValue.string());
    });
    p->setFirstName("x");
    // Only the first observer ran, although both were registered when the change began.
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    EXPECT_EQ(second, nullptr);
    EXPECT_FALSE(first.isActive());
    p->setFirstName("y");
    EXPECT_EQ(order.size(), 1u);
}

TEST(Observation, AnObserverMayReleaseTheObservedObject) {
    auto p = person("p");
    std::vector<Value> seen;
    // The handler lets go of the only owner while the setter is still running on the object, so
    // the notification itself has to keep the object alive until the remaining observers are told.
    auto first = p->observe("firstName", ObservingOptions::New, [&](const KeyValueChange&) { p.reset(); });
    auto second = p->observe("fullName", ObservingOptions::New, [&](const KeyValueChange& c) { seen.push_back(c.newValue); });
    p->setFirstName("q");
    EXPECT_EQ(p, nullptr);
    // The second observer was still told, with the value read from a living object.
    EXPECT_EQ(seen, std::vector<Value>{Value("q ")});
    EXPECT_FALSE(second.isActive());
}

TEST(Observation, AnObserverMayChangeTheKeyAgainAndIsToldOfIt) {
    auto p = person("p");
    std::vector<Value> seen;
    auto o = p->observe("value", ObservingOptions::New, [&](const KeyValueChange& c) {
        seen.push_back(c.newValue);
        // The nested setter notifies this same handler again before the outer call returns. The
        // second value, 10, is not above the limit, so the recursion ends there. Recording before
        // clamping gives the order 42, 10.
        if (c.newValue.doubleValue() > 10) p->setValue(10);  // clamps
    });
    p->setValue(42);
    EXPECT_EQ(seen, (std::vector<Value>{Value(42.0), Value(10.0)}));
    EXPECT_EQ(p->value(), 10.0);
}

} // namespace

TEST(Observation, RemovalWaitsForAHandlerRunningOnAnotherThread) {
    auto person = std::make_shared<ObsPerson>();
    // What the handler uses lives on the heap and is destroyed as soon as the removal returns.
    struct Watcher {
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool leaving = false;
        int seen = 0;
    };
    auto watcher = std::make_unique<Watcher>();
    Watcher* w = watcher.get();
    auto observation = person->observe("value", ObservingOptions::New, [w](const KeyValueChange&) {
        std::unique_lock lock(w->mutex);
        w->inside = true;
        w->changed.notify_all();
        // Waiting releases the mutex, so the test thread can see that the handler is inside. The
        // handler then stays in here for up to 300 ms, long enough for the removal to start while
        // it is running.
        w->changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return w->leaving; });
        ++w->seen;
        w->inside = false;
    });
    std::thread changer([&] { person->setValue(1); });
    {
        std::unique_lock lock(w->mutex);
        // Continues only once the handler is known to be running; a removal that came earlier
        // would find nothing to wait for. The lock ends with this block, because the handler needs
        // the mutex to finish, and holding it during remove would block both threads.
        ASSERT_TRUE(w->changed.wait_for(lock, std::chrono::seconds(10), [&] { return w->inside; }));
    }
    observation.remove();
    bool insideAfterRemoval;
    {
        std::lock_guard lock(w->mutex);
        // If remove had returned early, the handler would still be in its wait and this would read
        // true. The count of 1 adds that the handler ran to its end.
        insideAfterRemoval = w->inside;
        EXPECT_EQ(w->seen, 1);
    }
    EXPECT_FALSE(insideAfterRemoval);
    changer.join();
    watcher.reset();
    // The watcher is already destroyed, so a handler that was still registered would use freed
    // memory here.
    person->setValue(2);  // nobody is called any more
}

TEST(Observation, ChangesOfOneKeyOnTwoThreadsAreEachTold) {
    auto person = std::make_shared<ObsPerson>();
    // Atomic because the handler runs on whichever thread makes the change, so both threads may
    // increment it at once.
    std::atomic<int> told{0};
    auto observation = person->observe("value", ObservingOptions::None, [&](const KeyValueChange&) { ++told; });
    constexpr int PerThread = 20000;
    std::vector<std::thread> threads;
    std::latch start(2);
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            // Holds each thread until the other has started, so that the two loops overlap instead
            // of running one after the other.
            start.arrive_and_wait();
            // The callable changes nothing, yet each call has to be told: notification follows the
            // announced change, not a comparison of values. Two threads of 20000 calls give
            // exactly 40000.
            for (int i = 0; i < PerThread; ++i) person->changeValue("value", [] {});
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(told, 2 * PerThread);
}

TEST(Observation, HandlersOnTwoThreadsRemovingEachOthersObservationsBothGoOn) {
    auto a = std::make_shared<ObsPerson>();
    auto b = std::make_shared<ObsPerson>();
    pf::Observation onA, onB;
    std::latch bothInside(2);
    std::atomic<int> removals{0};
    onA = a->observe("value", ObservingOptions::None, [&](const KeyValueChange&) {
        // Neither handler goes on until both are running, so each removal meets a handler active
        // on the other thread. If both simply waited for the other to finish, neither would
        // return.
        bothInside.arrive_and_wait();
        onB.remove();
        ++removals;
    });
    onB = b->observe("value", ObservingOptions::None, [&](const KeyValueChange&) {
        bothInside.arrive_and_wait();
        onA.remove();
        ++removals;
    });
    // Puts a time limit on the run, because the failure this guards against is a deadlock, in
    // which the joins would not return.
    qvtest::finishWithin(std::chrono::seconds(20), "mutual removal from two handlers", [&] {
        std::thread ta([&] { a->setValue(1); });
        std::thread tb([&] { b->setValue(1); });
        ta.join();
        tb.join();
    });
    // Both handlers got past their remove call, and each observation was ended by the other's
    // handler.
    EXPECT_EQ(removals, 2);
    EXPECT_FALSE(onA.isActive());
    EXPECT_FALSE(onB.isActive());
}
