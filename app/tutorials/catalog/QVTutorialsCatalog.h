#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Value.h"

// One picture of a tutorial slide: its address (none when the catalog gave none or one that is not
// allowed) and its caption.
struct QVTutorialSlideElementModel {
    std::optional<pf::Url> image;
    std::string label;
    bool operator==(const QVTutorialSlideElementModel& other) const = default;
};

// One page of a tutorial: its title and text, already in the catalog's language, and the pictures
// of its slideshow in order.
struct QVTutorialSlideModel {
    std::string key;
    std::string title;
    std::string text;
    std::vector<QVTutorialSlideElementModel> images;
    bool operator==(const QVTutorialSlideModel& other) const = default;
};

// The tutorial difficulties and their names in a catalog file.
enum QVTutorialDifficulty : std::uint64_t {
    QVTutorialDifficultyEasy = 0,
    QVTutorialDifficultyMedium = 1,
    QVTutorialDifficultyAdvanced = 2,
};
std::optional<std::uint64_t> qv_tutorialDifficultyWithName(const std::string& name);

// One tutorial of the catalog. Immutable once parsed; two tutorials are equal when every field is.
// A parsed tutorial always has a key, a known difficulty and at least one slide.
class QVTutorialModel {
public:
    std::string key;
    std::string title;
    std::uint64_t difficulty = QVTutorialDifficultyEasy;
    std::optional<pf::Url> thumbnail;
    std::vector<QVTutorialSlideModel> slides;

    // Every picture the tutorial needs: the thumbnail, then each slide's pictures in order;
    // absent addresses are skipped, duplicates stay.
    std::vector<pf::Url> allImageURLs() const;

    bool operator==(const QVTutorialModel& other) const = default;
};

using QVTutorialModelPtr = std::shared_ptr<const QVTutorialModel>;

// Whether two tutorials are equal field by field (two nones are equal, none and one are not).
bool qv_tutorialsEqual(const QVTutorialModelPtr& a, const QVTutorialModelPtr& b);

// Where the pictures of a catalog may come from: addresses relative to the tutorials server are
// resolved against it and must stay inside its path; an absolute address is accepted only with
// https and a host of the allowed list (compared without regard to case).
struct QVTutorialsURLPolicy {
    pf::Url serverURL;
    std::set<std::string> allowedHosts;

    // The address of a catalog string, resolved; none when it is no URL or is not allowed.
    std::optional<pf::Url> resolve(const std::string& text) const;
    // Whether an already resolved address is allowed.
    bool allows(const pf::Url& url) const;
};

// The tutorials of one catalog file, in display order. A tutorial without a key, with an unknown
// difficulty name, without slides, or with a field of the wrong kind is left out with a warning in
// the log; picture addresses that are not allowed are dropped with a warning.
class QVTutorialsCatalog {
public:
    std::vector<QVTutorialModelPtr> tutorials;

    // The first tutorial whose key equals `key`; none when no tutorial has it.
    QVTutorialModelPtr tutorialWithKey(const std::string& key) const;

    // The catalog of a parsed JSON value; an error of code 5 when it is no object with a
    // "tutorials" array.
    static pf::Result<std::shared_ptr<QVTutorialsCatalog>> catalogFromJSON(const pf::Value& json,
                                                                           const QVTutorialsURLPolicy& policy);
    // The same from file data; data that is no JSON is an error of code 5 wrapping the parser's.
    static pf::Result<std::shared_ptr<QVTutorialsCatalog>> catalogFromData(const pf::Data& data,
                                                                           const QVTutorialsURLPolicy& policy);
};
