#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pf {

// Where lines may and must break in a UTF-8 text, by Unicode's line-breaking rules (ICU's line
// break iterator): byte indices, in increasing order, of the positions after which a line may end
// (soft) and after which a paragraph ends (hard, after its separator). The end of the text is a
// break of one kind or the other.
struct LineBreaks {
    std::vector<std::size_t> soft;
    std::vector<std::size_t> hard;
};

// A text of CJK ideographs has a break opportunity between any two of them, and the rules never
// look across an ideograph: ICU is given the text with the inside of every run of three or more
// ideographs left out (its first and last stay, for the rules at its edges), and the positions
// inside such a run are soft breaks. The answer is ICU's on the whole text.
LineBreaks findLineBreaks(const std::string& text);

// The hard breaks of findLineBreaks alone (the positions after a mandatory break, a line feed, a
// next line, or a carriage return not followed by a line feed), found without ICU: what a text
// laid out without a width needs.
std::vector<std::size_t> findMandatoryLineBreaks(const std::string& text);

}  // namespace pf
