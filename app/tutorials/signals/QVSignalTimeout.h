#pragma once

#include <cstdint>

#include "app/tutorials/signals/QVSignal.h"

class QVTimer;

// Strikes when a countdown of `timeout` seconds runs out. Starter events set it going once
// `startersNeeded` of them have been counted (the count is saved and never cleared by the
// signal), pauser events hold it, stopper events put it back to full length and hold it. The
// countdown is a QVTimer on the main run loop: it waits while a touch is tracked, and it holds the
// signal weakly, so a discarded signal never strikes.
class QVSignalTimeout : public QVSignal {
    PF_CLASS(QVSignalTimeout, QVSignal)
public:
    PF_READONLY_PROPERTY(pf::Array, starters, Starters)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, startPredicate, StartPredicate)
    PF_READONLY_PROPERTY(pf::Array, pausers, Pausers)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, pausePredicate, PausePredicate)
    PF_READONLY_PROPERTY(pf::Array, stoppers, Stoppers)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, stopPredicate, StopPredicate)
    PF_READONLY_PROPERTY(std::uint64_t, startersNeeded, StartersNeeded, 1)
    PF_READONLY_PROPERTY(double, timeout, Timeout, 0)

    ~QVSignalTimeout() override;

    const std::shared_ptr<QVTimer>& timer() const { return timer_; }
    std::uint64_t startersCounter() const { return startersCounter_; }
    void setStartersCounter(std::uint64_t counter) { startersCounter_ = counter; }

    void startObserving() override { restartObserving(); }
    // Registers the three lists afresh and replaces the countdown by a paused one at full length;
    // the starters counter stays.
    void restartObserving() override;
    void loadStateFrom(const std::optional<pf::Dictionary>& state) override;
    std::optional<pf::Dictionary> saveState() const override;
    void starter(const std::shared_ptr<pf::Object>& event);
    void pauser(const std::shared_ptr<pf::Object>& event);
    void stopper(const std::shared_ptr<pf::Object>& event);
    void timerAction();

    pf::Status didLoad() override;
    static void describe(pf::ClassDescription<QVSignalTimeout>& d);

private:
    void cancelTimer();

    std::shared_ptr<QVTimer> timer_;
    std::uint64_t startersCounter_ = 0;
};
