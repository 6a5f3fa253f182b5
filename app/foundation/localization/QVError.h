#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

// The errors of the application's own recoverable failures: one domain, twelve codes and five
// user-info keys.
enum QVErrorCode : long {
    QVErrorCodeCancelled = 0,
    QVErrorCodeLoadingFailed = 1,
    QVErrorCodeImageDecodingFailed = 2,
    QVErrorCodeUnknownFailure = 3,
    QVErrorCodeNotFound = 4,
    QVErrorCodeInvalidData = 5,
    QVErrorCodeInvalidType = 6,
    QVErrorCodeProcessingFailed = 7,
    QVErrorCodeRemovalFailed = 8,
    QVErrorCodeSavingFailed = 9,
    QVErrorCodeExternalApplicationFailed = 10,
    QVErrorCodeNotAuthorized = 11,
};

// The application's identifier.
inline constexpr const char* QVErrorDomain = "com.quarvel.Quarvel";

inline constexpr const char* QVInternalErrorMessageKey = "InternalErrorMessage";
inline constexpr const char* QVFailingItemKey = "FailingItem";
inline constexpr const char* QVAssociatedDataKey = "AssociatedData";
// The platform's key for one underlying error, and the kit's for a list of them.
inline constexpr const char* QVUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* QVUnderlyingErrorsKey = "UnderlyingErrors";

// Registers the sentences that tell each code's kind of failure (pf::Error::description uses them
// for errors without words). Called by the factories below and at launch; more calls do nothing.
void qv_registerErrorKinds();

// Each answers an error of the domain with exactly one user-info entry; a missing argument is
// stored as the null marker (a missing underlying error as the kit's null-value error).
pf::Error qv_errorWithCode(long code, const std::optional<std::string>& message);
pf::Error qv_errorWithCodeUnderlyingError(long code, const std::optional<pf::Error>& underlyingError);
pf::Error qv_errorWithCodeUnderlyingErrors(long code, const std::optional<std::vector<pf::Error>>& underlyingErrors);

// The error to show the user for a failure from any layer: always of the application's domain
// (the code kept when it is one already, `code` otherwise), its description naming the deepest
// cause found along the underlying errors ("Cannot write …: No space left on device") rather than
// a bare domain and code; the error itself is kept as its underlying error.
pf::Error qv_userFacingError(const pf::Error& error, long code = QVErrorCodeUnknownFailure);
// The text of that deepest cause.
std::string qv_errorCauseDescription(const pf::Error& error);
