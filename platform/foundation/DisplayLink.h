#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoopSource.h"

namespace pf {

// Calls its callback once per frame on the run loop it was added to. Frames fall on the multiples
// of the frame duration of its clock, as a screen's refreshes do; a loop that was busy past several
// frames gets one call, for the latest. A window whose own frame clock paces the drawing calls
// step() instead, and tests may do either: advance a manual clock and run the loop, or step.
class DisplayLink final : public RunLoopSource {
    struct Passkey {};

public:
    using Callback = std::function<void(DisplayLink&)>;

    static constexpr int DefaultFramesPerSecond = 60;

    // A running (not paused) display link on `clock` (the shared one when empty).
    static std::shared_ptr<DisplayLink> make(Callback callback, std::shared_ptr<Clock> clock = nullptr);
    DisplayLink(Passkey, Callback callback, std::shared_ptr<Clock> clock);

    void addToRunLoop(const std::shared_ptr<RunLoop>& runLoop, const std::string& mode);
    void removeFromRunLoop(const std::shared_ptr<RunLoop>& runLoop, const std::string& mode);

    // A paused link is not called; when it goes on, its next frame is the first one after now.
    bool isPaused() const;
    void setPaused(bool paused);

    // 0 (or less) stands for the default rate.
    int preferredFramesPerSecond() const;
    void setPreferredFramesPerSecond(int framesPerSecond);

    // The time of the frame being handled (of the latest one outside the callback; 0 before the
    // first), the time between frames, and the time of the next frame.
    double timestamp() const;
    double duration() const;
    double targetTimestamp() const;

    // Handles the frame at `time` now, unless paused or invalidated; the link's own next frame
    // moves past it, so a frame is not handled twice.
    void step(double time);

private:
    std::optional<double> nextFireTimeLocked() const override;
    bool fireFromRunLoop() override;
    std::shared_ptr<void> takeCallbackLocked() override;
    int rateLocked() const { return preferred_ > 0 ? preferred_ : DefaultFramesPerSecond; }
    std::int64_t frameIndexLocked(double time) const;
    void restartLocked();
    void call(const std::shared_ptr<Callback>& callback);

    std::shared_ptr<Callback> callback_;
    bool paused_ = false;
    bool firing_ = false;
    int preferred_ = 0;
    std::int64_t nextFrame_ = 0;
    double timestamp_ = 0;
    double targetTimestamp_ = 0;
};

}  // namespace pf
