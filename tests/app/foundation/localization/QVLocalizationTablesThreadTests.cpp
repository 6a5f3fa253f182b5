#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/foundation/localization/QVLocalizationTables.h"

// The tables are one injected object for the whole run, and worker threads read them too (a text
// object loaded off the main thread takes the type features' default text): threads that read a
// table for the first time at once must all get the one table the object keeps.
TEST(QVLocalizationTablesThreadTest, ThreadsReadingATableFirstAtOnceGetTheSameTable) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 200; ++round) {
        auto tables = std::make_shared<QVLocalizationTables>();
        std::atomic<int> ready{0};
        std::vector<std::shared_ptr<QVLocalizationTable>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kThreads) std::this_thread::yield();
                seen[i] = tables->defaultTable();
            });
        for (auto& t : threads) t.join();
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_EQ(seen[i], tables->defaultTable()) << "round " << round << ", thread " << i;
        }
    }
}
