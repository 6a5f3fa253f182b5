/*
 * Turns locale environment variables into an ordered list of language codes that always holds at
 * least one entry. preferredLanguages() gathers candidate names and passes each through
 * languageCode(), which either returns a normalised code or rejects the whole name. Letters are
 * tested and converted as plain ASCII, so the result does not depend on the C locale of the
 * process.
 */
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cstdlib>

namespace pf {

namespace {

bool localeAllOf(std::string_view s, bool (*test)(char)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), test);
}
bool localeIsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool localeIsDigit(char c) {
    return c >= '0' && c <= '9';
}
char localeLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char localeUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

}  // namespace

std::optional<std::string> Locale::languageCode(std::string_view name) {
    // Cutting the suffix comes before the comparison, so "C.UTF-8" is seen as "C". Without a
    // suffix, find_first_of gives npos and the whole name stays.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::string code;
    bool first = true;
    while (!name.empty()) {
        std::size_t end = name.find_first_of("_-");
        std::string_view part = name.substr(0, end);
        // npos must be caught here: npos + 1 wraps to 0, and the loop would read the same text
        // again for ever.
        name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
        if (first) {
            if (!localeAllOf(part, localeIsAlpha) || part.size() < 2 || part.size() > 3) return std::nullopt;
            for (char c : part) code += localeLower(c);
            first = false;
        } else if (part.size() == 4 && localeAllOf(part, localeIsAlpha)) {  // script
            code += '-';
            code += localeUpper(part[0]);
            for (char c : part.substr(1)) code += localeLower(c);
        } else if ((part.size() == 2 && localeAllOf(part, localeIsAlpha)) ||
                   (part.size() == 3 && localeAllOf(part, localeIsDigit))) {
            // Upper-casing leaves digits alone, so "es_419" gives "es-419" and "en_us" gives
            // "en-US".
            code += '-';
            for (char c : part) code += localeUpper(c);
        } else {
            return std::nullopt;
        }
    }
    return code;
}

std::vector<std::string> Locale::preferredLanguages() {
    std::vector<std::string> languages;
    auto add = [&](std::string_view name) {
        // Repeats are compared after conversion, so "de_DE.UTF-8" and "de-DE" count as one.
        if (auto code = languageCode(name);
            code && std::find(languages.begin(), languages.end(), *code) == languages.end())
            languages.push_back(*code);
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An empty variable counts as unset, but a non-empty "C" still ends the search.
        if (const char* value = std::getenv(variable); value && *value) {
            add(value);
            break;
        }
    }
    if (languages.empty()) languages.push_back("en");
    return languages;
}

}  // namespace pf
