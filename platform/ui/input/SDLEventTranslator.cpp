/*
 * Turns SDL events into touches, scrolling and text editing. handle() sets the event time around
 * handleEvent(), which sends the left mouse button and real fingers to touches_ and keys and text
 * to the first responder. A plain wheel scrolls a view under the pointer directly, while with Ctrl
 * or Alt held it plays two fingers that pinch or rotate. Those two stay down between notches, so
 * something else has to end them: a timeout, the modifier's release, a mouse button, a plain notch
 * or the loss of focus.
 */
#include "platform/ui/input/SDLEventTranslator.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/containers/ScrollView.h"
#include "platform/ui/views/Responder.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

// Key events report the modifiers as they stand after the key; this makes the key's own count
// whatever the system's habit.
std::uint16_t modifierOfKey(SDL_Keycode key) {
    // Left and right keys have bits of their own, so letting go of one Ctrl while the other is
    // held keeps KMOD_CTRL matched.
    switch (key) {
        case SDLK_LCTRL:
            return KMOD_LCTRL;
        case SDLK_RCTRL:
            return KMOD_RCTRL;
        case SDLK_LALT:
            return KMOD_LALT;
        case SDLK_RALT:
            return KMOD_RALT;
        default:
            return 0;
    }
}

}  // namespace

// A scale that is zero, negative or NaN becomes 1, so the division in pointFromPixels() is always
// defined.
SDLEventTranslator::SDLEventTranslator(std::shared_ptr<Window> window, double pixelsPerPoint)
    : touches_(std::move(window)), pixelsPerPoint_(pixelsPerPoint > 0 ? pixelsPerPoint : 1) {}

SDLEventTranslator::~SDLEventTranslator() {
    // The timer's callback holds a bare this and must not fire after destruction.
    if (wheelTimer_) wheelTimer_->invalidate();
}

// Puts the two fingers opposite each other about the centre: a spread of 80 at angle 0 around
// (100, 100) gives (60, 100) and (140, 100). Both go down, move and lift together, so asking about
// the first is enough.
void SDLEventTranslator::placeWheelFingers() {
    const Point half{std::cos(wheelAngle_) * wheelSpread_ / 2, std::sin(wheelAngle_) * wheelSpread_ / 2};
    const Point a = wheelCentre_ - half, b = wheelCentre_ + half;
    if (touches_.isDown(WheelFingers[0]))
        touches_.touchesMove({{WheelFingers[0], a}, {WheelFingers[1], b}});
    else
        touches_.touchesDown({{WheelFingers[0], a}, {WheelFingers[1], b}});
}

void SDLEventTranslator::moveWheelFingersTo(double spread, double angle) {
    const double fromSpread = wheelSpread_, fromAngle = wheelAngle_;
    const double turn = std::abs(angle - fromAngle) / WheelRotationMove;
    // The logarithm makes doubling and halving the spread count the same.
    const double stretch = std::abs(std::log(spread / fromSpread)) / std::log(WheelPinchMove);
    // Whole moves only, at least one; a wheel spun very fast is cut into no more than 256.
    const int moves = std::clamp(int(std::ceil(std::max(turn, stretch) - 1e-9)), 1, 256);
    for (int i = 1; i <= moves; ++i) {
        const double t = double(i) / moves;
        // Equal ratios rather than equal distances: 100 to 400 in two moves passes through 200.
        // Each position is worked out from the start, so errors do not add up.
        wheelSpread_ = fromSpread * std::pow(spread / fromSpread, t);
        wheelAngle_ = fromAngle + (angle - fromAngle) * t;
        placeWheelFingers();
    }
}

void SDLEventTranslator::endWheelGesture() {
    if (wheelTimer_) {
        wheelTimer_->invalidate();
        wheelTimer_.reset();
    }
    if (wheel_ == WheelGesture::None) return;
    // Cleared before the fingers lift, so a call back into here from a gesture's handler finds
    // nothing left to end.
    wheel_ = WheelGesture::None;
    touches_.touchesUp({WheelFingers[0], WheelFingers[1]});
}

bool SDLEventTranslator::handleWheel(const SDL_Event& e) {
    WheelGesture wanted = WheelGesture::None;
    if (modifiers_ & KMOD_CTRL)
        wanted = WheelGesture::Pinch;
    else if (modifiers_ & KMOD_ALT)
        wanted = WheelGesture::Rotation;
    // A drag with the mouse is under way, and the wheel is ignored until the button is released.
    if (touches_.isDown(MouseFinger)) return false;
    if (wanted == WheelGesture::None) {
        endWheelGesture();
        // The precise value carries fractions of a notch; the whole count serves when it is 0.
        double notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        return notches != 0 && scrollWithWheel(pointFromPixels(e.wheel.mouseX, e.wheel.mouseY), notches);
    }
    // Changing between pinch and rotation lifts the old pair first. The centre is taken from the
    // first notch and stays there even if the pointer moves on. The fingers land at the starting
    // spread before any movement, which gives the recognizers a position to measure from.
    if (wanted != wheel_) {
        endWheelGesture();
        wheel_ = wanted;
        wheelCentre_ = pointFromPixels(e.wheel.mouseX, e.wheel.mouseY);
        wheelSpread_ = WheelFingerSpread;
        wheelAngle_ = 0;
        placeWheelFingers();
    }
    // Away from the user is positive, whichever way the system reports it.
    double notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // Pinch notches multiply the spread, so two away and two back return to where it began;
    // rotation notches add to the angle.
    if (wheel_ == WheelGesture::Pinch)
        moveWheelFingersTo(wheelSpread_ * std::pow(WheelPinchFactor, notches), wheelAngle_);
    else
        moveWheelFingersTo(wheelSpread_, wheelAngle_ + WheelRotationStep * notches);
    restartWheelTimer();
    return true;
}

bool SDLEventTranslator::scrollWithWheel(Point at, double notches) {
    auto window = touches_.window();
    if (!window) return false;
    // Away from the user the content moves down: the offset goes back towards the start.
    const double step = -notches * WheelScrollStep;
    // Goes from the innermost view under the pointer outwards until a scroll view can move.
    for (std::shared_ptr<View> view = window->hitTest(at, nullptr); view; view = view->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(view);
        if (!scroll || !scroll->isScrollEnabled() || scroll->isHidden()) continue;
        const Point low = scroll->minimumContentOffset(), high = scroll->maximumContentOffset();
        const Point now = scroll->contentOffset();
        // The wheel moves a view sideways only when it has no vertical range at all.
        const bool vertical = high.y > low.y, across = high.x > low.x;
        if (!vertical && !across) continue;
        Point to = now;
        // Clamped to the range: from 480 with a limit of 500, a step of 40 stops at 500, and the
        // next notch passes to a scroll view further out.
        if (vertical)
            to.y = std::clamp(now.y + step, low.y, high.y);
        else
            to.x = std::clamp(now.x + step, low.x, high.x);
        // Already at the edge it goes this way: the view around it may scroll on.
        if (to.x == now.x && to.y == now.y) continue;
        scroll->setContentOffset(to);
        return true;
    }
    return false;
}

void SDLEventTranslator::restartWheelTimer() {
    if (wheelTimer_) wheelTimer_->invalidate();
    wheelTimer_ = Timer::make(WheelGestureTimeout, false, [this](Timer&) {
        // This timer has fired; dropping it first leaves the pointer free for a new one.
        wheelTimer_.reset();
        // A notch that came while the application was busy (a slow frame) and waits to be read
        // continues the gesture: the wheel rested only in the time the application took.
        SDL_PumpEvents();
        // Peeks without taking the events out of the queue, so the waiting notch is still
        // delivered. The timeout starts again in full to leave time for that.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEWHEEL, SDL_MOUSEWHEEL) > 0) {
            restartWheelTimer();
            return;
        }
        endWheelGesture();
    });
    // The common modes let the timeout fire in every run loop mode registered as common, not just
    // the default one.
    RunLoop::main()->addTimer(wheelTimer_, RunLoop::CommonModes);
}

Point SDLEventTranslator::pointFromPixels(double x, double y) const {
    return {x / pixelsPerPoint_, y / pixelsPerPoint_};
}

// SDL gives finger positions as fractions of the window: 0.5 across a 400 point width is 200.
// Without a window the result is the origin.
Point SDLEventTranslator::pointFromUnit(float x, float y) const {
    auto window = touches_.window();
    const Rect b = window ? window->bounds() : Rect::zero();
    return {b.minX() + x * b.width(), b.minY() + y * b.height()};
}

// A number lasts from finger down to finger up. The entry is erased on lifting, so an SDL id used
// again gets a new number.
int SDLEventTranslator::fingerFor(std::int64_t sdlFinger) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    return fingers_[sdlFinger] = nextFinger_++;
}

bool SDLEventTranslator::handle(const SDL_Event& e, std::optional<double> time) {
    touches_.setEventTime(time);
    const bool handled = handleEvent(e);
    // Cleared again so that touches sent outside an event, such as those the wheel timer lifts, do
    // not carry an old time.
    touches_.setEventTime(std::nullopt);
    return handled;
}

bool SDLEventTranslator::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEWHEEL:
            // SDL also reports touches as mouse events under this id. The finger events already
            // cover them, and taking both would count each touch twice.
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            return handleWheel(e);
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            // Comes before the check of the button, so a press of any button ends a wheel gesture.
            endWheelGesture();
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            touches_.touchDown(MouseFinger, pointFromPixels(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEMOTION:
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
            auto it = fingers_.find(e.tfinger.fingerId);
            // A finger with no entry, for example one still down after the loss of focus cleared
            // the map, is ignored until it comes down again.
            if (it == fingers_.end()) return false;
            touches_.touchMove(it->second, pointFromUnit(e.tfinger.x, e.tfinger.y));
            return true;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) return false;
            // The number is read through the iterator, so the entry can be erased only after the
            // touch is lifted.
            touches_.touchUp(it->second, pointFromUnit(e.tfinger.x, e.tfinger.y));
            fingers_.erase(it);
            return true;
        }
        case SDL_TEXTINPUT:
            if (auto responder = Responder::firstResponder()) {
                responder->insertText(e.text.text);
                return true;
            }
            return false;
        case SDL_KEYUP:
            modifiers_ = e.key.keysym.mod & ~modifierOfKey(e.key.keysym.sym);
            // Going from Ctrl straight to Alt does not end the gesture here; handleWheel() changes
            // it at the next notch.
            if (!(modifiers_ & (KMOD_CTRL | KMOD_ALT))) endWheelGesture();
            return false;
        case SDL_KEYDOWN: {
            // Recorded before the responder is looked up, since the wheel needs the modifiers even
            // when nothing has the text focus.
            modifiers_ = e.key.keysym.mod | modifierOfKey(e.key.keysym.sym);
            auto responder = Responder::firstResponder();
            if (!responder) return false;
            const auto key = e.key.keysym.sym;
            if (key == SDLK_BACKSPACE) {
                responder->deleteBackward();
                return true;
            }
            if (key == SDLK_DELETE) {
                responder->deleteForward();
                return true;
            }
            if (key == SDLK_LEFT) {
                responder->moveLeft();
                return true;
            }
            if (key == SDLK_RIGHT) {
                responder->moveRight();
                return true;
            }
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                // SDL sends no text event for Return, so the line break is inserted from the key.
                responder->insertText("\n");
                return true;
            }
            return false;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Dismantled by hand instead of through endWheelGesture(), which would lift the
                // fingers and complete the gesture; cancelAll() cancels them with the rest.
                if (wheelTimer_) wheelTimer_->invalidate();
                wheelTimer_.reset();
                wheel_ = WheelGesture::None;
                // A modifier released while another window has the focus may send no key up here,
                // and would otherwise seem held.
                modifiers_ = 0;
                touches_.cancelAll();
                fingers_.clear();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace pf
