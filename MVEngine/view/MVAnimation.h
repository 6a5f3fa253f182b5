#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/Object.h"

// A block run once per screen refresh, on the main run loop, until it returns false or the
// animation is stopped. It is called with the time since its previous frame and its total time,
// both in seconds (0 and 0 at its first frame). All animations share the display link of the
// shared MVAnimationManager, which runs only while one of them does. Main thread only.
class MVAnimation : public pf::Object {
public:
    using Block = std::function<bool(double timeSinceLastFrame, double animationTime)>;

    // A running animation, added to the shared manager.
    static std::shared_ptr<MVAnimation> animationWithBlock(Block block);
    explicit MVAnimation(Block block) : block_(std::move(block)) {}

    // Releases the block; the manager drops the animation at its next frame without calling it.
    void stopAnimation();
    // While the shared manager's display link runs: until the end of the frame that leaves it
    // without animations.
    static bool isAnyAnimationRunning();
    // Replaces the shared manager; the animations of the old one are dropped without being told.
    static void reset();

    bool isAnimating() const { return isAnimating_; }
    const Block& block() const { return block_; }
    // The display link's timestamp of the animation's previous frame; 0 before its first.
    double lastFrameTime() const { return lastFrameTime_; }
    // The sum of the frame intervals since the animation's first frame.
    double animationTime() const { return animationTime_; }

private:
    friend class MVAnimationManager;

    Block block_;
    bool isAnimating_ = true;
    double lastFrameTime_ = 0;
    double animationTime_ = 0;
};
