#include "app/foundation/utilities/QVUTF16.h"

namespace {

struct QVUTF16Step {
    std::size_t bytes;  // UTF-8 bytes of the character
    std::size_t units;  // its UTF-16 units
};

bool qvUTF16IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character starting at `at`: its size in bytes and in UTF-16 units. Malformed input
// (a stray continuation byte, a truncated or overlong sequence, a surrogate or a value beyond
// U+10FFFF) is one byte of one unit.
QVUTF16Step qvUTF16StepAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) return {1, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {1, 1};
    }
    if (at + length > text.size()) return {1, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!qvUTF16IsContinuation(byte)) return {1, 1};
        value = (value << 6) | (byte & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {1, 1};
    return {length, value >= 0x10000 ? 2u : 1u};
}

}  // namespace

std::size_t qv_utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const QVUTF16Step step = qvUTF16StepAt(text, at);
        units += step.units;
        at += step.bytes;
    }
    return units;
}

std::string_view qv_prefixWithUTF16Length(std::string_view text, std::size_t limit) {
    std::size_t units = 0, at = 0;
    while (at < text.size()) {
        const QVUTF16Step step = qvUTF16StepAt(text, at);
        if (units + step.units > limit) break;
        units += step.units;
        at += step.bytes;
    }
    return text.substr(0, at);
}
