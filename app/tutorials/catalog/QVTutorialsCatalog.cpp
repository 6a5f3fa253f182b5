/*
 * Turns catalog JSON into a QVTutorialsCatalog and decides which picture addresses it may hold.
 * catalogFromData parses the bytes and hands the value to catalogFromJSON, which runs
 * qvParseTutorial on each array entry; that sends the picture strings through
 * QVTutorialsURLPolicy::resolve and so through allows. Trouble is handled at three levels: a
 * refused address costs one picture, a malformed entry costs one tutorial, and a missing
 * "tutorials" array fails the whole catalog. The refusals of one read share a single MVRepeatedLog
 * owned by catalogFromJSON.
 */
#include "app/tutorials/catalog/QVTutorialsCatalog.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "MVKit/MVLogger.h"
#include "MVKit/MVRepeatedLog.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char holding a non-ASCII byte can be.
std::string qvLowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The result points into the dictionary, so it is valid only while the dictionary lives; callers
// test it for null before use.
const pf::Value* qvField(const pf::Dictionary& dictionary, const char* key) {
    return dictionary.find(pf::Value(key));
}

// A text field: absent gives the fallback; a value of another kind is refused.
bool qvReadText(const pf::Dictionary& dictionary, const char* key, std::string& out) {
    const pf::Value* value = qvField(dictionary, key);
    // A JSON null counts as absent: out keeps what the caller had in it, and the field is not an
    // error.
    if (!value || value->isNull()) return true;
    if (!value->isString()) return false;
    out = value->string();
    return true;
}

// The server's path as a folder: with a trailing "/".
std::string qvFolderPath(const pf::Url& url) {
    std::string path = url.path();
    // The closing slash makes the prefix test in allows stop at a folder boundary: "/t" becomes
    // "/t/", which "/t-old/a.png" does not start with.
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Relative resolution replaces everything after the last "/" of the base. Against a base path
// "/t", "a.png" would become "/a.png"; against "/t/" it becomes "/t/a.png".
pf::Url qvFolderURL(const pf::Url& url) {
    if (!url.encodedPath().empty() && url.encodedPath().back() == '/') return url;
    // With a query or fragment the appended "/" would land there and not in the path, so such a
    // URL is used unchanged.
    if (url.query() || url.fragment()) return url;
    auto fixed = pf::Url::fromString(url.absoluteString() + "/");
    return fixed ? *fixed : url;
}

std::optional<pf::Url> qvResolvedPicture(MVRepeatedLog& refusals, const QVTutorialsURLPolicy& policy,
                                         const pf::Value* value, const std::string& tutorialKey, bool& wrongKind) {
    if (!value || value->isNull()) return std::nullopt;
    if (!value->isString()) {
        // wrongKind is only ever set here, not cleared, so one flag can gather the results of many
        // fields. A non-string makes the caller drop the tutorial, while a refused address loses
        // just the picture.
        wrongKind = true;
        return std::nullopt;
    }
    auto url = policy.resolve(value->string());
    if (!url)
        MVLogRepeated(refusals, MVLogLevelWarning, "picture not allowed",
                      "Tutorial '%s': the picture address '%s' is not allowed and is left out", tutorialKey.c_str(),
                      value->string().c_str());
    return url;
}

}  // namespace

std::optional<std::uint64_t> qv_tutorialDifficultyWithName(const std::string& name) {
    // The match is exact and case-sensitive: "easy" gives 0, "Easy" gives none.
    if (name == "easy") return QVTutorialDifficultyEasy;
    if (name == "medium") return QVTutorialDifficultyMedium;
    if (name == "advanced") return QVTutorialDifficultyAdvanced;
    return std::nullopt;
}

std::vector<pf::Url> QVTutorialModel::allImageURLs() const {
    std::vector<pf::Url> urls;
    if (thumbnail) urls.push_back(*thumbnail);
    for (const auto& slide : slides)
        for (const auto& element : slide.images)
            if (element.image) urls.push_back(*element.image);
    return urls;
}

bool qv_tutorialsEqual(const QVTutorialModelPtr& a, const QVTutorialModelPtr& b) {
    if (!a || !b) return !a && !b;
    // The pointer comparison spares the field-by-field one when both share the same object.
    return a == b || *a == *b;
}

// There are two ways to be allowed: lying inside the server's folder, or using https with a listed
// host. An address that misses the first test still gets the second, and a server with a file URL
// is covered by the first alone.
bool QVTutorialsURLPolicy::allows(const pf::Url& url) const {
    const std::string scheme = qvLowercased(url.scheme());
    const std::string host = qvLowercased(url.host());
    // Inside the server's own folder, on its own scheme, host and port.
    if (scheme == qvLowercased(serverURL.scheme()) && host == qvLowercased(serverURL.host()) &&
        url.port() == serverURL.port()) {
        const std::string folder = qvFolderPath(serverURL);
        const std::string path = url.path();
        const auto components = url.pathComponents();
        // The prefix comparison below is purely textual, and "/t/../x.png" does start with "/t/",
        // so a path with a ".." component is ruled out separately.
        const bool climbs = std::find(components.begin(), components.end(), "..") != components.end();
        // The path must be longer than the folder, so the folder's own address does not pass as a
        // picture.
        if (!climbs && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0) return true;
    }
    if (scheme != "https" || host.empty()) return false;
    // Whole host names are compared, so a subdomain of a listed host does not match. Lowercasing
    // both sides lets the configured list use any case.
    for (const auto& allowed : allowedHosts)
        if (qvLowercased(allowed) == host) return true;
    return false;
}

std::optional<pf::Url> QVTutorialsURLPolicy::resolve(const std::string& text) const {
    // An empty reference would resolve to the server folder itself, so it is turned away first.
    if (text.empty()) return std::nullopt;
    auto reference = pf::Url::fromString(text);
    if (!reference) return std::nullopt;
    pf::Url resolved = reference->resolvedAgainst(qvFolderURL(serverURL));
    // The check comes after resolution, so it judges the address that would be fetched. With a
    // server folder "/t/", the text "../x.png" becomes "/x.png", which lies outside it.
    if (!allows(resolved)) return std::nullopt;
    return resolved;
}

QVTutorialModelPtr QVTutorialsCatalog::tutorialWithKey(const std::string& key) const {
    // Parsing does not reject repeated keys, so with duplicates the earlier one in the file wins.
    for (const auto& tutorial : tutorials)
        if (tutorial && tutorial->key == key) return tutorial;
    return nullptr;
}

namespace {

// One tutorial of the file, or none (with the reason noted in `refusals`) when it is left out.
QVTutorialModelPtr qvParseTutorial(MVRepeatedLog& refusals, const pf::Value& value, std::size_t index,
                                   const QVTutorialsURLPolicy& policy) {
    const pf::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) {
        MVLogRepeated(refusals, MVLogLevelWarning, "not an object",
                      "Tutorial %zu of the catalog is not an object and is left out", index);
        return nullptr;
    }
    auto tutorial = std::make_shared<QVTutorialModel>();
    // The key is read before the other fields because the later refusals name the tutorial by it;
    // until then only the index can identify the entry.
    const pf::Value* key = qvField(*dictionary, "key");
    if (!key || !key->isString() || key->string().empty()) {
        MVLogRepeated(refusals, MVLogLevelWarning, "no key", "Tutorial %zu of the catalog has no key and is left out",
                      index);
        return nullptr;
    }
    tutorial->key = key->string();
    // Points into tutorial->key, so the key must not change while name is in use.
    const char* name = tutorial->key.c_str();
    const pf::Value* difficulty = qvField(*dictionary, "difficulty");
    std::optional<std::uint64_t> level;
    // A missing difficulty, a non-string and an unknown name all leave level empty and share the
    // refusal below.
    if (difficulty && difficulty->isString()) level = qv_tutorialDifficultyWithName(difficulty->string());
    if (!level) {
        MVLogRepeated(refusals, MVLogLevelWarning, "no difficulty",
                      "Tutorial '%s' has no known difficulty (easy, medium or advanced) and is left out", name);
        return nullptr;
    }
    tutorial->difficulty = *level;
    // From here on wrong kinds are collected in one flag and reported once at the end, instead of
    // returning at each field.
    bool wrongKind = !qvReadText(*dictionary, "title", tutorial->title);
    tutorial->thumbnail =
        qvResolvedPicture(refusals, policy, qvField(*dictionary, "thumbnail"), tutorial->key, wrongKind);

    const pf::Value* slides = qvField(*dictionary, "slides");
    const pf::Array* slideArray = slides ? slides->asArray() : nullptr;
    // Covers a missing field, a value that is no array and an empty array, which gives the
    // guarantee of at least one slide.
    if (!slideArray || slideArray->empty()) {
        MVLogRepeated(refusals, MVLogLevelWarning, "no slides", "Tutorial '%s' has no slides and is left out", name);
        return nullptr;
    }
    for (const pf::Value& slideValue : *slideArray) {
        const pf::Dictionary* slideDictionary = slideValue.asDictionary();
        if (!slideDictionary) {
            wrongKind = true;
            break;
        }
        QVTutorialSlideModel slide;
        // Once wrongKind is true the || skips the remaining reads; the tutorial will be dropped,
        // so their values no longer matter.
        wrongKind = wrongKind || !qvReadText(*slideDictionary, "key", slide.key) ||
                    !qvReadText(*slideDictionary, "title", slide.title) ||
                    !qvReadText(*slideDictionary, "text", slide.text);
        // Images are optional: absent or null leaves the slide with text only, but any other
        // non-array value condemns the tutorial.
        if (const pf::Value* images = qvField(*slideDictionary, "images"); images && !images->isNull()) {
            const pf::Array* imageArray = images->asArray();
            if (!imageArray) {
                wrongKind = true;
            } else {
                for (const pf::Value& imageValue : *imageArray) {
                    const pf::Dictionary* imageDictionary = imageValue.asDictionary();
                    if (!imageDictionary) {
                        wrongKind = true;
                        break;
                    }
                    QVTutorialSlideElementModel element;
                    element.image = qvResolvedPicture(refusals, policy, qvField(*imageDictionary, "image"),
                                                      tutorial->key, wrongKind);
                    wrongKind = wrongKind || !qvReadText(*imageDictionary, "label", element.label);
                    // The element is kept even when its address was refused, so its caption
                    // survives and the slide's picture count matches the catalog's.
                    slide.images.push_back(std::move(element));
                }
            }
        }
        if (wrongKind) break;
        tutorial->slides.push_back(std::move(slide));
    }
    // One bad field drops the entire tutorial, including slides already read: a number as the
    // title of slide 2 also discards slide 1.
    if (wrongKind) {
        MVLogRepeated(refusals, MVLogLevelWarning, "wrong kind",
                      "Tutorial '%s' has a field of the wrong kind and is left out", name);
        return nullptr;
    }
    return tutorial;
}

}  // namespace

pf::Result<std::shared_ptr<QVTutorialsCatalog>> QVTutorialsCatalog::catalogFromJSON(const pf::Value& json,
                                                                                    const QVTutorialsURLPolicy& policy) {
    const pf::Dictionary* dictionary = json.asDictionary();
    const pf::Value* tutorials = dictionary ? qvField(*dictionary, "tutorials") : nullptr;
    const pf::Array* array = tutorials ? tutorials->asArray() : nullptr;
    // The null results chain through the three lookups, so this single test catches a non-object,
    // a missing field and a non-array. An empty array passes and gives an empty catalog.
    if (!array)
        return qv_errorWithCode(QVErrorCodeInvalidData, "The tutorials catalog is no object with a \"tutorials\" array.");
    auto catalog = std::make_shared<QVTutorialsCatalog>();
    // A hostile catalogue may refuse thousands of entries for one cause: each cause is said once,
    // with its count, once the whole catalogue is read.
    MVRepeatedLog refusals;
    std::size_t index = 0;
    // The index advances for refused entries too, so messages give the zero-based position in the
    // file: for [A, 5, B] the catalog holds A and B, and the log speaks of tutorial 1.
    for (const pf::Value& value : *array)
        if (auto tutorial = qvParseTutorial(refusals, value, index++, policy))
            catalog->tutorials.push_back(std::move(tutorial));
    return catalog;
}

pf::Result<std::shared_ptr<QVTutorialsCatalog>> QVTutorialsCatalog::catalogFromData(const pf::Data& data,
                                                                                    const QVTutorialsURLPolicy& policy) {
    // The view borrows the bytes of data without copying them.
    auto json = pf::Json::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!json) return qv_errorWithCodeUnderlyingError(QVErrorCodeInvalidData, json.error());
    return catalogFromJSON(*json, policy);
}
