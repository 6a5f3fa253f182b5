/*
 * Carries the controllers, views and frames of one transition and reports its end exactly once to
 * the end handler. Completion by the animator and abandonment at the deadline both lead to end,
 * where the first caller wins. Cancelling or finishing an interactive transition only records the
 * outcome; the end still waits for completeTransition.
 */
#include "platform/ui/controllers/TransitionContext.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/View.h"

namespace pf {

TransitionContext::TransitionContext(Parts parts, EndHandler onEnd)
    : parts_(std::move(parts)), onEnd_(std::move(onEnd)) {}

TransitionContext::~TransitionContext() {
    if (deadlineLink_) deadlineLink_->invalidate();
}

std::shared_ptr<ViewController> TransitionContext::viewControllerForKey(TransitionKey key) const {
    return key == TransitionKey::From ? parts_.from : parts_.to;
}

std::shared_ptr<View> TransitionContext::viewForKey(TransitionKey key) const {
    return key == TransitionKey::From ? parts_.fromView : parts_.toView;
}

Rect TransitionContext::initialFrameForViewController(const ViewController* controller) const {
    // The null test keeps a null argument from matching a missing controller in parts_.
    if (controller && controller == parts_.from.get()) return parts_.fromInitialFrame;
    if (controller && controller == parts_.to.get()) return parts_.toInitialFrame;
    return Rect::null();
}

Rect TransitionContext::finalFrameForViewController(const ViewController* controller) const {
    if (controller && controller == parts_.from.get()) return parts_.fromFinalFrame;
    if (controller && controller == parts_.to.get()) return parts_.toFinalFrame;
    return Rect::null();
}

void TransitionContext::completeTransition(bool didComplete) {
    // A recorded cancellation wins even if the animator reports success.
    end(didComplete && !cancelled_);
}

void TransitionContext::updateInteractiveTransition(double percentComplete) {
    if (!ended_) percent_ = std::clamp(percentComplete, 0.0, 1.0);
}

void TransitionContext::finishInteractiveTransition() {
    // Withdraws an earlier cancel.
    if (!ended_) cancelled_ = false;
}

void TransitionContext::cancelInteractiveTransition() {
    if (!ended_) cancelled_ = true;
}

void TransitionContext::ignoreInteractionUntilEnd() {
    // ignoring_ holds the token that keeps interaction off; a second call takes no other.
    if (!ended_ && !ignoring_) ignoring_ = Application::shared().ignoreInteractionEvents();
}

void TransitionContext::setDeadline(double seconds) {
    if (ended_) return;
    // A newer deadline raises the number, so a block already queued for an older one finds a
    // mismatch and does nothing.
    const auto generation = ++deadlineGeneration_;
    std::weak_ptr<TransitionContext> weak = std::static_pointer_cast<TransitionContext>(shared_from_this());
    // A display link on the main run loop is called once per frame delivered: a stall of the main
    // thread counts as one frame.
    if (deadlineLink_) deadlineLink_->invalidate();
    // Seconds become whole frames, rounded up: at 60 frames a second, 0.26 gives 15.6 and so 16.
    // Zero or less ends at the first frame. The count is shared so that copies of the block use
    // the same one.
    auto left = std::make_shared<long>(long(std::ceil(std::max(0.0, seconds) * DisplayLink::DefaultFramesPerSecond)));
    deadlineLink_ = DisplayLink::make([weak, generation, left](DisplayLink& link) {
        if (--*left > 0) return;
        link.invalidate();
        // The frame that ended the animations queued their completions: they go first.
        DispatchQueue::main()->async([weak, generation] {
            auto context = weak.lock();
            if (context && !context->ended_ && context->deadlineGeneration_ == generation)
                context->abandon("A transition did not complete within its time; it is cancelled.");
        });
    });
    deadlineLink_->addToRunLoop(RunLoop::main(), RunLoop::CommonModes);
}

void TransitionContext::abandon(const std::string& reason) {
    if (ended_) return;
    log(LogLevel::Error, reason);
    cancelled_ = true;
    end(false);
}

void TransitionContext::end(bool completed) {
    if (ended_) return;
    // Set before the handler runs, so a call back into this context returns at once.
    ended_ = true;
    if (deadlineLink_) deadlineLink_->invalidate();
    deadlineLink_.reset();
    // Keeps the flag in agreement with the result for a handler that asks.
    if (!completed) cancelled_ = true;
    // Interaction comes back before anyone hears of the end, whatever the handler then does.
    ignoring_.reset();
    // Moving the handler out lets go of what it holds once it has run; keep protects this object
    // if the handler drops its last owner.
    auto handler = std::move(onEnd_);
    auto keep = shared_from_this();
    if (handler) handler(completed);
}

}  // namespace pf
