#include "platform/runtime/RuntimeError.h"

namespace pf {

Error runtimeError(RuntimeErrorCode code, std::string description) {
    return Error(RuntimeErrorDomain, static_cast<long>(code), std::move(description));
}

} // namespace pf
