#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// A small map from names to values, built once and then only read: open addressing over a
// power-of-two table, so that a look-up by a run-time string costs one short hash and usually one
// comparison. Key-value coding looks every key up here. The names are owned by the table.
template <class V>
class NameTable {
public:
    static std::uint64_t hash(std::string_view s) { return std::hash<std::string_view>()(s); }

    // Null when absent.
    const V* find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const std::uint64_t h = hash(name);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (s.hash == h && s.name == name) return &s.value;
        }
    }
    V* find(std::string_view name) { return const_cast<V*>(static_cast<const NameTable&>(*this).find(name)); }

    // Inserts or replaces.
    void set(std::string_view name, V value) {
        if (V* existing = find(name)) {
            *existing = std::move(value);
            return;
        }
        if ((size_ + 1) * 2 > slots_.size()) grow();
        place(std::string(name), hash(name), std::move(value));
        ++size_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    template <class F>
    void forEach(F f) const {
        for (const auto& s : slots_)
            if (s.used) f(std::string_view(s.name), s.value);
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::string name;
        V value{};
        bool used = false;
    };

    void place(std::string name, std::uint64_t h, V value) {
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            if (!slots_[i].used) {
                slots_[i] = Slot{h, std::move(name), std::move(value), true};
                return;
            }
        }
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 8 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (auto& s : old)
            if (s.used) place(std::move(s.name), s.hash, std::move(s.value));
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

} // namespace pf
