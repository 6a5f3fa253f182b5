#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting into a std::string. The format is checked against its arguments at
// compile time, so it must be a literal written by the programmer; text that comes from a caller
// or from outside is always passed as an argument ("%s"), never as the format.
std::string MVStringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string MVStringWithFormatArguments(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
