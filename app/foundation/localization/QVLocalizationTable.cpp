/*
 * Looks texts up by key across an ordered list of languages, reading each language's strings file
 * only when a lookup first reaches it. The language order is fixed once per table object and the
 * parsed files are cached under a lock, so lookups may come from several threads.
 */
#include "app/foundation/localization/QVLocalizationTable.h"

#include <algorithm>

#include "MVKit/MVBundle.h"
#include "MVKit/MVLocaleLanguage.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/Locale.h"

QVLocalizationTable::QVLocalizationTable(pf::Bundle bundle, std::string tableName)
    : bundle_(std::move(bundle)), tableName_(std::move(tableName)) {}

const std::vector<std::string>& QVLocalizationTable::languages() const {
    // A later change of the user's languages does not reach this object. English is appended only
    // when absent: "fr" alone becomes "fr", "en", while an English already listed keeps its place.
    std::call_once(chosen_, [this] {
        languages_ =
            MVPreferredLocalizations(MVLocalizationsOfBundleAtPath(bundle_.path()), pf::Locale::preferredLanguages());
        if (std::find(languages_.begin(), languages_.end(), "en") == languages_.end()) languages_.push_back("en");
    });
    return languages_;
}

namespace {
// The language every table ships in.
constexpr const char* kDevelopmentLanguage = "en";
}  // namespace

// The pointer stays valid after the lock is released, because map nodes do not move and an entry
// is neither changed nor erased once stored.
const QVStringsFile::Entries* QVLocalizationTable::entriesFor(const std::string& language) const {
    std::lock_guard guard(lock_);
    auto it = files_.find(language);
    if (it == files_.end()) {
        std::optional<QVStringsFile::Entries> entries;
        if (auto path = bundle_.pathForResource(tableName_, "strings", language + ".lproj")) {
            auto read = QVStringsFile::readFile(*path);
            if (read)
                entries = std::move(read).value();
            else
                MVLogError("Localization table %s (%s) unreadable: %s", tableName_.c_str(), language.c_str(),
                           read.error().localizedDescription().c_str());
            // A shipped table with no text at all (emptied) is as good as none: the texts show
            // their keys, and the table is said damaged.
            if (entries && entries->empty() && language == kDevelopmentLanguage)
                mv_logRefusedResource(mv_damagedResourceError(*path, "it holds no texts"));
        } else if (language == kDevelopmentLanguage) {
            // The development language's tables ship with the application; without one the texts
            // show their keys.
            mv_logRefusedResource(mv_missingResourceError(tableName_ + ".strings"));
        }
        // A failed or missing read is stored as an empty optional, so the file is not tried, nor
        // its trouble logged, again.
        it = files_.emplace(language, std::move(entries)).first;
    }
    return it->second ? &*it->second : nullptr;
}

std::optional<std::string> QVLocalizationTable::localizedString(std::string_view key) const {
    for (const std::string& language : languages()) {
        const QVStringsFile::Entries* entries = entriesFor(language);
        if (!entries) continue;
        // A language that lacks the key does not end the search; the next one in order is asked.
        if (auto found = entries->find(key); found != entries->end()) return found->second;
    }
    return std::nullopt;
}

std::string QVLocalizationTable::operator[](std::string_view key) const {
    auto text = localizedString(key);
    return text ? *text : std::string(key);
}
