#pragma once

#include <memory>

#include "platform/runtime/ClassDescription.h"
#include "platform/ui/widgets/Button.h"

class QVTimer;

// A button of menu rows that stays highlighted for a while after each touch (half a second
// unless changed), so that even a tap that begins and ends within one turn of the run loop shows.
// A new touch stops the wait of the previous one.
class QVMenuTableViewButton : public pf::Button {
    PF_CLASS(QVMenuTableViewButton, pf::Button)
public:
    static constexpr double minHighlightingDuration = 0;
    static constexpr double maxHighlightingDuration = 1.7976931348623157e308;
    static constexpr double defaultHighlightingDuration = 0.5;

    static std::shared_ptr<QVMenuTableViewButton> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVMenuTableViewButton(const pf::Rect& frame = pf::Rect::zero());
    ~QVMenuTableViewButton() override;

    // The default until one was set.
    double highlightingDuration() const { return highlightingDuration_; }
    // A value outside [minHighlightingDuration, maxHighlightingDuration] (or not a number) fails a
    // parameter assertion and the stored value stays.
    void setHighlightingDuration(double highlightingDuration);
    // The wait for the end of the highlight, while there is one.
    const std::shared_ptr<QVTimer>& timer() const { return timer_; }

    void touchesBegan(const pf::TouchList& touches, pf::Event* event) override;
    void touchesEnded(const pf::TouchList& touches, pf::Event* event) override;
    void touchesCancelled(const pf::TouchList& touches, pf::Event* event) override;

    void removeHighlighting();

    static void describe(pf::ClassDescription<QVMenuTableViewButton>& d);

private:
    void stopTimer();
    void startTimer();
    void scheduleTimer();

    double highlightingDuration_ = defaultHighlightingDuration;
    std::shared_ptr<QVTimer> timer_;
};
