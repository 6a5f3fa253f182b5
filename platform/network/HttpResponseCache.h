#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace pf {

// A disk cache of HTTP responses, one folder per store. It keeps nothing in memory: every entry is
// a body file and a small JSON record beside it, named by the SHA-256 of the request URL. Only
// status-200 responses are stored, and none marked "no-store". An entry is fresh until its
// "max-age" or "Expires" has passed; a stale entry that has an ETag or a Last-Modified date is
// revalidated by the client, and a 304 answer serves the stored body. Least recently used entries
// are evicted once the bodies exceed the capacity. A damaged entry (a record that does not read, a
// body of the wrong size) is dropped when it is met.
//
// Stores are shared: `shared` answers one object per folder in the process, so every client of one
// identifier uses the same store and the same lock. All members may be called from any thread.
class HttpResponseCache {
public:
    struct Entry {
        std::string url;
        Data body;
        std::string etag;
        std::string lastModified;
        // Seconds since 1970 after which the entry must be revalidated; 0 when it never was fresh.
        std::int64_t freshUntil = 0;
        bool noCache = false;
    };

    static constexpr std::uint64_t DefaultCapacity = 25ull * 1024 * 1024;

    static std::shared_ptr<HttpResponseCache> shared(const std::filesystem::path& folder,
                                                     std::uint64_t capacity = DefaultCapacity);
    // The store named `identifier` under the app folders' Caches.
    static std::shared_ptr<HttpResponseCache> sharedNamed(const std::string& identifier,
                                                          std::uint64_t capacity = DefaultCapacity);

    HttpResponseCache(std::filesystem::path folder, std::uint64_t capacity);

    const std::filesystem::path& folder() const { return folder_; }
    std::uint64_t capacity() const { return capacity_; }

    // The stored response of `url`, marked as used now; none when there is none or it is damaged.
    std::optional<Entry> lookup(const std::string& url);
    // Whether `entry` may be served without asking the server at `now` (seconds since 1970).
    static bool isFresh(const Entry& entry, std::int64_t now);

    // Stores a status-200 response from its headers (values as received, empty when absent);
    // answers whether it was stored (not when "no-store" says so or the body exceeds the capacity).
    bool store(const std::string& url, const Data& body, const std::string& cacheControl, const std::string& expires,
               const std::string& etag, const std::string& lastModified, std::int64_t now);
    // After a 304 answer: renews the freshness of a stored entry from the new headers.
    void refresh(const std::string& url, const std::string& cacheControl, const std::string& expires,
                 std::int64_t now);
    void remove(const std::string& url);
    // The summed size of the stored bodies.
    std::uint64_t totalBodyBytes();

private:
    std::filesystem::path recordPath(const std::string& url) const;
    std::filesystem::path bodyPath(const std::string& url) const;
    void removeLocked(const std::string& url);
    void evictLocked();

    std::filesystem::path folder_;
    std::uint64_t capacity_;
    std::mutex mutex_;
};

// Parses the directives of a Cache-Control header that the cache reads.
struct HttpCacheControl {
    bool noStore = false;
    bool noCache = false;
    std::optional<std::int64_t> maxAge;
    static HttpCacheControl parse(const std::string& header);
};

}  // namespace pf
