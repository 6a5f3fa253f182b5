/*
 * Builds errors of one domain whose user info carries paths, URLs, descriptions and underlying
 * errors, and reads those entries back. The builders that take a code end in the two-argument
 * mv_errorWithCode, which adds the description registered for the code; mv_errorWithSystemError
 * constructs its error directly and so carries no such description. Absent arguments still get an
 * entry under their key, and the readers go through mv_valueOrNilForKey, which turns a stored null
 * back into nil.
 */
#include "MVKit/MVError.h"

#include <cerrno>
#include <cstring>

#include "MVKit/MVKitConfiguration.h"
#include "platform/runtime/Boxing.h"
#include "platform/runtime/Object.h"

namespace {

// An absent string is stored as an explicit null, so the key stays in the dictionary.
pf::Value optionalString(const std::optional<std::string>& s) {
    return s ? pf::Value(*s) : pf::Value::null();
}

// An absent error is replaced by one with MVErrorCodeNullValueGiven, so the entry holds an error
// and not null. That substitute is made without an underlying error of its own, which ends the
// chain here.
pf::Value underlyingValue(const std::optional<pf::Error>& error) {
    return MVValueWithError(error ? *error : mv_nullValueGivenError());
}

// Unlike a single error, an absent list becomes null, while an empty list becomes an empty array.
// mv_underlyingErrors can therefore tell the two apart.
pf::Value underlyingValues(const std::optional<std::vector<pf::Error>>& errors) {
    if (!errors) return pf::Value::null();
    pf::Array array;
    for (const auto& e : *errors) array.push_back(MVValueWithError(e));
    return pf::Value(std::move(array));
}

// Gives none for a missing entry, a null or a value that is not a string. The text is copied out
// because the pointer refers to the local value.
std::optional<std::string> stringForKey(const pf::Error& error, std::string_view key) {
    pf::Value value = mv_valueOrNilForKey(error, key);
    if (auto s = value.asString()) return *s;
    return std::nullopt;
}

}  // namespace

const std::string& MVErrorDomain() {
    static const std::string domain(MVReverseDomainPrefix);
    return domain;
}

pf::Value MVValueWithError(const pf::Error& error) {
    return error.asValue();
}

std::optional<pf::Error> MVErrorFromValue(const pf::Value& value) {
    return pf::Error::fromValue(value);
}

// Works on a copy, so the caller's user info is left as it was. A code without a registered
// description returns the user info unchanged, even when it is nil; otherwise anything but a
// dictionary is dropped in favour of a new one holding just the description.
pf::Value mv_userInfoWithCodeDescription(const pf::Value& userInfo, MVErrorCode code) {
    auto name = MVErrorCodesRegistry::sharedRegistry().descriptionForErrorCode(code);
    if (!name) return userInfo;
    pf::Dictionary info = userInfo.isDictionary() ? userInfo.dictionary() : pf::Dictionary{};
    info.set(MVErrorCodeDescriptionKey, *name);
    return pf::Value(std::move(info));
}

pf::Error mv_errorWithCode(MVErrorCode code) {
    return mv_errorWithCode(code, pf::Value());
}

// The other builders taking a code pass through here, so a change to the domain or the added
// description reaches them all.
pf::Error mv_errorWithCode(MVErrorCode code, const pf::Value& userInfo) {
    return pf::Error(MVErrorDomain(), code, mv_userInfoWithCodeDescription(userInfo, code));
}

pf::Error mv_errorWithCodeUnderlyingError(MVErrorCode code, const std::optional<pf::Error>& underlyingError) {
    return mv_errorWithCode(code, pf::Dictionary{{MVUnderlyingErrorKey, underlyingValue(underlyingError)}});
}

pf::Error mv_errorWithCodeUnderlyingErrors(MVErrorCode code,
                                           const std::optional<std::vector<pf::Error>>& underlyingErrors) {
    return mv_errorWithCode(code, pf::Dictionary{{MVUnderlyingErrorsKey, underlyingValues(underlyingErrors)}});
}

pf::Error mv_errorWithCodeDescription(MVErrorCode code, const std::optional<std::string>& description) {
    return mv_errorWithCode(code, pf::Dictionary{{MVErrorDescriptionKey, optionalString(description)}});
}

pf::Error mv_errorWithCodePath(MVErrorCode code, const std::optional<std::string>& path) {
    return mv_errorWithCode(code, pf::Dictionary{{MVFilePathErrorKey, optionalString(path)}});
}

pf::Error mv_errorWithCodePathUnderlyingError(MVErrorCode code, const std::optional<std::string>& path,
                                              const std::optional<pf::Error>& underlyingError) {
    return mv_errorWithCode(code, pf::Dictionary{{MVFilePathErrorKey, optionalString(path)},
                                                 {MVUnderlyingErrorKey, underlyingValue(underlyingError)}});
}

pf::Error mv_errorWithCodePathUnderlyingErrors(MVErrorCode code, const std::optional<std::string>& path,
                                               const std::optional<std::vector<pf::Error>>& underlyingErrors) {
    return mv_errorWithCode(code, pf::Dictionary{{MVFilePathErrorKey, optionalString(path)},
                                                 {MVUnderlyingErrorsKey, underlyingValues(underlyingErrors)}});
}

pf::Error mv_errorWithCodeUrl(MVErrorCode code, const std::optional<std::string>& url) {
    return mv_errorWithCode(code, pf::Dictionary{{MVURLErrorKey, optionalString(url)}});
}

pf::Error mv_errorWithCodeUrlDescription(MVErrorCode code, const std::optional<std::string>& url,
                                         const std::optional<std::string>& description) {
    return mv_errorWithCode(code, pf::Dictionary{{MVURLErrorKey, optionalString(url)},
                                                 {MVErrorDescriptionKey, optionalString(description)}});
}

pf::Error mv_errorWithCodeUrlUnderlyingError(MVErrorCode code, const std::optional<std::string>& url,
                                             const std::optional<pf::Error>& underlyingError) {
    return mv_errorWithCode(code, pf::Dictionary{{MVURLErrorKey, optionalString(url)},
                                                 {MVUnderlyingErrorKey, underlyingValue(underlyingError)}});
}

pf::Error mv_errorWithSystemError() {
    // Read before anything else, since the allocation below or a later library call may overwrite
    // errno.
    int number = errno;
    std::vector<char> buffer(1024, '\0');
    std::string message;
    for (;;) {
        // The GNU variant returns the text, either in the buffer or in static storage; a text that
        // fills the whole buffer may have been cut, so try again with a larger one.
        const char* text = strerror_r(number, buffer.data(), buffer.size());
        // Copied at once, because text may point into the buffer, which the retry reassigns.
        message = text;
        // Text outside the buffer is complete and accepted as it is. Inside the 1024-byte buffer,
        // 1022 characters pass (1023 < 1024), but 1023 fill it together with the terminator and
        // lead to another try with 2048.
        if (text != buffer.data() || message.size() + 1 < buffer.size()) break;
        buffer.assign(buffer.size() * 2, '\0');
    }
    return pf::Error(MVErrorDomain(), MVErrorCodePOSIX,
                     pf::Value(pf::Dictionary{{MVSystemErrorKey, pf::Value(number)},
                                              {MVSystemErrorMessageKey, pf::Value(std::move(message))}}));
}

pf::Error mv_nullValueGivenError() {
    return mv_errorWithCode(MVErrorCodeNullValueGiven);
}

// Compares the domain alone; the code may be any number, registered or not.
bool mv_isMVDomain(const pf::Error& error) {
    return error.domain() == MVErrorDomain();
}

// Makes a stored null and nil look the same to the readers, which then test for one kind of
// absence. The result is a value of its own, not a reference into the error's user info.
pf::Value mv_valueOrNilForKey(const pf::Error& error, std::string_view key) {
    const pf::Value& value = error.userInfo()[key];
    return value.isNull() ? pf::Value() : value;
}

std::optional<pf::Error> mv_underlyingError(const pf::Error& error) {
    return MVErrorFromValue(mv_valueOrNilForKey(error, MVUnderlyingErrorKey));
}

// None when the entry is absent, null or not an array. Elements that do not convert to an error
// are skipped, so the result can be shorter than the stored array: three elements, one of them a
// string, give two errors.
std::optional<std::vector<pf::Error>> mv_underlyingErrors(const pf::Error& error) {
    pf::Value value = mv_valueOrNilForKey(error, MVUnderlyingErrorsKey);
    auto array = value.asArray();
    if (!array) return std::nullopt;
    std::vector<pf::Error> errors;
    for (const auto& element : *array)
        if (auto e = MVErrorFromValue(element)) errors.push_back(*e);
    return errors;
}

std::optional<std::string> mv_description(const pf::Error& error) {
    return stringForKey(error, MVErrorDescriptionKey);
}
// Reads the text stored when the error was built and does not ask the registry again, so a
// description registered later does not show up in an existing error.
std::optional<std::string> mv_errorCodeDescription(const pf::Error& error) {
    return stringForKey(error, MVErrorCodeDescriptionKey);
}
std::optional<std::string> mv_path(const pf::Error& error) {
    return stringForKey(error, MVFilePathErrorKey);
}
std::optional<std::string> mv_url(const pf::Error& error) {
    return stringForKey(error, MVURLErrorKey);
}

std::optional<int> mv_systemError(const pf::Error& error) {
    // Only a number an int holds: a forged or damaged error never narrows to another code.
    return pf::Boxing<int>::unbox(mv_valueOrNilForKey(error, MVSystemErrorKey));
}

std::optional<std::string> mv_systemErrorMessage(const pf::Error& error) {
    return stringForKey(error, MVSystemErrorMessageKey);
}
