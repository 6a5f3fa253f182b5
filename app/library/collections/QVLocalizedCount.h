#pragma once

#include <cstdint>
#include <string>

// The default string table's text for `key` (a format with one integer placeholder, "%ld" or
// "%lu") with the count written in. The count goes in by substitution, never through printf, so
// that a translation with a wrong or missing placeholder shows as written instead of reading
// arguments that are not there. A count of one takes the entry "<key>#one" where the table has one
// ("%lu photos#one" = "%lu photo"), so that the text agrees with the number.
std::string qv_localizedCountString(const char* key, std::uint64_t count);
