/*
 * Builds the runtime's errors and adds the key a failure arose under, keeping the original domain
 * and code so that callers can still branch on them.
 */
#include "platform/runtime/RuntimeError.h"

namespace pf {

Error runtimeError(RuntimeErrorCode code, std::string description) {
    return Error(RuntimeErrorDomain, static_cast<long>(code), std::move(description));
}

Error errorInKey(const Error& error, const std::string& className, std::string_view key) {
    return Error(error.domain(), error.code(),
                 "Key \"" + std::string(key) + "\" of " + className + ": " + error.localizedDescription());
}

} // namespace pf
