/*
 * Ties animations to the shared manager: a new one is registered at once, and a stopped one is
 * only marked.
 */
#include "MVEngine/view/MVAnimation.h"

#include "MVEngine/view/MVAnimationManager.h"
#include "platform/foundation/DisplayLink.h"

std::shared_ptr<MVAnimation> MVAnimation::animationWithBlock(Block block) {
    auto animation = std::make_shared<MVAnimation>(std::move(block));
    MVAnimationManager::sharedInstance()->addAnimation(animation);
    return animation;
}

void MVAnimation::stopAnimation() {
    isAnimating_ = false;
    // The block may hold the animation's owner, which may hold the animation.
    block_ = nullptr;
}

bool MVAnimation::isAnyAnimationRunning() {
    // Makes the shared manager if there is none; its link starts paused, giving false.
    return !MVAnimationManager::sharedInstance()->displayLink()->isPaused();
}

void MVAnimation::reset() {
    MVAnimationManager::reset();
}
