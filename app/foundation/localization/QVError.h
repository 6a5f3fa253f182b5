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

// Each answers an error of the domain with exactly one user-info entry; a missing argument is
// stored as the null marker (a missing underlying error as the kit's null-value error).
pf::Error qv_errorWithCode(long code, const std::optional<std::string>& message);
pf::Error qv_errorWithCodeUnderlyingError(long code, const std::optional<pf::Error>& underlyingError);
pf::Error qv_errorWithCodeUnderlyingErrors(long code, const std::optional<std::vector<pf::Error>>& underlyingErrors);

// The text that says what went wrong, for the user or a command line: the error's description,
// else its internal message, else the first underlying error's text; the generic "couldn't be
// completed" line only when the error says nothing more.
std::string qv_messageForError(const pf::Error& error);
