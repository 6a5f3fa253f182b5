/*
 * Checks which blocks a post reaches, in what order and on which thread, and what a token
 * guarantees once it is reset, moved or destroyed. Except for the last test, each one makes its
 * own centre, so observer counts start from zero. The threaded tests use latches, flags and joins
 * to put a removal in the middle of a delivery, because the guarantees about waiting only show
 * there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/Object.h"
#include "tests/support/TestSupport.h"

namespace {

using pf::Notification;
using pf::NotificationCenter;
using pf::NotificationToken;

class Sender : public pf::Object {};

TEST(NotificationCenter, DeliversByNameOnThePostingThreadInOrderOfObservation) {
    auto center = NotificationCenter::make();
    auto sender = std::make_shared<Sender>();
    std::vector<std::string> calls;
    std::thread::id deliveredOn;
    auto a = center->addObserver("Changed", [&](const Notification& n) {
        calls.push_back("a:" + n.name());
        deliveredOn = std::this_thread::get_id();
        EXPECT_EQ(n.object(), sender);
        EXPECT_EQ(n.userInfo()["key"], pf::Value("value"));
    });
    auto b = center->addObserver("Changed", [&](const Notification&) { calls.push_back("b"); });
    auto other = center->addObserver("Other", [&](const Notification&) { calls.push_back("other"); });
    // An empty name observes notifications of every name. It gets no special place in the order:
    // added last, it is called last.
    auto all = center->addObserver("", [&](const Notification& n) { calls.push_back("all:" + n.name()); });

    center->post("Changed", sender, pf::Value(pf::Dictionary{{"key", pf::Value("value")}}));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Changed", "b", "all:Changed"}));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    // The blocks write calls without a lock. That holds because post() delivers before it returns
    // and join() orders the other thread's writes before the read below.
    calls.clear();
    std::thread([&] { center->post("Other"); }).join();
    EXPECT_EQ(calls, (std::vector<std::string>{"other", "all:Other"}));
}

TEST(NotificationCenter, SenderFilterMatchesOnlyThatLivingSender) {
    auto center = NotificationCenter::make();
    auto first = std::make_shared<Sender>();
    auto second = std::make_shared<Sender>();
    int calls = 0;
    auto token = center->addObserver("Ping", first, [&](const Notification&) { ++calls; });
    // Neither another sender nor a post without a sender passes the filter.
    center->post("Ping", second);
    center->post("Ping");
    EXPECT_EQ(calls, 0);
    center->post("Ping", first);
    EXPECT_EQ(calls, 1);
    // Once the sender is gone, nothing matches, even an object made at the same address.
    first.reset();
    auto later = std::make_shared<Sender>();
    center->post("Ping", later);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ChangesDuringAPostAffectOnlyWhatComesAfter) {
    auto center = NotificationCenter::make();
    std::vector<std::string> calls;
    NotificationToken second, added;
    auto first = center->addObserver("Post", [&](const Notification&) {
        calls.push_back("first");
        // Takes effect on the post in progress, although second was registered when that post
        // began.
        second.reset();  // removed before its turn in this post
        // Registers only once. The block added during the first post is not called by that post,
        // so the second one yields first and then added.
        if (!added.isActive())
            added = center->addObserver("Post", [&](const Notification&) { calls.push_back("added"); });
    });
    second = center->addObserver("Post", [&](const Notification&) { calls.push_back("second"); });
    center->post("Post");
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    calls.clear();
    center->post("Post");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(NotificationCenter, TokensEndTheirObservation) {
    auto center = NotificationCenter::make();
    int calls = 0;
    {
        // The token goes out of scope with the braces, which ends the observation without any call
        // to the centre.
        auto scoped = center->addObserver("Tick", [&](const Notification&) { ++calls; });
        center->post("Tick");
        EXPECT_EQ(center->observerCount(), 1u);
    }
    center->post("Tick");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center->observerCount(), 0u);

    auto token = center->addObserver("Tick", [&](const Notification&) { ++calls; });
    // The observation follows the move: the source token becomes inactive and only the new one can
    // end it.
    NotificationToken moved = std::move(token);
    EXPECT_FALSE(token.isActive());
    EXPECT_TRUE(moved.isActive());
    center->removeObserver(moved);
    EXPECT_FALSE(moved.isActive());
    center->post("Tick");
    EXPECT_EQ(calls, 1);

    // The block needs its own token, which exists only after addObserver returns, so both share a
    // pointer to one filled in afterwards. The first post raises calls from 1 to 2, and the second
    // finds no observer.
    auto selfRemoving = std::make_shared<NotificationToken>();
    *selfRemoving = center->addObserver("Tick", [&, selfRemoving](const Notification&) {
        ++calls;
        selfRemoving->reset();  // from inside its own block: must not wait for itself
    });
    center->post("Tick");
    center->post("Tick");
    EXPECT_EQ(calls, 2);

    auto otherCenter = NotificationCenter::make();
    auto foreign = otherCenter->addObserver("Tick", [](const Notification&) {});
    // A centre removes only its own observations; a token from another one is refused with an
    // exception.
    EXPECT_THROW(center->removeObserver(foreign), std::invalid_argument);

    // A token that outlives its centre is harmless.
    auto orphan = NotificationCenter::make()->addObserver("Tick", [](const Notification&) {});
    EXPECT_FALSE(orphan.isActive());
}

TEST(NotificationCenter, RemovalWaitsForADeliveryInProgressOnAnotherThread) {
    auto center = NotificationCenter::make();
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are guarded by mutex. The block sets inside to report that it has begun, and the
    // test sets go to let it leave.
    bool inside = false, go = false;
    std::atomic<bool> finished{false};
    auto token = center->addObserver("Slow", [&](const Notification&) {
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return go; });
        finished = true;
    });
    std::thread poster([&] { center->post("Slow"); });
    {
        std::unique_lock lock(mutex);
        // Without this wait the removal could come before the delivery had begun, and there would
        // be nothing to wait for.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside; }));
    }
    bool finishedWhenRemoved = false;
    std::thread remover([&] {
        token.reset();
        // Read as soon as reset() returns, so it is true only if the block had reached its last
        // statement by then.
        finishedWhenRemoved = finished;
    });
    {
        std::lock_guard lock(mutex);
        go = true;
        changed.notify_all();
    }
    // finishedWhenRemoved is a plain bool written by the remover, so it may be read only after
    // this join.
    remover.join();
    poster.join();
    EXPECT_TRUE(finishedWhenRemoved);
}

TEST(NotificationCenter, BlocksOnTwoThreadsRemovingEachOthersObservationsBothGoOn) {
    auto center = NotificationCenter::make();
    NotificationToken first, second;
    // Opens only when both blocks are running, so each reset() meets a delivery of the other
    // observation in progress. If both waited for the other to end, neither would return.
    std::latch bothInside(2);
    std::atomic<int> removals{0};
    first = center->addObserver("First", [&](const Notification&) {
        bothInside.arrive_and_wait();
        second.reset();
        ++removals;
    });
    second = center->addObserver("Second", [&](const Notification&) {
        bothInside.arrive_and_wait();
        first.reset();
        ++removals;
    });
    qvtest::finishWithin(std::chrono::seconds(20), "mutual removal from two blocks", [&] {
        std::thread a([&] { center->post("First"); });
        std::thread b([&] { center->post("Second"); });
        a.join();
        b.join();
    });
    // Each block got past its reset(). The posts that follow find no observers and leave the count
    // at 2.
    EXPECT_EQ(removals, 2);
    EXPECT_EQ(center->observerCount(), 0u);
    center->post("First");
    center->post("Second");
    EXPECT_EQ(removals, 2);
}

TEST(NotificationCenter, PostsFromManyThreadsWhileObserversComeAndGo) {
    auto center = NotificationCenter::make();
    std::atomic<int> delivered{0};
    // Stays registered throughout, so it must hear every post whatever happens to the others: 4
    // threads with 500 posts each make 2000.
    auto steady = center->addObserver("Load", [&](const Notification&) { ++delivered; });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) center->post("Load");
        });
    for (int i = 0; i < 500; ++i) {
        auto counter = std::make_shared<std::atomic<int>>(0);
        // Ends at the close of each turn, while the posters may be delivering to it. The block
        // shares ownership of its counter and so does not refer to the loop's local variable.
        auto transient = center->addObserver("Load", [counter](const Notification&) { ++*counter; });
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(delivered, 2000);
    EXPECT_EQ(center->observerCount(), 1u);
}

TEST(NotificationCenter, DefaultCenterIsOneInstance) {
    EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
    int calls = 0;
    // The default centre outlives this test, so the token's scope is what takes the observer out
    // again.
    auto token =
        NotificationCenter::defaultCenter()->addObserver("DefaultCenterTest", [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter()->post("DefaultCenterTest");
    EXPECT_EQ(calls, 1);
}

}  // namespace
