/*
 * Works out which language the application's texts appear in, by matching the names of a bundle's
 * localization folders against the user's preferred languages. The folder names are read from
 * disk, sorted, and kept in a process-wide map guarded by a mutex; the matching itself is a pure
 * function of its two lists.
 */
#include "MVKit/MVLocaleLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"

namespace {

// "pt_PT" and "PT-pt" compare as "pt-pt".
std::string normalized(std::string code) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    for (char& c : code) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

std::string baseLanguage(const std::string& code) {
    // Cuts at the first separator, so "zh-Hant-TW" gives "zh". Without a separator the search
    // yields npos and the whole code is kept.
    return normalized(code.substr(0, code.find_first_of("-_")));
}

}  // namespace

std::optional<std::string> mv_preferredLanguage() {
    const auto languages = pf::Locale::preferredLanguages();
    if (languages.empty()) return std::nullopt;
    return languages.front();
}

std::optional<std::string> mv_currentAppLanguage() {
    const auto preferred = MVPreferredLocalizations(MVLocalizationsOfBundleAtPath(pf::Bundle::main().path()),
                                                    pf::Locale::preferredLanguages());
    if (preferred.empty()) return std::nullopt;
    // The spelling is that of the folder, not of the preference: "pt_PT.lproj" chosen for "pt-PT"
    // gives "pt_PT".
    return preferred.front();
}

namespace {

std::vector<std::string> readLocalizations(const std::filesystem::path& bundlePath) {
    std::vector<std::string> localizations;
    std::error_code ec;
    // With an error code in place of exceptions, a folder that cannot be opened gives an empty
    // list, and a failure midway ends the loop with the names found so far.
    for (std::filesystem::directory_iterator it(bundlePath, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        // Kept apart from `ec`, so that an entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code typeError;
        if (path.extension() != ".lproj" || !it->is_directory(typeError)) continue;
        const std::string language = path.stem().string();
        if (!language.empty() && language != "Base") localizations.push_back(language);
    }
    // Directory order is unspecified; sorting makes the list the same on every read.
    std::sort(localizations.begin(), localizations.end());
    return localizations;
}

}  // namespace

std::vector<std::string> MVLocalizationsOfBundleAtPath(const std::filesystem::path& bundlePath) {
    // Every label set up asks for the application's language, and reading the bundle's folder
    // each time showed in a screen's first layout: the list is kept per folder, and read again
    // when the folder changes. Its modification time alone may not move within a clock tick; its
    // link count moves with every folder (each .lproj) made or removed in it.
    struct Kept {
        std::int64_t seconds = 0, nanoseconds = 0;
        std::uint64_t links = 0;
        std::vector<std::string> localizations;
        bool same(const struct ::stat& info) const {
            return seconds == info.st_mtim.tv_sec && nanoseconds == info.st_mtim.tv_nsec && links == info.st_nlink;
        }
    };
    static std::mutex mutex;
    static std::map<std::filesystem::path, Kept> kept;
    struct ::stat info {};
    // The stamp is taken before the folder is read. If the folder changes in between, the older
    // stamp is stored, and the next call sees a difference and reads again. A failed stat leaves
    // nothing to compare, so that result is not kept.
    if (::stat(bundlePath.c_str(), &info) != 0) return readLocalizations(bundlePath);
    {
        // The lock covers only the lookup and the copy of the list, not the disk access. Two
        // threads may therefore both read the folder, and the later store replaces the earlier.
        std::lock_guard lock(mutex);
        if (auto found = kept.find(bundlePath); found != kept.end() && found->second.same(info))
            return found->second.localizations;
    }
    auto localizations = readLocalizations(bundlePath);
    std::lock_guard lock(mutex);
    kept[bundlePath] = Kept{info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_nlink, localizations};
    return localizations;
}

std::vector<std::string> MVPreferredLocalizations(const std::vector<std::string>& localizations,
                                                  const std::vector<std::string>& preferences) {
    if (localizations.empty()) return {};
    // The first preference with any match decides. With "en" and "pt-PT" available and "pt-BR",
    // "en" preferred, the result is "pt-PT" alone; "en" is never tried.
    for (const std::string& preference : preferences) {
        std::vector<std::string> matches;
        // One localization can match in several of the steps below, as "pt" does in all three for
        // the preference "pt"; it keeps its earliest, best place.
        auto add = [&](const std::string& localization) {
            if (std::find(matches.begin(), matches.end(), localization) == matches.end())
                matches.push_back(localization);
        };
        for (const auto& l : localizations)
            if (normalized(l) == normalized(preference)) add(l);
        for (const auto& l : localizations)
            if (normalized(l) == baseLanguage(preference)) add(l);
        for (const auto& l : localizations)
            if (baseLanguage(l) == baseLanguage(preference)) add(l);
        if (!matches.empty()) return matches;
    }
    // Only the exact name counts: with "de" and "en-GB" and no match, the answer is "de", the
    // smallest name.
    const auto english = std::find(localizations.begin(), localizations.end(), "en");
    if (english != localizations.end()) return {"en"};
    return {*std::min_element(localizations.begin(), localizations.end())};
}
