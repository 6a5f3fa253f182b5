#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/ui/input/Touch.h"

namespace pf {

class Window;

// Makes touches and sends them to a window as a touch screen would: each call is one event with
// every finger that is down, the changed ones in their new phase and the others stationary.
// Fingers are named by numbers of the caller's choice; locations are window coordinates;
// timestamps are the shared clock's time, now or the time the caller says the event happened. A finger that comes down within 0.35 s of the last tap
// ending and within 44 points of it counts one more tap. Tests script touches with it, and the
// desktop's mouse and touch input go through it.
class TouchSynthesizer {
public:
    static constexpr double DefaultRadius = 20;
    static constexpr double DefaultRadiusTolerance = 5;
    static constexpr double MultiTapInterval = 0.35;
    static constexpr double MultiTapDistance = 44;

    explicit TouchSynthesizer(std::shared_ptr<Window> window);

    // A finger comes down (a finger that is down already is lifted first).
    std::shared_ptr<Touch> touchDown(int finger, Point location, double radius = DefaultRadius,
                                     double radiusTolerance = DefaultRadiusTolerance);
    // Several fingers come down in one event.
    TouchList touchesDown(const std::vector<std::pair<int, Point>>& fingers);
    // A finger moves; nothing happens for a finger that is not down.
    void touchMove(int finger, Point location);
    void touchesMove(const std::vector<std::pair<int, Point>>& fingers);
    // A finger lifts, where it is or after moving to `location` in the same event.
    void touchUp(int finger, std::optional<Point> location = std::nullopt);
    void touchesUp(const std::vector<int>& fingers);
    // The system takes the touches away (an incoming call, a gesture of the system).
    void cancel(int finger);
    void cancelAll();

    // A finger down and up at the point.
    void tap(Point location);

    // The end of one frame of input: fingers that are down and did not change during it rest, and
    // read as stationary until they change again. No event is sent, since nothing changed; a
    // finger held still on a touch screen reads the same way.
    void endInputFrame();

    // The time on the shared clock at which the following events happened, when the caller knows
    // it (the desktop stamps its pointer's input); none: the time they are sent.
    void setEventTime(std::optional<double> time) { eventTime_ = time; }

    bool isDown(int finger) const { return down_.count(finger) > 0; }
    std::shared_ptr<Touch> touch(int finger) const;
    // The window, while it lives (the synthesizer does not keep it alive).
    std::shared_ptr<Window> window() const { return window_.lock(); }

private:
    void send(const std::vector<std::shared_ptr<Touch>>& changed);
    void finish(const std::vector<int>& fingers, TouchPhase phase, std::optional<Point> location);
    int nextTapCount(Point location, double now);
    double now() const;

    std::weak_ptr<Window> window_;
    std::map<int, std::shared_ptr<Touch>> down_;
    std::set<int> changedInFrame_;
    std::optional<Point> lastTapLocation_;
    double lastTapTime_ = 0;
    int lastTapCount_ = 0;
    std::optional<double> eventTime_;
};

}  // namespace pf
