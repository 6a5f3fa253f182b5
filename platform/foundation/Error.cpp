#include "platform/foundation/Error.h"

#include "platform/foundation/Value.h"

namespace pf {

namespace {
std::shared_ptr<const Value> emptyInfo() {
    static const auto info = std::make_shared<const Value>(Dictionary{});
    return info;
}
} // namespace

Error::Error() : userInfo_(emptyInfo()) {}

Error::Error(std::string domain, long code, std::string description)
    : domain_(std::move(domain)), code_(code), userInfo_(emptyInfo()) {
    if (!description.empty())
        userInfo_ = std::make_shared<const Value>(Dictionary{{DescriptionKey, Value(std::move(description))}});
}

Error::Error(std::string domain, long code, const Value& userInfo)
    : domain_(std::move(domain)), code_(code),
      userInfo_(userInfo.isDictionary() ? std::make_shared<const Value>(userInfo) : emptyInfo()) {}

const Value& Error::userInfo() const { return *userInfo_; }

std::string Error::localizedDescription() const {
    if (auto s = (*userInfo_)[DescriptionKey].asString()) return *s;
    return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string Error::debugDescription() const {
    const std::string head = domain_ + " (" + std::to_string(code_) + "): ";
    if (auto s = (*userInfo_)[DescriptionKey].asString()) return head + *s;
    // Without a message of its own an error is described by its details (a message under another
    // key, a path, the errors below it), so that a log line says why and not only that.
    std::string details;
    if (auto dictionary = userInfo_->asDictionary())
        for (const auto& [key, value] : *dictionary) {
            if (value.isNil() || value.isNull()) continue;
            const std::string* name = key.asString();
            details += (details.empty() ? "" : "; ") + (name ? *name : key.description()) + ": " +
                       (value.isString() ? *value.asString() : value.description());
        }
    return head + (details.empty() ? localizedDescription() : details);
}

bool Error::operator==(const Error& other) const {
    return domain_ == other.domain_ && code_ == other.code_ && *userInfo_ == *other.userInfo_;
}

} // namespace pf
