/*
 * Stores each response as a pair of files, and its methods share state through those files rather
 * than through memory. Storing boils the caching headers down to one expiry second and a no-cache
 * flag, writes the body and then the record, and ends with an eviction pass. Lookup reads the pair
 * back and checks that the two agree, while a refresh rewrites the record alone. The public
 * methods that touch files hold the store's mutex throughout; the private helpers ending in
 * "Locked" rely on the caller holding it.
 */
#include "platform/network/HttpResponseCache.h"

#include <curl/curl.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"

namespace pf {

namespace {

// Hashing gives a URL of any length and with any characters a fixed file name of 64 hex digits.
// Each byte yields its high half first, so 0xA7 becomes "a7".
std::string httpCacheKey(const std::string& url) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(url.data()), url.size(), digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : digest) {
        key += hex[byte >> 4];
        key += hex[byte & 15];
    }
    return key;
}

std::string httpLowercased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The first rule that applies wins: no-cache, then max-age, then Expires. With now = 1000 and
// max-age=60 the result is 1060, whatever Expires says. Without any of them the result is 0, so
// the entry counts as stale from the start.
std::int64_t httpFreshUntil(const HttpCacheControl& control, const std::string& expires, std::int64_t now) {
    if (control.noCache) return 0;
    if (control.maxAge) return now + *control.maxAge;
    if (!expires.empty()) {
        const time_t when = curl_getdate(expires.c_str(), nullptr);
        // An Expires that does not parse means "already expired".
        return when > 0 ? static_cast<std::int64_t>(when) : 0;
    }
    return 0;
}

}  // namespace

// Cuts the header at commas, then trims and lowercases each piece, so "No-Cache, max-age=60" sets
// noCache and a maxAge of 60. Unknown directives are skipped, and of several valid max-age values
// the last one stays.
HttpCacheControl HttpCacheControl::parse(const std::string& header) {
    HttpCacheControl control;
    std::size_t start = 0;
    while (start <= header.size()) {
        auto end = header.find(',', start);
        if (end == std::string::npos) end = header.size();
        std::string directive = header.substr(start, end - start);
        directive.erase(0, directive.find_first_not_of(" \t"));
        // For a blank piece the search gives npos, and npos + 1 wraps to 0, so the piece simply
        // becomes empty.
        directive.erase(directive.find_last_not_of(" \t") + 1);
        directive = httpLowercased(directive);
        if (directive == "no-store") {
            control.noStore = true;
        } else if (directive == "no-cache") {
            control.noCache = true;
        } else if (directive.rfind("max-age=", 0) == 0) {
            std::string value = directive.substr(8);
            if (!value.empty() && value.front() == '"' && value.back() == '"' && value.size() >= 2)
                value = value.substr(1, value.size() - 2);
            // At most 11 digits pass, which keeps std::stoll and the later addition to the current
            // time from overflowing. A value that is refused leaves maxAge as it was, so Expires
            // can still decide.
            if (!value.empty() && value.size() < 12 &&
                std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                control.maxAge = std::stoll(value);
        }
        start = end + 1;
    }
    return control;
}

// The registry holds weak pointers, so a store lives only as long as its users; a later call then
// makes a new object over the same files. While a store is alive, its first capacity stays in
// force and the argument of later calls is ignored. The lock belongs to the object, so two stores
// constructed directly on one folder would not exclude each other.
std::shared_ptr<HttpResponseCache> HttpResponseCache::shared(const std::filesystem::path& folder,
                                                             std::uint64_t capacity) {
    static std::mutex registryMutex;
    static std::map<std::filesystem::path, std::weak_ptr<HttpResponseCache>> registry;
    std::lock_guard lock(registryMutex);
    auto key = folder.lexically_normal();
    // "a/HTTP/" and "a/HTTP" must give the same key: normalising keeps the trailing separator, and
    // taking the parent path drops it.
    if (!key.has_filename() && key.has_parent_path() && key != key.root_path()) key = key.parent_path();
    if (auto existing = registry[key].lock()) return existing;
    auto cache = std::make_shared<HttpResponseCache>(key, capacity);
    registry[key] = cache;
    return cache;
}

std::shared_ptr<HttpResponseCache> HttpResponseCache::sharedNamed(const std::string& identifier,
                                                                  std::uint64_t capacity) {
    return shared(AppFolders::cachesDirectory() / "HTTP" / identifier, capacity);
}

HttpResponseCache::HttpResponseCache(std::filesystem::path folder, std::uint64_t capacity)
    : folder_(std::move(folder)), capacity_(capacity) {}

std::filesystem::path HttpResponseCache::recordPath(const std::string& url) const {
    return folder_ / (httpCacheKey(url) + ".json");
}

std::filesystem::path HttpResponseCache::bodyPath(const std::string& url) const {
    return folder_ / (httpCacheKey(url) + ".body");
}

// The comparison is strict: an entry with freshUntil 1060 is fresh at 1059 and stale at 1060, and
// max-age=0 is never fresh.
bool HttpResponseCache::isFresh(const Entry& entry, std::int64_t now) {
    return !entry.noCache && entry.freshUntil > now;
}

std::optional<HttpResponseCache::Entry> HttpResponseCache::lookup(const std::string& url) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    // A missing record is a plain miss. From here on, a file that cannot be read counts as damage
    // and drops the pair.
    if (!std::filesystem::exists(recordPath(url), ec)) return std::nullopt;
    auto recordBytes = FileIO::read(recordPath(url));
    auto body = FileIO::read(bodyPath(url));
    Entry entry;
    bool damaged = !recordBytes || !body;
    if (!damaged) {
        try {
            const auto record = nlohmann::json::parse(recordBytes->begin(), recordBytes->end());
            entry.url = record.at("url").get<std::string>();
            entry.etag = record.at("etag").get<std::string>();
            entry.lastModified = record.at("lastModified").get<std::string>();
            entry.freshUntil = record.at("freshUntil").get<std::int64_t>();
            entry.noCache = record.at("noCache").get<bool>();
            // Comparing the stored URL ties the record to this request and not just to its file
            // name; the size catches a body that was cut short or replaced.
            damaged = entry.url != url || record.at("size").get<std::uint64_t>() != body->size();
        } catch (const nlohmann::json::exception&) {
            // Nlohmann::json throws on a record with a missing or mistyped key.
            damaged = true;
        }
    }
    if (damaged) {
        removeLocked(url);
        return std::nullopt;
    }
    entry.body = std::move(*body);
    // The record's modification time is the entry's last use, which eviction orders by.
    std::filesystem::last_write_time(recordPath(url), std::filesystem::file_time_type::clock::now(), ec);
    return entry;
}

bool HttpResponseCache::store(const std::string& url, const Data& body, const std::string& cacheControl,
                              const std::string& expires, const std::string& etag, const std::string& lastModified,
                              std::int64_t now) {
    const auto control = HttpCacheControl::parse(cacheControl);
    std::lock_guard lock(mutex_);
    // A refused response also removes the older entry of that URL, so the outdated body is not
    // served in its place.
    if (control.noStore || body.size() > capacity_) {
        removeLocked(url);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const nlohmann::json record = {{"url", url},
                                   {"etag", etag},
                                   {"lastModified", lastModified},
                                   {"freshUntil", httpFreshUntil(control, expires, now)},
                                   {"noCache", control.noCache},
                                   {"size", body.size()}};
    // The body first: a record never names a body that is not there whole.
    if (!FileIO::writeAtomically(bodyPath(url), std::span<const std::uint8_t>(body.data(), body.size())) ||
        !FileIO::writeAtomically(recordPath(url), record.dump())) {
        // If only the record failed to write, the new body would sit beside the old record, and
        // lookup would accept the mix when the sizes match. Both files therefore go.
        removeLocked(url);
        return false;
    }
    // Runs after the write so that the new body counts towards the total. Its record was just
    // written, so it normally sorts as the most recently used.
    evictLocked();
    return true;
}

// Only the expiry and the no-cache flag change; validators, size and body stay. Empty headers give
// an expiry of 0, so the next use revalidates again. Without a record there is nothing to do.
void HttpResponseCache::refresh(const std::string& url, const std::string& cacheControl, const std::string& expires,
                                std::int64_t now) {
    const auto control = HttpCacheControl::parse(cacheControl);
    std::lock_guard lock(mutex_);
    auto recordBytes = FileIO::read(recordPath(url));
    if (!recordBytes) return;
    try {
        auto record = nlohmann::json::parse(recordBytes->begin(), recordBytes->end());
        record["freshUntil"] = httpFreshUntil(control, expires, now);
        record["noCache"] = control.noCache;
        if (!FileIO::writeAtomically(recordPath(url), record.dump())) removeLocked(url);
    } catch (const nlohmann::json::exception&) {  // nlohmann::json throws on values it cannot serialise
        removeLocked(url);
    }
}

void HttpResponseCache::remove(const std::string& url) {
    std::lock_guard lock(mutex_);
    removeLocked(url);
}

// Needs mutex_ held. The mutex is not recursive, so methods that already own it must call this and
// not remove(). The record goes first: a body left alone is a miss for lookup.
void HttpResponseCache::removeLocked(const std::string& url) {
    std::error_code ec;
    std::filesystem::remove(recordPath(url), ec);
    std::filesystem::remove(bodyPath(url), ec);
}

std::uint64_t HttpResponseCache::totalBodyBytes() {
    std::lock_guard lock(mutex_);
    std::uint64_t total = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".body") total += it->file_size(ec);
    return total;
}

// Needs mutex_ held. Deletes pairs from the oldest use onwards until the bodies fit; the records'
// own bytes are not counted. With a capacity of 25 and bodies of 10, 12 and 8 from oldest to
// newest, the total of 30 drops to 20 after the first and the loop stops.
void HttpResponseCache::evictLocked() {
    struct Item {
        std::filesystem::path record;
        std::filesystem::path body;
        std::filesystem::file_time_type used;
        std::uint64_t size;
    };
    std::vector<Item> items;
    std::uint64_t total = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        // Kept apart from ec, which ends the directory loop when set, so one unreadable item does
        // not cut the scan short.
        std::error_code itemError;
        Item item{it->path(), it->path(), std::filesystem::last_write_time(it->path(), itemError), 0};
        item.body.replace_extension(".body");
        item.size = std::filesystem::file_size(item.body, itemError);
        // On failure file_size returns the largest value of its type, which would wrap the total.
        if (itemError) item.size = 0;
        total += item.size;
        items.push_back(std::move(item));
    }
    if (total <= capacity_) return;
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.used < b.used; });
    for (const auto& item : items) {
        if (total <= capacity_) break;
        std::filesystem::remove(item.record, ec);
        std::filesystem::remove(item.body, ec);
        total -= item.size;
    }
}

}  // namespace pf
