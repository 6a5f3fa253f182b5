#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/Rect.h"

// Shared by the bus events: display names of enumerated fields, and the text forms of geometry
// and missing values that event descriptions (and so the in-memory log) show.

// The name at `value` of a table of names; none for a value outside it.
template <std::size_t N>
std::optional<std::string> qv_eventName(const char* const (&names)[N], std::uint64_t value) {
    if (value >= N) return std::nullopt;
    return std::string(names[value]);
}

// The text, or "(null)" for none.
std::string qv_textOrNull(const std::optional<std::string>& text);

// "{x, y}", "{w, h}" and "{{x, y}, {w, h}}", each number in its shortest general form.
std::string qv_stringFromPoint(pf::Point point);
std::string qv_stringFromSize(pf::Size size);
std::string qv_stringFromRect(const pf::Rect& rect);
