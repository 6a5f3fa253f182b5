#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/runtime/Object.h"
#include "platform/ui/animation/DynamicBehavior.h"

namespace pf {

class Clock;
class DisplayLink;
class DynamicAnimator;
class View;

// Told when an animator starts moving its items again and when they have all come to rest.
class DynamicAnimatorDelegate {
public:
    virtual ~DynamicAnimatorDelegate() = default;
    virtual void dynamicAnimatorWillResume(DynamicAnimator&) {}
    virtual void dynamicAnimatorDidPause(DynamicAnimator&) {}
};

// Runs physics behaviours on the centres of views (the reference view's subviews), integrated on
// the shared clock in steps of StepDuration at every frame of its display link, so that a test
// that advances a manual clock moves the items exactly as time would. When every item is slower
// than RestingSpeed and within RestingDistance of the point its behaviours hold it at, the items
// are put on those points, stop, and the animator pauses until a behaviour or a velocity changes.
class DynamicAnimator : public Object {
public:
    static constexpr double StepDuration = 1.0 / 240;
    static constexpr double RestingSpeed = 0.5;     // points per second
    static constexpr double RestingDistance = 0.5;  // points

    static std::shared_ptr<DynamicAnimator> make(const std::shared_ptr<View>& referenceView);
    explicit DynamicAnimator(const std::shared_ptr<View>& referenceView);
    ~DynamicAnimator() override;

    std::shared_ptr<View> referenceView() const { return reference_.lock(); }
    const std::vector<std::shared_ptr<DynamicBehavior>>& behaviors() const { return behaviors_; }
    void addBehavior(const std::shared_ptr<DynamicBehavior>& behavior);
    void removeBehavior(const DynamicBehavior* behavior);
    void removeAllBehaviors();

    bool isRunning() const { return running_; }
    // How many animators of the process are moving their items now (on the main thread).
    static int runningCount();
    // Seconds of motion since the animator was made.
    double elapsedTime() const { return elapsed_; }

    std::shared_ptr<DynamicAnimatorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<DynamicAnimatorDelegate>& delegate) { delegate_ = delegate; }

    // An item's velocity (points per second); setting one wakes the animator.
    Point velocityOf(const View& item) const;
    void setVelocityOf(const View& item, Point velocity);

    // Integrates up to the clock's current time (the display link calls it at each frame).
    void step();

private:
    friend class DynamicBehavior;
    struct ItemState {
        std::weak_ptr<View> view;
        double vx = 0, vy = 0;
    };
    void behaviorsChanged();
    void resume();
    void pause();
    void collectItems();
    ItemState* stateOf(const View& item);
    template <class F>
    void forEachBehavior(F&& f) const;

    std::weak_ptr<View> reference_;
    std::vector<std::shared_ptr<DynamicBehavior>> behaviors_;
    std::vector<ItemState> items_;
    std::weak_ptr<DynamicAnimatorDelegate> delegate_;
    std::shared_ptr<DisplayLink> link_;
    std::shared_ptr<Clock> linkClock_;
    bool running_ = false;
    // Counts changes of behaviours and velocities, so that a step can tell whether its callouts made any.
    std::uint64_t changes_ = 0;
    double lastTime_ = 0;
    double elapsed_ = 0;
};

}  // namespace pf
