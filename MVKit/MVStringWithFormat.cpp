/*
 * Formats into a stack buffer first and allocates the full length only when the text has 256
 * characters or more.
 */
#include "MVKit/MVStringWithFormat.h"

#include <cstdio>

std::string MVStringWithFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = MVStringWithFormatArguments(format, arguments);
    va_end(arguments);
    return text;
}

std::string MVStringWithFormatArguments(const char* format, va_list arguments) {
    char small[256];
    va_list copy;
    // Formatting uses up an argument list, so the first pass takes a copy and leaves the original
    // for the second.
    va_copy(copy, arguments);
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}
