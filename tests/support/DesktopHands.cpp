#include "tests/support/DesktopHands.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/views/Window.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the names of the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qvtest {

namespace {

// How long one event may take to come back through the desktop, however loaded the machine.
constexpr double kEventTimeout = 30;
// The time between two moves of a dragging hand, in milliseconds: a pointer's report rate.
constexpr unsigned long kMoveMillis = 16;

bool isInput(std::uint32_t type) {
    switch (type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

std::uint32_t windowOf(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID;
        case SDL_MOUSEWHEEL:
            return e.wheel.windowID;
        default:
            return e.key.windowID;
    }
}

}  // namespace

struct DesktopHands::X {
    Display* display = nullptr;
    ::Window window = 0;
    int originX = 0, originY = 0;
    int width = 0, height = 0;
    double pixelsPerPoint = 1;
    std::uint32_t sdlWindow = 0;
    // Input events for the window that SDL has queued, and how many the hands have sent.
    std::atomic<std::uint64_t> seen{0};
    std::uint64_t expected = 0;

    static int watch(void* self, SDL_Event* e) {
        auto* x = static_cast<X*>(self);
        if (isInput(e->type) && windowOf(*e) == x->sdlWindow) ++x->seen;
        return 1;
    }
    ~X() {
        SDL_DelEventWatch(&X::watch, this);
        if (display) XCloseDisplay(display);
    }
};

DesktopHands::DesktopHands(std::shared_ptr<pf::Window> window) : window_(std::move(window)), x_(std::make_unique<X>()) {
    pf::WindowHost* host = window_ ? window_->host() : nullptr;
    if (!host) {
        problem_ = "the window is not on the desktop";
        return;
    }
    SDL_Window* sdl = SDL_GetWindowFromID(host->windowID());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        problem_ = "the window is not an X window";
        return;
    }
    x_->display = XOpenDisplay(nullptr);
    if (!x_->display) {
        problem_ = "no X display to connect to";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x_->display, &event, &error, &major, &minor)) {
        problem_ = "the X server has no XTest extension";
        return;
    }
    x_->window = info.info.x11.window;
    x_->sdlWindow = host->windowID();
    x_->pixelsPerPoint = host->pixelsPerPoint();
    // The window takes the focus and the pointer only once the server shows it (a window
    // manager may map it late); the application runs on meanwhile.
    XWindowAttributes attributes;
    const bool shown = pf::RunLoop::main()->runUntil(
        [&] {
            XGetWindowAttributes(x_->display, x_->window, &attributes);
            return attributes.map_state == IsViewable;
        },
        kEventTimeout);
    if (!shown) {
        problem_ = "the window is not shown on the X screen";
        return;
    }
    x_->width = attributes.width;
    x_->height = attributes.height;
    ::Window child = 0;
    XTranslateCoordinates(x_->display, x_->window, DefaultRootWindow(x_->display), 0, 0, &x_->originX, &x_->originY,
                          &child);
    // The keyboard's focus on the window, as a desktop gives it to the window a user clicked.
    XSetInputFocus(x_->display, x_->window, RevertToParent, CurrentTime);
    XSync(x_->display, False);
    SDL_AddEventWatch(&X::watch, x_.get());
}

DesktopHands::~DesktopHands() {
    if (ready() && down_) release();
}

double DesktopHands::pixelsPerPoint() const {
    return x_->pixelsPerPoint;
}

pf::Point DesktopHands::pointToPixel(pf::Point point) const {
    return {point.x * x_->pixelsPerPoint, point.y * x_->pixelsPerPoint};
}

pf::Point DesktopHands::pixelToPoint(double x, double y) const {
    return {x / x_->pixelsPerPoint, y / x_->pixelsPerPoint};
}

void DesktopHands::sync() {
    XSync(x_->display, False);
    // The application reads the desktop's events on its main run loop: it runs until SDL has
    // queued every event sent and the application has taken them all from the queue.
    auto handled = [&] {
        if (x_->seen.load() < x_->expected) return false;
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL) == 0;
    };
    if (!pf::RunLoop::main()->runUntil(handled, kEventTimeout)) {
        ADD_FAILURE_AT(__FILE__, __LINE__) << "the desktop's input did not come back to the window: "
                                           << x_->seen.load() << " of " << x_->expected << " events";
        x_->seen = x_->expected;
    }
}

void DesktopHands::sent(int events) {
    x_->expected += std::uint64_t(events);
    sync();
}

bool DesktopHands::toPixel(pf::Point point, int& x, int& y) const {
    const pf::Point px = pointToPixel(point);
    x = int(std::lround(px.x)), y = int(std::lround(px.y));
    const bool inside = x >= 0 && y >= 0 && x < x_->width && y < x_->height;
    EXPECT_TRUE(inside) << "the pointer leaves the window, at pixel (" << x << ", " << y << ")";
    return inside;
}

int DesktopHands::fakeMove(pf::Point point, unsigned long delayMillis) {
    int x = 0, y = 0;
    const bool inside = toPixel(point, x, y);
    const pf::Point at{double(x), double(y)};
    // A move to where the pointer already is sends nothing.
    if (at.x == pointer_.x && at.y == pointer_.y) return 0;
    pointer_ = at;
    XTestFakeMotionEvent(x_->display, -1, x_->originX + x, x_->originY + y, delayMillis);
    return inside ? 1 : 0;
}

void DesktopHands::moveTo(pf::Point point) {
    if (!ready()) return;
    sent(fakeMove(point, CurrentTime));
}

void DesktopHands::press() {
    if (!ready() || down_) return;
    down_ = true;
    XTestFakeButtonEvent(x_->display, 1, True, CurrentTime);
    sent(1);
}

void DesktopHands::release() {
    if (!ready() || !down_) return;
    down_ = false;
    XTestFakeButtonEvent(x_->display, 1, False, CurrentTime);
    sent(1);
}

void DesktopHands::click(pf::Point point) {
    moveTo(point);
    press();
    release();
}

void DesktopHands::drag(const std::vector<pf::Point>& path, int steps, double pause, double rest) {
    if (path.empty() || !ready()) return;
    moveTo(path.front());
    press();
    if (pause > 0) (void)pf::RunLoop::main()->runUntil([] { return false; }, pause);
    // The moves and the lift go at a hand's pace, kMoveMillis apart, held back by the server,
    // which stamps each with the time it lets it through; the hand does not wait for the
    // application between them. A slow frame of the application then does not slow the hand: the
    // application reads the moves late, and knows from their stamps when they were made.
    int events = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const pf::Point a = path[i - 1], b = path[i];
        for (int s = 1; s <= steps; ++s) {
            const double t = double(s) / steps;
            events += fakeMove({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, kMoveMillis);
        }
    }
    down_ = false;
    XTestFakeButtonEvent(x_->display, 1, False, rest > 0 ? static_cast<unsigned long>(std::lround(rest * 1000)) : kMoveMillis);
    sent(events + 1);
}

void DesktopHands::hold(pf::Point point, double seconds) {
    moveTo(point);
    press();
    (void)pf::RunLoop::main()->runUntil([] { return false; }, seconds);
    release();
}

void DesktopHands::wheel(pf::Point point, int notches) {
    moveTo(point);
    // Buttons 4 and 5 are the wheel's two ways; each press is one notch (the release sends nothing).
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(x_->display, button, True, CurrentTime);
        XTestFakeButtonEvent(x_->display, button, False, CurrentTime);
        sent(1);
    }
}

namespace {
unsigned keycodeOf(Display* display, DesktopHands::Key key) {
    switch (key) {
        case DesktopHands::Key::Control: return XKeysymToKeycode(display, XK_Control_L);
        case DesktopHands::Key::Alt: return XKeysymToKeycode(display, XK_Alt_L);
        case DesktopHands::Key::Backspace: return XKeysymToKeycode(display, XK_BackSpace);
        case DesktopHands::Key::Delete: return XKeysymToKeycode(display, XK_Delete);
        case DesktopHands::Key::Return: return XKeysymToKeycode(display, XK_Return);
        case DesktopHands::Key::Left: return XKeysymToKeycode(display, XK_Left);
        case DesktopHands::Key::Right: return XKeysymToKeycode(display, XK_Right);
    }
    return 0;
}
}  // namespace

void DesktopHands::tap(Key key) {
    if (!ready()) return;
    const unsigned code = keycodeOf(x_->display, key);
    EXPECT_NE(code, 0u) << "the keyboard has the key";
    XTestFakeKeyEvent(x_->display, code, True, CurrentTime);
    XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
    sent(2);
}

unsigned DesktopHands::typingKeycode() {
    // A key of the keyboard that the application does nothing with (F12): SDL knows the key by
    // its position, so its presses come as key events, whatever character the key types.
    return XKeysymToKeycode(x_->display, XK_F12);
}

void DesktopHands::type(const std::string& text) {
    if (!ready()) return;
    const unsigned code = typingKeycode();
    ASSERT_NE(code, 0u) << "the X server's keyboard has no F12 key to type with";
    int perKey = 0;
    KeySym* saved = XGetKeyboardMapping(x_->display, static_cast<KeyCode>(code), 1, &perKey);
    ASSERT_TRUE(saved);
    for (std::size_t i = 0; i < text.size();) {
        // The next character of the UTF-8 text.
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = n == 1 ? lead : lead & (0x3F >> (n - 1));
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        if (c == '\n') {
            tap(Key::Return);
            continue;
        }
        // X's key symbols: Latin-1 as themselves, every other character as 0x1000000 + its code.
        KeySym symbol = c < 0x100 ? c : 0x1000000 + c;
        std::vector<KeySym> symbols(static_cast<std::size_t>(perKey), symbol);
        XChangeKeyboardMapping(x_->display, static_cast<int>(code), perKey, symbols.data(), 1);
        XSync(x_->display, False);
        XTestFakeKeyEvent(x_->display, code, True, CurrentTime);
        XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
        sent(2);
    }
    // The key types what it typed before.
    XChangeKeyboardMapping(x_->display, static_cast<int>(code), perKey, saved, 1);
    XFree(saved);
    XSync(x_->display, False);
}

void DesktopHands::keyDown(Key key) {
    if (!ready()) return;
    XTestFakeKeyEvent(x_->display, keycodeOf(x_->display, key), True, CurrentTime);
    sent(1);
}

void DesktopHands::keyUp(Key key) {
    if (!ready()) return;
    XTestFakeKeyEvent(x_->display, keycodeOf(x_->display, key), False, CurrentTime);
    sent(1);
}

void DesktopHands::closeWindow() {
    if (!ready()) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x_->window;
    e.xclient.message_type = XInternAtom(x_->display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x_->display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_->display, x_->window, False, NoEventMask, &e);
    XSync(x_->display, False);
}

cv::Mat DesktopHands::screenshot() const {
    if (!ready()) return {};
    // The application's frames reach the server over the GL driver's connection, which the
    // server reads apart from this one: without the wait, the image read below may be answered
    // before the last frame presented has been drawn.
    if (pf::WindowHost* host = window_->host()) {
        if (auto shown = host->waitUntilFramesShown(); !shown) {
            ADD_FAILURE() << "the X server does not say it has drawn the window's frames: "
                          << shown.error().debugDescription();
            return {};
        }
    }
    XSync(x_->display, False);
    XImage* image = XGetImage(x_->display, x_->window, 0, 0, unsigned(x_->width), unsigned(x_->height), AllPlanes,
                              ZPixmap);
    if (!image) return {};
    cv::Mat rgba(x_->height, x_->width, CV_8UC4);
    for (int y = 0; y < x_->height; ++y)
        for (int x = 0; x < x_->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            rgba.at<cv::Vec4b>(y, x) = {std::uint8_t((p & image->red_mask) >> 16), std::uint8_t((p & image->green_mask) >> 8),
                                        std::uint8_t(p & image->blue_mask), 255};
        }
    XDestroyImage(image);
    return rgba;
}

cv::Mat DesktopHands::screenshot(const pf::Rect& windowRect) const {
    const cv::Mat whole = screenshot();
    if (whole.empty()) return {};
    const pf::Point a = pointToPixel(windowRect.origin), b = pointToPixel({windowRect.maxX(), windowRect.maxY()});
    const int x = int(std::lround(a.x)), y = int(std::lround(a.y));
    const cv::Rect part = cv::Rect(x, y, int(std::lround(b.x)) - x, int(std::lround(b.y)) - y) &
                          cv::Rect(0, 0, whole.cols, whole.rows);
    if (part.empty()) return {};
    return whole(part).clone();
}

}  // namespace qvtest
