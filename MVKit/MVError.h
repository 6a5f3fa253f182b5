#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MVKit/MVErrorCodesRegistry.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

// Errors of the kit domain (the application's reverse-domain prefix): a registered code and a
// user info under fixed keys. A missing value given to a factory is stored as the null marker
// (a missing underlying error as the null-value error), and the accessors give it back as none.

// User-info keys. The first four carry the platform's names for these entries.
inline constexpr const char* MVUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* MVFilePathErrorKey = "NSFilePath";
inline constexpr const char* MVURLErrorKey = "NSURL";
inline constexpr const char* MVErrorCodeDescriptionKey = "NSDescription";
inline constexpr const char* MVUnderlyingErrorsKey = "UnderlyingErrors";
inline constexpr const char* MVErrorDescriptionKey = "ErrorDescription";
inline constexpr const char* MVSystemErrorKey = "SystemError";
inline constexpr const char* MVSystemErrorMessageKey = "SystemErrorMessage";

// The kit domain.
const std::string& MVErrorDomain();

// Errors as values, so that they can sit in a user info (underlying errors).
pf::Value MVValueWithError(const pf::Error& error);
std::optional<pf::Error> MVErrorFromValue(const pf::Value& value);

// Factories. Every one except mv_errorWithSystemError adds the code's registered name under
// MVErrorCodeDescriptionKey. URLs are given as their absolute text.
pf::Error mv_errorWithCode(MVErrorCode code);
pf::Error mv_errorWithCode(MVErrorCode code, const pf::Value& userInfo);
pf::Error mv_errorWithCodeUnderlyingError(MVErrorCode code, const std::optional<pf::Error>& underlyingError);
pf::Error mv_errorWithCodeUnderlyingErrors(MVErrorCode code,
                                           const std::optional<std::vector<pf::Error>>& underlyingErrors);
pf::Error mv_errorWithCodeDescription(MVErrorCode code, const std::optional<std::string>& description);
pf::Error mv_errorWithCodePath(MVErrorCode code, const std::optional<std::string>& path);
pf::Error mv_errorWithCodePathUnderlyingError(MVErrorCode code, const std::optional<std::string>& path,
                                              const std::optional<pf::Error>& underlyingError);
pf::Error mv_errorWithCodePathUnderlyingErrors(MVErrorCode code, const std::optional<std::string>& path,
                                               const std::optional<std::vector<pf::Error>>& underlyingErrors);
pf::Error mv_errorWithCodeUrl(MVErrorCode code, const std::optional<std::string>& url);
pf::Error mv_errorWithCodeUrlDescription(MVErrorCode code, const std::optional<std::string>& url,
                                         const std::optional<std::string>& description);
pf::Error mv_errorWithCodeUrlUnderlyingError(MVErrorCode code, const std::optional<std::string>& url,
                                             const std::optional<pf::Error>& underlyingError);
// Code MVErrorCodePOSIX with the calling thread's errno and its text; call it right after the
// failing system call.
pf::Error mv_errorWithSystemError();
pf::Error mv_nullValueGivenError();

// The user info to store for a code: a copy with the code's registered name added (replacing any
// value under that key), or the user info unchanged when the code has no name.
pf::Value mv_userInfoWithCodeDescription(const pf::Value& userInfo, MVErrorCode code);

// Accessors.
bool mv_isMVDomain(const pf::Error& error);
// The user-info value under the key; a nil value when absent or the null marker.
pf::Value mv_valueOrNilForKey(const pf::Error& error, std::string_view key);
std::optional<pf::Error> mv_underlyingError(const pf::Error& error);
std::optional<std::vector<pf::Error>> mv_underlyingErrors(const pf::Error& error);
std::optional<std::string> mv_description(const pf::Error& error);
std::optional<std::string> mv_errorCodeDescription(const pf::Error& error);
std::optional<std::string> mv_path(const pf::Error& error);
std::optional<std::string> mv_url(const pf::Error& error);
std::optional<int> mv_systemError(const pf::Error& error);
std::optional<std::string> mv_systemErrorMessage(const pf::Error& error);
