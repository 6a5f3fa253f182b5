#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/ui/input/TouchSynthesizer.h"

union SDL_Event;

namespace pf {

class Timer;
class Window;

// Turns a desktop window's SDL input into the toolkit's: the left mouse button is one finger,
// touch-screen fingers are touches, typed text and the backspace, delete, return and arrow keys go
// to the first responder. SDL's mouse events that merely echo a touch screen are left out. Losing
// the input focus cancels the touches, as the system does.
//
// The wheel alone scrolls the innermost scroll view under the pointer that can move that way
// (vertically, or horizontally in one that scrolls only across), WheelScrollStep points a notch
// within its offset's range, as a desktop scrolls a list.
//
// A mouse has no second finger, so the wheel stands in for two: with Ctrl held, turning it puts
// two fingers down around the pointer and spreads them (away from the user) or closes them, a
// pinch; with Alt held it turns them about the pointer, a rotation (away from the user is
// clockwise). The fingers lift when the key is released, a button is pressed, or the wheel rests
// for WheelGestureTimeout seconds of the shared clock with no notch waiting to be read.
class SDLEventTranslator {
public:
    // `pixelsPerPoint` relates SDL's window coordinates to the window's points.
    SDLEventTranslator(std::shared_ptr<Window> window, double pixelsPerPoint);
    ~SDLEventTranslator();
    SDLEventTranslator(const SDLEventTranslator&) = delete;
    SDLEventTranslator& operator=(const SDLEventTranslator&) = delete;

    // True when the event was for the toolkit and has been handed on. `time`: when the event
    // happened on the shared clock, when the desktop said so; otherwise it counts as happening now.
    bool handle(const SDL_Event& event, std::optional<double> time = std::nullopt);
    // After each batch of events read from SDL: a pressed mouse or a finger that reported no
    // motion in it is resting (stationary), as on a touch screen.
    void endInputFrame() { touches_.endInputFrame(); }

    static constexpr int MouseFinger = -1;
    // The two fingers of the wheel.
    static constexpr int WheelFingers[2] = {-2, -3};
    // Distance of the wheel's fingers when they come down, in points.
    static constexpr double WheelFingerSpread = 100;
    // Per notch of the wheel: the spread's factor and the turn in radians.
    static constexpr double WheelPinchFactor = 1.1;
    static constexpr double WheelRotationStep = 0.2;
    // A notch's turn or spread reaches the fingers in moves of at most this many radians, or of at
    // most this factor: a finger turning the same way moves smoothly, and what follows the fingers
    // (a snap onto a quarter turn, say) sees a turn as it sees one made by hand.
    static constexpr double WheelRotationMove = 0.04;
    static constexpr double WheelPinchMove = 1.02;
    static constexpr double WheelGestureTimeout = 0.3;
    // Points that a notch of the plain wheel scrolls.
    static constexpr double WheelScrollStep = 40;

private:
    enum class WheelGesture { None, Pinch, Rotation };
    Point pointFromPixels(double x, double y) const;
    Point pointFromUnit(float x, float y) const;
    int fingerFor(std::int64_t sdlFinger);
    bool handleEvent(const SDL_Event& event);
    bool handleWheel(const SDL_Event& event);
    // A plain notch: scrolls the scroll view under the pointer; false when none can move.
    bool scrollWithWheel(Point at, double notches);
    void placeWheelFingers();
    // Moves the fingers from the present spread and angle to these, a small move at a time.
    void moveWheelFingersTo(double spread, double angle);
    void endWheelGesture();
    // Ends the wheel's gesture after WheelGestureTimeout seconds unless a notch is read meanwhile
    // or waits in the desktop's queue then.
    void restartWheelTimer();

    TouchSynthesizer touches_;
    double pixelsPerPoint_;
    std::map<std::int64_t, int> fingers_;
    int nextFinger_ = 1;
    std::uint16_t modifiers_ = 0;
    WheelGesture wheel_ = WheelGesture::None;
    Point wheelCentre_;
    double wheelSpread_ = WheelFingerSpread;
    double wheelAngle_ = 0;
    std::shared_ptr<Timer> wheelTimer_;
};

}  // namespace pf
