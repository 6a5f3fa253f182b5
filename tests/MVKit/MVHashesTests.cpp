/*
 * Compares the digest helpers and the hex formatter with fixed expected strings. The first test
 * runs a table of known digests, the second uses multi-byte UTF-8 and an embedded NUL, and the
 * third formats raw bytes directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "MVKit/MVHashes.h"

namespace {

TEST(MVHashes, PublishedTestVectors) {
    struct Case {
        // An empty md5 or sha1 means that the row has no expected digest, and the loop skips that
        // check. An empty input is still hashed.
        std::string input, md5, sha1;
    };
    // MD5 from RFC 1321's test suite, SHA-1 from FIPS 180's examples (and the empty message).
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", ""},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", ""},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f", ""},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", ""},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        if (!c.md5.empty()) {
            // Cutting the input to 20 characters keeps a failure on the million-byte row readable.
            EXPECT_EQ(mv_MD5(c.input), c.md5) << c.input.substr(0, 20);
        }
        if (!c.sha1.empty()) {
            EXPECT_EQ(mv_SHA1(c.input), c.sha1) << c.input.substr(0, 20);
        }
    }
}

TEST(MVHashes, CoverEveryUTF8Byte) {
    // "Grüße, 東京 🎨": two-, three- and four-byte characters.
    const std::string text =
        "Gr\xc3\xbc\xc3\x9f"
        "e, \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x8e\xa8";
    EXPECT_EQ(mv_MD5(text), "7794ccfa1468491970d00ad50ad4dfdb");
    EXPECT_EQ(mv_SHA1(text), "4b80456d6bd48265f4dba753122c01aeee3977b1");
    EXPECT_EQ(mv_MD5("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    // The explicit length 3 keeps the NUL and the "b"; built from the bare literal, the string
    // would end after "a".
    EXPECT_EQ(mv_SHA1(std::string("a\0b", 3)), mv_SHA1(std::string_view("a\0b", 3)));
    EXPECT_NE(mv_SHA1(std::string("a\0b", 3)), mv_SHA1("a"));  // bytes after a NUL count too
}

TEST(MVHashes, HexOfBytes) {
    // 0x00 must keep both of its digits, and 0xAB must come out in lower case.
    const unsigned char bytes[] = {0x00, 0xAB, 0x10};
    EXPECT_EQ(mv_hexStringWithBytes(bytes, 3), "00ab10");
    EXPECT_EQ(mv_hexStringWithBytes(bytes, 0), "");
    // With a count of zero, a null pointer is accepted.
    EXPECT_EQ(mv_hexStringWithBytes(nullptr, 0), "");
}

}  // namespace
