#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

// A strings file: pairs of key and text, as the localization tables are written.
//
//     /* A comment */
//     "Cancel" = "Cancel";
//     // A line comment
//     "Saved %@" = "Saved \"%@\"\n";
//
// Keys and texts are double-quoted; the escapes \" \\ \n \t \r and \Uhhhh (UTF-16 code units,
// surrogate pairs joined) are understood. A later repeat of a key wins. Anything malformed is
// an error naming the line: a table is ours, so it should fail loudly in tests, not lose texts.
class QVStringsFile {
public:
    using Entries = std::map<std::string, std::string, std::less<>>;
    static pf::Result<Entries> parse(std::string_view text);
    static pf::Result<Entries> readFile(const std::filesystem::path& path);
};
