/*
 * Holds an undo history as a vector of cloned textures and an index to the current one. A push
 * cuts off what lies after the index, appends, then trims from the front; undo and redo only move
 * the index and return the texture there. The constructor puts the base in as first step, so the
 * index has a step to name from the start.
 */
#include "app/storage/projects/QVSessionMemorySteps.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"

QVSessionMemorySteps::QVSessionMemorySteps(const std::shared_ptr<MVTexture>& base, std::uint64_t memoryBound)
    : bound_(memoryBound) {
    MVParameterAssert(base != nullptr, "base");
    steps_.push_back({base->clone(), std::nullopt});
}

std::uint64_t QVSessionMemorySteps::bytesOf(const MVTexture& texture) {
    return static_cast<std::uint64_t>(texture.size().width) * static_cast<std::uint64_t>(texture.size().height) *
           texture.pixelFormat().bytesPerPixel();
}

std::uint64_t QVSessionMemorySteps::bytesHeld() const {
    std::uint64_t bytes = 0;
    for (const auto& step : steps_) bytes += bytesOf(*step.texture);
    return bytes;
}

void QVSessionMemorySteps::push(const std::shared_ptr<MVTexture>& texture, const std::string& description) {
    MVParameterAssert(texture != nullptr, "texture");
    // The copy is made before anything is dropped: a push that cannot copy changes nothing.
    auto copy = texture->clone();
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(position_) + 1, steps_.end());
    steps_.push_back({std::move(copy), description});
    position_ = steps_.size() - 1;
    dropOldestBeyondBound();
}

void QVSessionMemorySteps::dropOldestBeyondBound() {
    std::size_t droppedNow = 0;
    // With a bound of 100 bytes and steps of 40, a push that makes four steps drops two (160, 120,
    // 80) and ends with position_ at 1. Two steps stay even if they alone exceed the bound.
    while (steps_.size() > 2 && position_ > 1 && bytesHeld() > bound_) {
        steps_.erase(steps_.begin());
        // The indexes shift with the erase, so position_ must follow to name the same step.
        --position_;
        ++droppedNow;
    }
    if (droppedNow == 0) return;
    dropped_ += droppedNow;
    MVLogInfo("The oldest %zu unkept step%s of this photo no longer fit in memory: undo goes back %zu step%s",
              droppedNow, droppedNow == 1 ? "" : "s", position_, position_ == 1 ? "" : "s");
}

std::shared_ptr<MVTexture> QVSessionMemorySteps::undo() {
    if (!canUndo()) return nullptr;
    --position_;
    return steps_[position_].texture;
}

std::shared_ptr<MVTexture> QVSessionMemorySteps::redo() {
    if (!canRedo()) return nullptr;
    ++position_;
    return steps_[position_].texture;
}
