/*
 * Slides a panel with the keys, and an optional accessory view above them, up from the bottom edge
 * of one window at a time and back down. show() and hide() both set visible_ before they post the
 * will notification, so an observer that asks isVisible() gets the new state; then they animate
 * the panel's frame and post the did notification from the completion. generation_ ties a
 * completion to its own move, so one overtaken by a later move stays silent. The input mode is
 * separate state that the panel does not depend on.
 */
#include "platform/ui/input/Keyboard.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"

namespace pf {

// The first variable that is set and not empty decides, even if its value names no language: with
// LC_ALL=C and LANG=ja_JP.UTF-8 the mode has none. An empty variable counts as unset and the next
// is tried.
TextInputMode Keyboard::desktopInputMode() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return {Locale::languageCode(value)};
    return {};
}

// While no mode is set, the environment is read again on each call.
TextInputMode Keyboard::currentInputMode() const {
    return inputMode_ ? *inputMode_ : desktopInputMode();
}

Keyboard& Keyboard::shared() {
    // Never destroyed: its views (an accessory view, the keys) would otherwise be released during
    // the program's exit, after the layout solver's per-thread scratch space is gone.
    static Keyboard* keyboard = new Keyboard;
    return *keyboard;
}

double Keyboard::keysHeight(const Screen& screen) {
    const Size s = screen.boundsSize();
    const bool sideways = s.width > s.height;
    if (screen.userInterfaceIdiom() == UserInterfaceIdiom::Pad) return sideways ? 352 : 264;
    return sideways ? 162 : 216;
}

// Uses accessory_ as it stands, so a new accessory view must be in place and sized first. The
// window must have a screen. In a 390 by 844 window on an upright phone with a 44 point accessory
// view the height is 216 + 44 = 260: shown at y 584, hidden at y 844, just below the edge.
Rect Keyboard::frameIn(const Window& window, bool shown) const {
    const Rect b = window.bounds();
    const double accessory = accessory_ ? accessory_->frame().height() : 0;
    const double height = keysHeight(*window.screen()) + accessory;
    return Rect::make(b.minX(), shown ? b.maxY() - height : b.maxY(), b.width(), height);
}

// Worked out from the window rather than read from the panel, so a slide under way does not affect
// it. Null as well once the window is gone.
Rect Keyboard::frame() const {
    auto window = window_.lock();
    return visible_ && window ? frameIn(*window, true) : Rect::null();
}

void Keyboard::announce(const char* name, const Rect& begin, const Rect& end) {
    Dictionary info{{Value(FrameBeginUserInfoKey), Value::fromStruct(begin)},
                    {Value(FrameEndUserInfoKey), Value::fromStruct(end)},
                    {Value(AnimationDurationUserInfoKey), Value(AnimationDuration)},
                    {Value(AnimationCurveUserInfoKey), Value(AnimationCurve)}};
    NotificationCenter::defaultCenter()->post(name, nullptr, Value(std::move(info)));
}

void Keyboard::show(const std::shared_ptr<Window>& window, std::shared_ptr<View> accessory,
                    KeyboardAppearance appearance) {
    if (!window) return;
    // hide() must run while window_ still names the old window, since it takes its end frame from
    // there.
    if (auto old = window_.lock(); old && old != window) {
        hide();
        panel_.reset();
    }
    if (!panel_) {
        panel_ = View::make();
        keys_ = View::make();
        panel_->addSubview(keys_);
    }
    keys_->setBackgroundColor(appearance == KeyboardAppearance::Dark ? Color::grey(0.17) : Color::grey(0.82));
    if (accessory_ != accessory) {
        // An accessory view that has since been moved to another superview is left where it is.
        if (accessory_ && accessory_->superview() == panel_) accessory_->removeFromSuperview();
        accessory_ = std::move(accessory);
        if (accessory_) {
            Rect f = accessory_->frame();
            // An accessory view without a height of its own is asked for one at the window's
            // width, with a height limit too large to matter.
            if (f.height() <= 0) f.size.height = accessory_->sizeThatFits({window->bounds().width(), 1e6}).height;
            accessory_->setFrame(Rect::make(0, 0, window->bounds().width(), f.height()));
            panel_->addSubview(accessory_);
        }
    }
    window_ = window;
    const double top = accessory_ ? accessory_->frame().height() : 0;
    const Rect hidden = frameIn(*window, false), shown = frameIn(*window, true);
    // A keyboard already up starts from the panel's present frame, so swapping the accessory view
    // is announced as a move from there; otherwise it starts below the edge.
    const Rect begin = visible_ ? panel_->frame() : hidden;
    // A caller may be inside an animation block of its own; placing the panel and the keys must
    // not become part of it.
    View::performWithoutAnimation([&] {
        if (!visible_) panel_->setFrame(hidden);
        panel_->setBounds(Rect::make(0, 0, shown.width(), shown.height()));
        keys_->setFrame(Rect::make(0, top, shown.width(), shown.height() - top));
    });
    window->addSubview(panel_);
    const bool wasVisible = visible_;
    visible_ = true;
    // Showing again while visible must not start text input a second time.
    if (window->isOnDesktop() && !wasVisible) SDL_StartTextInput();
    announce(WillShowNotification, begin, shown);
    // The completion runs later and takes copies; the animation block refers to locals and so has
    // to run before the call returns.
    const auto generation = ++generation_;
    View::animateWithDuration(
        AnimationDuration, 0, ViewAnimationOptionCurveEaseOut, [&] { panel_->setFrame(shown); },
        [this, generation, begin, shown](bool) {
            if (generation == generation_) announce(DidShowNotification, begin, shown);
        });
}

void Keyboard::hide() {
    auto window = window_.lock();
    // Nothing is on screen, or the window has gone: only the flag is cleared, and no notification
    // is posted.
    if (!visible_ || !window || !panel_) {
        visible_ = false;
        return;
    }
    visible_ = false;
    if (window->isOnDesktop()) SDL_StopTextInput();
    const Rect begin = panel_->frame(), end = frameIn(*window, false);
    announce(WillHideNotification, begin, end);
    const auto generation = ++generation_;
    View::animateWithDuration(
        AnimationDuration, 0, ViewAnimationOptionCurveEaseIn, [&] { panel_->setFrame(end); },
        [this, generation, begin, end](bool) {
            // A show() during the slide down has raised generation_: the panel is in use again and
            // must stay in its window.
            if (generation != generation_) return;
            if (panel_) panel_->removeFromSuperview();
            announce(DidHideNotification, begin, end);
        });
}

}  // namespace pf
