#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MVTexture;

// The steps of a session that the disk did not take (a full or read-only data folder): whole
// photos kept in memory for the run, one of them current, the first the photo as it was when the
// disk stopped taking steps. A push drops the steps ahead of the current one, as a stored history
// does. Past the memory bound the oldest steps go first (the current one and the one before it
// always stay), and undo then goes back no further than the oldest step kept.
//
// Each step is a copy of the texture it was given, so later changes to that texture do not reach
// it. Main thread only, with the textures' share group current.
class QVSessionMemorySteps {
public:
    // The bound in bytes of pixels held: several full-size photos.
    static constexpr std::uint64_t kDefaultMemoryBound = 768ull << 20;

    QVSessionMemorySteps(const std::shared_ptr<MVTexture>& base, std::uint64_t memoryBound = kDefaultMemoryBound);

    void push(const std::shared_ptr<MVTexture>& texture, const std::string& description);
    // The now-current step's photo, or nothing when there is nothing to undo or redo.
    std::shared_ptr<MVTexture> undo();
    std::shared_ptr<MVTexture> redo();

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ + 1 < steps_.size(); }
    const std::shared_ptr<MVTexture>& current() const { return steps_[position_].texture; }
    std::optional<std::string> currentDescription() const { return steps_[position_].description; }
    std::size_t count() const { return steps_.size(); }
    std::size_t position() const { return position_; }
    // Steps dropped from the start to stay within the bound.
    std::size_t droppedSteps() const { return dropped_; }
    std::uint64_t bytesHeld() const;

    static std::uint64_t bytesOf(const MVTexture& texture);

private:
    struct Step {
        std::shared_ptr<MVTexture> texture;
        std::optional<std::string> description;
    };
    void dropOldestBeyondBound();

    std::vector<Step> steps_;
    std::size_t position_ = 0;
    std::size_t dropped_ = 0;
    std::uint64_t bound_;
};
