#include "platform/foundation/Error.h"

#include <mutex>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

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

// The readable entries of a user info, joined: its texts and the errors below it (in their debug
// form), without the null marker.
std::string detailsOf(const Value& info) {
    std::string details;
    const Dictionary* dictionary = info.asDictionary();
    if (!dictionary) return details;
    for (const auto& [key, value] : *dictionary) {
        if (value.isNil() || value.isNull()) continue;
        const std::string text = value.isString() ? *value.asString() : value.description();
        if (text.empty()) continue;
        details += (details.empty() ? "" : "; ") + text;
    }
    return details;
}

}  // namespace

std::string Error::localizedDescription() const {
    if (auto s = (*userInfo_)[DescriptionKey].asString(); s && !s->empty()) return *s;
    // Without a message of its own an error is described by its details (a message under another
    // key, a path, the errors below it), so that no one reads only that something failed.
    return description();
}

std::string Error::debugDescription() const {
    const std::string head = domain_ + " (" + std::to_string(code_) + "): ";
    if (auto s = (*userInfo_)[DescriptionKey].asString()) return head + *s;
    if (std::string details = detailsOf(*userInfo_); !details.empty()) return head + details;
    return head + kindDescription();
}

namespace {

// An error held by a value; equal when the errors are equal.
class ErrorObject : public Object {
public:
    explicit ErrorObject(Error error) : error_(std::move(error)) {}
    const Error& error() const { return error_; }

    bool isEqual(const Object& other) const override {
        auto o = dynamic_cast<const ErrorObject*>(&other);
        return o && o->error_ == error_;
    }
    std::size_t hash() const override {
        return std::hash<std::string>()(error_.domain()) ^ std::hash<long>()(error_.code());
    }
    std::string description() const override { return error_.debugDescription(); }

private:
    Error error_;
};

// Keys whose texts are no words of the failure: the registered name of the code, and the file or
// URL the failure concerns (told beside the words, not as them).
bool isNameKey(const std::string& key) { return key == "NSDescription"; }
bool isPlaceKey(const std::string& key) {
    return key == "NSFilePath" || key == "NSURL" || key == "NSErrorFailingURLStringKey";
}

struct KindRegistry {
    std::mutex lock;
    std::map<std::string, std::map<long, std::string>> sentences;
};

KindRegistry& kindRegistry() {
    // The platform's own domains; the kit and the application add theirs.
    static KindRegistry* registry = [] {
        auto* r = new KindRegistry();
        r->sentences["pf.foundation"] = {{1, "The file does not exist."},
                                         {2, "The file could not be read."},
                                         {3, "The file could not be written."},
                                         {10, "The property list is damaged."},
                                         {11, "The value cannot be stored in a property list."},
                                         {20, "The JSON text is damaged."},
                                         {21, "The value cannot be written as JSON."}};
        r->sentences["NSURLErrorDomain"] = {{-1, "The download failed."},
                                            {-999, "The download was cancelled."},
                                            {-1000, "The address is not a valid URL."},
                                            {-1001, "The server did not answer in time."},
                                            {-1002, "The address is of a kind that is not downloaded."},
                                            {-1004, "The server cannot be reached."},
                                            {-1005, "The connection to the server was lost."},
                                            {-1011, "The server gave a bad answer."},
                                            {-1100, "The file does not exist."},
                                            {-1103, "The download is larger than allowed."},
                                            {-3003, "The download could not be written to its file."}};
        r->sentences["pf.GL"] = {{1, "No display for OpenGL ES is available."},
                                 {2, "The OpenGL ES version is not available."},
                                 {3, "No OpenGL ES context could be made."},
                                 {4, "The OpenGL ES context could not be made current."},
                                 {5, "No window surface could be made."},
                                 {6, "The frame could not be shown."},
                                 {7, "Waiting for the GPU failed."}};
        return r;
    }();
    return *registry;
}

// The texts of an error's user info that say what failed, joined, and the place it names.
struct OwnWords {
    std::string words;
    std::string place;
};

OwnWords ownWordsOf(const Error& error) {
    OwnWords own;
    const Dictionary* info = error.userInfo().asDictionary();
    if (!info) return own;
    const std::string* message = error.userInfo()[Error::DescriptionKey].asString();
    const bool hasMessage = message && !message->empty();
    if (hasMessage) own.words = *message;
    for (const auto& [key, value] : *info) {
        const std::string* name = key.asString();
        const std::string* text = value.asString();
        if (!name || !text || text->empty() || isNameKey(*name) || *name == Error::DescriptionKey) continue;
        if (isPlaceKey(*name)) {
            if (own.place.empty()) own.place = *text;
            continue;
        }
        if (hasMessage) continue;
        if (own.words.find(*text) == std::string::npos) own.words += (own.words.empty() ? "" : "; ") + *text;
    }
    return own;
}

// The errors held in an error's user info: its underlying error first, then the others (alone or
// in lists) in the order of their keys.
std::vector<Error> causesOf(const Error& error) {
    std::vector<Error> causes;
    const Dictionary* info = error.userInfo().asDictionary();
    if (!info) return causes;
    if (auto underlying = Error::fromValue(error.userInfo()[Error::UnderlyingErrorKey])) causes.push_back(*underlying);
    for (const auto& [key, value] : *info) {
        if (const std::string* name = key.asString(); name && *name == Error::UnderlyingErrorKey) continue;
        if (auto cause = Error::fromValue(value)) {
            causes.push_back(*cause);
        } else if (const Array* list = value.asArray()) {
            for (const auto& element : *list)
                if (auto listed = Error::fromValue(element)) causes.push_back(*listed);
        }
    }
    return causes;
}

// Error chains come from stored and received data too: a cycle or a deep nest stops here.
constexpr int MaximalCauseDepth = 16;

// The words of an error and its causes; with `kinds`, an error without words is told by its kind.
std::string chainWords(const Error& error, bool kinds, int depth) {
    OwnWords own = ownWordsOf(error);
    // An error that names its file or URL is told by its kind even where its causes have words.
    if (own.words.empty() && (kinds || !own.place.empty())) own.words = error.kindDescription();
    if (!own.place.empty() && !own.words.empty() && own.words.find(own.place) == std::string::npos) {
        // "The file could not be read." names its file as "The file could not be read: /a/b".
        if (own.words.back() == '.') own.words.pop_back();
        own.words += ": " + own.place;
    }
    std::vector<std::string> told;
    if (depth < MaximalCauseDepth) {
        for (const Error& cause : causesOf(error)) {
            std::string words = chainWords(cause, kinds, depth + 1);
            if (words.empty() || own.words.find(words) != std::string::npos) continue;
            bool repeated = false;
            for (const auto& earlier : told) repeated = repeated || earlier.find(words) != std::string::npos;
            if (!repeated) told.push_back(std::move(words));
        }
    }
    std::string causes;
    for (const auto& words : told) causes += (causes.empty() ? "" : "; ") + words;
    if (own.words.empty()) return causes;
    if (causes.empty()) return own.words;
    if (own.words.back() == '.') own.words.pop_back();
    return own.words + ": " + causes;
}

}  // namespace

std::string Error::description() const {
    if (std::string words = chainWords(*this, false, 0); !words.empty()) return words;
    return chainWords(*this, true, 0);
}

std::string Error::kindDescription() const {
    KindRegistry& registry = kindRegistry();
    std::lock_guard guard(registry.lock);
    if (auto domain = registry.sentences.find(domain_); domain != registry.sentences.end())
        if (auto sentence = domain->second.find(code_); sentence != domain->second.end()) return sentence->second;
    return "The operation could not be completed.";
}

void Error::registerKindDescriptions(const std::string& domain, const std::map<long, std::string>& sentences) {
    KindRegistry& registry = kindRegistry();
    std::lock_guard guard(registry.lock);
    auto& known = registry.sentences[domain];
    for (const auto& [code, sentence] : sentences) known[code] = sentence;
}

Value Error::asValue() const {
    return Value(std::make_shared<ErrorObject>(*this));
}

std::optional<Error> Error::fromValue(const Value& value) {
    if (auto object = value.objectAs<ErrorObject>()) return object->error();
    return std::nullopt;
}

bool Error::operator==(const Error& other) const {
    return domain_ == other.domain_ && code_ == other.code_ && *userInfo_ == *other.userInfo_;
}

} // namespace pf
