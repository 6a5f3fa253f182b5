/*
 * Turns a help document's JSON into sections of typed items, and answers lookups by key or topic
 * on the result. Loading by feature leads to loading by name, which finds the bundle file, parses
 * it, picks a localization table and hands both to a reader. The reader walks down from the root
 * to sections and items, passing a key path along, and the first error ends the load, so a caller
 * gets a complete document or none. Texts and titles are localized while reading; keys and
 * resource names stay as written.
 */
#include "app/help/documents/QVHelpDocument.h"

#include <algorithm>

#include "MVKit/MVBundle.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Url.h"
#include "platform/runtime/Injector.h"

namespace {

// Reads one document, collecting the first error with its key path.
class QVHelpDocumentReader {
public:
    // The table is borrowed, not owned, so it must outlive the reader. It may be null.
    QVHelpDocumentReader(std::string name, const QVLocalizationTable* table) : name_(std::move(name)), table_(table) {}

    // The key path leads to the bad value, for example "Help document 'intro':
    // sections[0].items[2].type: not a string".
    pf::Error error(const std::string& keyPath, const std::string& what) const {
        return qv_errorWithCode(QVErrorCodeInvalidData, "Help document '" + name_ + "': " + keyPath + ": " + what);
    }

    // Without a table the key itself becomes the text.
    std::optional<std::string> localized(const std::string& key) const {
        return table_ ? (*table_)[key] : key;
    }

    // An optional string member; an error when present with another type.
    pf::Result<std::optional<std::string>> string(const pf::Dictionary& object, const char* member,
                                                   const std::string& path) const {
        const pf::Value& value = object.get(pf::Value(member));
        // A nil or null member counts as left out, which is a success holding no value, so callers
        // test the result first and the optional inside it second.
        if (value.isNil() || value.isNull()) return std::optional<std::string>();
        if (!value.isString()) return error(path + "." + member, "not a string");
        return std::optional<std::string>(*value.asString());
    }

    pf::Result<std::optional<std::string>> resourceName(const pf::Dictionary& object, const char* member,
                                                         const std::string& path) const {
        auto name = string(object, member, path);
        if (!name) return name;
        // An empty name is an error here, as it has no path; only a left-out member gives no name.
        if (*name && !QVHelpDocument::isRelativeResourceName(**name))
            return error(path + "." + member, "'" + **name + "' is not a relative resource name");
        return name;
    }

    pf::Result<std::optional<double>> number(const pf::Dictionary& object, const char* member,
                                             const std::string& path) const {
        const pf::Value& value = object.get(pf::Value(member));
        if (value.isNil() || value.isNull()) return std::optional<double>();
        // Bool is ruled out by its type, so true and false can't pass as durations.
        if (!value.isNumber() || value.type() == pf::Value::Type::Bool) return error(path + "." + member, "not a number");
        const double seconds = value.doubleValue();
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. The limits 0 and 3600 themselves pass.
        if (!(seconds >= 0 && seconds <= 3600)) return error(path + "." + member, "out of range");
        return std::optional<double>(seconds);
    }

    // Builds the item class that "type" selects. The type is checked before anything else because
    // it decides which other members are read; members that the chosen kind doesn't use are
    // ignored.
    pf::Result<std::shared_ptr<QVHelpItem>> item(const pf::Value& json, const std::string& path) const {
        const auto* object = json.asDictionary();
        if (!object) return error(path, "not an object");
        const pf::Value& type = object->get(pf::Value("type"));
        // Unlike the optional members, a null type is not treated as left out: it falls through to
        // the "not a string" error.
        if (type.isNil()) return error(path + ".type", "No type is given");
        if (!type.isString()) return error(path + ".type", "not a string");
        const std::string& kind = *type.asString();
        // Text items return before the title is read, so even a title of the wrong type does no
        // harm in them.
        if (kind == "text") {
            auto item = std::make_shared<QVHelpTextItem>();
            auto text = string(*object, "text", path);
            if (!text) return text.error();
            if (*text) item->text = localized(**text);
            return std::shared_ptr<QVHelpItem>(item);
        }
        auto title = string(*object, "title", path);
        if (!title) return title.error();
        const auto localizedTitle = *title ? localized(**title) : std::nullopt;
        if (kind == "image" || kind == "video") {
            // The kind doubles as the member name: an item of type "video" keeps its file name
            // under "video".
            auto name = resourceName(*object, kind.c_str(), path);
            if (!name) return name.error();
            if (kind == "image") {
                auto item = std::make_shared<QVHelpImageItem>();
                item->image = *name;
                item->title = localizedTitle;
                return std::shared_ptr<QVHelpItem>(item);
            }
            auto item = std::make_shared<QVHelpVideoItem>();
            item->video = *name;
            item->title = localizedTitle;
            return std::shared_ptr<QVHelpItem>(item);
        }
        if (kind == "slideshow") {
            auto item = std::make_shared<QVHelpSlideshowItem>();
            item->title = localizedTitle;
            auto transition = string(*object, "transition", path);
            if (!transition) return transition.error();
            // A transition sets defaults that the explicit durations below may replace, so it has
            // to be read first. With "fade" and a stillDuration of 3, the item ends up with 3 and
            // 0.65. "curtain" and a missing transition leave the item's initial durations alone.
            if (*transition) {
                if (**transition == "curtain") {
                    item->transition = 0;
                } else if (**transition == "fade") {
                    item->transition = 1;
                    item->stillDuration = 1.5;
                    item->transitionDuration = 0.65;
                } else {
                    return error(path + ".transition", "unknown transition '" + **transition + "'");
                }
            }
            for (const auto& [member, field] : {std::pair{"stillDuration", &item->stillDuration},
                                                std::pair{"transitionDuration", &item->transitionDuration}}) {
                auto seconds = number(*object, member, path);
                if (!seconds) return seconds.error();
                if (*seconds) *field = **seconds;
            }
            const pf::Value& images = object->get(pf::Value("images"));
            // A missing list leaves the images unset, while an empty array sets them to an empty
            // list.
            if (!images.isNil() && !images.isNull()) {
                const auto* list = images.asArray();
                if (!list) return error(path + ".images", "not an array");
                std::vector<std::string> names;
                for (std::size_t i = 0; i < list->size(); ++i) {
                    const auto* name = (*list)[i].asString();
                    const std::string at = path + ".images[" + std::to_string(i) + "]";
                    if (!name) return error(at, "not a string");
                    if (!QVHelpDocument::isRelativeResourceName(*name))
                        return error(at, "'" + *name + "' is not a relative resource name");
                    names.push_back(*name);
                }
                item->images = std::move(names);
            }
            return std::shared_ptr<QVHelpItem>(item);
        }
        return error(path + ".type", "unknown item type '" + kind + "'");
    }

    pf::Result<std::shared_ptr<QVHelpDocument>> document(const pf::Value& json) const {
        const auto* root = json.asDictionary();
        if (!root) return error("(root)", "Root object must be a dictionary");
        auto document = std::make_shared<QVHelpDocument>();
        const pf::Value& contents = root->get(pf::Value("tableOfContents"));
        if (!contents.isNil() && !contents.isNull()) {
            const auto* table = contents.asDictionary();
            if (!table) return error("tableOfContents", "not an object");
            for (const auto& [key, value] : *table) {
                // A key that isn't a string is looked up as an empty name, which keeps the error
                // path printable.
                const std::string topicName = key.asString() ? *key.asString() : std::string();
                const std::string at = "tableOfContents." + topicName;
                const auto& names = QVHelpTopic::fieldNames();
                const auto found = std::find(names.begin(), names.end(), topicName);
                if (found == names.end()) return error(at, "unknown help topic '" + topicName + "'");
                if (!value.isString()) return error(at, "not a string");
                // The topic is stored as its position in fieldNames(), so the third name is stored
                // under 2. topics() turns that number back with enumWithValue, so the order of the
                // names must match the topic values. The section key isn't checked against the
                // sections here.
                document->tableOfContents[static_cast<std::uint64_t>(found - names.begin())] = *value.asString();
            }
        }
        const pf::Value& sections = root->get(pf::Value("sections"));
        // Sections are optional as well; without them the document loads with an empty list.
        if (!sections.isNil() && !sections.isNull()) {
            const auto* list = sections.asArray();
            if (!list) return error("sections", "not an array");
            for (std::size_t s = 0; s < list->size(); ++s) {
                const std::string at = "sections[" + std::to_string(s) + "]";
                const auto* object = (*list)[s].asDictionary();
                if (!object) return error(at, "not an object");
                auto section = std::make_shared<QVHelpSection>();
                auto key = string(*object, "key", at);
                if (!key) return key.error();
                // The key stays unlocalized because sectionForKey compares it with the strings in
                // the table of contents.
                section->key = *key;
                auto title = string(*object, "title", at);
                if (!title) return title.error();
                if (*title) section->title = localized(**title);
                const pf::Value& items = object->get(pf::Value("items"));
                if (!items.isNil() && !items.isNull()) {
                    const auto* itemList = items.asArray();
                    if (!itemList) return error(at + ".items", "not an array");
                    for (std::size_t i = 0; i < itemList->size(); ++i) {
                        auto parsed = item((*itemList)[i], at + ".items[" + std::to_string(i) + "]");
                        // One bad item fails the whole document, not just its section.
                        if (!parsed) return parsed.error();
                        section->items.push_back(std::move(*parsed));
                    }
                }
                document->sections.push_back(std::move(section));
            }
        }
        return document;
    }

private:
    std::string name_;
    const QVLocalizationTable* table_;
};

}  // namespace

std::set<std::string> QVHelpImageItem::allResourceFilenames() const {
    return image ? std::set<std::string>{*image} : std::set<std::string>{};
}

std::set<std::string> QVHelpVideoItem::allResourceFilenames() const {
    return video ? std::set<std::string>{*video} : std::set<std::string>{};
}

std::set<std::string> QVHelpSlideshowItem::allResourceFilenames() const {
    // The set drops repeats, so a slideshow that shows one picture twice lists it once.
    return images ? std::set<std::string>(images->begin(), images->end()) : std::set<std::string>{};
}

bool QVHelpDocument::isRelativeResourceName(const std::string& name) {
    const auto url = pf::Url::fromString(name);
    return url && url->scheme().empty() && !url->hasAuthority() && !url->port() && !url->encodedPath().empty() &&
           url->encodedPath().front() != '/';
}

pf::Result<std::shared_ptr<QVHelpDocument>> QVHelpDocument::helpDocumentWithJSON(const pf::Value& json,
                                                                                const std::string& name,
                                                                                const QVLocalizationTable* helpTable) {
    return QVHelpDocumentReader(name, helpTable).document(json);
}

pf::Result<std::shared_ptr<QVHelpDocument>> QVHelpDocument::helpDocumentNamed(const std::string& name,
                                                                             const pf::Bundle& bundle,
                                                                             std::shared_ptr<QVLocalizationTable> helpTable) {
    // This reader only words the file errors, so it needs no table; the parsing below makes its
    // own.
    QVHelpDocumentReader reader(name, nullptr);
    const auto path = bundle.pathForResource(name, "json");
    if (!path) return reader.error("(file)", mv_missingResourceError(name + ".json").localizedDescription());
    auto json = pf::Json::readFile(*path);
    if (!json) return reader.error("(file)", "Error while deserializing data: " + json.error().description());
    // The caller's table comes first, then the injector's, then one made from the bundle. The
    // injector and its tables may both be absent, hence the null checks.
    if (!helpTable) {
        auto injector = pf::Injector::defaultInjector();
        auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
        if (tables) helpTable = tables->helpTable();
    }
    if (!helpTable) helpTable = std::make_shared<QVLocalizationTable>(bundle, "LocalizableHelp");
    // Passing the raw pointer works because the local shared pointer holds the table until parsing
    // is done.
    return helpDocumentWithJSON(*json, name, helpTable.get());
}

pf::Result<std::shared_ptr<QVHelpDocument>> QVHelpDocument::helpDocumentForFeature(const QVFeature& feature) {
    const auto& name = feature.helpDocumentName();
    // A feature without a document name gives a successful result holding null, so callers must
    // check the pointer as well as the result.
    if (!name) return std::shared_ptr<QVHelpDocument>();
    return helpDocumentNamed(*name);
}

std::shared_ptr<QVHelpSection> QVHelpDocument::sectionForKey(const std::string& key) const {
    for (const auto& section : sections)
        if (section->key == key) return section;
    return nullptr;
}

std::shared_ptr<QVHelpSection> QVHelpDocument::sectionForTopic(const std::optional<QVHelpTopic>& topic) const {
    // No topic means the start of the help, the first section. A topic that is missing from the
    // contents, or whose key fits no section, gives null instead.
    if (!topic) return sections.empty() ? nullptr : sections.front();
    const auto it = tableOfContents.find(topic->value());
    return it == tableOfContents.end() ? nullptr : sectionForKey(it->second);
}

std::vector<QVHelpTopic> QVHelpDocument::topics() const {
    std::vector<QVHelpTopic> list;
    // Lists what the table of contents names, so sectionForTopic can still give null for a listed
    // topic.
    for (const auto& [value, key] : tableOfContents) list.push_back(QVHelpTopic::enumWithValue(value));
    return list;
}

std::set<std::string> QVHelpDocument::allResourceFilenames() const {
    std::set<std::string> names;
    for (const auto& section : sections)
        for (const auto& item : section->items) names.merge(item->allResourceFilenames());
    return names;
}
