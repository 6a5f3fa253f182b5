#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Result.h"

// Cuts a matrix into rectangular shards (horizontal strips of rows by default) and runs a block on
// every shard at once on a concurrent queue of its own. Shards are views that share the matrix's
// pixels: a block writes into the input, and must write only inside its own shard.
//
// The input matrix is read while the shards run: it must stay alive, with its size, until every
// shard has finished (the waiting forms return only then).
class MVMatParallelDispatcher {
public:
    using ShardingBlock = std::function<cv::Rect(std::size_t shardIndex, std::size_t shardCount)>;
    using ProcessingBlock = std::function<void(std::size_t shardIndex, std::size_t shardCount, cv::Mat& shard)>;
    using CompletionBlock = std::function<void()>;

    // Shard counts are stored in one byte of the compressed-image header, so no more are made.
    static constexpr std::size_t MaximalShardCount = 255;

    // One shard per processor (at most MaximalShardCount).
    MVMatParallelDispatcher();
    // The count must be positive (parameter assertion).
    explicit MVMatParallelDispatcher(std::size_t maxShardCount);
    // For a shard count read from a file: 0 and counts above MaximalShardCount are a damaged
    // header (MVErrorCodeBadHeader), not a programming error.
    static pf::Result<std::shared_ptr<MVMatParallelDispatcher>> dispatcherWithStoredShardCount(std::uint64_t count);

    std::size_t maxShardCount() const { return maxShardCount_; }
    const std::shared_ptr<pf::DispatchQueue>& queue() const { return queue_; }

    // Enters one block per shard on the group and returns at once. The shard count is the smaller
    // of the row count and maxShardCount, but at least 1. A shard outside the matrix fails a
    // parameter assertion on the queue's thread.
    void processMat(const cv::Mat* mat, const std::shared_ptr<pf::DispatchGroup>& group,
                    const ShardingBlock& shardingBlock, const ProcessingBlock& processingBlock) const;
    void processMat(const cv::Mat* mat, const std::shared_ptr<pf::DispatchGroup>& group,
                    const ProcessingBlock& processingBlock) const;
    // Blocks the calling thread until every shard has finished.
    void processMatAndWait(const cv::Mat* mat, const ShardingBlock& shardingBlock,
                           const ProcessingBlock& processingBlock) const;
    void processMatAndWait(const cv::Mat* mat, const ProcessingBlock& processingBlock) const;
    // Returns at once; the completion, when there is one, runs on the main queue once every shard
    // has finished.
    void processMat(const cv::Mat* mat, const ShardingBlock& shardingBlock, const ProcessingBlock& processingBlock,
                    const CompletionBlock& completion) const;
    void processMat(const cv::Mat* mat, const ProcessingBlock& processingBlock,
                    const CompletionBlock& completion) const;

    // Strips of ⌊rows / count⌋ rows, the last one taking the remaining rows.
    static cv::Rect defaultShard(const cv::Mat& mat, std::size_t shardIndex, std::size_t shardCount);

private:
    std::size_t maxShardCount_;
    std::shared_ptr<pf::DispatchQueue> queue_;
};
