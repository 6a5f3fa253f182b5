#include "platform/ui/input/PanGestureRecognizer.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

// Window coordinates to the view's, through the touches' window.
Point toView(Point p, const View* view, const std::shared_ptr<Window>& window) {
    if (!view || !window) return p;
    return view->convertPointFromView(p, window.get());
}

Point toWindow(Point p, const View* view, const std::shared_ptr<Window>& window) {
    if (!view || !window) return p;
    return view->convertPointToView(p, window.get());
}

}  // namespace

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::make(Action action) {
    auto r = std::make_shared<PanGestureRecognizer>();
    if (action) r->addAction(std::move(action));
    return r;
}

void PanGestureRecognizer::setMinimumNumberOfTouches(std::size_t touches) {
    if (touches < 1) throw std::invalid_argument("A pan needs at least one touch");
    minimumTouches_ = touches;
}

void PanGestureRecognizer::setMaximumNumberOfTouches(std::size_t touches) {
    if (touches < 1) throw std::invalid_argument("A pan needs at least one touch");
    maximumTouches_ = touches;
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    auto window = touchWindow();
    const Point c = centroid();
    return toView(c, view, window) - toView(start_, view, window);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    auto window = touchWindow();
    const Point c = centroid();
    start_ = toWindow(toView(c, view, window) - translation, view, window);
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    if (samples_.size() < 2) return {};
    const Sample& last = samples_.back();
    // Back from the last sample over the window, but only as far as the finger kept its latest
    // direction: a flick that turns the finger round is measured from the turn, not averaged with
    // the movement before it.
    const Sample* first = &last;
    Point heading;
    for (auto it = std::next(samples_.rbegin()); it != samples_.rend(); ++it) {
        if (last.time - it->time > VelocityWindow) break;
        const Point step = first->location - it->location;
        if (heading.x * step.x + heading.y * step.y < 0) break;
        if (heading.x == 0 && heading.y == 0) heading = step;
        first = &*it;
    }
    const double dt = last.time - first->time;
    if (!(dt > 0)) return {};
    const Point v = (last.location - first->location) * (1.0 / dt);
    auto window = touchWindow();
    return toView(last.location + v, view, window) - toView(last.location, view, window);
}

void PanGestureRecognizer::followCentroid(Point centroid) {
    const Point shift = centroid - lastCentroid_;
    start_ = start_ + shift;
    for (Sample& s : samples_) s.location = s.location + shift;
    lastCentroid_ = centroid;
}

void PanGestureRecognizer::sample(double time, Point location) {
    samples_.push_back({time, location});
    // Samples older than the window are needed only as the one just before it.
    while (samples_.size() > 2 && time - samples_[1].time > VelocityWindow) samples_.pop_front();
}

void PanGestureRecognizer::touchesBegan(const TouchList& touches, Event*) {
    if (state() != State::Possible && numberOfTouches() > maximumTouches_) {
        for (const auto& t : touches) ignoreTouch(*t);
        return;
    }
    if (!started_) {
        started_ = true;
        start_ = lastCentroid_ = centroid();
        samples_.clear();
        sample(touches.front()->timestamp(), start_);
    } else {
        followCentroid(centroid());
    }
    if (state() == State::Possible && numberOfTouches() > maximumTouches_) setState(State::Failed);
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches, Event*) {
    const Point c = centroid();
    sample(touches.front()->timestamp(), c);
    lastCentroid_ = c;
    if (state() != State::Possible) return setState(State::Changed);
    const std::size_t n = numberOfTouches();
    if (n < minimumTouches_ || n > maximumTouches_) return;
    if (distance(c, start_) <= Hysteresis) return;
    if (!mayBeginWithTranslation(c - start_)) return setState(State::Failed);
    setState(State::Began);
}

void PanGestureRecognizer::touchesEnded(const TouchList& ended, Event*) {
    TouchList remaining;
    for (const auto& t : touches())
        if (std::find(ended.begin(), ended.end(), t) == ended.end()) remaining.push_back(t);
    if (remaining.empty()) {
        // The last position counts towards the velocity (a finger held still before lifting ends
        // with none).
        sample(ended.front()->timestamp(), centroid());
        setState(state() == State::Possible ? State::Failed : State::Ended);
        return;
    }
    // The lifted fingers' last moves count; the centroid's jump to the others does not.
    lastCentroid_ = centroid();
    Point sum;
    for (const auto& t : remaining) sum = sum + t->windowLocation();
    followCentroid(sum * (1.0 / double(remaining.size())));
}

void PanGestureRecognizer::reset() {
    started_ = false;
    samples_.clear();
    start_ = lastCentroid_ = Point{};
}

}  // namespace pf
