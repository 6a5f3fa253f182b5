/*
 * Keeps a set of indexes as sorted half-open ranges with a gap between neighbours. Additions merge
 * and removals split or trim, so both restore that form; the binary searches, the iterator and
 * comparison by ranges rely on it. Single-index edits go through the range versions.
 */
#include "platform/foundation/IndexSet.h"

#include <algorithm>
#include <limits>

namespace pf {

IndexSet::IndexSet(std::initializer_list<std::size_t> indexes) {
    for (std::size_t i : indexes) add(i);
}

IndexSet IndexSet::range(std::size_t location, std::size_t length) {
    IndexSet set;
    set.addRange(location, length);
    return set;
}

void IndexSet::addRange(std::size_t location, std::size_t length) {
    if (length == 0) return;
    // The end is stored exclusive, so location + length must be representable; the largest size_t
    // can therefore never be a member.
    if (location > std::numeric_limits<std::size_t>::max() - length)
        throw std::out_of_range("index range overflows");
    std::size_t first = location, last = location + length;
    // Ranges that overlap or touch [first, last) merge into it.
    auto lo = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                               [](const auto& r, std::size_t v) { return r.second < v; });
    // With [0,3) and [5,6) stored, adding location 3, length 2 starts at [0,3), because its end
    // equals 3, and also takes in [5,6), which starts at 5. The result is the single range [0,6).
    auto hi = lo;
    while (hi != ranges_.end() && hi->first <= last) {
        first = std::min(first, hi->first);
        last = std::max(last, hi->second);
        ++hi;
    }
    lo = ranges_.erase(lo, hi);
    ranges_.insert(lo, {first, last});
}

void IndexSet::removeRange(std::size_t location, std::size_t length) {
    if (length == 0) return;
    std::size_t first = location;
    // An overlong removal is clamped, not rejected as in addRange; nothing is missed, since no
    // stored range ends beyond the maximum.
    std::size_t last = location > std::numeric_limits<std::size_t>::max() - length
                           ? std::numeric_limits<std::size_t>::max()
                           : location + length;
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    kept.reserve(ranges_.size() + 1);
    for (const auto& r : ranges_) {
        if (r.second <= first || r.first >= last) {
            kept.push_back(r);
            continue;
        }
        // Removing 3 and 4 from [0,10) leaves [0,3) and [5,10). Only one range can be split this
        // way, hence the one extra slot reserved.
        if (r.first < first) kept.push_back({r.first, first});
        if (r.second > last) kept.push_back({last, r.second});
    }
    ranges_ = std::move(kept);
}

bool IndexSet::contains(std::size_t index) const {
    // Finds the first range that ends after the index; it is the only one that can hold it, so
    // checking its start is enough.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), index,
                               [](std::size_t v, const auto& r) { return v < r.second; });
    return it != ranges_.end() && it->first <= index;
}

std::size_t IndexSet::count() const {
    std::size_t n = 0;
    for (const auto& r : ranges_) n += r.second - r.first;
    return n;
}

std::size_t IndexSet::firstIndex() const {
    if (ranges_.empty()) throw std::out_of_range("firstIndex of an empty index set");
    return ranges_.front().first;
}

std::size_t IndexSet::lastIndex() const {
    if (ranges_.empty()) throw std::out_of_range("lastIndex of an empty index set");
    return ranges_.back().second - 1;
}

std::vector<std::size_t> IndexSet::indexes() const { return std::vector<std::size_t>(begin(), end()); }

IndexSet::const_iterator& IndexSet::const_iterator::operator++() {
    if (++index_ >= range_->second) {
        // After the last range index_ keeps a stale value, which is why equality ignores it at the
        // end.
        ++range_;
        if (range_ != end_) index_ = range_->first;
    }
    return *this;
}

std::string IndexSet::description() const {
    std::string out = "[";
    for (const auto& r : ranges_) {
        if (out.size() > 1) out += ", ";
        out += std::to_string(r.first);
        if (r.second - r.first > 1) out += "-" + std::to_string(r.second - 1);
    }
    return out + "]";
}

} // namespace pf
