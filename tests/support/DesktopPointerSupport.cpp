/*
 * Injects pointer events over its own X connection and confirms each one through an SDL event
 * watch. The watch counts presses, releases and motions in `seen_`, and `send` runs the main run
 * loop until the count for its kind rises. Clicks, drags and holds are built from `moveTo`,
 * `press` and `release`; the last two act wherever the pointer already is, so a move has to come
 * first.
 */
#include "tests/support/DesktopPointerSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

// Last: Xlib's macros (Status, None, True, ...) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace qvtest {

namespace {
enum Kind { kPress = 0, kRelease = 1, kMotion = 2 };

// The result indexes `seen_`. Every type other than the two button types maps to motion, so
// `watch` filters the types before calling this.
int kindOf(std::uint32_t sdlType) {
    return sdlType == SDL_MOUSEBUTTONDOWN ? kPress : sdlType == SDL_MOUSEBUTTONUP ? kRelease : kMotion;
}

Display* xDisplay(void* display) { return static_cast<Display*>(display); }
}  // namespace

DesktopPointer::DesktopPointer(std::shared_ptr<pf::Window> window) : window_(std::move(window)) {
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // A connection without XTEST is dropped, so a non-null `display_` also means that fake input
    // can be sent.
    if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    display_ = display;
    SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&DesktopPointer::watch), this);
}

DesktopPointer::~DesktopPointer() {
    // A test that stops in mid-gesture leaves the button held; it is let go while the connection
    // is still open.
    if (buttonDown_ && display_) {
        XTestFakeButtonEvent(xDisplay(display_), 1, False, CurrentTime);
        XSync(xDisplay(display_), False);
    }
    SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&DesktopPointer::watch), this);
    if (display_) XCloseDisplay(xDisplay(display_));
}

bool DesktopPointer::isReady() const { return display_ != nullptr && window_ && window_->host(); }

// Needs a window with a host. With the window at (100, 50) and a scale of 2, the point (10, 20)
// becomes (120, 90).
pf::Point DesktopPointer::screenPoint(pf::Point windowPoint) const {
    int x = 0, y = 0;
    if (SDL_Window* sdl = SDL_GetWindowFromID(window_->host()->windowID())) SDL_GetWindowPosition(sdl, &x, &y);
    const double scale = window_->host()->pixelsPerPoint();
    return {x + windowPoint.x * scale, y + windowPoint.y * scale};
}

// SDL may call a watch from the thread that queues the event, hence the atomic counters. It
// ignores a watch's return value.
int DesktopPointer::watch(void* self, void* event) {
    auto* pointer = static_cast<DesktopPointer*>(self);
    const auto type = static_cast<SDL_Event*>(event)->type;
    if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEMOTION)
        ++pointer->seen_[kindOf(type)];
    return 1;
}

void DesktopPointer::send(int kind, pf::Point screen) {
    ASSERT_TRUE(display_) << "no X display with the XTEST extension";
    Display* display = xDisplay(display_);
    // Read before the event is injected, so that an arrival during the sync still counts as new.
    const int before = seen_[kind].load();
    if (kind == kMotion)
        XTestFakeMotionEvent(display, -1, int(std::lround(screen.x)), int(std::lround(screen.y)), CurrentTime);
    else
        XTestFakeButtonEvent(display, 1, kind == kPress ? True : False, CurrentTime);
    // Pushes the request out of Xlib's buffer; otherwise it could sit there while the loop below
    // waits for its effect.
    XSync(display, False);
    if (kind == kMotion && !buttonDown_) return;
    const bool delivered =
        pf::RunLoop::main()->runUntil([&] { return seen_[kind].load() > before; }, kDeliverySeconds);
    EXPECT_TRUE(delivered) << "the window did not receive the pointer's event of kind " << kind;
}

void DesktopPointer::moveTo(pf::Point windowPoint) { send(kMotion, screenPoint(windowPoint)); }

void DesktopPointer::press() {
    // Set before sending, so the destructor releases the button even when the delivery wait fails.
    buttonDown_ = true;
    send(kPress, {});
}

void DesktopPointer::release() {
    send(kRelease, {});
    buttonDown_ = false;
}

void DesktopPointer::tap(pf::Point windowPoint) {
    moveTo(windowPoint);
    press();
    release();
    runFor(0.4);
}

void DesktopPointer::tapView(const pf::View& view) { tapRect(view, view.bounds()); }

void DesktopPointer::tapRect(const pf::View& view, const pf::Rect& rect) {
    const pf::Rect r = view.convertRectToView(rect, nullptr);
    tap({r.midX(), r.midY()});
}

void DesktopPointer::drag(pf::Point from, pf::Point to, int steps) {
    moveTo(from);
    press();
    runFor(1.0 / 30);
    // Starts at 1 because the pointer is already at `from`. From x 0 to 120 in 12 steps it moves
    // 10 at a time, and the last step lands on `to`.
    for (int i = 1; i <= steps; ++i) {
        moveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        runFor(1.0 / 30);
    }
    release();
    runFor(0.3);
}

void DesktopPointer::hold(pf::Point windowPoint, double seconds) {
    moveTo(windowPoint);
    press();
    runFor(seconds);
    release();
    runFor(0.3);
}

cv::Mat DesktopPointer::screenImage(const pf::Rect& windowRect) const {
    if (!display_) return {};
    Display* display = xDisplay(display_);
    const pf::Point a = screenPoint(windowRect.origin);
    const pf::Point b = screenPoint({windowRect.maxX(), windowRect.maxY()});
    const int x = int(std::lround(a.x)), y = int(std::lround(a.y));
    // Subtracts rounded corners instead of rounding the size: edges at 10.4 and 20.6 become 10 and
    // 21, giving 11 pixels.
    const int w = int(std::lround(b.x)) - x, h = int(std::lround(b.y)) - y;
    if (w <= 0 || h <= 0) return {};
    // Reads the root window, so anything covering the application's window appears too.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return {};
    cv::Mat out(h, w, CV_8UC3);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // The lowest byte goes first: 0x112233 is stored as (0x33, 0x22, 0x11).
            const unsigned long pixel = XGetPixel(image, col, row);
            out.at<cv::Vec3b>(row, col) = cv::Vec3b(static_cast<unsigned char>(pixel & 0xff),
                                                    static_cast<unsigned char>((pixel >> 8) & 0xff),
                                                    static_cast<unsigned char>((pixel >> 16) & 0xff));
        }
    XDestroyImage(image);
    return out;
}

// The condition never holds, so the loop runs until the time is up.
void DesktopPointer::runFor(double seconds) {
    (void)pf::RunLoop::main()->runUntil([] { return false; }, seconds);
}

}  // namespace qvtest
