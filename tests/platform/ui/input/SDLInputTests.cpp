#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/input/DesktopEventClock.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/RotationGestureRecognizer.h"
#include "platform/ui/input/SDLEventTranslator.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace sdl_input {

using pf::Point;
using pf::Rect;
using pf::TouchPhase;

class Pad : public pf::View {
public:
    using View::View;
    std::vector<std::pair<TouchPhase, Point>> seen;
    pf::TouchList lastTouches;
    std::string text;
    int backspaces = 0;
    void touchesBegan(const pf::TouchList& t, pf::Event*) override {
        seen.push_back({TouchPhase::Began, at(t)});
        lastTouches = t;
    }
    void touchesMoved(const pf::TouchList& t, pf::Event*) override { seen.push_back({TouchPhase::Moved, at(t)}); }
    void touchesEnded(const pf::TouchList& t, pf::Event*) override { seen.push_back({TouchPhase::Ended, at(t)}); }
    void touchesCancelled(const pf::TouchList& t, pf::Event*) override {
        seen.push_back({TouchPhase::Cancelled, at(t)});
    }
    Point at(const pf::TouchList& t) const { return t.front()->locationInView(this); }
    bool canBecomeFirstResponder() const override { return true; }
    void insertText(const std::string& s) override { text += s; }
    void deleteBackward() override { ++backspaces; }
};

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

SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event wheel(float notches, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = int(notches);
    e.wheel.preciseY = notches;
    e.wheel.mouseX = x, e.wheel.mouseY = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

class SDLInputTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        pad->setMultipleTouchEnabled(true);
        window->addSubview(pad);
    }
    void TearDown() override {
        pad->resignFirstResponder();
        UITest::TearDown();
    }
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

TEST_F(SDLInputTest, AButtonOrFingerThatReportsNoMotionInAFrameRests) {
    ASSERT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 100)));
    ASSERT_EQ(pad->lastTouches.size(), 1u);
    auto touch = pad->lastTouches.front();
    input.endInputFrame();
    EXPECT_EQ(touch->phase(), TouchPhase::Began) << "it came down in this frame";
    input.endInputFrame();
    EXPECT_EQ(touch->phase(), TouchPhase::Stationary);
    EXPECT_EQ(touch->locationInView(nullptr), (Point{50, 50}));
    input.handle(mouse(SDL_MOUSEMOTION, 120, 100));
    input.endInputFrame();
    EXPECT_EQ(touch->phase(), TouchPhase::Moved) << "it moved in this frame";
    input.endInputFrame();
    EXPECT_EQ(touch->phase(), TouchPhase::Stationary);
    EXPECT_EQ(touch->previousLocationInView(nullptr), (Point{60, 50})) << "resting, it has not moved";
    EXPECT_EQ(pad->seen.size(), 2u) << "resting sends no event";

    // Of two fingers, only the one without motion rests.
    input.handle(mouse(SDL_MOUSEBUTTONUP, 120, 100));
    input.handle(finger(SDL_FINGERDOWN, 7, 0.2f, 0.2f));
    auto first = pad->lastTouches.front();
    input.handle(finger(SDL_FINGERDOWN, 8, 0.6f, 0.6f));
    auto second = pad->lastTouches.front();
    ASSERT_NE(first, second);
    input.endInputFrame();
    input.handle(finger(SDL_FINGERMOTION, 8, 0.65f, 0.6f));
    input.endInputFrame();
    EXPECT_EQ(first->phase(), TouchPhase::Stationary);
    EXPECT_EQ(second->phase(), TouchPhase::Moved);
    input.handle(finger(SDL_FINGERUP, 7, 0.2f, 0.2f));
    input.handle(finger(SDL_FINGERUP, 8, 0.65f, 0.6f));
}

TEST_F(SDLInputTest, TouchScreenFingersAreTouchesAndFocusLossCancelsThem) {
    // Unit coordinates over the whole window (375 x 667 points).
    EXPECT_TRUE(input.handle(finger(SDL_FINGERDOWN, 77, 0.2f, 0.3f)));
    EXPECT_TRUE(input.handle(finger(SDL_FINGERDOWN, 78, 0.4f, 0.5f)));
    EXPECT_TRUE(input.handle(finger(SDL_FINGERMOTION, 77, 0.25f, 0.3f)));
    EXPECT_FALSE(input.handle(finger(SDL_FINGERMOTION, 99, 0.25f, 0.3f))) << "a finger never put down";
    ASSERT_EQ(pad->seen.size(), 3u);
    EXPECT_NEAR(pad->seen[0].second.x, 0.2 * 375 - 10, 1e-3);
    EXPECT_NEAR(pad->seen[0].second.y, 0.3 * 667 - 10, 1e-3);
    EXPECT_NEAR(pad->seen[2].second.x, 0.25 * 375 - 10, 1e-3);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(input.handle(focus));
    EXPECT_EQ(pad->seen.back().first, TouchPhase::Cancelled);
    EXPECT_FALSE(input.handle(finger(SDL_FINGERUP, 77, 0.25f, 0.3f)));
}

TEST(DesktopEventClockTest, EventsReadLateKeepTheDesktopsSpacingAndNeverSeemLaterThanRead) {
    struct Read {
        std::uint32_t stamp;  // the server's milliseconds
        double now;           // when the application reads the event
        double expected;
    };
    const std::uint32_t wrap = 0xFFFFFFF0u;
    const struct {
        const char* name;
        std::vector<Read> reads;
    } cases[] = {
        // Read at once, then four moves read together after a slow frame: they keep their spacing.
        {"late batch",
         {{1000, 10.0, 10.0}, {1016, 10.3, 10.016}, {1032, 10.3, 10.032}, {1048, 10.3, 10.048}, {1064, 10.3, 10.064}}},
        // Read sooner after it happened than any before: the offset shrinks, and the event is no
        // later than it was read.
        {"sooner read", {{1000, 10.0, 10.0}, {2000, 10.5, 10.5}, {2016, 10.6, 10.516}}},
        // The server's clock wraps between two moves 32 ms apart.
        {"wrap", {{wrap, 5.0, 5.0}, {wrap + 32u, 5.2, 5.032}}},
        // A stamp a little older than the last (another device's) does not go back in time.
        {"older stamp", {{1000, 10.0, 10.0}, {1020, 10.1, 10.02}, {1010, 10.1, 10.02}}},
    };
    for (const auto& c : cases) {
        pf::DesktopEventClock clock;
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_NEAR(clock.timeOf(c.reads[i].stamp, c.reads[i].now), c.reads[i].expected, 1e-9)
                << c.name << ", event " << i;
    }
}

// A flick whose last moves and lift are read in one go after a slow frame: with the desktop's
// times the pan ends with the hand's speed; stamped with the time they were read, the finger
// seems to stop before it lifts, and a drawer flicked open closes again.
TEST_F(SDLInputTest, AFlickReadLateEndsWithTheHandsSpeed) {
    for (const bool stamped : {true, false}) {
        SCOPED_TRACE(stamped ? "with the desktop's times" : "read times");
        pf::Point velocity{-1, -1};
        auto pan = pf::PanGestureRecognizer::make([&](pf::GestureRecognizer& g) {
            if (g.state() == pf::GestureRecognizerState::Ended)
                velocity = static_cast<pf::PanGestureRecognizer&>(g).velocityInView(nullptr);
        });
        pad->addGestureRecognizer(pan);
        pf::DesktopEventClock clock;
        const double start = 100;
        auto time = [&](std::uint32_t ms, double readAt) -> std::optional<double> {
            if (!stamped) return readAt;
            return clock.timeOf(ms, readAt);
        };
        // Down and the first moves read as they come, 16 ms apart; the last four moves (10 desktop
        // pixels, 5 points, each) and the lift come in after a 300 ms frame.
        std::uint32_t ms = 5000;
        double readAt = start;
        int y = 800;
        ASSERT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, 200, y), time(ms, readAt)));
        for (int i = 0; i < 4; ++i) {
            ms += 16, readAt += 0.016, y -= 10;
            input.handle(mouse(SDL_MOUSEMOTION, 200, y), time(ms, readAt));
        }
        readAt += 0.3;
        for (int i = 0; i < 4; ++i) {
            ms += 16, y -= 10;
            input.handle(mouse(SDL_MOUSEMOTION, 200, y), time(ms, readAt));
        }
        ms += 16;
        input.handle(mouse(SDL_MOUSEBUTTONUP, 200, y), time(ms, readAt));
        runLoop();
        if (stamped)
            // Over the last 100 ms before the lift: six moves' samples, five moves of 5 points, in
            // the 96 ms from the first of them to the lift.
            EXPECT_NEAR(velocity.y, -25 / 0.096, 0.01) << "the hand's speed";
        else
            EXPECT_EQ(velocity.y, 0) << "read at once, the moves seem to take no time";
        EXPECT_EQ(velocity.x, 0);
        pad->removeGestureRecognizer(pan.get());
    }
}

TEST_F(SDLInputTest, TheWheelPinchesWithControlAndRotatesWithAlt) {
    using State = pf::GestureRecognizerState;
    std::vector<State> pinches, turns;
    auto pinch = pf::PinchGestureRecognizer::make([&](pf::GestureRecognizer& g) { pinches.push_back(g.state()); });
    std::vector<double> angles;
    auto rotation = pf::RotationGestureRecognizer::make([&](pf::GestureRecognizer& g) {
        turns.push_back(g.state());
        angles.push_back(static_cast<pf::RotationGestureRecognizer&>(g).rotation());
    });
    pad->addGestureRecognizer(pinch);

    EXPECT_FALSE(input.handle(wheel(1, 400, 600))) << "a plain wheel is no gesture";
    EXPECT_FALSE(input.handle(key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL)));
    EXPECT_TRUE(input.handle(wheel(1, 400, 600)));
    ASSERT_EQ(pinches, std::vector<State>{State::Began});
    EXPECT_NEAR(pinch->scale(), pf::SDLEventTranslator::WheelPinchFactor, 1e-12);
    EXPECT_EQ(pinch->locationInView(nullptr), (Point{200, 300})) << "around the pointer";
    EXPECT_TRUE(input.handle(wheel(-2, 400, 600)));
    EXPECT_NEAR(pinch->scale(), std::pow(pf::SDLEventTranslator::WheelPinchFactor, -1), 1e-12);
    EXPECT_FALSE(input.handle(key(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE)));
    EXPECT_EQ(pinches.back(), State::Ended);
    runLoop();

    // Alt turns the fingers; resting the wheel lifts them.
    pad->removeGestureRecognizer(pinch.get());
    pad->addGestureRecognizer(rotation);
    input.handle(key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT));
    EXPECT_TRUE(input.handle(wheel(1, 400, 600)));
    EXPECT_TRUE(input.handle(wheel(1, 400, 600)));
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns.front(), State::Began);
    EXPECT_NEAR(rotation->rotation(), 2 * pf::SDLEventTranslator::WheelRotationStep, 1e-12);
    // Each notch turns the fingers in small moves, as a hand would: what snaps onto an angle
    // while the fingers move sees every step of the turn.
    ASSERT_GE(angles.size(), 5u);
    for (std::size_t i = 1; i < angles.size(); ++i)
        EXPECT_LE(angles[i] - angles[i - 1], pf::SDLEventTranslator::WheelRotationMove + 1e-9) << "move " << i;
    advance(pf::SDLEventTranslator::WheelGestureTimeout / 2);
    EXPECT_NE(turns.back(), State::Ended);
    advance(pf::SDLEventTranslator::WheelGestureTimeout);
    EXPECT_EQ(turns.back(), State::Ended);
    // The view saw the fingers come down (and move until a gesture recognised them), and the
    // gestures take them: each of the two ends cancelled, never lifted.
    ASSERT_FALSE(pad->seen.empty());
    EXPECT_EQ(pad->seen.front().first, TouchPhase::Began);
    auto count = [&](TouchPhase phase) {
        return std::count_if(pad->seen.begin(), pad->seen.end(), [&](const auto& s) { return s.first == phase; });
    };
    EXPECT_EQ(count(TouchPhase::Began), 2);
    EXPECT_EQ(count(TouchPhase::Cancelled), 2);
    EXPECT_EQ(count(TouchPhase::Ended), 0);
    EXPECT_EQ(pad->seen.back().first, TouchPhase::Cancelled);
}

// A notch that reached the desktop's queue while the application was busy (a slow frame) and
// waits there when the wheel's time to rest runs out continues the turn: the wheel never rested.
TEST_F(SDLInputTest, ANotchWaitingToBeReadKeepsTheWheelsFingersDown) {
    using State = pf::GestureRecognizerState;
    if (window->isOnDesktop())
        GTEST_SKIP() << "a window on the desktop reads SDL's queue in every frame; the notch must wait in it";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::vector<State> turns;
    auto rotation = pf::RotationGestureRecognizer::make([&](pf::GestureRecognizer& g) { turns.push_back(g.state()); });
    pad->addGestureRecognizer(rotation);
    input.handle(key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT));
    ASSERT_TRUE(input.handle(wheel(1, 400, 600)));
    SDL_Event waiting = wheel(1, 400, 600);
    ASSERT_EQ(SDL_PushEvent(&waiting), 1);
    advance(2 * pf::SDLEventTranslator::WheelGestureTimeout);
    ASSERT_FALSE(turns.empty());
    EXPECT_NE(turns.back(), State::Ended) << "the notch waiting to be read lifted the fingers";
    SDL_Event read{};
    ASSERT_EQ(SDL_PollEvent(&read), 1);
    EXPECT_TRUE(input.handle(read));
    EXPECT_NEAR(rotation->rotation(), 2 * pf::SDLEventTranslator::WheelRotationStep, 1e-12) << "one turn of both notches";
    // With nothing waiting, the resting wheel lifts them.
    advance(2 * pf::SDLEventTranslator::WheelGestureTimeout);
    EXPECT_EQ(turns.back(), State::Ended);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(SDLInputTest, KeyboardTextGoesToTheFirstResponder) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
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
    key.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(input.handle(key)) << "letters come as text input";
    EXPECT_EQ(pad->text, "h\xC3\xA9\n");
    EXPECT_EQ(pad->backspaces, 1);
}

}  // namespace sdl_input
}  // namespace
