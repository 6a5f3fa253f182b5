/*
 * Sorts SDL events by type, converts their positions to window points and passes them to the touch
 * synthesizer or the first responder. Mouse positions are divided by the pixel ratio, while finger
 * positions are fractions of the window's bounds. Fingers are numbered on touch-down and forgotten
 * on release or loss of focus, so later events for an unknown finger are declined.
 */
#include "platform/ui/SDLEventTranslator.h"

#include <SDL2/SDL.h>

#include "platform/ui/Responder.h"
#include "platform/ui/Window.h"

namespace pf {

// A ratio that is zero, negative or NaN becomes 1, so the divisions in pointFromPixels stay
// defined.
SDLEventTranslator::SDLEventTranslator(std::shared_ptr<Window> window, double pixelsPerPoint)
    : touches_(std::move(window)), pixelsPerPoint_(pixelsPerPoint > 0 ? pixelsPerPoint : 1) {}

Point SDLEventTranslator::pointFromPixels(double x, double y) const {
    return {x / pixelsPerPoint_, y / pixelsPerPoint_};
}

// In a window 400 points wide with its origin at 0, x = 0.5 gives 200. Once the window is gone the
// bounds are the zero rectangle.
Point SDLEventTranslator::pointFromUnit(float x, float y) const {
    auto window = touches_.window();
    const Rect b = window ? window->bounds() : Rect::zero();
    return {b.minX() + x * b.width(), b.minY() + y * b.height()};
}

// Numbers count up from 1, so they never meet MouseFinger (-1), and a finger already in the map
// keeps its number.
int SDLEventTranslator::fingerFor(std::int64_t sdlFinger) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    return fingers_[sdlFinger] = nextFinger_++;
}

bool SDLEventTranslator::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            touches_.touchDown(MouseFinger, pointFromPixels(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEMOTION:
            // Motion without the button held is hovering, which has no touch counterpart.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !touches_.isDown(MouseFinger)) return false;
            touches_.touchMove(MouseFinger, pointFromPixels(e.motion.x, e.motion.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !touches_.isDown(MouseFinger))
                return false;
            touches_.touchUp(MouseFinger, pointFromPixels(e.button.x, e.button.y));
            return true;
        case SDL_FINGERDOWN:
            touches_.touchDown(fingerFor(e.tfinger.fingerId), pointFromUnit(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERMOTION: {
            // Looked up with find, not fingerFor, so that a stray motion cannot enter a finger
            // that never came down.
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) return false;
            touches_.touchMove(it->second, pointFromUnit(e.tfinger.x, e.tfinger.y));
            return true;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) return false;
            touches_.touchUp(it->second, pointFromUnit(e.tfinger.x, e.tfinger.y));
            // Erased only after touchUp has used the number; the next press gets a fresh one even
            // if SDL reuses its id.
            fingers_.erase(it);
            return true;
        }
        case SDL_TEXTINPUT:
            if (auto responder = Responder::firstResponder()) {
                responder->insertText(e.text.text);
                return true;
            }
            return false;
        case SDL_KEYDOWN: {
            auto responder = Responder::firstResponder();
            if (!responder) return false;
            // Only keys that SDL does not report as text input are handled here; taking character
            // keys too would insert them twice.
            const auto key = e.key.keysym.sym;
            if (key == SDLK_BACKSPACE) {
                responder->deleteBackward();
                return true;
            }
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                responder->insertText("\n");
                return true;
            }
            return false;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                touches_.cancelAll();
                // Fingers still resting on the screen are ignored from here until they come down
                // again.
                fingers_.clear();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace pf
