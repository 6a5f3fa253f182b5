#pragma once

#include <cstdint>
#include <optional>

union SDL_Event;

namespace pf {

// When the desktop's input happened, on the shared clock.
//
// The X server stamps each pointer event with the time of its own clock (milliseconds) at which
// the hand acted. An application that is busy with a slow frame reads several events at once,
// later; stamped with the time they are read, a flick's last moves and its lift would seem to
// come all at once, and the finger would seem to stop before it lifted. This clock maps the
// server's stamps onto the shared clock: the offset between the two clocks is the smallest one
// seen (that of the event read soonest after it happened), so the spacing of events is the
// server's, no event seems to happen after it was read, and times never go back.
class DesktopEventClock {
public:
    // The shared clock's time of an event the server stamped `serverMillis`, read at `now`.
    double timeOf(std::uint32_t serverMillis, double now);

private:
    bool started_ = false;
    std::uint32_t lastStamp_ = 0;
    // The server's time since the first stamp, in seconds, across its clock's wrap.
    double serverSeconds_ = 0;
    double offset_ = 0;
    double last_ = 0;
};

// The server's stamp carried by a desktop system event (SDL_SYSWMEVENT) for a pointer move, press
// or release, with the type of the SDL event it comes before; nothing for other events.
struct DesktopStamp {
    std::uint32_t sdlType = 0;
    std::uint32_t serverMillis = 0;
};
std::optional<DesktopStamp> desktopStampOf(const SDL_Event& event);

}  // namespace pf
