/*
 * Parses words and decimal numbers from a text by advancing one saved position. A scan skips white
 * space, checks the item from there and moves past it on success; on failure it restores the
 * position from before the skip, so a caller can try another kind of item next. scanFloat()
 * narrows what scanDouble() reads.
 */
#include "platform/foundation/Scanner.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace pf {

namespace {

bool isSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Numbers are read the same whatever the process locale says about decimal points.
locale_t cLocale() {
    // Made once on first use and kept for the life of the process.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

void Scanner::skip() {
    while (position_ < text_.size() && isSkipped(text_[position_])) ++position_;
}

bool Scanner::scanString(std::string_view literal) {
    std::size_t start = position_;
    skip();
    // The position stays within the text, so the subtraction cannot wrap. An empty literal
    // succeeds and still consumes the white space.
    if (text_.size() - position_ < literal.size()) {
        position_ = start;
        return false;
    }
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (lower(text_[position_ + i]) != lower(literal[i])) {
            position_ = start;
            return false;
        }
    }
    position_ += literal.size();
    return true;
}

bool Scanner::scanDouble(double* out) {
    std::size_t start = position_;
    skip();
    std::size_t p = position_;
    const std::size_t n = text_.size();
    if (p < n && (text_[p] == '+' || text_[p] == '-')) ++p;
    std::size_t digits = 0;
    while (p < n && isDecimalDigit(text_[p])) ++p, ++digits;
    if (p < n && text_[p] == '.') {
        ++p;
        while (p < n && isDecimalDigit(text_[p])) ++p, ++digits;
    }
    if (digits == 0) {
        position_ = start;
        return false;
    }
    // An exponent counts only when digits follow it; otherwise the number ends before the "e".
    if (p < n && (text_[p] == 'e' || text_[p] == 'E')) {
        std::size_t e = p + 1;
        if (e < n && (text_[e] == '+' || text_[e] == '-')) ++e;
        if (e < n && isDecimalDigit(text_[e])) {
            while (e < n && isDecimalDigit(text_[e])) ++e;
            p = e;
        }
    }
    // Only the characters checked above reach strtod_l, which keeps out its other forms: "0x10"
    // reads as 0 and stops at the x, and "inf" fails for want of digits.
    std::string number = text_.substr(position_, p - position_);
    double value = strtod_l(number.c_str(), nullptr, cLocale());
    if (out) *out = value;
    position_ = p;
    return true;
}

bool Scanner::scanFloat(float* out) {
    double value = 0;
    if (!scanDouble(&value)) return false;
    // Past the point where rounding to float gives infinity, say so explicitly rather than rely
    // on an out-of-range conversion.
    constexpr double roundsToInfinity = 0x1.ffffffp127;
    if (out)
        *out = std::fabs(value) >= roundsToInfinity ? std::copysign(HUGE_VALF, static_cast<float>(value))
                                                    : static_cast<float>(value);
    return true;
}

// Looks ahead with its own index, so asking does not move scanLocation().
bool Scanner::isAtEnd() {
    std::size_t p = position_;
    while (p < text_.size() && isSkipped(text_[p])) ++p;
    return p == text_.size();
}

}  // namespace pf
