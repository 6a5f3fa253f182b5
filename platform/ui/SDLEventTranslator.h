#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/ui/TouchSynthesizer.h"

union SDL_Event;

namespace pf {

class Window;

// Turns a desktop window's SDL input into the toolkit's: the left mouse button is one finger,
// touch-screen fingers are touches, typed text and the backspace and return keys go to the first
// responder. SDL's mouse events that merely echo a touch screen are left out. Losing the input
// focus cancels the touches, as the system does.
class SDLEventTranslator {
public:
    // `pixelsPerPoint` relates SDL's window coordinates to the window's points.
    SDLEventTranslator(std::shared_ptr<Window> window, double pixelsPerPoint);

    // True when the event was for the toolkit and has been handed on.
    bool handle(const SDL_Event& event);

    static constexpr int MouseFinger = -1;

private:
    Point pointFromPixels(double x, double y) const;
    Point pointFromUnit(float x, float y) const;
    int fingerFor(std::int64_t sdlFinger);

    TouchSynthesizer touches_;
    double pixelsPerPoint_;
    std::map<std::int64_t, int> fingers_;
    int nextFinger_ = 1;
};

}  // namespace pf
