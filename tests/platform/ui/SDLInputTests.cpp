/*
 * Feeds hand-built SDL events to pf::SDLEventTranslator and checks what a view in the window
 * receives. Mouse and finger events must arrive at the pad as touches in its own coordinates, and
 * keyboard events as text or deletions at the first responder. The result of handle is checked as
 * well: it is false for events that lead to no touch or typing.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/SDLEventTranslator.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Point;
using pf::Rect;
using pf::TouchPhase;

class Pad : public pf::View {
public:
    using View::View;
    // Phases and points in order of arrival, so a test can check the sequence as well as the
    // positions.
    std::vector<std::pair<TouchPhase, Point>> seen;
    std::string text;
    int backspaces = 0;
    void touchesBegan(const pf::TouchList& t, pf::Event*) override { seen.push_back({TouchPhase::Began, at(t)}); }
    void touchesMoved(const pf::TouchList& t, pf::Event*) override { seen.push_back({TouchPhase::Moved, at(t)}); }
    void touchesEnded(const pf::TouchList& t, pf::Event*) override { seen.push_back({TouchPhase::Ended, at(t)}); }
    void touchesCancelled(const pf::TouchList& t, pf::Event*) override {
        seen.push_back({TouchPhase::Cancelled, at(t)});
    }
    // Takes the first touch of the call, so the list must not be empty.
    Point at(const pf::TouchList& t) const { return t.front()->locationInView(this); }
    bool canBecomeFirstResponder() const override { return true; }
    void insertText(const std::string& s) override { text += s; }
    void deleteBackward() override { ++backspaces; }
};

// SDL_Event is a union, so the member filled in must be the one that matches type.
SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

class SDLInputTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // The finger test holds two fingers down at once, and both must reach the pad.
        pad->setMultipleTouchEnabled(true);
        window->addSubview(pad);
    }
    void TearDown() override {
        pad->resignFirstResponder();
        UITest::TearDown();
    }
    // Must stay declared before input, which is constructed from it; members are initialised in
    // declaration order.
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<Pad> pad = std::make_shared<Pad>(Rect::make(10, 10, 300, 500));
    pf::SDLEventTranslator input{window, 2.0};  // two desktop pixels per point
};

TEST_F(SDLInputTest, TheMouseIsOneFinger) {
    EXPECT_FALSE(input.handle(mouse(SDL_MOUSEMOTION, 100, 100))) << "moving without a button is no touch";
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 100)));
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEMOTION, 120, 140)));
    EXPECT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONUP, 122, 144)));
    ASSERT_EQ(pad->seen.size(), 3u);
    // Pixels are halved to points, then the pad's origin of (10, 10) is taken off: 100 / 2 - 10 =
    // 40.
    EXPECT_EQ(pad->seen[0], std::make_pair(TouchPhase::Began, Point{40, 40}));
    EXPECT_EQ(pad->seen[1], std::make_pair(TouchPhase::Moved, Point{50, 60}));
    EXPECT_EQ(pad->seen[2], std::make_pair(TouchPhase::Ended, Point{51, 62}));
    // Mouse events that echo a touch screen are left to the touch events.
    EXPECT_FALSE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_TOUCH_MOUSEID)));
    SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    right.button.button = SDL_BUTTON_RIGHT;
    EXPECT_FALSE(input.handle(right));
    EXPECT_EQ(pad->seen.size(), 3u);
}

TEST_F(SDLInputTest, TouchScreenFingersAreTouchesAndFocusLossCancelsThem) {
    // Unit coordinates over the whole window (375 x 667 points).
    EXPECT_TRUE(input.handle(finger(SDL_FINGERDOWN, 77, 0.2f, 0.3f)));
    EXPECT_TRUE(input.handle(finger(SDL_FINGERDOWN, 78, 0.4f, 0.5f)));
    EXPECT_TRUE(input.handle(finger(SDL_FINGERMOTION, 77, 0.25f, 0.3f)));
    EXPECT_FALSE(input.handle(finger(SDL_FINGERMOTION, 99, 0.25f, 0.3f))) << "a finger never put down";
    ASSERT_EQ(pad->seen.size(), 3u);
    // 0.2 * 375 - 10 = 65. The desktop scale plays no part for fingers, and the tolerance absorbs
    // the rounding of 0.2f.
    EXPECT_NEAR(pad->seen[0].second.x, 0.2 * 375 - 10, 1e-3);
    EXPECT_NEAR(pad->seen[0].second.y, 0.3 * 667 - 10, 1e-3);
    EXPECT_NEAR(pad->seen[2].second.x, 0.25 * 375 - 10, 1e-3);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(input.handle(focus));
    EXPECT_EQ(pad->seen.back().first, TouchPhase::Cancelled);
    // After the cancel, finger 77 no longer counts as down, so lifting it is not a touch.
    EXPECT_FALSE(input.handle(finger(SDL_FINGERUP, 77, 0.25f, 0.3f)));
}

TEST_F(SDLInputTest, KeyboardTextGoesToTheFirstResponder) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Three UTF-8 bytes for two characters, copied with a bound because the event holds a fixed
    // array.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
    EXPECT_FALSE(input.handle(text)) << "nobody to type into";
    ASSERT_TRUE(pad->becomeFirstResponder());
    EXPECT_TRUE(input.handle(text));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    EXPECT_TRUE(input.handle(key));
    key.key.keysym.sym = SDLK_BACKSPACE;
    EXPECT_TRUE(input.handle(key));
    // If this key press were handled too, a letter would be typed twice.
    key.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(input.handle(key)) << "letters come as text input";
    EXPECT_EQ(pad->text, "h\xC3\xA9\n");
    EXPECT_EQ(pad->backspaces, 1);
}

}  // namespace
