#include "platform/runtime/BoundedProperty.h"

namespace pf {

std::string BoundedCheckFailure::operation() const {
    return "-[" + object.className() + " " + selector + "]";
}

namespace detail {
std::mutex& lazyDefaultMutex() {
    static auto* mutex = new std::mutex;  // never destroyed: getters may run while the process exits
    return *mutex;
}

Status boundsStatus(const char* violation) {
    if (!violation) return {};
    return runtimeError(RuntimeErrorCode::InvalidValue, violation);
}
} // namespace detail

} // namespace pf
