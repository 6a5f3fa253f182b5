#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Value.h"

namespace pf {

class HttpResponseCache;

// The error domain of URL loading, with the codes the client gives.
inline constexpr const char* URLErrorDomain = "NSURLErrorDomain";
enum URLErrorCode : long {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorBadServerResponse = -1011,
    URLErrorFileDoesNotExist = -1100,
    URLErrorCannotWriteToFile = -3003,
    URLErrorDataLengthExceedsMaximum = -1103,
};
// The user-info key of the HTTP status of a response that failed validation.
inline constexpr const char* HttpStatusCodeKey = "HTTPStatusCode";

struct HttpSessionConfiguration {
    // Seconds to wait for a connection.
    double connectTimeout = 15;
    // A request that receives fewer than `minimumBytesPerSecond` on average over `stallTimeout`
    // seconds fails as timed out: a server that has not answered at all, stopped in the middle of
    // a body, or trickles a few bytes a second.
    double stallTimeout = 20;
    std::uint64_t minimumBytesPerSecond = 64;
    // Seconds from the start after which a request that has not finished fails as timed out,
    // however steadily it receives; 0 sets no deadline.
    double deadline = 300;
    // The largest body a request accepts; a larger one fails with DataLengthExceedsMaximum.
    std::uint64_t maximumBodyBytes = 64ull * 1024 * 1024;
    // The response cache, or none.
    std::shared_ptr<HttpResponseCache> cache;
};

// One GET request. Its byte counters are read from any thread; the counter handler runs on the
// main queue after they changed (several changes may be reported at once).
class HttpTask {
public:
    explicit HttpTask(Url url);

    const Url& url() const { return url_; }
    std::int64_t bytesReceived() const { return bytesReceived_.load(); }
    // The expected body size, -1 while unknown.
    std::int64_t bytesExpected() const { return bytesExpected_.load(); }
    // Stops the request; a request that has not finished yet then fails with Cancelled.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    // The HTTP status once a response has come (200 for a file read and for a stored response the
    // server confirmed with 304), else 0.
    long statusCode() const { return statusCode_.load(); }

    void setCountersHandler(std::function<void()> handler);

private:
    friend class HttpWorker;
    void updateCounters(std::int64_t received, std::int64_t expected);

    Url url_;
    std::atomic<std::int64_t> bytesReceived_{0};
    std::atomic<std::int64_t> bytesExpected_{-1};
    std::atomic<bool> cancelled_{false};
    std::atomic<long> statusCode_{0};
    std::atomic<bool> countersReportPending_{false};
    std::mutex handlerMutex_;
    std::shared_ptr<std::function<void()>> countersHandler_;
    std::weak_ptr<HttpTask> self_;
    friend class HttpSession;
};

// An HTTP client session over a base URL, on libcurl's multi interface: every request of every
// session runs on one worker thread of the process, and each request's callbacks run on the main
// queue, exactly one of them per request.
//
// Bodies are raw bytes; a response succeeds with a status of 200 to 299. Allowed are https URLs,
// plain http only to loopback hosts (127.0.0.0/8, ::1, "localhost"), and file URLs of the local
// machine, whose read counts as status 200 and whose missing file fails. Redirections are not
// followed. With a cache in the configuration, fresh stored responses are served without asking
// the server and stale ones are revalidated with their ETag or Last-Modified date.
class HttpSession {
public:
    using Success = std::function<void(const std::shared_ptr<HttpTask>&, Data body)>;
    using Failure = std::function<void(const std::shared_ptr<HttpTask>&, const Error&)>;
    using DownloadSuccess = std::function<void(const std::shared_ptr<HttpTask>&, const std::string& path)>;

    // A non-empty base path that does not end in "/" gets one, so that relative names resolve
    // inside it.
    HttpSession(const Url& baseUrl, HttpSessionConfiguration configuration = {});

    const Url& baseUrl() const { return baseUrl_; }
    const HttpSessionConfiguration& configuration() const { return configuration_; }

    // Starts a GET of `urlString` resolved against the base URL (RFC 3986) and returns its task.
    // Text that is no URL fails with BadURL, a scheme or host that is not allowed with
    // UnsupportedURL, both through the failure callback.
    std::shared_ptr<HttpTask> get(std::string_view urlString, Success success, Failure failure);
    // The same GET with the body written to the file at `path` as it arrives (created or
    // replaced), so that a transfer holds no more than a few buffers of it in memory however large
    // it is; `maximumBodyBytes` bounds the file. A failed or cancelled download removes its file.
    // The response cache is not used: the caller keeps the file.
    std::shared_ptr<HttpTask> download(std::string_view urlString, std::string path, DownloadSuccess success,
                                       Failure failure);

    // Whether the client may fetch `url` (see above).
    static bool isAllowed(const Url& url);
    static bool isLoopbackHost(const std::string& host);

private:
    std::shared_ptr<HttpTask> start(std::string_view urlString, Success success, DownloadSuccess downloaded,
                                    std::string path, Failure failure);

    Url baseUrl_;
    HttpSessionConfiguration configuration_;
};

}  // namespace pf
