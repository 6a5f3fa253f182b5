/*
 * Exercises the two queue classes, the weak container and the add-to-container helpers through
 * their public calls. Where announcements matter, a CountObserver is attached before the first
 * change, the queue is then altered, and the collected counts are compared with the expected ones.
 * The remaining tests compare contents and returned values directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "MVKit/MVAddToContainer.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBoundedQueue.h"
#include "MVKit/MVQueue.h"
#include "MVKit/MVWeakContainer.h"

namespace {

// Counts the completed changes of "count" and records the count each one left.
struct CountObserver {
    // The callback captures this, so an observer has to stay at one address, neither copied nor
    // moved, while its observation is alive.
    explicit CountObserver(MVQueue& queue)
        : observation(queue.observe("count", pf::ObservingOptions::New | pf::ObservingOptions::Prior,
                                    [this](const pf::KeyValueChange& change) {
                                        // With the Prior option a change arrives twice, first with
                                        // isPrior set and then completed. Only the completed call
                                        // is read for a new value, so the two tallies should end
                                        // up equal.
                                        if (change.isPrior)
                                            ++priors;
                                        else
                                            counts.push_back(change.newValue.intValue());
                                    })) {}
    pf::Observation observation;
    int priors = 0;
    std::vector<std::int64_t> counts;
};

pf::Array values(std::initializer_list<pf::Value> list) {
    return pf::Array(list);
}

TEST(MVQueue, AnnouncesCountChangesAsEachOperationPromises) {
    auto queue = MVQueue::make();
    CountObserver observer(*queue);
    // The steps share one queue and run in order, so an expected count depends on every step
    // before it. Inserting or moving a step shifts the numbers that follow.
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::int64_t> announced;  // counts announced by this step
    };
    // After the three pushes the queue holds 1, 2, 1. Removing the absent 9 still announces the
    // unchanged count 3, while replacing index 1 announces nothing. Removing 1 then takes out both
    // equal elements in one announcement, leaving only "two" and a count of 1.
    const Step steps[] = {
        {"pop empty", [&] { EXPECT_TRUE(queue->popObject().isNil()); }, {}},
        {"remove first of empty", [&] { queue->removeFirstObject(); }, {}},
        {"remove last of empty", [&] { queue->removeLastObject(); }, {}},
        {"remove all of empty", [&] { queue->removeAllObjects(); }, {}},
        {"push 1", [&] { queue->pushObject(1); }, {1}},
        {"push 2", [&] { queue->pushObject(2); }, {2}},
        {"push 1", [&] { queue->pushObject(1); }, {3}},
        {"remove absent", [&] { queue->removeObject(9); }, {3}},
        {"replace", [&] { queue->replaceObjectAtIndex(1, "two"); }, {}},
        {"remove 1 (both)", [&] { queue->removeObject(1); }, {1}},
        {"push 3", [&] { queue->pushObject(3); }, {2}},
        {"pop", [&] { EXPECT_EQ(queue->popObject(), pf::Value("two")); }, {1}},
        {"remove last", [&] { queue->removeLastObject(); }, {0}},
        {"push 4, 5", [&] { queue->pushObject(4), queue->pushObject(5); }, {1, 2}},
        {"remove first", [&] { queue->removeFirstObject(); }, {1}},
        {"remove all", [&] { queue->removeAllObjects(); }, {0}},
    };
    for (const auto& step : steps) {
        // Both tallies restart here so that a step is judged on its own announcements alone.
        observer.counts.clear();
        observer.priors = 0;
        step.run();
        EXPECT_EQ(observer.counts, step.announced) << step.what;
        EXPECT_EQ(observer.priors, static_cast<int>(step.announced.size())) << step.what;
    }
}

TEST(MVQueue, KeepsElementsOldestFirst) {
    MVQueue queue;
    EXPECT_TRUE(queue.firstObject().isNil());
    EXPECT_TRUE(queue.lastObject().isNil());
    for (pf::Value v : {pf::Value("a"), pf::Value(2), pf::Value("c")}) queue.pushObject(v);
    EXPECT_EQ(queue.array(), values({"a", 2, "c"}));
    EXPECT_EQ(queue.firstObject(), pf::Value("a"));
    EXPECT_EQ(queue.lastObject(), pf::Value("c"));
    EXPECT_EQ(queue.indexOfObject(2.0), 1u);  // numbers compare by value
    EXPECT_EQ(queue.indexOfObject("x"), MVQueue::NotFound);
    EXPECT_TRUE(queue.containsObject("c"));
    EXPECT_FALSE(queue.containsObject("b"));
    queue.replaceObjectAtIndex(0, "z");
    EXPECT_EQ(queue.popObject(), pf::Value("z"));
    // The pop left 2 and "c", so index 2 is one past the end. Replacing cannot append.
    EXPECT_THROW(queue.replaceObjectAtIndex(2, "q"), std::out_of_range);
    EXPECT_THROW(queue.pushObject(pf::Value()), MVInvalidArgumentException);
    // Neither the refused replacement nor the refused nil push altered the queue.
    EXPECT_EQ(queue.count(), 2u);
    EXPECT_NE(queue.description().find("<MVQueue: 0x"), std::string::npos) << queue.description();
}

TEST(MVBoundedQueue, DropsTheOldestWhenFull) {
    auto queue = MVBoundedQueue::withMaximalCapacity(2);
    CountObserver observer(*queue);
    queue->pushObject(1);
    queue->pushObject(2);
    queue->pushObject(3);
    EXPECT_EQ(queue->array(), values({2, 3}));
    // The push onto the full queue announced the pop and then the push.
    EXPECT_EQ(observer.counts, (std::vector<std::int64_t>{1, 2, 1, 2}));
    // The queue is full with 2 and 3, so pushing 4 hands back the displaced 2.
    EXPECT_EQ(queue->pushObjectAndReturnPoppedObject(4), pf::Value(2));
    EXPECT_EQ(queue->array(), values({3, 4}));

    MVBoundedQueue notFull(3);
    notFull.pushObject(1);
    // One element in a capacity of three leaves room, so nothing is displaced and the result is
    // nil.
    EXPECT_TRUE(notFull.pushObjectAndReturnPoppedObject(2).isNil());

    MVBoundedQueue single(1);
    // With a capacity of one, each push after the first displaces its predecessor, so 0 to 4
    // leaves just 4.
    for (int i = 0; i < 5; ++i) single.pushObject(i);
    EXPECT_EQ(single.array(), values({4}));

    // Pushes through the base class's interface are bounded too.
    MVQueue& base = single;
    base.pushObject(9);
    EXPECT_EQ(single.array(), values({9}));
    EXPECT_THROW(MVBoundedQueue(0), MVInvalidArgumentException);
}

TEST(MVWeakContainer, LetsTheObjectGo) {
    auto object = std::make_shared<std::string>("held");
    MVWeakContainer<std::string> container(object);
    ASSERT_NE(container.object(), nullptr);
    EXPECT_EQ(*container.object(), "held");
    // This drops the only owning pointer. The container must not have kept the string alive, so it
    // now yields null.
    object.reset();
    EXPECT_EQ(container.object(), nullptr);
}

TEST(MVAddToContainer, AddsTheObjectToTheCollection) {
    std::vector<int> array;
    std::set<int> set;
    std::map<std::string, int> map;
    pf::Dictionary dictionary;
    // The repeated calls show how duplicates are treated: the array keeps both, the set keeps one,
    // and the second write to key "k" replaces 3 with 4.
    mv_addToArray(1, array);
    mv_addToArray(1, array);
    mv_addToSet(2, set);
    mv_addToSet(2, set);
    mv_setInDictionary(3, map, std::string("k"));
    mv_setInDictionary(4, map, std::string("k"));
    mv_setInDictionary(pf::Value(5), dictionary, pf::Value("k"));
    EXPECT_EQ(array, (std::vector<int>{1, 1}));
    EXPECT_EQ(set, std::set<int>{2});
    EXPECT_EQ(map.at("k"), 4);
    EXPECT_EQ(dictionary.get("k"), pf::Value(5));
}

}  // namespace
