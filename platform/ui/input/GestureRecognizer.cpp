/*
 * Keeps a recognizer's settings, actions, touches and single timer, and leaves decisions about its
 * state to GestureDispatcher. setState hands a request to the dispatcher, which writes state_ and
 * calls back into sendActions and, later, resetToPossible. touches_ holds the fingers followed now
 * and feeds the centroid, while sequence_ also remembers lifted and ignored ones until the reset.
 */
#include "platform/ui/input/GestureRecognizer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/input/GestureDispatcher.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace pf {

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::~GestureRecognizer() {
    if (timer_) timer_->invalidate();
}

std::shared_ptr<View> GestureRecognizer::view() const {
    if (!view_) return nullptr;
    // Empty only while the view is still being made.
    return std::static_pointer_cast<View>(view_->weak_from_this().lock());
}

GestureRecognizer::ActionId GestureRecognizer::addTarget(const std::shared_ptr<Object>& target, Action action) {
    const ActionId id = nextId_++;
    // hasTarget tells an action without a target from one whose target has died, and the stored
    // address lets removeTarget compare even then.
    actions_.push_back({id, target != nullptr, target, target.get(), std::move(action)});
    return id;
}

void GestureRecognizer::removeTarget(const Object* target) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                  [&](const Registration& r) { return r.hasTarget && r.targetAddress == target; }),
                   actions_.end());
}

void GestureRecognizer::removeAction(ActionId id) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](const Registration& r) { return r.id == id; }),
                   actions_.end());
}

void GestureRecognizer::sendActions() {
    // Actions may change the list or drop the last reference to the recognizer.
    auto keep = shared_from_this();
    // Because this is a copy, an action removed by an earlier one still runs this time, and one
    // added now waits for the next.
    const auto registered = actions_;
    for (const auto& r : registered) {
        std::shared_ptr<Object> target;
        if (r.hasTarget) {
            target = r.target.lock();
            if (!target) continue;
        }
        if (r.action) r.action(*this);
    }
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Written before detach, whose flushDelayed must already see the recognizer as disabled.
    enabled_ = enabled;
    if (!enabled) GestureDispatcher::shared().detach(*this);
}

void GestureRecognizer::setDelaysTouchesBegan(bool delays) {
    const bool released = delaysTouchesBegan_ && !delays;
    // The flag changes before the flush, which reads it through holds().
    delaysTouchesBegan_ = delays;
    if (released) GestureDispatcher::shared().flushDelayed();
}

void GestureRecognizer::setDelaysTouchesEnded(bool delays) {
    const bool released = delaysTouchesEnded_ && !delays;
    delaysTouchesEnded_ = delays;
    if (released) GestureDispatcher::shared().flushDelayed();
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    // Requiring itself would leave the recognizer pending on its own Possible state.
    if (!other || other.get() == this) return;
    for (const auto& w : requiredToFail_)
        if (w.lock() == other) return;
    requiredToFail_.push_back(other);
}

void GestureRecognizer::setState(State state) {
    GestureDispatcher::shared().transition(*this, state);
}

bool GestureRecognizer::isTerminal() const {
    return state_ == State::Ended || state_ == State::Cancelled || state_ == State::Failed;
}

// Runs after the dispatcher has taken the recognizer out of participants_; the empty sequence_
// lets beginTouch register it again. reset() comes last, so a subclass finds the state already
// Possible.
void GestureRecognizer::resetToPossible() {
    cancelTimer();
    state_ = State::Possible;
    pending_.reset();
    touches_.clear();
    sequence_.clear();
    reset();
}

// Each delegate gets its own recognizer as the first argument. One yes is enough, and the second
// delegate is then not asked.
bool GestureRecognizer::canRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b) {
    if (auto d = a.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(a, b)) return true;
    if (auto d = b.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(b, a)) return true;
    return false;
}

void GestureRecognizer::touchesCancelled(const TouchList&, Event*) {
    if (state_ == State::Began || state_ == State::Changed)
        setState(State::Cancelled);
    else if (state_ == State::Possible)
        setState(State::Failed);
}

Point GestureRecognizer::centroid() const {
    // Avoids a division by zero. With touches at (0, 0) and (10, 4) the mean below is (5, 2).
    if (touches_.empty()) return lastLocation_;
    Point sum;
    for (const auto& t : touches_) sum = sum + t->windowLocation();
    return sum * (1.0 / double(touches_.size()));
}

namespace {
Point fromWindow(Point p, const View* view, const std::weak_ptr<Window>& window) {
    auto w = window.lock();
    // Without a view, or once the window is gone, the point stays in window coordinates.
    if (!view || !w) return p;
    return view->convertPointFromView(p, w.get());
}
}  // namespace

Point GestureRecognizer::locationInView(const View* view) const {
    return fromWindow(centroid(), view, window_);
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
    if (index >= touches_.size()) throw std::out_of_range("GestureRecognizer: no touch at that index");
    return touches_[index]->locationInView(view);
}

// sequence_ keeps the touch, so the recognizer still competes for it although later events no
// longer report it here.
void GestureRecognizer::ignoreTouch(const Touch& touch) {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [&](const auto& t) { return t.get() == &touch; }),
                   touches_.end());
}

void GestureRecognizer::startTimer(double seconds, std::function<void()> fired) {
    cancelTimer();
    std::weak_ptr<GestureRecognizer> weak = std::static_pointer_cast<GestureRecognizer>(shared_from_this());
    // Holds the recognizer weakly, so a running timer does not keep it alive. A timer that was
    // replaced in the meantime no longer equals timer_ and does nothing.
    timer_ = Timer::make(seconds, false, [weak, fired = std::move(fired)](Timer& timer) {
        auto self = weak.lock();
        if (!self || self->timer_.get() != &timer) return;
        // Cleared before the callback, which may start the next timer.
        self->timer_.reset();
        fired();
    });
    // Common modes: a gesture's timing goes on while touches are tracked.
    RunLoop::main()->addTimer(timer_, RunLoop::CommonModes);
}

void GestureRecognizer::cancelTimer() {
    if (!timer_) return;
    auto timer = std::move(timer_);
    timer->invalidate();
}

}  // namespace pf
