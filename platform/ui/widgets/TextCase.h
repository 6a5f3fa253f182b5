#pragma once

#include <string>
#include <string_view>

namespace pf {

// Upper-cases UTF-8 text by the rules of a locale (a BCP 47 or POSIX name: "tr" turns i into İ,
// "de" ß into SS), through ICU. An empty locale name takes the user's first preferred language.
// Malformed UTF-8 sequences become U+FFFD.
std::string uppercaseString(std::string_view text, std::string_view locale = {});

}  // namespace pf
