/*
 * Moves views by integrating the forces of a tree of behaviours on each display frame. Adding or
 * removing a behaviour, or setting a velocity, rebuilds the item list and resumes the display
 * link; each frame then calls step, which computes new centres and velocities, sets the centres,
 * runs the behaviours' actions, and pauses once everything rests. The counter changes_ tells step
 * whether a callout altered the setup meanwhile. The velocities live in items_ and not in the
 * views, so pointers into that list are good only until it is next rebuilt.
 */
#include "platform/ui/animation/DynamicAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/View.h"

namespace pf {

namespace {
// Beyond this a frame's gap is taken to be a stall (the process was stopped), not motion.
constexpr double kLongestFrame = 10;
// Animators that run (main thread only).
int running = 0;
}  // namespace

int DynamicAnimator::runningCount() {
    return running;
}

std::shared_ptr<DynamicAnimator> DynamicAnimator::make(const std::shared_ptr<View>& referenceView) {
    return std::make_shared<DynamicAnimator>(referenceView);
}

DynamicAnimator::DynamicAnimator(const std::shared_ptr<View>& referenceView) : reference_(referenceView) {}

// An animator that is already paused has left the count, so only a running one is taken off. The
// behaviours may outlive the animator and must not keep a pointer to it.
DynamicAnimator::~DynamicAnimator() {
    if (running_) --running;
    if (link_) link_->invalidate();
    for (auto& b : behaviors_) b->setAnimator(nullptr);
}

// Visits parents before children and siblings in order; pushing in reverse makes the stack pop
// them that way. The stack holds raw pointers, so f must not add or remove behaviours.
template <class F>
void DynamicAnimator::forEachBehavior(F&& f) const {
    std::vector<const DynamicBehavior*> stack;
    for (auto it = behaviors_.rbegin(); it != behaviors_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const DynamicBehavior* b = stack.back();
        stack.pop_back();
        f(*b);
        const auto& children = b->childBehaviors();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
}

void DynamicAnimator::addBehavior(const std::shared_ptr<DynamicBehavior>& behavior) {
    if (!behavior) return;
    if (std::find(behaviors_.begin(), behaviors_.end(), behavior) != behaviors_.end()) return;
    // A behaviour belongs to one animator at a time. The caller's shared pointer keeps it alive
    // while the other animator lets go of it.
    if (auto* other = behavior->dynamicAnimator(); other && other != this) other->removeBehavior(behavior.get());
    behaviors_.push_back(behavior);
    behavior->setAnimator(this);
    behaviorsChanged();
}

// Does not pause when the last item goes: the next step finds nothing moving and pauses then.
void DynamicAnimator::removeBehavior(const DynamicBehavior* behavior) {
    auto it = std::find_if(behaviors_.begin(), behaviors_.end(), [&](auto& b) { return b.get() == behavior; });
    if (it == behaviors_.end()) return;
    (*it)->setAnimator(nullptr);
    behaviors_.erase(it);
    behaviorsChanged();
}

void DynamicAnimator::removeAllBehaviors() {
    ++changes_;
    for (auto& b : behaviors_) b->setAnimator(nullptr);
    behaviors_.clear();
    items_.clear();
    pause();
}

// An expired view locks to null and so matches no item, even if a new view has taken its address.
DynamicAnimator::ItemState* DynamicAnimator::stateOf(const View& item) {
    for (auto& s : items_)
        if (s.view.lock().get() == &item) return &s;
    return nullptr;
}

Point DynamicAnimator::velocityOf(const View& item) const {
    for (const auto& s : items_)
        if (s.view.lock().get() == &item) return {s.vx, s.vy};
    return {0, 0};
}

void DynamicAnimator::setVelocityOf(const View& item, Point velocity) {
    ++changes_;
    // Refreshed first, so that a view just added to a behaviour has a state to write to. A view
    // that no behaviour holds is ignored.
    collectItems();
    if (auto* s = stateOf(item)) {
        s->vx = velocity.x;
        s->vy = velocity.y;
        resume();
    }
}

// Gives a view held by several behaviours a single state. Known views keep their velocity, and
// views no longer held lose theirs. The new list is built apart because stateOf still reads the
// old one.
void DynamicAnimator::collectItems() {
    std::vector<ItemState> next;
    forEachBehavior([&](const DynamicBehavior& b) {
        for (auto& item : b.items()) {
            if (std::any_of(next.begin(), next.end(), [&](auto& s) { return s.view.lock() == item; })) continue;
            ItemState* old = stateOf(*item);
            next.push_back(old ? *old : ItemState{item});
        }
    });
    items_ = std::move(next);
}

void DynamicAnimator::behaviorsChanged() {
    ++changes_;
    collectItems();
    if (!items_.empty()) resume();
}

void DynamicAnimator::resume() {
    if (running_) return;
    running_ = true;
    ++running;
    // Restarting the time here keeps the paused stretch out of the next step.
    lastTime_ = Clock::shared()->now();
    auto clock = Clock::shared();
    // The link is reused between pauses, but rebuilt when the shared clock has been replaced, as
    // it would otherwise run on the old one.
    if (!link_ || linkClock_ != clock) {
        if (link_) link_->invalidate();
        // A weak pointer keeps the link from holding the animator alive. shared_from_this requires
        // the animator to be owned by a shared pointer, as make provides.
        std::weak_ptr<DynamicAnimator> weak = std::static_pointer_cast<DynamicAnimator>(shared_from_this());
        link_ = DisplayLink::make(
            [weak](DisplayLink&) {
                if (auto animator = weak.lock()) animator->step();
            },
            clock);
        linkClock_ = clock;
        link_->addToRunLoop(RunLoop::main(), RunLoop::CommonModes);
    }
    link_->setPaused(false);
    // Called last, with the state already settled, so a delegate may call pause or resume from
    // here.
    if (auto d = delegate_.lock()) d->dynamicAnimatorWillResume(*this);
}

void DynamicAnimator::pause() {
    if (!running_) return;
    running_ = false;
    --running;
    if (link_) link_->setPaused(true);
    if (auto d = delegate_.lock()) d->dynamicAnimatorDidPause(*this);
}

void DynamicAnimator::step() {
    if (!running_) return;
    const double now = Clock::shared()->now();
    double span = now - lastTime_;
    lastTime_ = now;
    // lastTime_ has already moved, so a clock that was set back is followed from its new time
    // without moving anything.
    if (span <= 0) return;
    span = std::min(span, kLongestFrame);
    collectItems();

    // Holds each view strongly for the whole step, since callouts could drop the last other
    // reference. state points into items_, which must not be rebuilt until the pointers are
    // cleared below.
    struct Moving {
        std::shared_ptr<View> view;
        ItemState* state;
        double x, y, damping;
    };
    std::vector<Moving> moving;
    for (auto& s : items_) {
        auto view = s.view.lock();
        if (!view) continue;
        double damping = 0;
        // Resistance adds up over all behaviours and is read once per frame, not at every substep.
        forEachBehavior([&](const DynamicBehavior& b) { damping += b.damping(*view); });
        moving.push_back({view, &s, view->center().x, view->center().y, damping});
    }
    // The most damped item sets the step count for all, keeping dt · damping at or below 0.5: a
    // span of 0.5 s with a damping of 10 needs at least 10 steps of 0.05 s.
    double strongest = 0;
    for (auto& m : moving) strongest = std::max(strongest, m.damping);
    // Steps short enough for the strongest resistance too, so that the integration stays stable.
    const int steps = std::max({1, int(std::lround(span / StepDuration)), int(std::ceil(span * strongest / 0.5))});
    const double dt = span / steps;
    for (auto& m : moving) {
        // Fourth-order Runge-Kutta on (position, velocity): the forces are smooth, and the end
        // state should not drift from the exact motion by more than a hair.
        auto derivative = [&](double x, double y, double vx, double vy, double& ax, double& ay) {
            ax = ay = 0;
            // The trial position is passed in because the view's own centre stays at the old place
            // until all items are done.
            forEachBehavior([&](const DynamicBehavior& b) { b.accelerate(*m.view, x, y, vx, vy, ax, ay); });
            ax -= m.damping * vx;
            ay -= m.damping * vy;
        };
        double x = m.x, y = m.y, vx = m.state->vx, vy = m.state->vy;
        for (int i = 0; i < steps; ++i) {
            double a1x, a1y, a2x, a2y, a3x, a3y, a4x, a4y;
            // Samples the slope at the start, twice at the middle and at the end, then weights
            // them 1, 2, 2, 1. From rest with a constant acceleration of 10 and dt = 0.1, this
            // gives a velocity of 1 and a distance of 0.05.
            derivative(x, y, vx, vy, a1x, a1y);
            const double x2 = x + vx * dt / 2, y2 = y + vy * dt / 2, vx2 = vx + a1x * dt / 2, vy2 = vy + a1y * dt / 2;
            derivative(x2, y2, vx2, vy2, a2x, a2y);
            const double x3 = x + vx2 * dt / 2, y3 = y + vy2 * dt / 2, vx3 = vx + a2x * dt / 2, vy3 = vy + a2y * dt / 2;
            derivative(x3, y3, vx3, vy3, a3x, a3y);
            const double x4 = x + vx3 * dt, y4 = y + vy3 * dt, vx4 = vx + a3x * dt, vy4 = vy + a3y * dt;
            derivative(x4, y4, vx4, vy4, a4x, a4y);
            x += dt / 6 * (vx + 2 * vx2 + 2 * vx3 + vx4);
            y += dt / 6 * (vy + 2 * vy2 + 2 * vy3 + vy4);
            vx += dt / 6 * (a1x + 2 * a2x + 2 * a3x + a4x);
            vy += dt / 6 * (a1y + 2 * a2y + 2 * a3y + a4y);
        }
        m.x = x;
        m.y = y;
        m.state->vx = vx;
        m.state->vy = vy;
    }
    elapsed_ += span;

    // Every item's state is settled before any centre is set: setting a centre calls out (views,
    // their delegates) and may remove behaviours, which drops the item states `moving` points to.
    bool resting = true;
    for (auto& m : moving) {
        double rx = 0, ry = 0;
        bool held = false;
        // The first behaviour that names a resting point wins, as the rest are not asked once held
        // is true. An item without one is judged by speed alone.
        forEachBehavior([&](const DynamicBehavior& b) { held = held || b.restingPoint(*m.view, rx, ry); });
        const double speed = std::hypot(m.state->vx, m.state->vy);
        if (speed >= RestingSpeed || (held && std::hypot(rx - m.x, ry - m.y) >= RestingDistance)) resting = false;
    }
    // Rest is shared: one moving item keeps them all going. Once all are slow and near enough,
    // each held item is put exactly on its resting point, closing the last small gap.
    if (resting) {
        for (auto& m : moving) {
            double rx = 0, ry = 0;
            bool held = false;
            forEachBehavior([&](const DynamicBehavior& b) { held = held || b.restingPoint(*m.view, rx, ry); });
            if (held) {
                m.x = rx;
                m.y = ry;
            }
            m.state->vx = m.state->vy = 0;
        }
    }
    // From here on only the local positions and views are used, as the item states may disappear.
    for (auto& m : moving) m.state = nullptr;
    // Taken before the first callout, so that changes made by centre setters as well as by actions
    // are noticed.
    const std::uint64_t changesBefore = changes_;
    for (auto& m : moving) m.view->setCenter({m.x, m.y});
    // Actions are copied before any runs, because one may alter the tree being walked. An action
    // still runs in this frame if an earlier one removed its behaviour.
    std::vector<std::function<void()>> actions;
    forEachBehavior([&](const DynamicBehavior& b) {
        if (b.action()) actions.push_back(b.action());
    });
    for (auto& action : actions) action();
    // Behaviours or velocities changed from a callout start motion that this rest must not stop.
    if (resting && changes_ == changesBefore) pause();
}

}  // namespace pf
