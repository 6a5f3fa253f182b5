/*
 * Fetches http, https and file URLs on one worker thread around a curl multi handle and reports
 * each outcome on the main queue. A session resolves and checks the address, then puts a transfer
 * in the worker's locked queue and wakes it; the worker answers from the response cache or runs
 * the request through curl. A transfer has one owner at a time: the queue, the active list, and
 * finally the closure posted to the main queue. Refused addresses skip the worker but fail through
 * the main queue as well. Cancelling sets a flag and wakes the worker, which then ends the
 * transfer as a failure.
 */
#include "platform/network/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/network/HttpResponseCache.h"

namespace pf {

namespace {

// Wall-clock time, which the response cache is given for every store, refresh and freshness check
// here.
std::int64_t httpNowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Error urlError(long code, const std::string& description, const Url& url) {
    Dictionary info;
    info.set(Value(Error::DescriptionKey), Value(description));
    info.set(Value("NSErrorFailingURLStringKey"), Value(url.absoluteString()));
    return Error(URLErrorDomain, code, Value(std::move(info)));
}

// Also strips the line ending that curl leaves on each header line. Text of nothing but blanks
// gives an empty string.
std::string httpTrimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The colon must follow the name directly, so "etag" does not match "etag-x: 1". The length test
// comes first to keep the index in range. Case is ignored, as HTTP header names have none.
bool httpHeaderNameIs(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

}  // namespace

// The one thread that runs every transfer of the process through a curl multi handle.
class HttpWorker {
public:
    // All that one request carries through the worker. curl keeps raw pointers to it, so it lives
    // on the heap and its address stays the same while its unique_ptr moves between containers.
    struct Transfer {
        std::shared_ptr<HttpTask> task;
        HttpSession::Success success;
        HttpSession::DownloadSuccess downloaded;
        HttpSession::Failure failure;
        // A download's file, written as the body arrives; none for a body kept in memory.
        std::string filePath;
        // Non-null only while the file is open; a non-empty filePath is what marks a transfer as a
        // download, before and after that.
        std::FILE* file = nullptr;
        std::uint64_t fileBytes = 0;
        std::optional<Error> fileError;
        HttpSessionConfiguration configuration;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        Data body;
        // Set by onBody(), since curl itself reports a refused chunk merely as a write error.
        bool bodyTooLarge = false;
        bool isFile = false;
        double elapsedSeconds = 0;
        std::string etag, lastModified, cacheControl, expires;
        // The cached response a conditional request is checking. Its body is delivered if the
        // server answers 304.
        std::optional<HttpResponseCache::Entry> stored;
    };

    // Which bound a timed-out request crossed, in words.
    static std::string timeoutDescription(const Transfer& transfer) {
        const HttpSessionConfiguration& c = transfer.configuration;
        auto seconds = [](double s) {
            char text[32];
            std::snprintf(text, sizeof text, "%g s", s);
            return std::string(text);
        };
        // curl uses the same code for a missed deadline and for a stall, so the elapsed time
        // decides. The 0.05 s of slack counts 29.97 s as having reached a deadline of 30 s.
        if (c.deadline > 0 && transfer.elapsedSeconds >= c.deadline - 0.05)
            return "not finished within " + seconds(c.deadline);
        return "fewer than " + std::to_string(std::max<std::uint64_t>(1, c.minimumBytesPerSecond)) +
               " bytes a second arrived for " + seconds(c.stallTimeout);
    }

    static HttpWorker& shared() {
        static HttpWorker worker;
        return worker;
    }

    void submit(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        // curl_multi_wakeup may be called from other threads. If the worker is not polling yet,
        // its next poll returns at once, so a transfer queued just before the poll does not wait
        // out the timeout.
        curl_multi_wakeup(multi_);
    }

    void wake() { curl_multi_wakeup(multi_); }

    // The thread is joined before active_ is touched, as that list has no lock. Transfers cut
    // short here call no handler, and their partly written downloads are deleted. Easy handles
    // have to leave the multi handle before it is cleaned up.
    ~HttpWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        for (auto& transfer : active_) {
            release(*transfer);
            closeFile(*transfer);
            removeFile(*transfer);
        }
        curl_multi_cleanup(multi_);
    }

private:
    HttpWorker() {
        // The main queue outlives the worker, which posts to it until it stops.
        DispatchQueue::main();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        // Started last because run() uses multi_ straight away.
        thread_ = std::thread([this] { run(); });
    }

    // curl's write callback, run on the worker thread. Returning anything but the number of bytes
    // offered makes curl abort the transfer, which is how both failures below stop it.
    static size_t onBody(char* data, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const size_t bytes = size * count;
        const std::uint64_t held = transfer->file ? transfer->fileBytes : transfer->body.size();
        // Checked before storing, so neither file nor body grows past the limit: with 900 bytes
        // held and a limit of 1000, a chunk of 200 is refused whole. This also covers bodies that
        // announce no length or grow when decompressed.
        if (held + bytes > transfer->configuration.maximumBodyBytes) {
            transfer->bodyTooLarge = true;
            return 0;
        }
        if (transfer->file) {
            if (std::fwrite(data, 1, bytes, transfer->file) != bytes) {
                transfer->fileError = writeError("Cannot write " + transfer->filePath, errno, transfer->task->url());
                return 0;
            }
            transfer->fileBytes += bytes;
        } else {
            transfer->body.insert(transfer->body.end(), data, data + bytes);
        }
        // Stays negative when the server gave no length; the task then reports -1.
        curl_off_t expected = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        transfer->task->updateCounters(static_cast<std::int64_t>(held + bytes),
                                       expected >= 0 ? static_cast<std::int64_t>(expected) : -1);
        return bytes;
    }

    static Error writeError(const std::string& what, int number, const Url& url) {
        return urlError(URLErrorCannotWriteToFile, what + ": " + std::strerror(number), url);
    }

    // Closes a download's file; the first failure to write it is kept.
    static void closeFile(Transfer& transfer) {
        // Clearing the pointer makes a second call harmless. Closing flushes what stdio still
        // buffers, so a full disk may show up only here.
        if (!transfer.file) return;
        const bool flushed = std::fclose(transfer.file) == 0;
        transfer.file = nullptr;
        if (!flushed && !transfer.fileError)
            transfer.fileError = writeError("Cannot write " + transfer.filePath, errno, transfer.task->url());
    }

    // A failed download leaves no file behind.
    static void removeFile(const Transfer& transfer) {
        if (!transfer.filePath.empty()) std::remove(transfer.filePath.c_str());
    }

    // curl passes one header line per call, without a terminating zero, hence the view with an
    // explicit length. If a header is repeated, its last value stays.
    static size_t onHeader(char* data, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new response (after a 100 Continue, say): forget the headers of the one before.
            transfer->etag.clear();
            transfer->lastModified.clear();
            transfer->cacheControl.clear();
            transfer->expires.clear();
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string value = httpTrimmed(line.substr(colon + 1));
            if (httpHeaderNameIs(line, "etag")) transfer->etag = value;
            else if (httpHeaderNameIs(line, "last-modified")) transfer->lastModified = value;
            else if (httpHeaderNameIs(line, "cache-control")) transfer->cacheControl = value;
            else if (httpHeaderNameIs(line, "expires")) transfer->expires = value;
        }
        return size * count;
    }

    // The handle leaves the multi handle before it is destroyed, and the header list is freed
    // after it because curl does not copy that list. Cleared pointers make a second call do
    // nothing.
    void release(Transfer& transfer) {
        if (transfer.easy) {
            curl_multi_remove_handle(multi_, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
        curl_slist_free_all(transfer.headers);
        transfer.headers = nullptr;
    }

    // Last step of every transfer the worker takes from its queue and does not abandon on
    // shutdown. The file is closed before success is decided, so a failed flush still turns into
    // an error and a download handler sees a complete file. Any error deletes the file.
    static void finish(std::unique_ptr<Transfer> transfer, std::optional<Error> error) {
        closeFile(*transfer);
        if (!error && transfer->fileError) error = transfer->fileError;
        if (error) removeFile(*transfer);
        // A closure holding a unique_ptr could not be copied; a shared one can.
        auto shared = std::shared_ptr<Transfer>(std::move(transfer));
        DispatchQueue::main()->async([shared, error = std::move(error)]() mutable {
            if (error) {
                if (shared->failure) shared->failure(shared->task, *error);
            } else if (!shared->filePath.empty()) {
                if (shared->downloaded) shared->downloaded(shared->task, shared->filePath);
            } else if (shared->success) {
                shared->success(shared->task, std::move(shared->body));
            }
        });
    }

    // Serves a fresh stored response, or sets up the request (with validators for a stale one).
    void start(std::unique_ptr<Transfer> transfer) {
        const Url& url = transfer->task->url();
        // Tested before anything is opened, so a task cancelled while still queued costs no
        // request.
        if (transfer->task->isCancelled()) {
            finish(std::move(transfer), urlError(URLErrorCancelled, "cancelled", url));
            return;
        }
        transfer->isFile = url.scheme() == "file";
        const bool download = !transfer->filePath.empty();
        if (download) {
            transfer->file = std::fopen(transfer->filePath.c_str(), "wb");
            if (!transfer->file) {
                // Built before the transfer is moved, since the message reads its path, and before
                // other calls can change errno.
                Error cannotCreate = writeError("Cannot create " + transfer->filePath, errno, url);
                finish(std::move(transfer), std::move(cannotCreate));
                return;
            }
        }
        // Downloads neither read nor fill the cache.
        const std::shared_ptr<HttpResponseCache> cache = download ? nullptr : transfer->configuration.cache;
        if (cache && !transfer->isFile) {
            transfer->stored = cache->lookup(url.absoluteString());
            if (transfer->stored && HttpResponseCache::isFresh(*transfer->stored, httpNowSeconds())) {
                transfer->body = std::move(transfer->stored->body);
                const auto size = static_cast<std::int64_t>(transfer->body.size());
                // A fresh entry needs no curl handle. It is reported like a complete 200 answer,
                // with both counters at the body's size.
                transfer->task->statusCode_ = 200;
                transfer->task->updateCounters(size, size);
                finish(std::move(transfer), std::nullopt);
                return;
            }
        }
        CURL* easy = curl_easy_init();
        transfer->easy = easy;
        // curl copies string options, so the temporary may go right after the call.
        curl_easy_setopt(easy, CURLOPT_URL, url.absoluteString().c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // Redirects are not followed: a 3xx answer reaches complete() and fails there as a bad
        // server response. The address that isAllowed() checked is thus the only one fetched.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for its timeouts, which would disturb the other threads of
        // the process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(transfer->configuration.connectTimeout * 1000));
        // Together with the low speed time this is the stall check: too few bytes a second for
        // that long ends the transfer. A limit of 0 would switch the check off, hence at least 1.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                         static_cast<long>(std::max<std::uint64_t>(1, transfer->configuration.minimumBytesPerSecond)));
        if (transfer->configuration.deadline > 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(transfer->configuration.deadline * 1000));
        // curl takes whole seconds here. Rounding makes 2.5 into 3, and 0.2, which would round to
        // 0 and disable the check, becomes 1.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(transfer->configuration.stallTimeout + 0.5)));
        // Lets curl refuse early when the announced length is already too large; onBody() catches
        // the rest.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(transfer->configuration.maximumBodyBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpWorker::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpWorker::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (transfer->stored) {
            if (!transfer->stored->etag.empty())
                transfer->headers =
                    curl_slist_append(transfer->headers, ("If-None-Match: " + transfer->stored->etag).c_str());
            if (!transfer->stored->lastModified.empty())
                transfer->headers = curl_slist_append(
                    transfer->headers, ("If-Modified-Since: " + transfer->stored->lastModified).c_str());
            // Without an ETag or a date there is nothing for the server to compare, so the entry
            // is dropped and a full response is requested.
            if (!transfer->headers) transfer->stored.reset();
        }
        if (transfer->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        curl_multi_add_handle(multi_, easy);
        active_.push_back(std::move(transfer));
    }

    // Takes the transfer off the active list, which invalidates the iterator. The order of the
    // tests matters: cancellation goes before everything, and failures noted by onBody() go before
    // curl's code, which would only say that writing failed.
    void complete(std::list<std::unique_ptr<Transfer>>::iterator it, CURLcode code) {
        std::unique_ptr<Transfer> transfer = std::move(*it);
        active_.erase(it);
        long status = 0;
        // Status and elapsed time have to be read while the easy handle still exists; release()
        // destroys it.
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t elapsed = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_TOTAL_TIME_T, &elapsed);
        transfer->elapsedSeconds = static_cast<double>(elapsed) / 1e6;
        release(*transfer);
        const Url& url = transfer->task->url();
        if (transfer->task->isCancelled()) {
            finish(std::move(transfer), urlError(URLErrorCancelled, "cancelled", url));
            return;
        }
        // No error is passed because finish() picks up fileError itself.
        if (transfer->fileError) {
            finish(std::move(transfer), std::nullopt);
            return;
        }
        if (transfer->bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            // The error is made before the transfer is handed on: argument order is unspecified.
            Error tooLarge = urlError(URLErrorDataLengthExceedsMaximum,
                                      "the body is larger than " +
                                          std::to_string(transfer->configuration.maximumBodyBytes) + " bytes",
                                      url);
            finish(std::move(transfer), std::move(tooLarge));
            return;
        }
        if (code != CURLE_OK) {
            long errorCode = URLErrorUnknown;
            switch (code) {
            case CURLE_OPERATION_TIMEDOUT: errorCode = URLErrorTimedOut; break;
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST: errorCode = URLErrorCannotConnectToHost; break;
            case CURLE_FILE_COULDNT_READ_FILE: errorCode = URLErrorFileDoesNotExist; break;
            case CURLE_UNSUPPORTED_PROTOCOL: errorCode = URLErrorUnsupportedURL; break;
            case CURLE_URL_MALFORMAT: errorCode = URLErrorBadURL; break;
            // In these cases the connection had worked but broke off before the whole answer
            // arrived.
            case CURLE_PARTIAL_FILE:
            case CURLE_RECV_ERROR:
            case CURLE_GOT_NOTHING: errorCode = URLErrorNetworkConnectionLost; break;
            default: break;
            }
            std::string description = curl_easy_strerror(code);
            if (code == CURLE_OPERATION_TIMEDOUT) description = timeoutDescription(*transfer);
            finish(std::move(transfer), urlError(errorCode, description, url));
            return;
        }
        // A file URL has no HTTP status and curl reports 0, which the range test below would
        // reject.
        if (transfer->isFile) status = 200;
        transfer->task->statusCode_ = status;
        const std::shared_ptr<HttpResponseCache> cache =
            transfer->filePath.empty() ? transfer->configuration.cache : nullptr;
        // Counts only if validators were sent. Any other 304 falls through to the test for 200 to
        // 299 and fails.
        if (status == 304 && transfer->stored && cache) {
            cache->refresh(url.absoluteString(), transfer->cacheControl, transfer->expires, httpNowSeconds());
            // The stored response stands for the server's.
            transfer->task->statusCode_ = 200;
            transfer->body = std::move(transfer->stored->body);
            const auto size = static_cast<std::int64_t>(transfer->body.size());
            transfer->task->updateCounters(size, size);
            finish(std::move(transfer), std::nullopt);
            return;
        }
        if (status < 200 || status > 299) {
            Dictionary info;
            info.set(Value(Error::DescriptionKey), Value("Request failed with status " + std::to_string(status)));
            info.set(Value("NSErrorFailingURLStringKey"), Value(url.absoluteString()));
            info.set(Value(HttpStatusCodeKey), Value(status));
            finish(std::move(transfer), Error(URLErrorDomain, URLErrorBadServerResponse, Value(std::move(info))));
            return;
        }
        // Only a plain 200 is stored, not a 204 or 206. This comes before finish(), after which
        // the body is moved to the handler.
        if (status == 200 && cache && !transfer->isFile)
            cache->store(url.absoluteString(), transfer->body, transfer->cacheControl, transfer->expires,
                         transfer->etag, transfer->lastModified, httpNowSeconds());
        const auto size =
            static_cast<std::int64_t>(transfer->filePath.empty() ? transfer->body.size() : transfer->fileBytes);
        // Replaces an unknown length of -1 by the real size, so 500 bytes without an announced
        // length end as 500 of 500.
        transfer->task->updateCounters(size, std::max(size, transfer->task->bytesExpected()));
        finish(std::move(transfer), std::nullopt);
    }

    void run() {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> incoming;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                // Taken over in one swap, so the lock is not held while transfers start and
                // submit() is not kept waiting by file or cache work.
                incoming.swap(incoming_);
            }
            for (auto& transfer : incoming) start(std::move(transfer));
            // Cancelled transfers leave at once.
            for (auto it = active_.begin(); it != active_.end();) {
                // Fetched first because complete() erases the current element.
                auto next = std::next(it);
                if ((*it)->task->isCancelled()) complete(it, CURLE_ABORTED_BY_CALLBACK);
                it = next;
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                for (auto it = active_.begin(); it != active_.end(); ++it) {
                    if ((*it)->easy == message->easy_handle) {
                        // The result is passed by value: curl's message does not survive the
                        // removal of its handle inside complete(). The erased iterator is then
                        // abandoned by the break.
                        complete(it, message->data.result);
                        break;
                    }
                }
            }
            // Sleeps until a socket is ready, a wakeup arrives or a second has passed. New
            // transfers, cancellations and shutdown all send a wakeup, so they are handled without
            // waiting for the second.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    // Guards stopping_ and incoming_. The list active_ belongs to the worker thread alone until
    // that thread is joined.
    std::mutex mutex_;
    bool stopping_ = false;
    std::deque<std::unique_ptr<Transfer>> incoming_;
    std::list<std::unique_ptr<Transfer>> active_;
    std::thread thread_;
};

HttpTask::HttpTask(Url url) : url_(std::move(url)) {}

void HttpTask::cancel() {
    // The first call alone wakes the worker. On a task that has already finished, the flag changes
    // nothing more.
    if (cancelled_.exchange(true)) return;
    HttpWorker::shared().wake();
}

void HttpTask::setCountersHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex_);
    // Held by shared pointer so that a handler replaced while it runs stays alive until it
    // returns.
    countersHandler_ = handler ? std::make_shared<std::function<void()>>(std::move(handler)) : nullptr;
}

void HttpTask::updateCounters(std::int64_t received, std::int64_t expected) {
    // Both counters are stored, whichever of them changed.
    const bool receivedChanged = bytesReceived_.exchange(received) != received;
    const bool expectedChanged = bytesExpected_.exchange(expected) != expected;
    const bool changed = receivedChanged || expectedChanged;
    // While a report is queued, further changes only update the counters. Ten chunks arriving
    // before the main queue gets to run cause one call, which finds the latest values.
    if (!changed || countersReportPending_.exchange(true)) return;
    // A weak reference, so a queued report does not prolong the task's life.
    DispatchQueue::main()->async([weak = self_] {
        auto task = weak.lock();
        if (!task) return;
        // Cleared before the handler runs, so a change that arrives during it queues another
        // report instead of being lost.
        task->countersReportPending_ = false;
        std::shared_ptr<std::function<void()>> handler;
        {
            std::lock_guard lock(task->handlerMutex_);
            handler = task->countersHandler_;
        }
        // Called outside the lock, so the handler may itself call setCountersHandler() without
        // deadlock.
        if (handler) (*handler)();
    });
}

HttpSession::HttpSession(const Url& baseUrl, HttpSessionConfiguration configuration)
    : baseUrl_(baseUrl), configuration_(std::move(configuration)) {
    // Relative references replace whatever follows the last slash: "users" against "/api" would
    // give "/users", against "/api/" it gives "/api/users". The slash goes before a query or
    // fragment, so "/api?x=1" becomes "/api/?x=1". If the new text does not parse, the base stays
    // as given.
    const std::string& path = baseUrl.encodedPath();
    if (!path.empty() && path.back() != '/') {
        std::string text = baseUrl.absoluteString();
        const auto end = text.find_first_of("?#", text.find(path));
        text.insert(end == std::string::npos ? text.size() : end, "/");
        if (auto fixed = Url::fromString(text)) baseUrl_ = *fixed;
    }
}

bool HttpSession::isLoopbackHost(const std::string& host) {
    std::string lower = host;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost" || lower == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal numbers.
    if (lower.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t start = 0;
    // Running up to and including the full length makes a trailing dot yield an empty part, which
    // is refused. "127.1" is refused too, having two parts. Limiting a part to three digits first
    // keeps std::stoi from overflowing.
    while (start <= lower.size()) {
        auto end = lower.find('.', start);
        if (end == std::string::npos) end = lower.size();
        const std::string part = lower.substr(start, end - start);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

// Judges the resolved address, so an absolute URL that leaves the session's base is held to the
// same rules. Plain http passes for loopback hosts alone, https needs a host, and a file URL may
// name no host but localhost.
bool HttpSession::isAllowed(const Url& url) {
    std::string scheme = url.scheme();
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "https") return !url.host().empty();
    if (scheme == "http") return isLoopbackHost(url.host());
    if (scheme == "file") return url.host().empty() || url.host() == "localhost";
    return false;
}

std::shared_ptr<HttpTask> HttpSession::get(std::string_view urlString, Success success, Failure failure) {
    return start(urlString, std::move(success), nullptr, {}, std::move(failure));
}

std::shared_ptr<HttpTask> HttpSession::download(std::string_view urlString, std::string path, DownloadSuccess success,
                                                Failure failure) {
    return start(urlString, nullptr, std::move(success), std::move(path), std::move(failure));
}

std::shared_ptr<HttpTask> HttpSession::start(std::string_view urlString, Success success, DownloadSuccess downloaded,
                                             std::string path, Failure failure) {
    const auto reference = Url::fromString(urlString);
    // Text that does not parse falls back to the base URL, so the task and its error still have an
    // address to show.
    const Url target = reference ? reference->resolvedAgainst(baseUrl_) : baseUrl_;
    auto task = std::make_shared<HttpTask>(target);
    // The task's weak reference to itself, which updateCounters() needs for its reports; it can be
    // set only once a shared pointer owns the task.
    task->self_ = task;
    auto transfer = std::make_unique<HttpWorker::Transfer>();
    transfer->task = task;
    transfer->success = std::move(success);
    transfer->downloaded = std::move(downloaded);
    transfer->filePath = std::move(path);
    transfer->failure = std::move(failure);
    transfer->configuration = configuration_;
    std::optional<Error> refusal;
    if (!reference) {
        refusal = urlError(URLErrorBadURL, "not a URL: " + std::string(urlString), target);
    } else if (!isAllowed(target)) {
        refusal = urlError(URLErrorUnsupportedURL,
                           "only https, http to a loopback host and local files are fetched: " +
                               target.absoluteString(),
                           target);
    }
    if (refusal) {
        auto shared = std::shared_ptr<HttpWorker::Transfer>(std::move(transfer));
        // Posted rather than called directly, so the caller gets its task back through the same
        // path as for other failures.
        DispatchQueue::main()->async([shared, error = *refusal] {
            if (shared->failure) shared->failure(shared->task, error);
        });
        return task;
    }
    HttpWorker::shared().submit(std::move(transfer));
    return task;
}

}  // namespace pf
