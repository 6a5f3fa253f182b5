#pragma once

#include <cstddef>
#include <string>

namespace pf {

// Boundaries of Unicode's extended grapheme clusters in a UTF-8 text (ICU's character break
// iterator): what a reader takes for one character, a flag, an emoji with its skin tone or joined
// people, a keycap, a letter with its marks. Byte indices; a position inside a cluster counts as
// that cluster's.

// The start of the cluster that ends at or holds the position before `position` (0 at the
// start).
std::size_t graphemeClusterBefore(const std::string& text, std::size_t position);
// The end of the cluster that starts at or holds `position` (the text's length at the end).
std::size_t graphemeClusterAfter(const std::string& text, std::size_t position);

}  // namespace pf
