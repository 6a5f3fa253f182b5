#pragma once

// The desktop's own pointer over a window of the application: the X server moves the pointer and
// presses its left button (the XTEST extension), and the window system hands the events to the
// window as it hands a user's mouse. Also reads back what the X screen shows. Only where a
// desktop is reachable (an X display, for example Xvfb).

#include <atomic>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

namespace pf {
class View;
class Window;
}  // namespace pf

namespace qvtest {

class DesktopPointer {
public:
    // Seconds a step waits at most for the window to receive what the pointer did.
    static constexpr double kDeliverySeconds = 10;

    explicit DesktopPointer(std::shared_ptr<pf::Window> window);
    ~DesktopPointer();
    DesktopPointer(const DesktopPointer&) = delete;
    DesktopPointer& operator=(const DesktopPointer&) = delete;

    // Whether the X server takes fake input and the window is on the desktop.
    bool isReady() const;
    // A window point (in points) on the X screen, in pixels.
    pf::Point screenPoint(pf::Point windowPoint) const;

    // Each step runs the application until SDL has read the event from the window system and so
    // handed it to the window (a failure of the test otherwise); motion with the button up is not
    // awaited, the window takes no touch from it.
    void moveTo(pf::Point windowPoint);
    void press();
    void release();
    // A click at the point, then the frames it starts.
    void tap(pf::Point windowPoint);
    void tapView(const pf::View& view);
    void tapRect(const pf::View& view, const pf::Rect& rect);
    // The button held from `from` along a straight line to `to`, a frame a step.
    void drag(pf::Point from, pf::Point to, int steps = 12);
    // The button held still at the point for the time on the real clock, then released.
    void hold(pf::Point windowPoint, double seconds);

    // What the X screen shows of the window's rectangle (window points), BGR; empty when it
    // cannot be read.
    cv::Mat screenImage(const pf::Rect& windowRect) const;

    // Lets the application's run loop run for the time on the real clock.
    static void runFor(double seconds);

private:
    void send(int kind, pf::Point screen);
    static int watch(void* self, void* event);

    std::shared_ptr<pf::Window> window_;
    void* display_ = nullptr;
    bool buttonDown_ = false;
    std::atomic<int> seen_[3] = {0, 0, 0};
};

}  // namespace qvtest
