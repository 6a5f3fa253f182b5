/*
 * Keeps decoded images within a byte budget by pairing a hash map with a list of keys in order of
 * use. Each map entry holds an iterator to its own list node, so a hit or a removal needs no
 * search through the list. The map, the list and the running total describe the same set of images
 * and change together under one mutex.
 */
#include "app/help/resources/QVURLImageCache.h"

#include "platform/foundation/MemoryWarning.h"

QVURLImageCache::QVURLImageCache(std::uint64_t capacityBytes) : capacity_(capacityBytes) {
    registerForMemoryWarningsNotifications();
}

QVURLImageCache::~QVURLImageCache() {
    pf::NotificationCenter::defaultCenter()->removeObserver(memoryWarningObservation_);
}

void QVURLImageCache::registerForMemoryWarningsNotifications() {
    // Removed in the destructor, which waits for a running delivery, so `this` stays valid here.
    memoryWarningObservation_ = pf::NotificationCenter::defaultCenter()->addObserver(
        pf::DidReceiveMemoryWarningNotification, [this](const pf::Notification&) { removeAllImages(); });
}

std::uint64_t QVURLImageCache::costOfImage(const pf::Image& image) {
    const auto& mat = image.mat();
    // Pixels times bytes per pixel: a 1000 × 500 image with 4-byte pixels costs 2,000,000 bytes.
    return static_cast<std::uint64_t>(mat.total() * mat.elemSize());
}

std::shared_ptr<pf::Image> QVURLImageCache::cachedImageForURL(const pf::Url& url) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(url.absoluteString());
    if (it == entries_.end()) return nullptr;
    // Splicing moves the node without invalidating iterators, so the entry's stored `use` stays
    // good.
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return it->second.image;
}

void QVURLImageCache::cacheImage(const std::shared_ptr<pf::Image>& image, const pf::Url& url) {
    if (!image) return;
    const std::uint64_t cost = costOfImage(*image);
    std::lock_guard lock(mutex_);
    const std::string& key = url.absoluteString();
    // An older image of the same URL goes first, even when the new one turns out too large to
    // keep.
    if (auto it = entries_.find(key); it != entries_.end()) {
        total_ -= it->second.cost;
        uses_.erase(it->second.use);
        entries_.erase(it);
    }
    if (cost > capacity_) return;
    uses_.push_front(key);
    entries_[key] = Entry{image, cost, uses_.begin()};
    total_ += cost;
    // With a capacity of 64 and a total of 60, adding 10 makes 70, so images go from the back
    // until at least 6 are freed. The newcomer sits at the front and fits by itself, so it
    // survives.
    while (total_ > capacity_ && !uses_.empty()) {
        auto victim = entries_.find(uses_.back());
        total_ -= victim->second.cost;
        entries_.erase(victim);
        uses_.pop_back();
    }
}

void QVURLImageCache::removeAllImages() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    uses_.clear();
    total_ = 0;
}

std::uint64_t QVURLImageCache::totalBytes() const {
    std::lock_guard lock(mutex_);
    return total_;
}

std::size_t QVURLImageCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
