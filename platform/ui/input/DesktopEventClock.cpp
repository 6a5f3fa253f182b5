#include "platform/ui/input/DesktopEventClock.h"

#include <SDL2/SDL.h>

#include <algorithm>

// Last: Xlib's macros (None, Status, Bool) would clash with names of the headers above.
#include <SDL2/SDL_syswm.h>

namespace pf {

double DesktopEventClock::timeOf(std::uint32_t serverMillis, double now) {
    if (!started_) {
        started_ = true;
        lastStamp_ = serverMillis;
        offset_ = last_ = now;
        return now;
    }
    // The server's clock wraps after 49 days; a stamp a little older than the last (events of two
    // devices) counts back rather than as a wrap.
    serverSeconds_ += double(std::int32_t(serverMillis - lastStamp_)) / 1000.0;
    lastStamp_ = serverMillis;
    offset_ = std::min(offset_, now - serverSeconds_);
    const double t = std::clamp(serverSeconds_ + offset_, std::min(last_, now), now);
    last_ = t;
    return t;
}

std::optional<DesktopStamp> desktopStampOf(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    switch (x.type) {
        case MotionNotify:
            return DesktopStamp{SDL_MOUSEMOTION, std::uint32_t(x.xmotion.time)};
        case ButtonPress:
            return DesktopStamp{SDL_MOUSEBUTTONDOWN, std::uint32_t(x.xbutton.time)};
        case ButtonRelease:
            return DesktopStamp{SDL_MOUSEBUTTONUP, std::uint32_t(x.xbutton.time)};
        default:
            return std::nullopt;
    }
#else
    (void)event;
    return std::nullopt;
#endif
}

}  // namespace pf
