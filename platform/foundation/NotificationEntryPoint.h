#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf {

// Where requests from outside the process reach the application: remote notifications the user
// opened and requests to open a URL. There is no push service; tests and the command line
// (`--open-url <url>`) feed it. The application installs one handler of each kind at launch; a
// request without a handler is dropped. Handlers run on the calling thread (the main thread).
class NotificationEntryPoint {
public:
    using NotificationHandler = std::function<void(const Value& userInfo)>;
    // Answers whether the URL was opened.
    using OpenUrlHandler = std::function<bool(std::string_view url)>;

    static NotificationEntryPoint& shared();

    void setNotificationHandler(NotificationHandler handler);
    void setOpenUrlHandler(OpenUrlHandler handler);

    // False when no handler is installed.
    bool deliverRemoteNotification(const Value& userInfo);
    bool openUrl(std::string_view url);

    // The URLs of every `--open-url <url>` or `--open-url=<url>` among the arguments, in order; a
    // trailing `--open-url` without a value is ignored.
    static std::vector<std::string> urlsFromArguments(const std::vector<std::string>& arguments);
    // Opens each URL of the arguments; answers how many were opened.
    int openUrlsFromArguments(const std::vector<std::string>& arguments);

private:
    std::mutex mutex_;
    NotificationHandler notificationHandler_;
    OpenUrlHandler openUrlHandler_;
};

}  // namespace pf
