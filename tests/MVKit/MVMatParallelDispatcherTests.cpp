/*
 * Checks how a matrix is cut into shards that worker threads process at the same time, and how the
 * caller learns that they are done. A shared helper records the place and size of each shard
 * through the waiting call, and the other tests let the shards write into the matrix and read the
 * result back. Three ways of finishing are exercised: blocking until the end, a completion on the
 * main run loop, and a caller's dispatch group. Matrices and counters are captured by reference,
 * so each test waits for its shards before those locals go away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVMatParallelDispatcher.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"

namespace {

// What one shard saw of itself; y is its first row within the whole matrix. Ordering goes by index
// alone, because shards may finish in any order.
struct ShardRecord {
    std::size_t index, count;
    int y, rows, cols;
    bool operator<(const ShardRecord& o) const { return index < o.index; }
};

// Runs the waiting default sharding and returns what each shard saw, by index.
std::vector<ShardRecord> shardsOf(const MVMatParallelDispatcher& dispatcher, cv::Mat& mat) {
    // Shards call the lambda from several threads, so the push into the shared vector needs the
    // lock.
    std::mutex lock;
    std::vector<ShardRecord> records;
    dispatcher.processMatAndWait(&mat, [&](std::size_t index, std::size_t count, cv::Mat& shard) {
        cv::Size whole;
        cv::Point offset;
        // locateROI recovers the shard's offset in the parent matrix, which the shard's own rows
        // and columns cannot tell.
        shard.locateROI(whole, offset);
        std::lock_guard guard(lock);
        records.push_back({index, count, offset.y, shard.rows, shard.cols});
    });
    // No lock is needed from here on, since the waiting call has returned and the shards are done
    // with the vector.
    std::sort(records.begin(), records.end());
    return records;
}

TEST(MVMatParallelDispatcher, CutsRowsIntoStrips) {
    struct Case {
        int rows;
        std::size_t maxShards;
        std::vector<int> heights;
    };
    // Each shard gets rows / shards rows and the last one also takes the remainder: 10 rows in 4
    // shards give 10 / 4 = 2, 2, 2 and then 2 + 2 = 4. With fewer rows than allowed shards, the
    // row count limits the shards, so 3 rows with a limit of 8 give three.
    const Case cases[] = {
        {10, 4, {2, 2, 2, 4}}, {3, 8, {1, 1, 1}}, {1, 4, {1}}, {7, 1, {7}}, {9, 3, {3, 3, 3}}, {0, 4, {0}},
    };
    for (const auto& c : cases) {
        MVMatParallelDispatcher dispatcher(c.maxShards);
        cv::Mat mat(c.rows, 5, CV_8UC1, cv::Scalar(0));
        const auto records = shardsOf(dispatcher, mat);
        ASSERT_EQ(records.size(), c.heights.size()) << c.rows << " rows";
        // Running sum of the heights so far; comparing it with each offset shows that the strips
        // follow one another without gap or overlap.
        int y = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].index, i);
            EXPECT_EQ(records[i].count, c.heights.size());
            EXPECT_EQ(records[i].y, y) << c.rows << " rows, shard " << i;
            EXPECT_EQ(records[i].rows, c.heights[i]) << c.rows << " rows, shard " << i;
            EXPECT_EQ(records[i].cols, c.rows > 0 ? 5 : 0);  // a matrix without rows gives one empty shard
            y += c.heights[i];
        }
    }
}

TEST(MVMatParallelDispatcher, ShardsAreViewsOfTheInput) {
    MVMatParallelDispatcher dispatcher(4);
    cv::Mat mat(103, 17, CV_32FC1, cv::Scalar(0));
    const uchar* data = mat.data;
    dispatcher.processMatAndWait(&mat, [&](std::size_t index, std::size_t, cv::Mat& shard) {
        EXPECT_FALSE(shard.isContinuous() && shard.data == nullptr);
        EXPECT_GE(shard.data, data);  // inside the input's memory, not a copy
        // Marks each shard's rows with its number, so that the matrix itself shows afterwards who
        // wrote where.
        shard.setTo(static_cast<float>(index + 1));
    });
    for (int y = 0; y < mat.rows; ++y) {
        // 103 rows in 4 shards are 25 each, with 28 in the last. Row 74 gives 74 / 25 + 1 = 3,
        // while rows 75 to 102 belong to the fourth shard; plain division would give 5 from row
        // 100 on.
        const float expected = y < 75 ? static_cast<float>(y / 25 + 1) : 4.0f;
        ASSERT_EQ(mat.at<float>(y, 0), expected) << y;
        ASSERT_EQ(mat.at<float>(y, 16), expected) << y;
    }
}

TEST(MVMatParallelDispatcher, ShardsRunConcurrently) {
    // Two shards that each wait for the other can only finish if they run at the same time.
    MVMatParallelDispatcher dispatcher(2);
    // Two rows are the least that still yield two shards.
    cv::Mat mat(2, 2, CV_8UC1);
    std::atomic<int> arrived{0};
    std::atomic<bool> bothSeen{true};
    dispatcher.processMatAndWait(&mat, [&](std::size_t, std::size_t, cv::Mat&) {
        ++arrived;
        // The deadline turns shards that run one after the other into a failed expectation instead
        // of a test that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (arrived < 2) bothSeen = false;
    });
    EXPECT_TRUE(bothSeen);
}

TEST(MVMatParallelDispatcher, CustomShardingAndCompletionOnTheMainQueue) {
    MVMatParallelDispatcher dispatcher(3);
    cv::Mat mat(6, 6, CV_8UC1, cv::Scalar(0));
    std::atomic<int> processed{0};
    // Plain bools are enough if the completion runs on the main thread, which also evaluates the
    // runUntil condition below; the shard counter is touched by workers and must be atomic.
    bool completedOnMain = false, completed = false;
    // Vertical strips of two columns each.
    dispatcher.processMat(
        &mat, [](std::size_t index, std::size_t) { return cv::Rect(static_cast<int>(index) * 2, 0, 2, 6); },
        [&](std::size_t index, std::size_t, cv::Mat& shard) {
            shard.setTo(static_cast<int>(index) + 1);
            ++processed;
        },
        [&] {
            completed = true;
            completedOnMain = pf::RunLoop::isMainThread();
        });
    // The completion is delivered through the main run loop, so the test has to run that loop;
    // merely sleeping here would never let it arrive.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return completed; }));
    EXPECT_TRUE(completedOnMain);
    EXPECT_EQ(processed, 3);
    // Columns 0, 3 and 5 fall into strips 0 (columns 0-1), 1 (2-3) and 2 (4-5), which hold index +
    // 1.
    EXPECT_EQ(mat.at<uchar>(5, 0), 1);
    EXPECT_EQ(mat.at<uchar>(0, 3), 2);
    EXPECT_EQ(mat.at<uchar>(3, 5), 3);

    // Without a completion the shards still run, and nothing is called at the end.
    std::atomic<int> count{0};
    dispatcher.processMat(
        &mat, [&](std::size_t, std::size_t, cv::Mat&) { ++count; }, nullptr);
    // With no completion and no group there is nothing to wait on, so the counter is polled. It
    // also keeps the locals alive until the shards have counted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
}

TEST(MVMatParallelDispatcher, GroupFormReturnsAtOnce) {
    MVMatParallelDispatcher dispatcher(4);
    cv::Mat mat(8, 1, CV_8UC1, cv::Scalar(0));
    auto group = pf::DispatchGroup::make();
    // Holds every shard back until the group's count has been read; without it the shards could
    // finish first and the count would be zero.
    std::atomic<bool> release{false};
    dispatcher.processMat(&mat, group, [&](std::size_t, std::size_t, cv::Mat& shard) {
        while (!release) std::this_thread::yield();
        shard.setTo(9);
    });
    EXPECT_GT(group->count(), 0u);  // returned while the shards wait
    release = true;
    // Must come before the matrix is read and before the captured locals are destroyed.
    group->wait();
    EXPECT_EQ(cv::countNonZero(mat), 8);
}

TEST(MVMatParallelDispatcher, RefusesZeroAndDamagedShardCounts) {
    try {
        MVMatParallelDispatcher dispatcher(0);
        ADD_FAILURE() << "a zero shard count was accepted";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Number of shards must be positive"), std::string::npos);
    }
    // The stored count is 64 bits wide and has to be checked before it is narrowed. Cut to eight
    // bits, 256 and 1 << 40 would become 0, and 70000 would become 112 and pass as valid.
    for (std::uint64_t bad : {0ull, 256ull, 70000ull, 1ull << 40}) {
        auto made = MVMatParallelDispatcher::dispatcherWithStoredShardCount(bad);
        ASSERT_FALSE(made.ok()) << bad;
        EXPECT_TRUE(mv_isMVDomain(made.error()));
        EXPECT_EQ(made.error().code(), MVErrorCodeBadHeader);
    }
    // 255 is the largest accepted count, the neighbour of the refused 256.
    auto made = MVMatParallelDispatcher::dispatcherWithStoredShardCount(255);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ((*made)->maxShardCount(), 255u);
    EXPECT_GE(MVMatParallelDispatcher().maxShardCount(), 1u);
    EXPECT_LE(MVMatParallelDispatcher().maxShardCount(), MVMatParallelDispatcher::MaximalShardCount);
    EXPECT_EQ(MVMatParallelDispatcher(2).queue()->label(), "com.quarvel.MVKit.mat-processing");
}

// The rectangle is 7 columns wide on a matrix of 6, so the shard is refused before the processing
// block sees it. The error surfaces as text on stderr, not as an exception in the waiting caller.
TEST(MVMatParallelDispatcherTest, ShardOutsideTheMatrixIsReportedOnTheQueueAndTheProcessGoesOn) {
    std::atomic<int> processed{0};
    testing::internal::CaptureStderr();
    {
        MVMatParallelDispatcher dispatcher(1);
        cv::Mat mat(4, 6, CV_8UC1);
        dispatcher.processMatAndWait(
            &mat, [](std::size_t, std::size_t) { return cv::Rect(0, 0, 7, 4); },
            [&](std::size_t, std::size_t, cv::Mat&) { ++processed; });
        // The failed shard leaves the group while its exception is still on the way out of the
        // worker, so the report may come just after the wait.
        ASSERT_TRUE(pf::ThreadPool::shared().waitUntilIdle(60.0));
    }
    // Read only after the pool is idle, or the report could be missed.
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Given shard ROI must be a sub rect of the input mat. Given ROI (0, 0, 7, 4), given mat "
                            "size: (6, 4)"),
              std::string::npos)
        << reported;
    EXPECT_EQ(processed, 0);
}

}  // namespace
