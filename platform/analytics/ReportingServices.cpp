/*
 * Gives each reporting service a small class that turns its calls into records for the sink it was
 * given. The result of writing is dropped, so a caller is not told about a failed write.
 */
#include "platform/analytics/ReportingServices.h"

namespace pf {

WebAnalyticsTracker::WebAnalyticsTracker(std::shared_ptr<AnalyticsSink> sink, std::string trackingID)
    : sink_(std::move(sink)), trackingID_(std::move(trackingID)) {}

void WebAnalyticsTracker::setScreenName(std::string name) {
    std::lock_guard lock(mutex_);
    screenName_ = std::move(name);
}

// Returns a copy, so the name can be used after the mutex is released; sendScreenView relies on
// this and writes without holding it.
std::string WebAnalyticsTracker::screenName() const {
    std::lock_guard lock(mutex_);
    return screenName_;
}

void WebAnalyticsTracker::sendScreenView() {
    (void)sink_->record("web analytics", Dictionary{{"hit", Value("screen view")}, {"screen_name", Value(screenName())}});
}

AppEventsService::AppEventsService(std::shared_ptr<AnalyticsSink> sink) : sink_(std::move(sink)) {}

void AppEventsService::activateApp() {
    (void)sink_->record("app events", Dictionary{{"call", Value("activate app")}});
}

void AppEventsService::logEvent(const std::string& name, const Dictionary& parameters) {
    (void)sink_->record("app events", Dictionary{{"call", Value("log event")}, {"name", Value(name)},
                                                 {"parameters", Value(parameters)}});
}

AttributionService::AttributionService(std::shared_ptr<AnalyticsSink> sink) : sink_(std::move(sink)) {}

void AttributionService::start(Config config) {
    config_ = std::move(config);
    // Set whatever becomes of the record, and not tested first: a second start replaces the
    // configuration and records another launch.
    started_ = true;
    (void)sink_->record("attribution", Dictionary{{"call", Value("launch")}});
}

}  // namespace pf
