#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/analytics/AnalyticsSink.h"
#include "platform/foundation/Value.h"

namespace pf {

// Local stand-ins of the outside reporting services. Each takes its configuration as the real
// service would and writes its records to the analytics sink; none writes its configuration.

// The web-analytics tracker: a screen-name field and screen-view hits.
class WebAnalyticsTracker {
public:
    WebAnalyticsTracker(std::shared_ptr<AnalyticsSink> sink, std::string trackingID);
    void setScreenName(std::string name);
    std::string screenName() const;
    // Sends one screen view for the current screen name.
    void sendScreenView();

private:
    std::shared_ptr<AnalyticsSink> sink_;
    std::string trackingID_;
    mutable std::mutex mutex_;
    std::string screenName_;
};

// The social network's app-events service.
class AppEventsService {
public:
    // The service's own names of its predefined events.
    static constexpr const char* EventNameSpentCredits = "fb_mobile_spent_credits";
    static constexpr const char* EventNameInitiatedCheckout = "fb_mobile_initiated_checkout";

    explicit AppEventsService(std::shared_ptr<AnalyticsSink> sink);
    void activateApp();
    void logEvent(const std::string& name, const Dictionary& parameters);

private:
    std::shared_ptr<AnalyticsSink> sink_;
};

// The attribution service, started with its app token, environment and log level; starting it
// reports the launch.
class AttributionService {
public:
    struct Config {
        std::string appToken;
        std::string environment;
        int logLevel = 0;
    };
    explicit AttributionService(std::shared_ptr<AnalyticsSink> sink);
    void start(Config config);
    bool started() const { return started_; }

private:
    std::shared_ptr<AnalyticsSink> sink_;
    Config config_;
    bool started_ = false;
};

}  // namespace pf
