/*
 * Counts taps across several touch sequences. Touch-down records where each finger landed, moves
 * compare against that, and the lift of the last finger completes a tap, which either recognizes
 * the gesture or starts a timer for the next one. The per-tap state, starts_ and mostTouches_, is
 * cleared between taps, while taps_ and firstLocation_ carry over.
 */
#include "platform/ui/input/TapGestureRecognizer.h"

#include <algorithm>
#include <stdexcept>

namespace pf {

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::make(Action action) {
    auto r = std::make_shared<TapGestureRecognizer>();
    if (action) r->addAction(std::move(action));
    return r;
}

void TapGestureRecognizer::setNumberOfTapsRequired(int taps) {
    if (taps < 1) throw std::invalid_argument("A tap recognizer needs at least one tap");
    tapsRequired_ = taps;
}

void TapGestureRecognizer::setNumberOfTouchesRequired(int touches) {
    if (touches < 1) throw std::invalid_argument("A tap recognizer needs at least one touch");
    touchesRequired_ = touches;
}

void TapGestureRecognizer::touchesBegan(const TouchList& touches, Event*) {
    // The next tap came in time.
    cancelTimer();
    for (const auto& t : touches) {
        const Point p = t->windowLocation();
        // Set by the first finger of the first tap only; later taps are measured from here, not
        // from the tap before, so small offsets cannot add up.
        if (taps_ == 0 && starts_.empty()) firstLocation_ = p;
        if (taps_ > 0 && distance(p, firstLocation_) > MaximumTapDistance) return setState(State::Failed);
        starts_[t.get()] = p;
    }
    // Keeps the peak count, because fingers may land and lift one by one within a tap.
    mostTouches_ = std::max(mostTouches_, numberOfTouches());
    if (mostTouches_ > std::size_t(touchesRequired_)) setState(State::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches, Event*) {
    for (const auto& t : touches) {
        auto it = starts_.find(t.get());
        // Measured from the landing point, so two slides of 6 points the same way make 12 and
        // fail.
        if (it != starts_.end() && distance(t->windowLocation(), it->second) > AllowableMovement)
            return setState(State::Failed);
    }
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches, Event*) {
    // A finger can lift at a new location without a separate move, so the slide limit is checked
    // here too.
    touchesMoved(touches, nullptr);
    if (state() != State::Possible) return;
    // The lifted fingers still count until this call returns.
    if (numberOfTouches() > touches.size()) return;
    // Too many fingers failed at touch-down already, so this catches a tap made with too few.
    if (mostTouches_ != std::size_t(touchesRequired_)) return setState(State::Failed);
    ++taps_;
    mostTouches_ = 0;
    starts_.clear();
    if (taps_ >= tapsRequired_) return setState(State::Recognized);
    startTimer(MaximumTapInterval, [this] { setState(State::Failed); });
}

void TapGestureRecognizer::reset() {
    taps_ = 0;
    mostTouches_ = 0;
    starts_.clear();
}

}  // namespace pf
