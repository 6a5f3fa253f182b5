/*
 * Keeps tracked events in a mutex-guarded list and forwards each one to the analytics sink. The
 * launch report goes to the sink alone and is not added to the list.
 */
#include "platform/foundation/InstallAttribution.h"

#include "platform/analytics/AnalyticsSink.h"

namespace pf {

InstallAttribution& InstallAttribution::sharedTracker() {
    static InstallAttribution* tracker = new InstallAttribution;  // used until the process ends
    return *tracker;
}

void InstallAttribution::trackEvent(std::string name, Dictionary values) {
    // Held through the sink call as well, so the sink gets events in list order. The mutex is not
    // recursive: recording must not call back into this tracker on the same thread.
    std::lock_guard lock(mutex_);
    // Copies name and values, because both are moved into the sink's record next.
    events_.push_back(Event{name, values});
    (void)AnalyticsSink::shared()->record("install attribution",
                                          Dictionary{{"call", Value("track event")}, {"name", Value(std::move(name))},
                                                     {"values", Value(std::move(values))}});
}

void InstallAttribution::setDeveloperKey(std::string key) {
    std::lock_guard lock(mutex_);
    developerKey_ = std::move(key);
}

void InstallAttribution::setAppID(std::string appID) {
    std::lock_guard lock(mutex_);
    appID_ = std::move(appID);
}

void InstallAttribution::trackAppLaunch() {
    (void)AnalyticsSink::shared()->record("install attribution", Dictionary{{"call", Value("launch")}});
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
