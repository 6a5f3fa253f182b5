#include "platform/runtime/BoundedProperty.h"

namespace pf {

std::string BoundedCheckFailure::operation() const {
    return "-[" + object.className() + " " + selector + "]";
}

namespace detail {
Status boundsStatus(const char* violation) {
    if (!violation) return {};
    return runtimeError(RuntimeErrorCode::InvalidValue, violation);
}
} // namespace detail

} // namespace pf
