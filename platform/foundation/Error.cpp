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

namespace {

// The readable entries of a user info, joined: its texts and the errors below it, without the
// null marker; for people also without the registered name of the code ("NSDescription").
std::string detailsOf(const Value& info, bool forPeople) {
    std::string details;
    const Dictionary* dictionary = info.asDictionary();
    if (!dictionary) return details;
    for (const auto& [key, value] : *dictionary) {
        if (value.isNil() || value.isNull()) continue;
        const std::string* name = key.asString();
        if (forPeople && name && *name == "NSDescription") continue;
        const std::string text = value.isString() ? *value.asString() : value.description();
        if (text.empty()) continue;
        details += (details.empty() ? "" : "; ") + text;
    }
    return details;
}

}  // namespace

std::string Error::localizedDescription() const {
    if (auto s = (*userInfo_)[DescriptionKey].asString()) return *s;
    // Without a message of its own an error is described by its details (a message under another
    // key, a path, the errors below it), so that no one reads only that something failed.
    if (std::string details = detailsOf(*userInfo_, true); !details.empty()) return details;
    return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string Error::debugDescription() const {
    const std::string head = domain_ + " (" + std::to_string(code_) + "): ";
    if (auto s = (*userInfo_)[DescriptionKey].asString()) return head + *s;
    if (std::string details = detailsOf(*userInfo_, false); !details.empty()) return head + details;
    return head + localizedDescription();
}

bool Error::operator==(const Error& other) const {
    return domain_ == other.domain_ && code_ == other.code_ && *userInfo_ == *other.userInfo_;
}

} // namespace pf
