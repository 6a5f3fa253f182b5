#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Url.h"
#include "platform/graphics/Image.h"

// A memory cache of decoded images keyed by URL. The system sends no memory warnings on Linux, so
// the cache bounds itself by the decoded bytes it holds and evicts the least recently used images
// beyond that; the platform's memory-warning notification empties it all the same. An image larger
// than the whole bound is not kept. Safe from any thread.
class QVURLImageCache {
public:
    static constexpr std::uint64_t DefaultCapacityBytes = 64ull << 20;

    explicit QVURLImageCache(std::uint64_t capacityBytes = DefaultCapacityBytes);
    virtual ~QVURLImageCache();
    QVURLImageCache(const QVURLImageCache&) = delete;
    QVURLImageCache& operator=(const QVURLImageCache&) = delete;

    virtual std::shared_ptr<pf::Image> cachedImageForURL(const pf::Url& url);
    virtual void cacheImage(const std::shared_ptr<pf::Image>& image, const pf::Url& url);
    virtual void removeAllImages();

    std::uint64_t totalBytes() const;
    std::size_t count() const;
    static std::uint64_t costOfImage(const pf::Image& image);

private:
    void registerForMemoryWarningsNotifications();

    struct Entry {
        std::shared_ptr<pf::Image> image;
        std::uint64_t cost;
        std::list<std::string>::iterator use;
    };
    std::uint64_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> uses_;  // most recent first
    std::uint64_t total_ = 0;
    pf::NotificationToken memoryWarningObservation_;
};
