/*
 * Builds the application's errors and reduces a nested error to one sentence for the user. The
 * factories share a helper that stores a single user-info entry; the cause search follows the
 * underlying errors, under the application's keys and the kit's, down to the deepest text it can
 * read. The user-facing error takes that text as its description and keeps the given error beneath
 * it.
 */
#include "app/foundation/localization/QVError.h"

#include "MVKit/MVError.h"

void qv_registerErrorKinds() {
    // The initialiser of a function-local static runs once even when several threads arrive
    // together, so later calls cost only a check.
    static const bool registered = [] {
        pf::Error::registerKindDescriptions(QVErrorDomain,
                                            {{QVErrorCodeCancelled, "The operation was cancelled."},
                                             {QVErrorCodeLoadingFailed, "Loading failed."},
                                             {QVErrorCodeImageDecodingFailed, "The image could not be decoded."},
                                             {QVErrorCodeUnknownFailure, "An unexpected failure happened."},
                                             {QVErrorCodeNotFound, "It was not found."},
                                             {QVErrorCodeInvalidData, "The data is not valid."},
                                             {QVErrorCodeInvalidType, "The data is of another kind than expected."},
                                             {QVErrorCodeProcessingFailed, "Processing failed."},
                                             {QVErrorCodeRemovalFailed, "Removing failed."},
                                             {QVErrorCodeSavingFailed, "Saving failed."},
                                             {QVErrorCodeExternalApplicationFailed, "The other application failed."},
                                             {QVErrorCodeNotAuthorized, "Access was not granted."}});
        return true;
    }();
    static_cast<void>(registered);
}

namespace {
pf::Error withEntry(long code, const char* key, pf::Value value) {
    qv_registerErrorKinds();
    return pf::Error(QVErrorDomain, code, pf::Value(pf::Dictionary{{pf::Value(key), std::move(value)}}));
}
}  // namespace

pf::Error qv_errorWithCode(long code, const std::optional<std::string>& message) {
    return withEntry(code, QVInternalErrorMessageKey, message ? pf::Value(*message) : pf::Value::null());
}

pf::Error qv_errorWithCodeUnderlyingError(long code, const std::optional<pf::Error>& underlyingError) {
    return withEntry(code, QVUnderlyingErrorKey,
                     MVValueWithError(underlyingError ? *underlyingError : mv_nullValueGivenError()));
}

pf::Error qv_errorWithCodeUnderlyingErrors(long code, const std::optional<std::vector<pf::Error>>& underlyingErrors) {
    // An absent list is stored as null but an empty one as an empty array, so the two stay
    // distinguishable.
    if (!underlyingErrors) return withEntry(code, QVUnderlyingErrorsKey, pf::Value::null());
    pf::Array list;
    for (const auto& e : *underlyingErrors) list.push_back(MVValueWithError(e));
    return withEntry(code, QVUnderlyingErrorsKey, pf::Value(std::move(list)));
}

namespace {

// A readable text the error itself carries (not the generic "couldn't be completed").
std::optional<std::string> ownErrorText(const pf::Error& error) {
    const pf::Value& info = error.userInfo();
    // Descriptive texts win over the system's message, and an empty string counts as no text, so
    // the next key is tried.
    for (const char* key : {pf::Error::DescriptionKey, MVErrorDescriptionKey, QVInternalErrorMessageKey}) {
        if (auto text = info[key].asString(); text && !text->empty()) return *text;
    }
    if (auto system = info[MVSystemErrorMessageKey].asString(); system && !system->empty()) {
        // Path "/a/b" with the message "No space left on device" gives "/a/b: No space left on
        // device".
        if (auto path = info[MVFilePathErrorKey].asString(); path && !path->empty()) return *path + ": " + *system;
        return *system;
    }
    return std::nullopt;
}

// The deepest readable cause below (and including) `error`; a path the chain names is added when
// the cause does not mention it.
std::optional<std::string> deepestCause(const pf::Error& error, int depth) {
    // Bounds the recursion: the error at depth 16 is the last one read, and as the call below it
    // answers none, its own text can still be used.
    if (depth > 16) return std::nullopt;
    const pf::Value& info = error.userInfo();
    std::optional<std::string> below;
    for (const char* key : {QVUnderlyingErrorKey, MVUnderlyingErrorKey}) {
        const pf::Value& underlying = info[key];
        // The entry may hold an error or a plain string; a nested error without readable text
        // leaves below empty, so the next key is tried.
        if (auto nested = MVErrorFromValue(underlying)) below = deepestCause(*nested, depth + 1);
        else if (auto text = underlying.asString(); text && !text->empty()) below = *text;
        if (below) break;
    }
    if (!below)
        for (const char* key : {QVUnderlyingErrorsKey, MVUnderlyingErrorsKey}) {
            if (auto list = info[key].asArray())
                for (const auto& element : *list)
                    if (auto nested = MVErrorFromValue(element))
                        if ((below = deepestCause(*nested, depth + 1))) break;
            if (below) break;
        }
    if (below) {
        // Runs at each level on the way back up: "Disk full" under path "/a" becomes "Disk full
        // (/a)", and an outer error naming "/a" too adds nothing more.
        if (auto path = info[MVFilePathErrorKey].asString(); path && !path->empty() && below->find(*path) == std::string::npos)
            return *below + " (" + *path + ")";
        return below;
    }
    return ownErrorText(error);
}

}  // namespace

std::string qv_errorCauseDescription(const pf::Error& error) {
    // Must come before the fallback below, since description() draws on the registered sentences
    // for errors without words.
    qv_registerErrorKinds();
    if (auto cause = deepestCause(error, 0)) return *cause;
    return error.description();
}

pf::Error qv_userFacingError(const pf::Error& error, long code) {
    pf::Dictionary info{{pf::Error::DescriptionKey, qv_errorCauseDescription(error)},
                        {QVUnderlyingErrorKey, MVValueWithError(error)}};
    // An error of the domain with code 9 keeps 9 whatever was passed; one from another domain
    // takes the argument.
    return pf::Error(QVErrorDomain, error.domain() == QVErrorDomain ? error.code() : code, pf::Value(std::move(info)));
}
