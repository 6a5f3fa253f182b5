#pragma once

#include <memory>

// Holds an object without keeping it alive: object() gives it while it lives and nothing after.
// A container is always made with its object.
template <class T>
class MVWeakContainer {
public:
    explicit MVWeakContainer(const std::shared_ptr<T>& object) : object_(object) {}
    static std::shared_ptr<MVWeakContainer> withObject(const std::shared_ptr<T>& object) {
        return std::make_shared<MVWeakContainer>(object);
    }

    std::shared_ptr<T> object() const { return object_.lock(); }

private:
    std::weak_ptr<T> object_;
};
