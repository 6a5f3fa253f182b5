#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Digests of a string's UTF-8 bytes as lower-case hexadecimal: MD5 (RFC 1321), 32 digits, and
// SHA-1 (FIPS 180), 40 digits.
std::string mv_MD5(std::string_view string);
std::string mv_SHA1(std::string_view string);

// Each byte as two lower-case hexadecimal digits, in order, without separators.
std::string mv_hexStringWithBytes(const void* bytes, std::size_t size);
