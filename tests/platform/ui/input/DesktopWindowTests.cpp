#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/graphics/GLDisplay.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/input/WindowHost.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

class DesktopWindowTest : public qvtest::UITest {};

// Runs only where a window system is reachable (DISPLAY set, EGL_PLATFORM not "surfaceless"),
// for example under Xvfb.
TEST_F(DesktopWindowTest, WindowOpensOnTheDesktopDrawsFramesAndTakesMouseInput) {
    if (!pf::WindowHost::isAvailable()) GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
    struct Pad : pf::View {
        using View::View;
        int began = 0, ended = 0;
        void touchesBegan(const pf::TouchList&, pf::Event*) override { ++began; }
        void touchesEnded(const pf::TouchList&, pf::Event*) override { ++ended; }
    };
    auto window = pf::Window::make();
    auto pad = std::make_shared<Pad>(window->bounds());
    pad->setBackgroundColor(pf::Color::rgba(0.2, 0.4, 0.8));
    window->addSubview(pad);
    window->makeKeyAndVisible();
    ASSERT_TRUE(window->isOnDesktop());
    ASSERT_NE(window->host(), nullptr);
    const double ppp = window->host()->pixelsPerPoint();
    EXPECT_GT(ppp, 0);
    EXPECT_LE(ppp, window->screen()->scale());

    // A click in the middle of the desktop window, read by the next frame.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window->host()->windowID();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(100 * ppp);
        e.button.y = int(100 * ppp);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    pf::RenderServer::shared().renderFrame();
    EXPECT_EQ(pad->began, 1);
    EXPECT_EQ(pad->ended, 1);
    EXPECT_TRUE(pf::RenderServer::shared().isFrameScheduled()) << "a desktop window keeps reading its input";
    window->setHidden(true);
}

}  // namespace
