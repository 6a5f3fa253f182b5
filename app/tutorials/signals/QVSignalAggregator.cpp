/*
 * Combines child signals into one by keeping a flag for each child and testing the list of flags
 * with a predicate. The aggregator is the delegate of its children: each strike sets a flag, and
 * the predicate then decides whether the aggregator itself strikes. Flags, children and saved
 * entries are matched by position. The flags are not saved, and starting or restarting clears
 * them.
 */
#include "app/tutorials/signals/QVSignalAggregator.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVValueTransformers.h"

void QVSignalAggregator::startObserving() {
    signalValues_.clear();
    auto self = std::static_pointer_cast<QVSignalAggregator>(shared_from_this());
    for (const auto& child : signals()) {
        // A null child still gets a flag, so that positions stay the same in both lists. The flag
        // is added before the child starts, so a strike during the start finds its place.
        signalValues_.push_back(false);
        if (!child) continue;
        child->setDelegate(std::weak_ptr<QVSignalDelegate>(self));
        child->startObserving();
    }
}

// Does not set the delegates again; it relies on an earlier startObserving for that.
void QVSignalAggregator::restartObserving() {
    signalValues_.clear();
    for (const auto& child : signals()) {
        signalValues_.push_back(false);
        if (child) child->restartObserving();
    }
}

void QVSignalAggregator::signalStruck(QVSignal& signal) {
    const auto& children = signals();
    std::size_t index = 0;
    while (index < children.size() && children[index].get() != &signal) ++index;
    // A strike from a signal that is not a child, or that comes before the flags exist, is
    // ignored.
    if (index == children.size() || index >= signalValues_.size()) return;
    // With three children, a strike of the second gives {false, true, false}: a predicate asking
    // for any true flag holds now, one asking for all waits. Flags stay set after a strike, so a
    // later child strike can notify again until a restart.
    signalValues_[index] = true;
    if (!predicate()) return;
    auto holds = evaluate(signalValues_);
    if (!holds) {
        MVLogError("Aggregator predicate '%s' cannot be evaluated: %s", predicate()->predicateFormat().c_str(),
                   holds.error().description().c_str());
        return;
    }
    if (*holds) notifyDelegate();
}

// Needs a predicate; both callers check for one first.
pf::Result<bool> QVSignalAggregator::evaluate(const std::vector<bool>& flags) const {
    pf::Array list;
    list.reserve(flags.size());
    for (bool flag : flags) list.push_back(pf::Value(flag));
    return predicate()->evaluate(pf::Value(std::move(list)));
}

std::string QVSignalAggregator::keyForIndex(std::size_t index) { return std::to_string(index); }

// Returns a dictionary even when no child has anything to save. Keys are positions, so the third
// child is stored under "2", and changing the order of the children would hand saved entries to
// the wrong ones.
std::optional<pf::Dictionary> QVSignalAggregator::saveState() const {
    pf::Dictionary state;
    const auto& children = signals();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i])
            if (auto saved = children[i]->saveState()) state.set(pf::Value(keyForIndex(i)), pf::Value(std::move(*saved)));
    return state;
}

void QVSignalAggregator::loadStateFrom(const std::optional<pf::Dictionary>& state) {
    const auto& children = signals();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i]) continue;
        // Each child is called even when nothing was saved for it; a missing entry, or one that is
        // not a dictionary, reaches it as nullopt.
        const pf::Value entry = state ? state->get(pf::Value(keyForIndex(i))) : pf::Value();
        children[i]->loadStateFrom(entry.asDictionary() ? std::optional<pf::Dictionary>(*entry.asDictionary())
                                                        : std::nullopt);
    }
}

pf::Status QVSignalAggregator::didLoad() {
    for (const auto& child : signals())
        if (!child)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, std::string("An aggregated signal is not an object"));
    if (!predicate()) return {};
    // Every flag false and every flag true: a predicate that reads the flags as anything but a
    // list of booleans fails on one of them.
    for (bool value : {false, true}) {
        // Only a failed evaluation matters, not the answer. For two children the trial lists are
        // {false, false} and {true, true}.
        auto holds = evaluate(std::vector<bool>(signals().size(), value));
        if (!holds)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             "The aggregator predicate '" + predicate()->predicateFormat() +
                                 "' does not fit a list of booleans: " + holds.error().localizedDescription());
    }
    return {};
}

void QVSignalAggregator::describe(pf::ClassDescription<QVSignalAggregator>& d) {
    d.jsonTransformer("predicate", QVValueTransformers::qv_transformerForNSPredicate());
}
