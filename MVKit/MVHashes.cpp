/*
 * Hashes a string in one call to OpenSSL and spells the digest as hexadecimal text. MD5 and SHA-1
 * differ only in the algorithm handed to the shared helper, which passes the actual digest size on
 * to the hex conversion.
 */
#include "MVKit/MVHashes.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "MVKit/MVAssert.h"

namespace {

std::string digest(const EVP_MD* type, std::string_view string) {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // One-shot digests only fail when the library cannot allocate.
    MVAssert(EVP_Digest(string.data(), string.size(), bytes, &size, type, nullptr) == 1, "Digest failed");
    return mv_hexStringWithBytes(bytes, size);
}

}  // namespace

std::string mv_MD5(std::string_view string) {
    return digest(EVP_md5(), string);
}

std::string mv_SHA1(std::string_view string) {
    return digest(EVP_sha1(), string);
}

std::string mv_hexStringWithBytes(const void* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    // Unsigned bytes keep the shifted value within 0 to 15; byte 0x4f becomes '4', then 'f'.
    const auto* b = static_cast<const unsigned char*>(bytes);
    std::string hex(2 * size, '0');
    for (std::size_t i = 0; i < size; ++i) {
        hex[2 * i] = digits[b[i] >> 4];
        hex[2 * i + 1] = digits[b[i] & 15];
    }
    return hex;
}
