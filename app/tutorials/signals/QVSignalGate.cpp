/*
 * Routes the strikes of up to four child signals through signalStruck(), which tells them apart by
 * address and counts, opens, closes or disables accordingly. A trigger strike goes on to
 * triggered(), the one place where the gate itself strikes. State is loaded before
 * startObserving(), since a restored disabled flag keeps the children from being started at all.
 */
#include "app/tutorials/signals/QVSignalGate.h"

std::vector<QVSignal*> QVSignalGate::children() const {
    std::vector<QVSignal*> children;
    for (QVSignal* child : {trigger().get(), closer().get(), opener().get(), disabler().get()})
        if (child) children.push_back(child);
    return children;
}

void QVSignalGate::startObserving() {
    if (disabled_) return;
    auto self = std::static_pointer_cast<QVSignalGate>(shared_from_this());
    for (QVSignal* child : children()) child->setDelegate(std::weak_ptr<QVSignalDelegate>(self));
    // The delegates are set in a pass of their own, so a child that strikes while it starts
    // already has the gate to report to.
    for (QVSignal* child : children()) child->startObserving();
    closed_ = startClosed();
}

void QVSignalGate::restartObserving() {
    if (disabled_) return;
    for (QVSignal* child : children()) child->restartObserving();
    // The count starts over, while closed_ keeps its value: re-arming a closed gate does not open
    // it.
    triggerCounter_ = 0;
}

void QVSignalGate::signalStruck(QVSignal& signal) {
    // Keep the strong reference: the restart below may run a delegate chain that drops us.
    auto keep = shared_from_this();
    // Children strike once per arming, so each is armed again whatever its role and even if the
    // gate then ignores the strike.
    signal.restartObserving();
    if (&signal == trigger().get()) {
        triggered();
    } else if (&signal == closer().get()) {
        closed_ = true;
    } else if (&signal == opener().get()) {
        closed_ = false;
    } else if (&signal == disabler().get()) {
        // A disabler strike on a closed gate is dropped, not remembered, unless
        // canDisableWhileClosed is set; another strike after opening is needed.
        if (!closed_ || canDisableWhileClosed()) disabled_ = true;
    }
}

void QVSignalGate::triggered() {
    if (closed_ || disabled_) return;
    ++triggerCounter_;
    // Equality makes the gate strike once per count: with triggersNeeded at 3 the third trigger
    // strikes, the fourth does not, until restartObserving() sets the counter back.
    if (triggerCounter_ == triggersNeeded()) notifyDelegate();
}

// closed_ is not saved, as startObserving() sets it from startClosed; a child that returns no
// state gets no entry.
std::optional<pf::Dictionary> QVSignalGate::saveState() const {
    pf::Dictionary state;
    state.set(pf::Value("triggerCounter"), pf::Value(triggerCounter_));
    state.set(pf::Value("disabled"), pf::Value(disabled_));
    const std::pair<const char*, const std::shared_ptr<QVSignal>*> entries[] = {
        {"trigger", &trigger()}, {"opener", &opener()}, {"closer", &closer()}, {"disabler", &disabler()}};
    for (const auto& [key, child] : entries)
        if (*child)
            if (auto saved = (*child)->saveState()) state.set(pf::Value(key), pf::Value(std::move(*saved)));
    return state;
}

void QVSignalGate::loadStateFrom(const std::optional<pf::Dictionary>& state) {
    const auto entry = [&](const char* key) -> pf::Value { return state ? state->get(pf::Value(key)) : pf::Value(); };
    triggerCounter_ = entry("triggerCounter").uintValue();
    disabled_ = entry("disabled").boolValue();
    const std::pair<const char*, const std::shared_ptr<QVSignal>*> entries[] = {
        {"trigger", &trigger()}, {"opener", &opener()}, {"closer", &closer()}, {"disabler", &disabler()}};
    // A child without a saved dictionary is still called, with nullopt, so that it drops old state
    // instead of keeping it.
    for (const auto& [key, child] : entries) {
        if (!*child) continue;
        const pf::Value value = entry(key);
        (*child)->loadStateFrom(value.asDictionary() ? std::optional<pf::Dictionary>(*value.asDictionary())
                                                     : std::nullopt);
    }
}
