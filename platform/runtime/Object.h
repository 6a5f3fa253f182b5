#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace pf {

// Base of every reference object that can be boxed in a Value, registered by class name, observed
// by key or archived. Objects are held by shared_ptr and are not copyable.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // Identity by default; value objects override both.
    virtual bool isEqual(const Object& other) const { return this == &other; }
    virtual std::size_t hash() const { return std::hash<const void*>()(this); }
    virtual std::string description() const;
};

} // namespace pf
