#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Object.h"

namespace pf {
class Clock;
class DisplayLink;
}
class MVAnimation;

// The owner of the running animations and of the one display link that drives them: on the main
// run loop in its common modes (so that animations go on while a touch is tracked), paused while
// the list is empty. The link runs on the clock in force when an animation is added: a manager
// made while a test's clock was installed follows the clock that replaced it. Main thread only, except that the shared manager is made safely against
// concurrent first calls.
class MVAnimationManager : public pf::Object {
public:
    static std::shared_ptr<MVAnimationManager> sharedInstance();
    // Invalidates the shared manager's display link and puts a new manager in its place.
    static void reset();

    MVAnimationManager() = default;
    ~MVAnimationManager() override;

    // Appends the animation unless it is in the list already, and lets the display link run.
    void addAnimation(const std::shared_ptr<MVAnimation>& animation);
    // One frame at the display link's timestamp: every animation in order, then the stopped ones
    // leave the list, and the link pauses when none is left. An animation started during the
    // frame joins at the next one.
    void animate(pf::DisplayLink& displayLink);

    const std::shared_ptr<pf::DisplayLink>& displayLink() const { return displayLink_; }
    const std::vector<std::shared_ptr<MVAnimation>>& animations() const { return animations_; }

private:
    static std::shared_ptr<MVAnimationManager> make();
    // (Re)makes the display link on the shared clock unless it already runs on it.
    void followSharedClock();

    std::shared_ptr<pf::DisplayLink> displayLink_;
    std::shared_ptr<pf::Clock> linkClock_;
    std::vector<std::shared_ptr<MVAnimation>> animations_;
};
