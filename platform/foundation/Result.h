#pragma once

#include <cassert>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "platform/foundation/Error.h"

namespace pf {

// A value or an error, for calls whose failure is expected and handled by the caller, which must
// look at it: ignoring one is a warning. (std::expected arrives only with C++23.)
template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : storage_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Reading the value of a failed result is a programming error.
    T& value() & { check(); return std::get<0>(storage_); }
    const T& value() const& { check(); return std::get<0>(storage_); }
    T&& value() && { check(); return std::get<0>(std::move(storage_)); }
    T valueOr(T fallback) const { return ok() ? std::get<0>(storage_) : std::move(fallback); }

    const E& error() const {
        if (ok()) throw std::logic_error("Result::error() called on a successful result");
        return std::get<1>(storage_);
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    void check() const {
        if (!ok()) throw std::logic_error("Result::value() called on a failed result");
    }
    std::variant<T, E> storage_;
};

// The result of a call that returns nothing but may fail.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const {
        if (ok()) throw std::logic_error("Result::error() called on a successful result");
        return *error_;
    }

private:
    std::optional<E> error_;
};

using Status = Result<void, Error>;

} // namespace pf
