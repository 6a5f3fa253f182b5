#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf {

// The install-attribution service, kept local: it records the in-app events it is given, in
// order, for whoever reads them (tests now, a usage stream later). Thread-safe.
class InstallAttribution {
public:
    // The service's standard event and parameter names.
    static constexpr const char* EventSpentCredits = "SpentCredits";
    static constexpr const char* EventInitiatedCheckout = "InitiatedCheckout";
    static constexpr const char* EventUpdate = "Update";
    static constexpr const char* ParameterContentType = "ContentType";
    static constexpr const char* ParameterQuantity = "Quantity";
    static constexpr const char* ParameterContentList = "ContentList";

    struct Event {
        std::string name;
        Dictionary values;
    };

    static InstallAttribution& sharedTracker();

    // Each tracked event, and the launch report, is also written to the analytics sink.
    void trackEvent(std::string name, Dictionary values);
    std::vector<Event> events() const;
    void removeAllEvents();

    // The service's configuration; never written to the sink.
    void setDeveloperKey(std::string key);
    void setAppID(std::string appID);
    // Reports the application's launch.
    void trackAppLaunch();

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::string developerKey_;
    std::string appID_;
};

}  // namespace pf
