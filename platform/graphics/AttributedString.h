#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/TextAttributes.h"

namespace pf {

// UTF-8 text with attributes over ranges of it. Ranges are byte ranges of the UTF-8 text and
// must start and end on character boundaries. Runs always cover the whole text, in order,
// and neighbouring runs never have equal attributes.
class AttributedString {
public:
    struct Run {
        std::size_t start;
        std::size_t length;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    AttributedString(std::string text, const TextAttributes& attributes);

    void append(std::string_view text, const TextAttributes& attributes);
    // Replaces the attributes of a range. A range beyond the text or cutting a character in two
    // is a programming error (std::out_of_range, std::invalid_argument).
    void setAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes);

    const std::string& string() const { return text_; }
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes at a byte index (std::out_of_range beyond the text).
    const TextAttributes& attributesAt(std::size_t index) const;

    bool operator==(const AttributedString&) const = default;

private:
    void checkBoundary(std::size_t index) const;
    void merge();

    std::string text_;
    std::vector<Run> runs_;
};

}  // namespace pf
