#pragma once

#include <vector>

#include "app/tutorials/signals/QVSignal.h"

// Combines child signals: one flag per child, set when it strikes; the aggregator strikes on each
// child strike after which `predicate` holds over the list of flags (for example
// "ALL SELF == TRUE" or "ANY SELF == TRUE"). Children are not re-armed by it. The predicate is
// tried on the flags when the model is read: one that does not fit a list of booleans fails the
// read. Saves each child's state under its index.
class QVSignalAggregator : public QVSignal, public QVSignalDelegate {
    PF_CLASS(QVSignalAggregator, QVSignal)
public:
    PF_READONLY_PROPERTY(std::vector<std::shared_ptr<QVSignal>>, signals, Signals)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, predicate, Predicate)

    const std::vector<bool>& signalValues() const { return signalValues_; }
    void setSignalValues(std::vector<bool> values) { signalValues_ = std::move(values); }

    void startObserving() override;
    void restartObserving() override;
    void loadStateFrom(const std::optional<pf::Dictionary>& state) override;
    std::optional<pf::Dictionary> saveState() const override;
    static std::string keyForIndex(std::size_t index);
    void signalStruck(QVSignal& signal) override;

    pf::Status didLoad() override;
    static void describe(pf::ClassDescription<QVSignalAggregator>& d);

private:
    pf::Result<bool> evaluate(const std::vector<bool>& flags) const;

    std::vector<bool> signalValues_;
};
