/*
 * Parses strings files into a map with a hand-written, single-pass parser, and reads them from
 * disk. The parser moves one position forward through the text: the main loop asks for a quoted
 * key, an equals sign, a quoted text and a semicolon, skipping space and comments before each. The
 * first failure ends the parse and no partial map is returned. Reading a file wraps such a failure
 * with the file's path.
 */
#include "app/foundation/localization/QVStringsFile.h"

#include <fstream>
#include <sstream>

namespace {

constexpr const char* kDomain = "QVStringsFile";

class Parser {
public:
    // Only a view is kept, so the text must outlive the parser; the position starts at zero, so
    // one object serves one run.
    explicit Parser(std::string_view text) : text_(text) {}

    pf::Result<QVStringsFile::Entries> run() {
        QVStringsFile::Entries entries;
        while (true) {
            if (auto s = skipSpaceAndComments(); !s) return s.error();
            // The end of the text is accepted only here, between pairs; anywhere later in the loop
            // it fails as a missing quote or sign.
            if (pos_ >= text_.size()) return entries;
            auto key = quoted();
            if (!key) return key.error();
            if (auto s = skipSpaceAndComments(); !s) return s.error();
            if (!take('=')) return fail("'=' expected after a key");
            if (auto s = skipSpaceAndComments(); !s) return s.error();
            auto value = quoted();
            if (!value) return value.error();
            if (auto s = skipSpaceAndComments(); !s) return s.error();
            if (!take(';')) return fail("';' expected after a text");
            entries[*key] = *value;
        }
    }

private:
    pf::Error fail(const std::string& what) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
        return pf::Error(kDomain, 1, "Line " + std::to_string(line) + ": " + what);
    }
    // Moves on only when the character matches; at the end of the text it answers false.
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    pf::Status skipSpaceAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (text_.substr(pos_, 2) == "/*") {
                const auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return fail("unterminated comment");
                pos_ = end + 2;
            } else if (pos_ == 0 && text_.substr(0, 3) == "\xEF\xBB\xBF") {
                pos_ = 3;  // a byte-order mark
            } else {
                break;
            }
        }
        return {};
    }
    // Splits a code point into UTF-8 bytes, six bits to each trailing byte. U+00E9 takes the
    // two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
    static void appendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Reads exactly four digits of either case, "00e9" giving 233. The position moves only after
    // all four are valid, so a failure leaves it at the first digit.
    std::optional<char32_t> hex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_ + i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<char32_t>(d);
        }
        pos_ += 4;
        return v;
    }
    // Bytes other than the quote and the backslash are copied as they are, so raw newlines and
    // UTF-8 text pass through. The closing quote is consumed on success.
    pf::Result<std::string> quoted() {
        if (!take('"')) return fail("'\"' expected");
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character has nothing to escape and ends as an
            // unterminated string.
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '\'':
                    out += '\'';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'U':
                case 'u': {
                    auto unit = hex4();
                    if (!unit) return fail("\\U needs four hexadecimal digits");
                    char32_t code = *unit;
                    if (code >= 0xD800 && code < 0xDC00) {
                        if (text_.substr(pos_, 2) != "\\U" && text_.substr(pos_, 2) != "\\u")
                            return fail("a high surrogate must be followed by a low one");
                        pos_ += 2;
                        auto low = hex4();
                        if (!low || *low < 0xDC00 || *low >= 0xE000) return fail("a low surrogate expected");
                        // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 +
                        // 0x200 = 0x1F600. Joining them first matters, as encoding each half alone
                        // would yield invalid UTF-8.
                        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        return fail("a low surrogate without a high one");
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    return fail(std::string("unknown escape \\") + e);
            }
        }
        return fail("unterminated string");
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

pf::Result<QVStringsFile::Entries> QVStringsFile::parse(std::string_view text) {
    return Parser(text).run();
}

pf::Result<QVStringsFile::Entries> QVStringsFile::readFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes untranslated. Code 2 tells a file that cannot be opened from
    // code 1, a malformed one.
    std::ifstream in(path, std::ios::binary);
    if (!in) return pf::Error(kDomain, 2, "Cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    auto entries = parse(text.str());
    if (!entries) return pf::Error(kDomain, 1, path.string() + ": " + entries.error().localizedDescription());
    return entries;
}
