#pragma once

#include <cstddef>
#include <string_view>

// Lengths of UTF-8 text as the platform counts strings: in UTF-16 code units, so that a character
// outside the basic plane (an emoji, say) counts two. A byte that starts no valid UTF-8 sequence
// counts one and is stepped over alone.

std::size_t qv_utf16Length(std::string_view text);

// The longest prefix of whole characters that takes at most `limit` UTF-16 units: a character
// whose two units would straddle the limit is left out whole, so the prefix never ends inside a
// surrogate pair.
std::string_view qv_prefixWithUTF16Length(std::string_view text, std::size_t limit);
