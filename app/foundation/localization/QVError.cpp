#include "app/foundation/localization/QVError.h"

#include "MVKit/MVError.h"

namespace {
pf::Error withEntry(long code, const char* key, pf::Value value) {
    return pf::Error(QVErrorDomain, code, pf::Value(pf::Dictionary{{pf::Value(key), std::move(value)}}));
}
}  // namespace

std::string qv_messageForError(const pf::Error& error) {
    const pf::Value& info = error.userInfo();
    if (const std::string* text = info[pf::Error::DescriptionKey].asString(); text && !text->empty()) return *text;
    if (const std::string* text = info[QVInternalErrorMessageKey].asString(); text && !text->empty()) return *text;
    std::optional<pf::Error> underlying = MVErrorFromValue(info[QVUnderlyingErrorKey]);
    if (!underlying)
        if (const pf::Array* list = info[QVUnderlyingErrorsKey].asArray(); list && !list->empty())
            underlying = MVErrorFromValue(list->front());
    if (underlying) return qv_messageForError(*underlying);
    return error.localizedDescription();
}

pf::Error qv_errorWithCode(long code, const std::optional<std::string>& message) {
    return withEntry(code, QVInternalErrorMessageKey, message ? pf::Value(*message) : pf::Value::null());
}

pf::Error qv_errorWithCodeUnderlyingError(long code, const std::optional<pf::Error>& underlyingError) {
    return withEntry(code, QVUnderlyingErrorKey,
                     MVValueWithError(underlyingError ? *underlyingError : mv_nullValueGivenError()));
}

pf::Error qv_errorWithCodeUnderlyingErrors(long code, const std::optional<std::vector<pf::Error>>& underlyingErrors) {
    if (!underlyingErrors) return withEntry(code, QVUnderlyingErrorsKey, pf::Value::null());
    pf::Array list;
    for (const auto& e : *underlyingErrors) list.push_back(MVValueWithError(e));
    return withEntry(code, QVUnderlyingErrorsKey, pf::Value(std::move(list)));
}
