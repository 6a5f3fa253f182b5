#include "platform/foundation/InstallAttribution.h"

namespace pf {

InstallAttribution& InstallAttribution::sharedTracker() {
    static InstallAttribution* tracker = new InstallAttribution;  // used until the process ends
    return *tracker;
}

void InstallAttribution::trackEvent(std::string name, Dictionary values) {
    std::lock_guard lock(mutex_);
    events_.push_back(Event{std::move(name), std::move(values)});
}

std::vector<InstallAttribution::Event> InstallAttribution::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void InstallAttribution::removeAllEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace pf
