#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pf {

// An ordered set of unsigned indexes, kept as sorted, disjoint, non-adjacent ranges so that a
// contiguous block costs one entry. Used for indexed changes of array properties and for section
// and row sets of list views.
class IndexSet {
public:
    IndexSet() = default;
    explicit IndexSet(std::size_t index) { add(index); }
    IndexSet(std::initializer_list<std::size_t> indexes);
    // The indexes location ..< location + length.
    static IndexSet range(std::size_t location, std::size_t length);

    void add(std::size_t index) { addRange(index, 1); }
    void addRange(std::size_t location, std::size_t length);
    void remove(std::size_t index) { removeRange(index, 1); }
    void removeRange(std::size_t location, std::size_t length);
    void clear() { ranges_.clear(); }

    bool contains(std::size_t index) const;
    bool empty() const { return ranges_.empty(); }
    std::size_t count() const;
    // Precondition: not empty.
    std::size_t firstIndex() const;
    std::size_t lastIndex() const;

    std::vector<std::size_t> indexes() const;
    // Half-open ranges [first, second), ascending.
    const std::vector<std::pair<std::size_t, std::size_t>>& ranges() const { return ranges_; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::size_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::size_t*;
        using reference = std::size_t;

        const_iterator() = default;
        std::size_t operator*() const { return index_; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            auto copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const const_iterator& other) const {
            return range_ == other.range_ && (range_ == end_ || index_ == other.index_);
        }

    private:
        friend class IndexSet;
        using RangeIt = std::vector<std::pair<std::size_t, std::size_t>>::const_iterator;
        const_iterator(RangeIt range, RangeIt end) : range_(range), end_(end), index_(range != end ? range->first : 0) {}
        RangeIt range_{}, end_{};
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return const_iterator(ranges_.begin(), ranges_.end()); }
    const_iterator end() const { return const_iterator(ranges_.end(), ranges_.end()); }

    bool operator==(const IndexSet& other) const { return ranges_ == other.ranges_; }

    // "[0-2, 5]" for logs and test messages.
    std::string description() const;

private:
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
};

// Array edits addressed by an index set, with the meaning the platform's mutable arrays give them.
// An index set that does not fit the array is a programming error (std::out_of_range).

// The elements at the indexes, in ascending index order.
template <class T>
std::vector<T> elementsAtIndexes(const std::vector<T>& array, const IndexSet& indexes) {
    if (!indexes.empty() && indexes.lastIndex() >= array.size())
        throw std::out_of_range("index set " + indexes.description() + " beyond array of " +
                                std::to_string(array.size()));
    std::vector<T> out;
    out.reserve(indexes.count());
    for (std::size_t i : indexes) out.push_back(array[i]);
    return out;
}

// Inserts items[k] so that it ends up at the k-th smallest index of the set: the indexes are
// positions in the resulting array.
template <class T>
void insertAtIndexes(std::vector<T>& array, std::vector<T> items, const IndexSet& indexes) {
    if (items.size() != indexes.count())
        throw std::out_of_range("inserting " + std::to_string(items.size()) + " items at " +
                                std::to_string(indexes.count()) + " indexes");
    if (!indexes.empty() && indexes.lastIndex() >= array.size() + items.size())
        throw std::out_of_range("index set " + indexes.description() + " beyond array of " +
                                std::to_string(array.size() + items.size()) + " after insertion");
    std::size_t k = 0;
    for (std::size_t i : indexes) array.insert(array.begin() + static_cast<std::ptrdiff_t>(i), std::move(items[k++]));
}

template <class T>
void removeAtIndexes(std::vector<T>& array, const IndexSet& indexes) {
    if (!indexes.empty() && indexes.lastIndex() >= array.size())
        throw std::out_of_range("index set " + indexes.description() + " beyond array of " +
                                std::to_string(array.size()));
    const auto& ranges = indexes.ranges();
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(r->first),
                    array.begin() + static_cast<std::ptrdiff_t>(r->second));
}

template <class T>
void replaceAtIndexes(std::vector<T>& array, const IndexSet& indexes, std::vector<T> items) {
    if (items.size() != indexes.count())
        throw std::out_of_range("replacing " + std::to_string(indexes.count()) + " indexes with " +
                                std::to_string(items.size()) + " items");
    if (!indexes.empty() && indexes.lastIndex() >= array.size())
        throw std::out_of_range("index set " + indexes.description() + " beyond array of " +
                                std::to_string(array.size()));
    std::size_t k = 0;
    for (std::size_t i : indexes) array[i] = std::move(items[k++]);
}

} // namespace pf
