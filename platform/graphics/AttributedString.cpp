/*
 * Keeps UTF-8 text together with an ordered list of attribute runs that tile it without gaps. Both
 * append and setAttributes update the list and then call merge, which joins equal neighbours, and
 * attributesAt relies on that order and coverage. Empty text has no runs.
 */
#include "platform/graphics/AttributedString.h"

#include <algorithm>
#include <stdexcept>

namespace pf {

AttributedString::AttributedString(std::string text, const TextAttributes& attributes) {
    append(text, attributes);
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes) {
    if (text.empty()) return;
    // The new run starts at the old end of the text, so it must be recorded before the text grows.
    runs_.push_back({text_.size(), text.size(), attributes});
    text_.append(text);
    merge();
}

void AttributedString::checkBoundary(std::size_t index) const {
    // UTF-8 continuation bytes have the form 10xxxxxx. An index equal to the text size passes,
    // since the end is a boundary.
    if (index < text_.size() && (static_cast<unsigned char>(text_[index]) & 0xC0) == 0x80)
        throw std::invalid_argument("AttributedString: byte " + std::to_string(index) + " is inside a character");
}

void AttributedString::setAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes) {
    // Comparing with the remaining size avoids the wraparound that start + length could have.
    if (start > text_.size() || length > text_.size() - start)
        throw std::out_of_range("AttributedString: range beyond the text");
    if (length == 0) return;
    checkBoundary(start);
    checkBoundary(start + length);
    const std::size_t end = start + length;
    std::vector<Run> out;
    bool inserted = false;
    for (const Run& r : runs_) {
        const std::size_t rEnd = r.start + r.length;
        if (rEnd <= start) {
            out.push_back(r);
            continue;
        }
        // Setting 4 bytes from 3 inside a single run of 10 gives three pieces, as start and
        // length: (0, 3), (3, 4) and (7, 3).
        if (r.start < start) out.push_back({r.start, start - r.start, r.attributes});
        if (!inserted) {
            out.push_back({start, length, attributes});
            inserted = true;
        }
        // The max keeps a run that begins after the range whole and cuts one that straddles its
        // end.
        if (rEnd > end) out.push_back({std::max(end, r.start), rEnd - std::max(end, r.start), r.attributes});
    }
    runs_ = std::move(out);
    merge();
}

void AttributedString::merge() {
    std::vector<Run> out;
    for (Run& r : runs_) {
        if (!out.empty() && out.back().attributes == r.attributes)
            out.back().length += r.length;
        else
            out.push_back(std::move(r));
    }
    runs_ = std::move(out);
}

const TextAttributes& AttributedString::attributesAt(std::size_t index) const {
    if (index >= text_.size()) throw std::out_of_range("AttributedString: index beyond the text");
    // The runs are in order, so the first one that ends past the index contains it.
    for (const Run& r : runs_)
        if (index < r.start + r.length) return r.attributes;
    throw std::logic_error("AttributedString: runs do not cover the text");
}

}  // namespace pf
