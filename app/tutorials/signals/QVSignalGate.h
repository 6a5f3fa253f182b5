#pragma once

#include <cstdint>

#include "app/tutorials/signals/QVSignal.h"

// Counts the strikes of its trigger while open and not disabled, and strikes when the count
// reaches `triggersNeeded` exactly. An opener and a closer open and close it; a disabler switches
// it off for as long as its saved state lives. It is its children's delegate and re-arms each
// child as soon as it strikes. Saves its counter, its disabled flag and its children's states.
class QVSignalGate : public QVSignal, public QVSignalDelegate {
    PF_CLASS(QVSignalGate, QVSignal)
public:
    PF_READONLY_PROPERTY(std::shared_ptr<QVSignal>, trigger, Trigger)
    PF_READONLY_PROPERTY(std::shared_ptr<QVSignal>, closer, Closer)
    PF_READONLY_PROPERTY(std::shared_ptr<QVSignal>, opener, Opener)
    PF_READONLY_PROPERTY(std::shared_ptr<QVSignal>, disabler, Disabler)
    PF_READONLY_PROPERTY(std::uint64_t, triggersNeeded, TriggersNeeded, 1)
    PF_READONLY_PROPERTY(bool, canDisableWhileClosed, CanDisableWhileClosed, false)
    PF_READONLY_PROPERTY(bool, startClosed, StartClosed, false)

    bool closed() const { return closed_; }
    void setClosed(bool closed) { closed_ = closed; }
    bool disabled() const { return disabled_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }
    std::uint64_t triggerCounter() const { return triggerCounter_; }
    void setTriggerCounter(std::uint64_t counter) { triggerCounter_ = counter; }

    void startObserving() override;
    void restartObserving() override;
    void loadStateFrom(const std::optional<pf::Dictionary>& state) override;
    std::optional<pf::Dictionary> saveState() const override;
    void signalStruck(QVSignal& signal) override;
    void triggered();

private:
    // The children that exist, in the order trigger, closer, opener, disabler.
    std::vector<QVSignal*> children() const;

    bool closed_ = false;
    bool disabled_ = false;
    std::uint64_t triggerCounter_ = 0;
};
