/*
 * Passes remote notifications and URLs to the handlers installed in a shared instance, and
 * extracts URLs from command-line arguments to feed the same URL path. The mutex guards the
 * handlers only while they are replaced or copied, not while they run.
 */
#include "platform/foundation/NotificationEntryPoint.h"

namespace pf {

NotificationEntryPoint& NotificationEntryPoint::shared() {
    static NotificationEntryPoint entryPoint;
    return entryPoint;
}

void NotificationEntryPoint::setNotificationHandler(NotificationHandler handler) {
    std::lock_guard lock(mutex_);
    notificationHandler_ = std::move(handler);
}

void NotificationEntryPoint::setOpenUrlHandler(OpenUrlHandler handler) {
    std::lock_guard lock(mutex_);
    openUrlHandler_ = std::move(handler);
}

bool NotificationEntryPoint::deliverRemoteNotification(const Value& userInfo) {
    NotificationHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Calling a copy outside the lock lets a handler install another one without deadlock; the
        // replacement serves the next request.
        handler = notificationHandler_;
    }
    if (!handler) return false;
    handler(userInfo);
    return true;
}

bool NotificationEntryPoint::openUrl(std::string_view url) {
    OpenUrlHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = openUrlHandler_;
    }
    // False covers both a missing handler and one that declined the URL.
    return handler && handler(url);
}

std::vector<std::string> NotificationEntryPoint::urlsFromArguments(const std::vector<std::string>& arguments) {
    static constexpr std::string_view option = "--open-url";
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == option) {
            // Advancing i consumes the value, so it is not examined as an option itself.
            if (i + 1 < arguments.size()) urls.push_back(arguments[++i]);
        } else if (argument.substr(0, option.size() + 1) == "--open-url=") {
            // The prefix is 11 characters: "--open-url=a:b" gives "a:b", and nothing after the
            // sign gives an empty string.
            urls.emplace_back(argument.substr(option.size() + 1));
        }
    }
    return urls;
}

int NotificationEntryPoint::openUrlsFromArguments(const std::vector<std::string>& arguments) {
    int opened = 0;
    for (const std::string& url : urlsFromArguments(arguments)) opened += openUrl(url) ? 1 : 0;
    return opened;
}

}  // namespace pf
