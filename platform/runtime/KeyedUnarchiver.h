#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/Model.h"

namespace pf {

// Reads what KeyedArchiver writes (the format is described there). Every damaged, truncated or
// unknown archive is an error; nothing is raised and nothing is trusted.
class KeyedUnarchiver {
public:
    static Result<Value> unarchive(std::span<const std::uint8_t> archive);
    static Result<Value> unarchive(const Data& archive) { return unarchive(std::span(archive.data(), archive.size())); }

    // The root, which must be a model of T or of a class derived from it.
    template <class T>
    static Result<std::shared_ptr<T>> unarchiveObject(std::span<const std::uint8_t> archive) {
        auto root = unarchive(archive);
        if (!root) return root.error();
        auto object = root->objectAs<T>();
        if (!object) return wrongRoot(*root, T::staticClass());
        return object;
    }
    template <class T>
    static Result<std::shared_ptr<T>> unarchiveObject(const Data& archive) {
        return unarchiveObject<T>(std::span(archive.data(), archive.size()));
    }

private:
    static Error wrongRoot(const Value& root, const Class& expected);
};

}  // namespace pf
