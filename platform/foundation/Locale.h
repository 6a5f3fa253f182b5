#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// The user's language preferences, read from the locale environment.
class Locale {
public:
    // Language codes in BCP 47 form ("en", "de-DE", "zh-Hant-TW"), most preferred first: the
    // entries of LANGUAGE (a colon-separated list) and then the messages locale in force (the
    // first set of LC_ALL, LC_MESSAGES and LANG). Encodings and modifiers are dropped ("de_DE.UTF-8@euro"
    // gives "de-DE"); "C", "POSIX" and unreadable entries are skipped; repeats are kept once.
    // {"en"} when nothing usable is set.
    static std::vector<std::string> preferredLanguages();

    // One POSIX locale name in BCP 47 form, or std::nullopt for "C", "POSIX" and malformed names.
    static std::optional<std::string> languageCode(std::string_view posixName);
};

}  // namespace pf
