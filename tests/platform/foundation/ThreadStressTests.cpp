// Many threads at once through queues, run loops, timers, notifications and observation. Each test
// checks exact counts; run under ThreadSanitizer (scripts/test --tsan) they also show data races.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/runtime/ClassDescription.h"

namespace {

using pf::DispatchGroup;
using pf::DispatchQueue;

// Six serial queues feed one concurrent queue, so blocks of different queues may overlap while
// those of one queue may not. A lost or overlapping increment would show as a count other than
// 300.
TEST(ThreadStress, SerialQueuesOverOneConcurrentQueueWithBarriers) {
    auto shared = DispatchQueue::makeConcurrent("stress.shared");
    constexpr int Queues = 6, Blocks = 300;
    std::vector<std::shared_ptr<DispatchQueue>> queues;
    std::vector<int> counts(Queues, 0);  // each written only by its own serial queue
    for (int q = 0; q < Queues; ++q) queues.push_back(DispatchQueue::makeSerial("stress." + std::to_string(q), shared));
    auto group = DispatchGroup::make();
    std::vector<std::thread> submitters;
    std::atomic<int> barrierTotal{0};
    for (int q = 0; q < Queues; ++q)
        submitters.emplace_back([&, q] {
            for (int i = 0; i < Blocks; ++i) queues[q]->async(group, [&counts, q] { ++counts[q]; });
        });
    for (int i = 0; i < 20; ++i) shared->asyncBarrier([&] { ++barrierTotal; });
    // The submitters must finish before the wait: the group could be empty for a moment while
    // blocks are still to be added, and the wait would end early.
    for (auto& t : submitters) t.join();
    ASSERT_TRUE(group->wait(60.0));
    // The twenty barrier blocks are not in the group, so this barrier waits for those queued ahead
    // of it.
    shared->syncBarrier([] {});
    for (int q = 0; q < Queues; ++q) EXPECT_EQ(counts[q], Blocks) << q;
    EXPECT_EQ(barrierTotal, 20);
}

TEST(ThreadStress, RunLoopOfAThreadTakesBlocksAndTimersFromOthers) {
    std::shared_ptr<pf::RunLoop> loop;
    // The latch makes sure the loop pointer is set before other threads use it.
    std::latch ready(1);
    int performed = 0;  // only the loop's thread writes it
    std::atomic<int> fired{0};
    std::thread runner([&] {
        loop = pf::RunLoop::current();
        ready.count_down();
        loop->run();
    });
    ready.wait();
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 500; ++i) loop->perform([&] { ++performed; });
        });
    auto timer = pf::Timer::make(0.001, true, [&](pf::Timer&) { ++fired; });
    // The adding thread ends at once, which shows that the timer depends on the loop's thread and
    // not on the one that added it.
    std::thread([&] { loop->addTimer(timer); }).join();
    for (auto& t : senders) t.join();
    std::atomic<bool> done{false};
    while (fired < 3) std::this_thread::yield();
    // The senders have been joined, so this block is queued behind their 4 x 500 = 2000 blocks.
    // Reading the plain counter here keeps it on the loop's thread, and stop() then lets run()
    // return.
    loop->perform([&] {
        done = performed == 2000;
        loop->stop();
    });
    runner.join();
    timer->invalidate();
    EXPECT_TRUE(done);
}

// The steady observer must see 3 x 1000 = 3000 posts however often the list of observers changes
// around it. The total is checked right after the joins, so delivery has to be complete when
// post() returns.
TEST(ThreadStress, NotificationsWhileObserversComeAndGoOnOtherThreads) {
    auto center = pf::NotificationCenter::make();
    std::atomic<int> steady{0};
    auto token = center->addObserver("Tick", [&](const pf::Notification&) { ++steady; });
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 2; ++t)
        churn.emplace_back([&] {
            while (!stop) {
                auto counter = std::make_shared<std::atomic<int>>(0);
                auto passing = center->addObserver("Tick", [counter](const pf::Notification&) { ++*counter; });
                passing.reset();  // waits for a delivery in progress, so the counter is not shared after
            }
        });
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) center->post("Tick");
        });
    for (auto& t : posters) t.join();
    // The churning threads stop after the posters are done, so observers come and go during the
    // whole posting.
    stop = true;
    for (auto& t : churn) t.join();
    EXPECT_EQ(steady, 3000);
}

// A minimal observable object; the test below announces changes of its property without setting
// it.
class StressCounter : public pf::Object {
    PF_CLASS(StressCounter, pf::Object)
public:
    PF_PROPERTY(int, level, Level)
};

// Two threads announce 2000 changes each, so the steady observer must count 4000. The empty block
// passed to changeValue() leaves the value as it is, and the observers are notified all the same.
TEST(ThreadStress, ObservationWhileObserversComeAndGoOnOtherThreads) {
    auto counter = std::make_shared<StressCounter>();
    std::atomic<int> steady{0};
    auto observation = counter->observe("level", pf::ObservingOptions::None, [&](const pf::KeyValueChange&) { ++steady; });
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 2; ++t)
        churn.emplace_back([&] {
            while (!stop) {
                auto seen = std::make_unique<std::atomic<int>>(0);
                // The handler gets a raw pointer and does not keep the counter alive. If remove()
                // returned while a handler was still running, that handler would write to freed
                // memory after the reset.
                std::atomic<int>* p = seen.get();
                auto passing = counter->observe("level", pf::ObservingOptions::None, [p](const pf::KeyValueChange&) { ++*p; });
                passing.remove();  // waits for handlers in progress on the setting threads
                seen.reset();
            }
        });
    std::vector<std::thread> setters;
    for (int t = 0; t < 2; ++t)
        setters.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) counter->changeValue("level", [] {});
            (void)t;
        });
    for (auto& t : setters) t.join();
    stop = true;
    for (auto& t : churn) t.join();
    EXPECT_EQ(steady, 4000);
}

// Each of the 200 pairs has one operation in either queue, which gives 400 runs. The second of a
// pair checks a flag that the first sets.
TEST(ThreadStress, OperationQueuesWithDependenciesAcrossQueues) {
    auto first = pf::OperationQueue::make("stress.first");
    auto second = pf::OperationQueue::make("stress.second");
    second->setMaxConcurrentOperationCount(2);
    std::atomic<int> ran{0};
    std::atomic<bool> orderBroken{false};
    std::vector<std::shared_ptr<pf::Operation>> all;
    for (int i = 0; i < 200; ++i) {
        // Shared ownership keeps the flag alive after this iteration, until both blocks are done
        // with it.
        auto before = std::make_shared<std::atomic<bool>>(false);
        auto a = pf::BlockOperation::withBlock([&, before] {
            *before = true;
            ++ran;
        });
        auto b = pf::BlockOperation::withBlock([&, before] {
            if (!*before) orderBroken = true;
            ++ran;
        });
        // The dependency must be in place before the operation is added, since a queue may start
        // it immediately.
        b->addDependency(a);
        all.push_back(a);
        all.push_back(b);
        // The dependent operation is added first on purpose of the check: the order of adding
        // cannot then hide a dependency that is ignored.
        second->addOperation(b);
        first->addOperation(a);
    }
    first->waitUntilAllOperationsAreFinished();
    second->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 400);
    EXPECT_FALSE(orderBroken);
}

}  // namespace
