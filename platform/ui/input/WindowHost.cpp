#include "platform/ui/input/WindowHost.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/LaunchTimeline.h"
#include "platform/graphics/GLDisplay.h"
#include "platform/graphics/GLWindowSurface.h"
#include "platform/ui/input/DesktopEventClock.h"
#include "platform/ui/input/SDLEventTranslator.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/UIError.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

bool startVideo() {
    static const bool started = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // The desktop's own events come too: they carry the time each pointer event happened.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        return true;
    }();
    return started;
}

// The event that ends a wait for input early; it carries nothing and is dropped unread.
std::uint32_t wakeEventType() {
    static const std::uint32_t type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace

bool WindowHost::isAvailable() {
    auto display = GLDisplay::shared();
    if (!display || !(*display)->hasWindowSystem()) return false;
    return startVideo();
}

Result<std::unique_ptr<WindowHost>> WindowHost::open(Window& window) {
    if (!isAvailable()) {
        auto display = GLDisplay::shared();
        std::string why = !display ? display.error().description() : (*display)->windowSystemFailure();
        if (why.empty()) why = std::string("the desktop's video does not start: ") + SDL_GetError();
        return Error(UIErrorDomain, UIErrorWindowUnavailable, "No desktop to open a window on: " + why + ".");
    }
    const Rect bounds = window.bounds();
    double ppp = window.screen()->scale();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && bounds.width() > 0 && bounds.height() > 0) {
        // Leave room for the window's frame on the desktop.
        ppp = std::min({ppp, 0.9 * usable.w / bounds.width(), 0.9 * usable.h / bounds.height()});
    }
    const int w = std::max(1, int(std::lround(bounds.width() * ppp)));
    const int h = std::max(1, int(std::lround(bounds.height() * ppp)));
    std::unique_ptr<WindowHost> host(new WindowHost());
    // Mapped with its first frame, once that frame is drawn (present): the desktop never shows it
    // empty while the application starts.
    host->window_ = SDL_CreateWindow("Quarvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_HIDDEN);
    if (!host->window_)
        return Error(UIErrorDomain, UIErrorWindowUnavailable, std::string("SDL opens no window: ") + SDL_GetError());
    auto surface = GLWindowSurface::withWindow(host->window_);
    if (!surface) return surface.error();
    host->surface_ = *surface;
    host->pixelsPerPoint_ = double(w) / bounds.width();
    host->translator_ = std::make_unique<SDLEventTranslator>(
        std::static_pointer_cast<Window>(window.shared_from_this()), host->pixelsPerPoint_);
    SDL_StartTextInput();
    return host;
}

WindowHost::~WindowHost() {
    surface_.reset();
    if (window_) SDL_DestroyWindow(window_);
}

std::uint32_t WindowHost::windowID() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

Status WindowHost::present(Compositor& compositor, Layer& root, const Compositor::Frame& frame) {
    ++presented_;
    Status drawn = Status();
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN)) {
        drawn = compositor.renderToSurface(root, frame, surface_);
    } else {
        // The first frame is drawn while the window is still unmapped; the window maps once it is
        // drawn, so the desktop shows the frame at once rather than a black window while it is drawn.
        drawn = compositor.renderToSurface(root, frame, surface_, [this] {
            SDL_ShowWindow(window_);
            LaunchTimeline::mark(LaunchTimeline::kWindowMapped);
        });
    }
    const auto now = std::chrono::steady_clock::now();
    longestFrameGap_ = std::max(longestFrameGap_, now - lastPresentedAt_);
    lastPresentedAt_ = now;
    return drawn;
}

void WindowHost::watchFrameGaps() {
    lastPresentedAt_ = std::chrono::steady_clock::now();
    longestFrameGap_ = {};
}

double WindowHost::longestFrameGapMilliseconds() const {
    const auto upToNow = std::max(longestFrameGap_, std::chrono::steady_clock::now() - lastPresentedAt_);
    return std::chrono::duration<double, std::milli>(upToNow).count();
}

Status WindowHost::waitUntilFramesShown() const {
    return surface_->waitUntilDrawnByServer();
}

bool WindowHost::waitForEvents(double seconds) {
    if (!startVideo()) return false;
    const std::uint32_t wake = wakeEventType();
    if (!(seconds > 0)) {
        SDL_PumpEvents();
    } else {
        // Whole milliseconds, rounded up: a wait cut short by rounding would only spin.
        const int ms = seconds >= 1e6 ? -1 : int(std::min(std::ceil(seconds * 1000), 1e6));
        // A null event leaves what arrived in the queue for pollEvents.
        if (ms < 0)
            SDL_WaitEvent(nullptr);
        else
            SDL_WaitEventTimeout(nullptr, ms);
    }
    if (wake != std::uint32_t(-1)) SDL_FlushEvent(wake);
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

void WindowHost::wakeEventWait() {
    const std::uint32_t type = wakeEventType();
    if (type == std::uint32_t(-1)) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

bool WindowHost::pollEvents(const std::vector<Window*>& windows) {
    bool keepGoing = true;
    static DesktopEventClock clock;
    // The desktop's stamp of the pointer event that comes next in the queue.
    std::optional<DesktopStamp> stamp;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_SYSWMEVENT) {
            stamp = desktopStampOf(e);
            continue;
        }
        std::optional<double> time;
        if (stamp && stamp->sdlType == e.type) time = clock.timeOf(stamp->serverMillis, RenderServer::shared().now());
        stamp.reset();
        if (e.type == SDL_QUIT) {
            keepGoing = false;
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) keepGoing = false;
        // The desktop lost what the window showed (uncovered, resized): it is drawn again.
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            RenderServer::shared().setNeedsFrame();
        std::uint32_t id = 0;
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                id = e.button.windowID;
                break;
            case SDL_MOUSEMOTION:
                id = e.motion.windowID;
                break;
            case SDL_TEXTINPUT:
                id = e.text.windowID;
                break;
            case SDL_MOUSEWHEEL:
                id = e.wheel.windowID;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                id = e.key.windowID;
                break;
            case SDL_WINDOWEVENT:
                id = e.window.windowID;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                // Touch screens report no window: they belong to the window with the focus.
                if (SDL_Window* focus = SDL_GetKeyboardFocus()) id = SDL_GetWindowID(focus);
                break;
            default:
                break;
        }
        for (Window* w : windows) {
            WindowHost* host = w->host();
            if (host && host->windowID() == id) host->translator_->handle(e, time);
        }
    }
    for (Window* w : windows)
        if (WindowHost* host = w->host()) host->translator_->endInputFrame();
    return keepGoing;
}

}  // namespace pf
