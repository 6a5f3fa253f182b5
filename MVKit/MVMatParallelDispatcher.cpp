/*
 * Splits a matrix into regions and runs a block on each through a concurrent queue. The processMat
 * overload that takes a group and a sharding block does the work. The others supply defaultShard
 * as the sharding block, or a group of their own that they wait on or attach a completion to.
 * Tasks hold the matrix by pointer and the blocks by value, so the caller keeps the matrix alive
 * while the blocks may go out of scope.
 */
#include "MVKit/MVMatParallelDispatcher.h"

#include <algorithm>
#include <thread>

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVKitConfiguration.h"
#include "MVKit/MVStringWithFormat.h"

namespace {

std::size_t processorCount() {
    // hardware_concurrency() may return 0 when the number is not known; the clamp turns that into
    // 1, which the constructor's assertion needs.
    const std::size_t count = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(count, 1, MVMatParallelDispatcher::MaximalShardCount);
}

// Also true for a shard without area lying within the matrix, which OpenCV's intersection would
// turn into an empty rectangle at the origin.
bool isSubRect(const cv::Rect& roi, const cv::Rect& matRect) {
    // The sums are formed in long long because x + width of two large ints could overflow int and
    // make a rectangle far outside pass.
    return roi.width >= 0 && roi.height >= 0 && roi.x >= matRect.x && roi.y >= matRect.y &&
           static_cast<long long>(roi.x) + roi.width <= static_cast<long long>(matRect.x) + matRect.width &&
           static_cast<long long>(roi.y) + roi.height <= static_cast<long long>(matRect.y) + matRect.height;
}

}  // namespace

MVMatParallelDispatcher::MVMatParallelDispatcher() : MVMatParallelDispatcher(processorCount()) {}

MVMatParallelDispatcher::MVMatParallelDispatcher(std::size_t maxShardCount) : maxShardCount_(maxShardCount) {
    MVParameterAssert(maxShardCount > 0, "Number of shards must be positive");
    queue_ = pf::DispatchQueue::makeConcurrent(MVPrefixedIdentifier("MVKit.mat-processing"));
}

pf::Result<std::shared_ptr<MVMatParallelDispatcher>> MVMatParallelDispatcher::dispatcherWithStoredShardCount(
    std::uint64_t count) {
    if (count == 0 || count > MaximalShardCount) {
        return mv_errorWithCodeDescription(
            MVErrorCodeBadHeader, MVStringWithFormat("Invalid shard count %llu: a stored count runs from 1 to %zu",
                                                     static_cast<unsigned long long>(count), MaximalShardCount));
    }
    return std::make_shared<MVMatParallelDispatcher>(static_cast<std::size_t>(count));
}

cv::Rect MVMatParallelDispatcher::defaultShard(const cv::Mat& mat, std::size_t shardIndex, std::size_t shardCount) {
    const int rows = mat.rows, cols = mat.cols;
    // Integer division rounds down, so the last strip takes the rest: 10 rows in 4 shards give a
    // height of 2, strips starting at 0, 2, 4 and 6, and a last strip of 10 - 6 = 4 rows.
    const int height = rows / static_cast<int>(shardCount);
    const int y = static_cast<int>(shardIndex) * height;
    const bool last = shardIndex + 1 == shardCount;
    return {0, y, cols, last ? rows - y : height};
}

void MVMatParallelDispatcher::processMat(const cv::Mat* mat, const std::shared_ptr<pf::DispatchGroup>& group,
                                         const ShardingBlock& shardingBlock,
                                         const ProcessingBlock& processingBlock) const {
    MVParameterAssert(mat);
    MVParameterAssert(group);
    const cv::Rect matRect(0, 0, mat->cols, mat->rows);
    // No more shards than rows, so default strips are at least one row high: 3 rows with a maximum
    // of 8 give 3 shards. A matrix without rows still gets one shard, so the processing block runs
    // once, on an empty view.
    const std::size_t shardCount = std::max<std::size_t>(1, std::min<std::size_t>(mat->rows, maxShardCount_));
    for (std::size_t index = 0; index < shardCount; ++index) {
        // The blocks are copied into the task because this method can return before the task runs.
        // The sharding block is also called there, possibly from several threads at once, so it
        // must tolerate concurrent calls.
        queue_->async(group, [mat, matRect, index, shardCount, shardingBlock, processingBlock] {
            const cv::Rect roi = shardingBlock(index, shardCount);
            MVParameterAssert(isSubRect(roi, matRect),
                              "Given shard ROI must be a sub rect of the input mat. Given ROI (%d, %d, %d, %d), "
                              "given mat size: (%d, %d)",
                              roi.x, roi.y, roi.width, roi.height, matRect.width, matRect.height);
            cv::Mat shard = (*mat)(roi);
            processingBlock(index, shardCount, shard);
        });
    }
}

void MVMatParallelDispatcher::processMat(const cv::Mat* mat, const std::shared_ptr<pf::DispatchGroup>& group,
                                         const ProcessingBlock& processingBlock) const {
    // The lambda captures only the pointer and dereferences it inside a task, after the called
    // overload has asserted that it is not null.
    processMat(
        mat, group, [mat](std::size_t index, std::size_t count) { return defaultShard(*mat, index, count); },
        processingBlock);
}

void MVMatParallelDispatcher::processMatAndWait(const cv::Mat* mat, const ShardingBlock& shardingBlock,
                                                const ProcessingBlock& processingBlock) const {
    auto group = pf::DispatchGroup::make();
    processMat(mat, group, shardingBlock, processingBlock);
    group->wait();
}

void MVMatParallelDispatcher::processMatAndWait(const cv::Mat* mat, const ProcessingBlock& processingBlock) const {
    auto group = pf::DispatchGroup::make();
    processMat(mat, group, processingBlock);
    group->wait();
}

void MVMatParallelDispatcher::processMat(const cv::Mat* mat, const ShardingBlock& shardingBlock,
                                         const ProcessingBlock& processingBlock,
                                         const CompletionBlock& completion) const {
    auto group = pf::DispatchGroup::make();
    processMat(mat, group, shardingBlock, processingBlock);
    // Attached after the shards have been put on the group, so that the completion waits for them;
    // an empty function is skipped.
    if (completion) group->notify(pf::DispatchQueue::main(), completion);
}

void MVMatParallelDispatcher::processMat(const cv::Mat* mat, const ProcessingBlock& processingBlock,
                                         const CompletionBlock& completion) const {
    auto group = pf::DispatchGroup::make();
    processMat(mat, group, processingBlock);
    if (completion) group->notify(pf::DispatchQueue::main(), completion);
}
