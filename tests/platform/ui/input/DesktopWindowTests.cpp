#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GLDisplay.h"
#include "platform/graphics/GLFrameGate.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/SDLEventTranslator.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

// Pixels of the X screen whose colour lies within `tolerance` of (r, g, b), read from the screen
// file that Xvfb keeps with -fbdir (an XWD image, 24- or 32-bit TrueColor); -1 when there is no
// such file (QUARVEL_XVFB_SCREEN unset) or it cannot be read.
int screenPixelsOfColour(int r, int g, int b, int tolerance) {
    const char* path = std::getenv("QUARVEL_XVFB_SCREEN");
    if (!path) return -1;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto field = [&](int i) -> std::uint32_t {
        const std::size_t at = std::size_t(i) * 4;
        if (at + 4 > bytes.size()) return 0;
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                        bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const std::size_t start = headerSize + std::size_t(colours) * 12;
    if (bitsPerPixel != 32 || start + std::size_t(bytesPerLine) * height > bytes.size()) return -1;
    int count = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &bytes[start + std::size_t(y) * bytesPerLine + std::size_t(x) * 4];
            // Least significant byte first (byte order 0): blue, green, red.
            const int pb = byteOrder == 0 ? p[0] : p[3], pg = byteOrder == 0 ? p[1] : p[2],
                      pr = byteOrder == 0 ? p[2] : p[1];
            if (std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance)
                ++count;
        }
    return count;
}

// The screen file of Xvfb mapped into memory: the server draws into it, so a pixel read here is
// what the screen shows at that moment, with no copy of the whole screen first.
class MappedScreen {
public:
    MappedScreen() {
        const char* path = std::getenv("QUARVEL_XVFB_SCREEN");
        const int fd = path ? open(path, O_RDONLY) : -1;
        if (fd < 0) return;
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_size > 100) {
            void* m = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
            if (m != MAP_FAILED) {
                bytes_ = static_cast<const unsigned char*>(m);
                size_ = std::size_t(info.st_size);
            }
        }
        close(fd);
        if (!bytes_) return;
        width_ = field(4);
        height_ = field(5);
        byteOrder_ = field(7);
        bytesPerLine_ = field(12);
        start_ = field(0) + std::size_t(field(19)) * 12;
        if (field(11) != 32 || start_ + std::size_t(bytesPerLine_) * height_ > size_) width_ = height_ = 0;
    }
    ~MappedScreen() {
        if (bytes_) munmap(const_cast<unsigned char*>(bytes_), size_);
    }
    MappedScreen(const MappedScreen&) = delete;
    MappedScreen& operator=(const MappedScreen&) = delete;

    bool readable() const { return width_ > 0 && height_ > 0; }
    // Red, green and blue of a pixel of the screen (-1 each outside it).
    std::array<int, 3> pixel(int x, int y) const {
        if (!readable() || x < 0 || y < 0 || std::uint32_t(x) >= width_ || std::uint32_t(y) >= height_) return {-1, -1, -1};
        const unsigned char* p = bytes_ + start_ + std::size_t(y) * bytesPerLine_ + std::size_t(x) * 4;
        return byteOrder_ == 0 ? std::array<int, 3>{p[2], p[1], p[0]} : std::array<int, 3>{p[1], p[2], p[3]};
    }

private:
    std::uint32_t field(int i) const {
        const unsigned char* p = bytes_ + std::size_t(i) * 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }
    const unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0, start_ = 0;
    std::uint32_t width_ = 0, height_ = 0, byteOrder_ = 0, bytesPerLine_ = 0;
};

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

    // What the window drew reached the screen: the pad's blue covers most of the window.
    if (screenPixelsOfColour(0, 0, 0, 0) >= 0) {
        const int expected = int(0.8 * window->bounds().width() * window->bounds().height() * ppp * ppp);
        // The X server draws the frame in its own time: read once it says it has.
        ASSERT_TRUE(window->host()->waitUntilFramesShown().ok());
        EXPECT_GE(screenPixelsOfColour(51, 102, 204, 2), expected) << "the pad's colour is not on the X screen";
    }
    EXPECT_TRUE(pf::RunLoop::main()->hasExternalWait()) << "the main run loop waits for the desktop's input";
    window->setHidden(true);
}

// Each frame is on the X screen once the server says it has drawn the frames presented so far.
// The frames go to the server over the GL driver's connection, which it reads apart from any
// other client's: a reader that does not wait may be answered before the last frame is drawn.
// Every frame here gives the pad another colour, and the screen is read once after each.
TEST_F(DesktopWindowTest, EachFrameIsOnTheScreenOnceTheServerHasDrawnIt) {
    if (!pf::WindowHost::isAvailable()) GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
    const MappedScreen screen;
    if (!screen.readable()) GTEST_SKIP() << "no screen file of the X server (QUARVEL_XVFB_SCREEN)";
    auto window = pf::Window::make();
    auto pad = std::make_shared<pf::View>(window->bounds());
    window->addSubview(pad);
    window->makeKeyAndVisible();
    ASSERT_NE(window->host(), nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_Window* sdl = SDL_GetWindowFromID(window->host()->windowID());
    ASSERT_NE(sdl, nullptr);
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    // The middle and the four corners of the window, a pixel in.
    const int spots[5][2] = {{x + w / 2, y + h / 2}, {x + 1, y + 1}, {x + w - 2, y + 1}, {x + 1, y + h - 2}, {x + w - 2, y + h - 2}};
    auto& server = pf::RenderServer::shared();
    for (int i = 0; i < 40; ++i) {
        const int red = 20 + 5 * i;
        pad->setBackgroundColor(pf::Color::rgba(red / 255.0, 0.4, 0.8));
        const auto before = window->host()->presentedFrames();
        server.renderFrame();
        ASSERT_EQ(window->host()->presentedFrames(), before + 1) << "frame " << i << " was drawn";
        ASSERT_TRUE(window->host()->waitUntilFramesShown().ok());
        for (const auto& spot : spots) {
            const auto shown = screen.pixel(spot[0], spot[1]);
            EXPECT_NEAR(shown[0], red, 2) << "frame " << i << " at (" << spot[0] << ", " << spot[1] << ")";
            EXPECT_NEAR(shown[1], 102, 2);
            EXPECT_NEAR(shown[2], 204, 2);
        }
    }
    window->setHidden(true);
}

// Wheel and key-up events reach the window through the desktop's own event queue: Ctrl + wheel
// pinches, and letting Ctrl go ends the pinch.
TEST_F(DesktopWindowTest, WheelAndKeyUpArriveThroughTheEventQueue) {
    if (!pf::WindowHost::isAvailable()) GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
    using State = pf::GestureRecognizerState;
    auto window = pf::Window::make();
    auto pad = std::make_shared<pf::View>(window->bounds());
    std::vector<State> pinches;
    auto pinch = pf::PinchGestureRecognizer::make([&](pf::GestureRecognizer& g) { pinches.push_back(g.state()); });
    pad->addGestureRecognizer(pinch);
    window->addSubview(pad);
    window->makeKeyAndVisible();
    ASSERT_NE(window->host(), nullptr);
    const auto id = window->host()->windowID();
    const double ppp = window->host()->pixelsPerPoint();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
    SDL_Event ctrl{};
    ctrl.type = SDL_KEYDOWN;
    ctrl.key.windowID = id;
    ctrl.key.keysym.sym = SDLK_LCTRL;
    ctrl.key.keysym.mod = KMOD_LCTRL;
    push(ctrl);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1;
    wheel.wheel.mouseX = int(150 * ppp);
    wheel.wheel.mouseY = int(200 * ppp);
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(wheel);
    pf::RenderServer::shared().renderFrame();
    ASSERT_FALSE(pinches.empty()) << "the wheel never reached the window";
    EXPECT_EQ(pinches.front(), State::Began);
    EXPECT_NEAR(pinch->scale(), pf::SDLEventTranslator::WheelPinchFactor, 1e-9);

    SDL_Event up = ctrl;
    up.type = SDL_KEYUP;
    up.key.keysym.mod = KMOD_NONE;
    push(up);
    pf::RenderServer::shared().renderFrame();
    EXPECT_EQ(pinches.back(), State::Ended) << "letting Ctrl go never reached the window";
    window->setHidden(true);
}

// A window's frame holds the frame gate while the compositor draws it (GPU work drawn in pieces
// on other threads waits meanwhile) and opens it once the frame is on its way to the screen.
TEST_F(DesktopWindowTest, AFrameHoldsTheFrameGateWhileItIsDrawn) {
    if (!pf::WindowHost::isAvailable()) GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
    struct Drawn : pf::View {
        using View::View;
        int draws = 0, drawsInsideTheGate = 0;
        void draw(pf::BitmapContext& context, const pf::Rect& rect) override {
            ++draws;
            if (pf::GLFrameGate::isDrawingFrame()) ++drawsInsideTheGate;
            context.setFillColor(pf::Color::rgba(0.2, 0.4, 0.8));
            context.fillRect(rect);
        }
    };
    auto window = pf::Window::make();
    auto drawn = std::make_shared<Drawn>(window->bounds().insetBy(20, 20));
    window->addSubview(drawn);
    window->makeKeyAndVisible();
    ASSERT_NE(window->host(), nullptr);
    for (int i = 0; i < 3; ++i) {
        drawn->setNeedsDisplay();
        const auto before = window->host()->presentedFrames();
        pf::RenderServer::shared().renderFrame();
        ASSERT_EQ(window->host()->presentedFrames(), before + 1);
        EXPECT_FALSE(pf::GLFrameGate::isDrawingFrame()) << "frame " << i << " left the gate closed";
    }
    EXPECT_GE(drawn->draws, 3);
    EXPECT_EQ(drawn->drawsInsideTheGate, drawn->draws);
    EXPECT_EQ(pf::GLFrameGate::waitingThreads(), 0);
    window->setHidden(true);
}

// An idle window presents nothing and runs no frames, yet reads its input; a change is drawn in
// the next frame.
TEST_F(DesktopWindowTest, AnIdleWindowPresentsNothingButStillReadsInput) {
    if (!pf::WindowHost::isAvailable()) GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
    struct Pad : pf::View {
        using View::View;
        int began = 0;
        void touchesBegan(const pf::TouchList&, pf::Event*) override { ++began; }
    };
    // Real time: the run loop waits as the application's does.
    pf::SharedClockScope realTime{std::make_shared<pf::MonotonicClock>()};
    auto window = pf::Window::make();
    auto pad = std::make_shared<Pad>(window->bounds());
    pad->setBackgroundColor(pf::Color::rgba(0.8, 0.4, 0.2));
    window->addSubview(pad);
    window->makeKeyAndVisible();
    ASSERT_NE(window->host(), nullptr);
    auto& server = pf::RenderServer::shared();
    for (int i = 0; i < 3; ++i) server.renderFrame();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    server.renderFrame();
    const auto settled = window->host()->presentedFrames();
    ASSERT_GT(settled, 0u);
    for (int i = 0; i < 10; ++i) server.renderFrame();
    EXPECT_EQ(window->host()->presentedFrames(), settled) << "nothing changed, nothing was drawn";
    EXPECT_FALSE(server.isFrameScheduled()) << "an idle window runs no frames";
    EXPECT_TRUE(pf::RunLoop::main()->hasExternalWait()) << "the main run loop waits for the desktop's input";

    // Input that arrives while the loop waits is read by the frame it wakes.
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = window->host()->windowID();
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = down.button.y = 40;
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return pad->began == 1; }, 10.0));
    EXPECT_EQ(window->host()->presentedFrames(), settled) << "reading input draws nothing";
    pad->setBackgroundColor(pf::Color::rgba(0.2, 0.4, 0.8));
    server.renderFrame();
    EXPECT_EQ(window->host()->presentedFrames(), settled + 1) << "the change was drawn once";
    server.renderFrame();
    EXPECT_EQ(window->host()->presentedFrames(), settled + 1);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&up);
    server.renderFrame();
    window->setHidden(true);
}

}  // namespace

namespace {

// While the main run loop waits for the desktop's input, blocks performed from another thread,
// timers and the display link still run when they are due: nothing waits for input to arrive.
// Each step runs the loop without a condition to poll, until what it waits for stops it.
TEST_F(DesktopWindowTest, AWaitForInputStillRunsPerformedBlocksTimersAndFrames) {
    if (!pf::WindowHost::isAvailable()) GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
    pf::SharedClockScope realTime{std::make_shared<pf::MonotonicClock>()};
    auto window = pf::Window::make();
    auto pad = std::make_shared<pf::View>(window->bounds());
    window->addSubview(pad);
    window->makeKeyAndVisible();
    ASSERT_NE(window->host(), nullptr);
    auto& server = pf::RenderServer::shared();
    auto loop = pf::RunLoop::main();
    ASSERT_TRUE(loop->runUntil([&] { return !server.isFrameScheduled(); }, 10.0)) << "the window never went idle";
    ASSERT_TRUE(loop->hasExternalWait());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // Runs the loop until it is stopped; a watchdog stops it from its own thread after a while
    // (stop() wakes the wait as well): true when something else stopped it first.
    auto runUntilStopped = [&] {
        std::mutex m;
        std::condition_variable done;
        bool finished = false, timedOut = false;
        std::thread watchdog([&] {
            std::unique_lock lock(m);
            if (!done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; })) {
                timedOut = true;
                loop->stop();
            }
        });
        loop->run();
        {
            std::lock_guard lock(m);
            finished = true;
        }
        done.notify_all();
        watchdog.join();
        return !timedOut;
    };

    // A block performed from another thread ends the wait.
    std::thread poster([&] {
        // Performed once the loop waits for the desktop's input (or, failing that, anyway).
        EXPECT_TRUE(loop->waitUntilWaiting(10.0)) << "the loop never waited";
        loop->perform([&] { loop->stop(); });
    });
    EXPECT_TRUE(runUntilStopped()) << "a block performed from another thread waited";
    poster.join();

    // A timer fires while nothing else happens.
    auto timer = pf::Timer::make(0.05, false, [&](pf::Timer&) { loop->stop(); });
    loop->addTimer(timer);
    EXPECT_TRUE(runUntilStopped()) << "the timer waited";

    // A change made while idle is drawn: the display link runs again.
    const auto presented = window->host()->presentedFrames();
    pad->setBackgroundColor(pf::Color::rgba(0.1, 0.7, 0.3));
    auto watch = pf::Timer::make(0.01, true, [&](pf::Timer&) {
        if (window->host()->presentedFrames() > presented) loop->stop();
    });
    loop->addTimer(watch);
    EXPECT_TRUE(runUntilStopped()) << "the change was never drawn";
    watch->invalidate();
    window->setHidden(true);
}

}  // namespace
