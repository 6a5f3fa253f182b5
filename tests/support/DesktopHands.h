#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

namespace pf {
class Window;
}

namespace qvtest {

// The hands of a person at the desktop: the mouse and the keyboard of the X server that shows the
// application's window. Each press, move, wheel notch and key goes to the server through its test
// extension (XTest) and comes back to the application as desktop input, through SDL and the
// application's own reading of its events, as a user's hands would send it. After each event the
// application's main run loop runs until the event has been read and handled.
// Positions are in the window's points (a view's frame converted to the window).
class DesktopHands {
public:
    enum class Key { Control, Alt, Backspace, Delete, Return, Left, Right };

    explicit DesktopHands(std::shared_ptr<pf::Window> window);
    ~DesktopHands();
    DesktopHands(const DesktopHands&) = delete;
    DesktopHands& operator=(const DesktopHands&) = delete;

    // False when the window is not on an X desktop or the server has no test extension; the
    // problem then says why.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    void moveTo(pf::Point point);
    void press();
    void release();
    void click(pf::Point point);
    // Presses at the first point, moves through the others in `steps` even moves per leg, and
    // lets go at the last one, at a hand's pace whatever the application does meanwhile (the
    // application handles them all before this returns). With a pause, the button rests that
    // long (on the main run loop) before it moves, as a hand settles on a slider's thumb before
    // dragging it. With a rest, the hand stops at the last point that long before it lets go, as
    // it does to leave a list where it put it rather than flick it on.
    void drag(const std::vector<pf::Point>& path, int steps = 12, double pause = 0, double rest = 0);
    // Holds the button down at the point while the main run loop runs for that long.
    void hold(pf::Point point, double seconds);
    // Turns the wheel by whole notches (positive: away from the user) with the pointer at the
    // point, one notch at a time.
    void wheel(pf::Point point, int notches);
    void keyDown(Key key);
    void keyUp(Key key);
    // Closes the window as the desktop's window manager does when its close button is clicked:
    // the window is sent the WM_DELETE_WINDOW message of its protocols. The application reads it
    // on its main run loop, later; nothing here waits for that.
    void closeWindow();
    // A key pressed and let go.
    void tap(Key key);
    // Types the text, one key a character, as a keyboard laid out for its script would: each
    // character's key is given the character (a key of the server's keyboard is mapped to it for
    // the press, and mapped back after the text) and pressed and let go. A line break is the
    // return key.
    void type(const std::string& text);

    // The window as the X server shows it now (RGBA, in pixels), and the pixels per point.
    cv::Mat screenshot() const;
    // The part of it that shows a rectangle of the window's points (empty when it cannot be read).
    cv::Mat screenshot(const pf::Rect& windowRect) const;
    double pixelsPerPoint() const;
    // The window point under a pixel of the screenshot, and back.
    pf::Point pixelToPoint(double x, double y) const;
    pf::Point pointToPixel(pf::Point point) const;

private:
    struct X;
    void sent(int events);
    // The point's pixel in the window; false (and a failure) when it lies outside.
    bool toPixel(pf::Point point, int& x, int& y) const;
    // Sends a move to the point, which the server lets through after the delay (CurrentTime:
    // at once); the number of window events it makes (0 or 1), not yet waited for.
    int fakeMove(pf::Point point, unsigned long delayMillis);
    void sync();
    // The key given each character to type (0: none).
    unsigned typingKeycode();

    std::shared_ptr<pf::Window> window_;
    std::unique_ptr<X> x_;
    std::string problem_;
    pf::Point pointer_{-1, -1};
    bool down_ = false;
};

}  // namespace qvtest
