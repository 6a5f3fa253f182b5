/*
 * Runs other objects' animation blocks beside a transition and their completions at its end.
 * Blocks wait in a list until startAnimations, then run together in one view animation; from then
 * on a new block runs at once for the time left. transitionDidEnd closes the coordinator, and
 * later blocks are refused.
 */
#include "platform/ui/controllers/TransitionCoordinator.h"

#include <algorithm>

#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"

namespace pf {

TransitionCoordinator::TransitionCoordinator(std::shared_ptr<TransitionContext> context, double duration)
    : context_(std::move(context)), duration_(duration) {}

bool TransitionCoordinator::animateAlongsideTransition(Block animation, Block completion) {
    if (ended_) return false;
    if (completion) completions_.push_back(std::move(completion));
    if (!animation) return true;
    if (started_) {
        // With a duration of 0.3 seconds and a block added 0.1 seconds after the start, 0.2
        // remain; past the full duration the value stays at 0.
        const double left = std::max(0.0, duration_ - (RenderServer::shared().now() - startTime_));
        run({std::move(animation)}, left);
    } else {
        animations_.push_back(std::move(animation));
    }
    return true;
}

void TransitionCoordinator::startAnimations() {
    if (started_ || ended_) return;
    started_ = true;
    startTime_ = RenderServer::shared().now();
    auto blocks = std::move(animations_);
    animations_.clear();
    if (!blocks.empty()) run(blocks, duration_);
}

void TransitionCoordinator::run(const std::vector<Block>& blocks, double duration) {
    auto context = context_;
    const double time = context->isAnimated() ? duration : 0;
    View::animateWithDuration(time, [&] {
        for (const auto& block : blocks) block(*context);
    });
}

void TransitionCoordinator::transitionDidEnd() {
    if (ended_) return;
    // Set before the blocks run, so a completion that tries to add another block gets false
    // instead of changing the lists.
    ended_ = true;
    // A transition that ended before its animations began still leaves their end state.
    if (!started_ && !animations_.empty()) {
        started_ = true;
        auto pending = std::move(animations_);
        View::performWithoutAnimation([&] {
            for (const auto& block : pending) block(*context_);
        });
    }
    auto blocks = std::move(completions_);
    completions_.clear();
    animations_.clear();
    for (const auto& block : blocks) block(*context_);
}

}  // namespace pf
