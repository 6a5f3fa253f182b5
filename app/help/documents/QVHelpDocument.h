#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/feature/model/QVHelpTopic.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

class QVFeature;
class QVLocalizationTable;

// One entry of a help section: a text, an image, a video or a slideshow. Titles and texts hold
// the "LocalizableHelp" table's text for the key the document gives (the key itself when the table
// has none); media are named by relative paths that the help resources provider resolves against
// the help server path.
class QVHelpItem {
public:
    virtual ~QVHelpItem() = default;
    // The remote resource names of the item.
    virtual std::set<std::string> allResourceFilenames() const { return {}; }
};

class QVHelpTextItem : public QVHelpItem {
public:
    std::optional<std::string> text;
};

class QVHelpImageItem : public QVHelpItem {
public:
    std::optional<std::string> image;
    std::optional<std::string> title;
    std::set<std::string> allResourceFilenames() const override;
};

class QVHelpVideoItem : public QVHelpItem {
public:
    std::optional<std::string> video;
    std::optional<std::string> title;
    std::set<std::string> allResourceFilenames() const override;
};

// Transition 0 is the curtain (1.25 s still, 1.25 s transition), 1 the fade (1.5 s, 0.65 s);
// durations written in the document override those of the transition.
class QVHelpSlideshowItem : public QVHelpItem {
public:
    std::optional<std::string> title;
    std::optional<std::vector<std::string>> images;
    std::uint64_t transition = 0;
    double stillDuration = 1.25;
    double transitionDuration = 1.25;
    std::set<std::string> allResourceFilenames() const override;
};

class QVHelpSection {
public:
    std::optional<std::string> key;
    std::optional<std::string> title;
    std::vector<std::shared_ptr<QVHelpItem>> items;
    bool hasTitle() const { return title.has_value(); }
};

// A feature's help: sections of items in display order and a table of contents from help topics
// to section keys. Documents are bundle resources ("HelpCrop.json" and so on), read anew on every
// load and never changed afterwards.
//
// Loading validates the whole file: a missing or unreadable document, a member of the wrong JSON
// type, an item without a known "type", an unknown topic name or slideshow transition, and a
// resource name that is not a plain relative path (a scheme, a host or a port) are errors of the
// application's domain (code 5, invalid data) whose message names the document and the key path,
// such as "Help document 'HelpCrop': sections[1].items[0].type: unknown item type 'gif'".
class QVHelpDocument {
public:
    std::map<std::uint64_t, std::string> tableOfContents;  // topic value -> section key
    std::vector<std::shared_ptr<QVHelpSection>> sections;

    // The bundle document of that name (".json"), localized through `helpTable` (the injected
    // tables' help table when none is given).
    static pf::Result<std::shared_ptr<QVHelpDocument>> helpDocumentNamed(
        const std::string& name, const pf::Bundle& bundle = pf::Bundle::main(),
        std::shared_ptr<QVLocalizationTable> helpTable = nullptr);
    // The feature's document; none when the feature model names no document.
    static pf::Result<std::shared_ptr<QVHelpDocument>> helpDocumentForFeature(const QVFeature& feature);
    static pf::Result<std::shared_ptr<QVHelpDocument>> helpDocumentWithJSON(const pf::Value& json,
                                                                          const std::string& name,
                                                                          const QVLocalizationTable* helpTable);

    // The first section, in document order, with that key.
    std::shared_ptr<QVHelpSection> sectionForKey(const std::string& key) const;
    // For no topic the first section; otherwise the section the table of contents gives for it.
    std::shared_ptr<QVHelpSection> sectionForTopic(const std::optional<QVHelpTopic>& topic) const;
    std::vector<QVHelpTopic> topics() const;
    std::set<std::string> allResourceFilenames() const;

    // Whether `name` may name a help medium: a relative reference with a path only.
    static bool isRelativeResourceName(const std::string& name);
};
