/*
 * Drives animation blocks from one display link. Adding an animation lists it, brings the link
 * onto the current clock and lets it run; each tick then calls the blocks, drops the finished
 * animations and pauses the link once the list is empty. The mutex guards only the shared pointer,
 * not the list.
 */
#include "MVEngine/view/MVAnimationManager.h"

#include <algorithm>
#include <mutex>

#include "MVEngine/view/MVAnimation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MVAnimationManager>& sharedManager() {
    static std::shared_ptr<MVAnimationManager> manager;
    return manager;
}

}  // namespace

// The link's callback needs a weak pointer from shared_from_this, which works only once a
// shared_ptr owns the manager, so the link is made here and not in the constructor.
std::shared_ptr<MVAnimationManager> MVAnimationManager::make() {
    auto manager = std::make_shared<MVAnimationManager>();
    manager->followSharedClock();
    return manager;
}

void MVAnimationManager::followSharedClock() {
    auto clock = pf::Clock::shared();
    if (displayLink_ && linkClock_ == clock) return;
    // Read before the old link goes, so that its successor keeps the same state; a manager's first
    // link starts paused.
    const bool running = displayLink_ && !displayLink_->isPaused();
    if (displayLink_) displayLink_->invalidate();
    // The link must not keep its manager alive: the manager owns the link.
    std::weak_ptr<MVAnimationManager> weak = std::static_pointer_cast<MVAnimationManager>(shared_from_this());
    displayLink_ = pf::DisplayLink::make(
        [weak](pf::DisplayLink& link) {
            if (auto strong = weak.lock()) strong->animate(link);
        },
        clock);
    linkClock_ = std::move(clock);
    displayLink_->addToRunLoop(pf::RunLoop::main(), pf::RunLoop::CommonModes);
    displayLink_->setPaused(!running);
    // Times of the old clock mean nothing on the new one: each animation measures its next
    // interval from its next frame.
    for (const auto& animation : animations_) animation->lastFrameTime_ = 0;
}

std::shared_ptr<MVAnimationManager> MVAnimationManager::sharedInstance() {
    std::lock_guard lock(sharedMutex());
    auto& manager = sharedManager();
    // Made with the mutex held, so nothing in make() may ask for the shared instance: the mutex is
    // not recursive.
    if (!manager) manager = make();
    return manager;
}

void MVAnimationManager::reset() {
    std::shared_ptr<MVAnimationManager> previous;
    {
        std::lock_guard lock(sharedMutex());
        previous = std::exchange(sharedManager(), make());
    }
    if (previous) previous->displayLink_->invalidate();
}

MVAnimationManager::~MVAnimationManager() {
    if (displayLink_) displayLink_->invalidate();
}

void MVAnimationManager::addAnimation(const std::shared_ptr<MVAnimation>& animation) {
    if (!animation) return;
    if (std::find(animations_.begin(), animations_.end(), animation) == animations_.end())
        animations_.push_back(animation);
    followSharedClock();
    displayLink_->setPaused(false);
}

void MVAnimationManager::animate(pf::DisplayLink& displayLink) {
    const double time = displayLink.timestamp();
    // The walk goes over the animations of the frame's start; blocks may start new ones.
    const std::vector<std::shared_ptr<MVAnimation>> walk = animations_;
    std::vector<MVAnimation*> finished;
    for (const auto& animation : walk) {
        double interval = 0;
        // Zero marks an animation without a previous frame. Frames at 10, 10.5 and 10.75 give
        // intervals of 0, 0.5 and 0.25 and a total of 0.75.
        if (animation->lastFrameTime_ > 0) {
            interval = time - animation->lastFrameTime_;
            animation->animationTime_ += interval;
        }
        animation->lastFrameTime_ = time;
        // A copy: the block may stop its own animation, which releases the stored one.
        const MVAnimation::Block block = animation->block_;
        if (block && animation->isAnimating_ && block(interval, animation->animationTime_)) continue;
        animation->stopAnimation();
        finished.push_back(animation.get());
    }
    // Erases from the live list, not the walked copy, so animations that blocks added stay. The
    // copy keeps the raw pointers in finished valid.
    std::erase_if(animations_, [&](const std::shared_ptr<MVAnimation>& animation) {
        return std::find(finished.begin(), finished.end(), animation.get()) != finished.end();
    });
    // Pauses the member, not the parameter: a block that added an animation may have had the link
    // replaced.
    if (animations_.empty()) displayLink_->setPaused(true);
}
