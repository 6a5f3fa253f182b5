/*
 * Checks window surfaces in both kinds of environment: a null window is refused whether or not a
 * window system exists, and with one, a context draws into an SDL window and presents it.
 * Presenting depends on the calling thread having the surface current, so the second test tries it
 * before binding, while bound, and from another thread. Tests that lack the environment they need
 * skip themselves instead of failing.
 */
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/graphics/GLContext.h"
#include "platform/graphics/GLDisplay.h"
#include "platform/graphics/GLWindowSurface.h"

using pf::GLContext;
using pf::GLWindowSurface;

namespace {

// The refusal of a null window is checked before the skip, so it is covered on machines with a
// window system too; just the platform check depends on having none.
TEST(GLWindowSurfaceTest, HeadlessDisplayRefusesWindows) {
    auto display = pf::GLDisplay::shared();
    ASSERT_TRUE(display.ok());
    auto surface = GLWindowSurface::withWindow(nullptr);
    ASSERT_FALSE(surface.ok());
    EXPECT_EQ(surface.error().code(), pf::GLErrorSurfaceCreationFailed);
    if ((*display)->hasWindowSystem()) GTEST_SKIP() << "a window system is present";
    EXPECT_EQ((*display)->platform(), pf::GLDisplay::Platform::Surfaceless);
}

// Runs only where a window system is reachable (DISPLAY set, EGL_PLATFORM not "surfaceless"),
// for example under Xvfb.
TEST(GLWindowSurfaceTest, ContextDrawsIntoAWindowAndPresents) {
    auto display = pf::GLDisplay::shared();
    ASSERT_TRUE(display.ok());
    if (!(*display)->hasWindowSystem()) GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("Quarvel GL surface test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          64, 48, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The enclosing block makes surface and context go out of scope before SDL_DestroyWindow,
        // so that the EGL surface does not outlive its native window.
        auto surface = GLWindowSurface::withWindow(window);
        ASSERT_TRUE(surface.ok()) << surface.error().debugDescription();
        auto context = GLContext::withAPI(pf::GLRenderingAPI::OpenGLES3);
        ASSERT_TRUE(context.ok());

        // Presenting a surface that is not current is refused.
        EXPECT_FALSE((*surface)->present().ok());

        ASSERT_TRUE(GLContext::setCurrentContext(*context, *surface).ok());
        EXPECT_EQ(GLContext::currentSurface(), *surface);
        EXPECT_EQ((*surface)->width(), 64);
        EXPECT_EQ((*surface)->height(), 48);
        // With a window surface current, framebuffer 0 is the window's back buffer; the
        // completeness check would fail if the context were bound without a surface.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 64, 48);
        glClearColor(1, 0.5f, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        std::uint8_t pixel[4] = {};
        // Read before presenting, because a swap may leave the contents of the back buffer
        // undefined.
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        // 0.5 is 127.5 in 8 bits, so either 127 or 128 is a right answer; the other channels are
        // exact.
        EXPECT_NEAR(pixel[1], 128, 1);
        EXPECT_EQ(pixel[2], 0);
        EXPECT_TRUE((*surface)->present().ok());

        // Another thread cannot present what this thread has current.
        std::thread([&] { EXPECT_FALSE((*surface)->present().ok()); }).join();

        // Back to surfaceless: the surface is released with its last holder.
        ASSERT_TRUE(GLContext::setCurrentContext(*context).ok());
        EXPECT_EQ(GLContext::currentSurface(), nullptr);
        EXPECT_TRUE(GLContext::setCurrentContext(nullptr).ok());
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
