#pragma once

#include <cstddef>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pf {

// Items kept in the order they were inserted, found by key in constant time and removed in
// constant amortised time. A removal leaves a hole in the slots instead of moving every later
// item; once the holes outnumber the items the slots are packed again, and the index's positions
// are remapped in place, without hashing a key again. Dictionaries and sets are built on it.
template <class Item, class Key, class KeyOf, class Hash>
class OrderedSlots {
    struct Slot {
        Item item;
        bool live = true;
    };
    using Slots = std::vector<Slot>;

public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        const_iterator() = default;
        reference operator*() const { return at_->item; }
        pointer operator->() const { return &at_->item; }
        const_iterator& operator++() {
            ++at_;
            skipHoles();
            return *this;
        }
        const_iterator operator++(int) {
            auto before = *this;
            ++*this;
            return before;
        }
        // The slots never end in a hole, and a live item precedes any position but the first.
        const_iterator& operator--() {
            do --at_;
            while (!at_->live);
            return *this;
        }
        const_iterator operator--(int) {
            auto before = *this;
            --*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        friend class OrderedSlots;
        using Base = typename Slots::const_iterator;
        const_iterator(Base at, Base end) : at_(at), end_(end) { skipHoles(); }
        void skipHoles() {
            while (at_ != end_ && !at_->live) ++at_;
        }
        Base at_{};
        Base end_{};
    };

    // The live items in order, as a range (valid until the next change).
    class Range {
    public:
        explicit Range(const OrderedSlots& slots) : slots_(&slots) {}
        const_iterator begin() const { return slots_->begin(); }
        const_iterator end() const { return slots_->end(); }
        std::size_t size() const { return slots_->size(); }
        bool empty() const { return slots_->empty(); }
        const Item& front() const { return *begin(); }
        const Item& back() const { return *std::prev(end()); }

    private:
        const OrderedSlots* slots_;
    };

    std::size_t size() const { return slots_.size() - holes_; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return const_iterator(slots_.begin(), slots_.end()); }
    const_iterator end() const { return const_iterator(slots_.end(), slots_.end()); }

    const Item* find(const Key& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second].item;
    }
    Item* find(const Key& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second].item;
    }

    // The caller has made sure that no item with this key is there.
    void append(Item item) {
        index_.emplace(KeyOf{}(item), slots_.size());
        slots_.push_back(Slot{std::move(item), true});
    }

    bool remove(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        const std::size_t at = it->second;
        index_.erase(it);
        slots_[at].item = Item{};  // let go of what the item holds now, not at the next packing
        slots_[at].live = false;
        ++holes_;
        // Trailing holes go at once, so that the slots always end in a live item.
        while (!slots_.empty() && !slots_.back().live) {
            slots_.pop_back();
            --holes_;
        }
        if (holes_ > kHolesKeptAlways && holes_ > size()) pack();
        return true;
    }

    void clear() {
        slots_.clear();
        index_.clear();
        holes_ = 0;
    }

private:
    static constexpr std::size_t kHolesKeptAlways = 16;

    void pack() {
        std::vector<std::size_t> moved(slots_.size());
        std::size_t to = 0;
        for (std::size_t from = 0; from < slots_.size(); ++from) {
            if (!slots_[from].live) continue;
            moved[from] = to;
            if (to != from) slots_[to] = std::move(slots_[from]);
            ++to;
        }
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(to), slots_.end());
        for (auto& entry : index_) entry.second = moved[entry.second];
        holes_ = 0;
    }

    Slots slots_;
    std::unordered_map<Key, std::size_t, Hash> index_;  // key -> slot
    std::size_t holes_ = 0;
};

}  // namespace pf
