#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pf {

// Reads items one after another from a text. White space and line breaks before each item are
// skipped, and literal words compare without regard to ASCII letter case. A scan that fails
// leaves the position where it was.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Consumes `literal` if the text continues with it.
    bool scanString(std::string_view literal);
    // A decimal number: optional sign, digits with an optional decimal point (at least one digit),
    // optional exponent. Numbers beyond the float range give an infinity of their sign. `out`
    // may be null.
    bool scanFloat(float* out);
    bool scanDouble(double* out);
    // Whether only skipped characters remain.
    bool isAtEnd();

    std::size_t scanLocation() const { return position_; }

private:
    void skip();

    std::string text_;
    std::size_t position_ = 0;
};

}  // namespace pf
