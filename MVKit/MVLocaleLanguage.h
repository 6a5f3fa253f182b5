#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The first of the user's preferred languages ("en", "pt-PT"); nothing when the list is empty.
std::optional<std::string> mv_preferredLanguage();
// The language the application's texts are shown in: the first of the main bundle's preferred
// localizations; nothing when the bundle has no localization.
std::optional<std::string> mv_currentAppLanguage();

// A bundle's localizations are its "<language>.lproj" folders ("Base" is not a language).
std::vector<std::string> MVLocalizationsOfBundleAtPath(const std::filesystem::path& bundlePath);
// The localizations that best serve the preferences, best first: for the first preferred language
// that any localization serves, the exact match, else the one of its base language ("pt" for
// "pt-BR"), else the regional ones of that language ("pt-PT" for "pt"); without any match, "en" when
// there is one, else the first localization by name.
std::vector<std::string> MVPreferredLocalizations(const std::vector<std::string>& localizations,
                                                  const std::vector<std::string>& preferences);
