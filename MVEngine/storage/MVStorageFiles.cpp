/*
 * Reads whole files, replaces files atomically, and converts between pf::Value dictionaries and
 * XML property lists. Saving takes a value through nodeOf into a libplist tree, then into XML
 * text, then into writeDataAtomically. Loading takes the bytes of dataWithContentsOfFile and
 * parses them with XMLPropertyListReader rather than libplist, so a change to the accepted value
 * types has to be made in both directions. Failed system calls become errors through
 * systemFailure, which has to run before another call can change errno.
 */
#include "MVEngine/storage/MVStorageFiles.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "MVKit/MVError.h"

namespace {

pf::Error systemFailure(MVErrorCode code, const std::string& path) {
    return mv_errorWithCodePathUnderlyingError(code, path, mv_errorWithSystemError());
}

// The plist node of a value; null for values a property list cannot hold.
plist_t nodeOf(const pf::Value& value) {
    switch (value.type()) {
        case pf::Value::Type::Bool:
            return plist_new_bool(value.boolValue());
        case pf::Value::Type::Int:
            // plist_new_uint takes unsigned numbers only, so a negative integer is stored as a
            // real: -5 comes back from the reader as a double, while 5 comes back as an integer.
            if (value.intValue() < 0) return plist_new_real(static_cast<double>(value.intValue()));
            return plist_new_uint(static_cast<std::uint64_t>(value.intValue()));
        case pf::Value::Type::UInt:
            return plist_new_uint(value.uintValue());
        case pf::Value::Type::Float:
        case pf::Value::Type::Double:
            return plist_new_real(value.doubleValue());
        case pf::Value::Type::String:
            return plist_new_string(value.string().c_str());
        case pf::Value::Type::Array: {
            plist_t array = plist_new_array();
            for (const auto& element : value.array()) {
                plist_t node = nodeOf(element);
                if (!node) {
                    // Appended nodes belong to the array, so freeing it frees them as well. One
                    // unsupported value at any depth makes the whole tree null.
                    plist_free(array);
                    return nullptr;
                }
                plist_array_append_item(array, node);
            }
            return array;
        }
        case pf::Value::Type::Dictionary: {
            plist_t dict = plist_new_dict();
            for (const auto& [key, element] : value.dictionary()) {
                // Property-list keys are text, so a key of another type is treated like an
                // unsupported value.
                plist_t node = key.isString() ? nodeOf(element) : nullptr;
                if (!node) {
                    plist_free(dict);
                    return nullptr;
                }
                plist_dict_set_item(dict, key.string().c_str(), node);
            }
            return dict;
        }
        default:
            return nullptr;
    }
}

// A strict reader of the XML property lists these files hold (dictionaries, arrays, strings,
// numbers, Booleans): stored files may be damaged, and what it does not know is no dictionary.
class XMLPropertyListReader {
public:
    // Only a view is kept: the text must outlive the reader. Strings in the result are copies.
    explicit XMLPropertyListReader(std::string_view text) : text_(text) {}

    // Accepts exactly one value inside a plist element, with nothing but white space, comments and
    // declarations around it. Nil marks failure at every level, so a partly readable document
    // yields nothing.
    pf::Value read() {
        skipMisc();
        std::string name;
        bool empty = false;
        if (!openTag(&name, &empty) || name != "plist" || empty) return {};
        pf::Value value = readValue(0);
        if (value.isNil() || !closeTag("plist")) return {};
        skipMisc();
        return at_ == text_.size() ? value : pf::Value();
    }

private:
    // Bounds the recursion of readValue, so that deeply nested input cannot exhaust the stack. The
    // outermost value has depth 0; a value at depth 33 fails the whole read.
    static constexpr int MaxDepth = 32;

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool skipPast(std::string_view end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos) return false;
        at_ = found + end.size();
        return true;
    }
    // White space, the XML declaration, a document type and comments.
    void skipMisc() {
        // Loops because these items may follow one another in any order. An unterminated one
        // leaves at_ on its opening bracket, and the tag or end check that comes next then fails.
        for (;;) {
            skipSpace();
            if (text_.substr(at_, 2) == "<?") {
                if (!skipPast("?>")) return;
            } else if (text_.substr(at_, 4) == "<!--") {
                if (!skipPast("-->")) return;
            } else if (text_.substr(at_, 9) == "<!DOCTYPE") {
                if (!skipPast(">")) return;
            } else {
                return;
            }
        }
    }
    bool openTag(std::string* name, bool* empty) {
        skipMisc();
        // A closing tag is refused without moving at_, so closeTag can still match it.
        if (at_ >= text_.size() || text_[at_] != '<' || text_.substr(at_, 2) == "</") return false;
        const std::size_t end = text_.find('>', at_);
        if (end == std::string_view::npos) return false;
        std::string_view tag = text_.substr(at_ + 1, end - at_ - 1);
        *empty = !tag.empty() && tag.back() == '/';
        // The slash goes before the name is cut, so "true/" and "true /" both give "true".
        if (*empty) tag.remove_suffix(1);
        // Attributes are dropped with the white space before them: a tag holding plist
        // version="1.0" gives the name "plist".
        const std::size_t space = tag.find_first_of(" \t\r\n");
        *name = std::string(tag.substr(0, space));
        at_ = end + 1;
        return !name->empty();
    }
    // Moves past the tag only when it matches exactly, which lets the array and dict loops in
    // readValue use it as their end test.
    bool closeTag(std::string_view name) {
        skipMisc();
        const std::string expected = "</" + std::string(name) + ">";
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }
    // Character data up to the next tag, with the five predefined entities decoded.
    std::optional<std::string> characters() {
        const std::size_t end = text_.find('<', at_);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view raw = text_.substr(at_, end - at_);
        at_ = end;
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const auto c = static_cast<unsigned char>(raw[i]);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return std::nullopt;  // not XML characters
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            static const std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& [entity, c] : entities)
                if (raw.substr(i, entity.size()) == entity) {
                    out += c;
                    // The loop's own ++i takes the last character. For "&lt;" at index 3, i
                    // becomes 6 here and 7 on the next round.
                    i += entity.size() - 1;
                    known = true;
                    break;
                }
            // Numeric character references and a bare ampersand end up here and fail the read.
            if (!known) return std::nullopt;
        }
        return out;
    }
    // A self-closing element is an empty string. A comment after the text is skipped by closeTag,
    // but more text or a nested element makes it fail.
    std::optional<std::string> textOf(const std::string& name, bool empty) {
        if (empty) return std::string();
        auto text = characters();
        if (!text || !closeTag(name)) return std::nullopt;
        return text;
    }
    pf::Value readValue(int depth) {
        if (depth > MaxDepth) return {};
        std::string name;
        bool empty = false;
        if (!openTag(&name, &empty)) return {};
        if (name == "true" || name == "false") return empty ? pf::Value(name == "true") : pf::Value();
        if (name == "string") {
            auto text = textOf(name, empty);
            return text ? pf::Value(*text) : pf::Value();
        }
        if (name == "real" || name == "integer") {
            auto text = textOf(name, empty);
            if (!text || text->empty()) return {};
            const char* first = text->data();
            const char* last = first + text->size();
            if (name == "integer") {
                long long v = 0;
                auto [end, error] = std::from_chars(first, last, v);
                // from_chars skips no white space and stops at the first foreign character, so "
                // 7" fails and "7x" is caught by the comparison with last. A number beyond long
                // long's range is an error too.
                if (error != std::errc() || end != last) return {};
                return v < 0 ? pf::Value(v) : pf::Value(static_cast<unsigned long long>(v));
            }
            double v = 0;
            auto [end, error] = std::from_chars(first, last, v);
            if (error != std::errc() || end != last) return {};
            return pf::Value(v);
        }
        if (name == "array") {
            pf::Array array;
            if (!empty)
                while (!closeTag(name)) {
                    pf::Value element = readValue(depth + 1);
                    // Each round reads an element or returns, so truncated input cannot keep the
                    // loop running.
                    if (element.isNil()) return {};
                    array.push_back(std::move(element));
                }
            return pf::Value(std::move(array));
        }
        if (name == "dict") {
            pf::Dictionary dict;
            if (!empty)
                while (!closeTag(name)) {
                    std::string keyTag;
                    bool keyEmpty = false;
                    // Inside a dict, a key element must come before each value; a value without
                    // its key fails the read.
                    if (!openTag(&keyTag, &keyEmpty) || keyTag != "key") return {};
                    auto key = textOf(keyTag, keyEmpty);
                    if (!key) return {};
                    pf::Value element = readValue(depth + 1);
                    if (element.isNil()) return {};
                    dict.set(pf::Value(*key), std::move(element));
                }
            return pf::Value(std::move(dict));
        }
        return {};
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

pf::Result<pf::Data> MVStorageFiles::dataWithContentsOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return systemFailure(errno == ENOENT ? MVErrorCodeFileNotFound : MVErrorCodeFileReadFailed, path);
    pf::Data data;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        // Reads until end of file instead of trusting a size asked for beforehand, so a file that
        // grows or shrinks meanwhile is still handled.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The error is built before close, which may overwrite errno.
            pf::Error error = systemFailure(MVErrorCodeFileReadFailed, path);
            ::close(fd);
            return error;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

pf::Status MVStorageFiles::writeDataAtomically(const pf::Data& data, const std::string& path) {
    return writeDataAtomically(data.data(), data.size(), path);
}

pf::Status MVStorageFiles::writeDataAtomically(const void* bytes, std::size_t size, const std::string& path) {
    // The temporary file sits beside the target because rename is atomic only within one file
    // system.
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the X characters in place, so it needs the writable buffer; afterwards
    // `temporary` holds the real name.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return systemFailure(MVErrorCodeFileWriteFailed, path);
    // Serves failures while fd is still open. It captures errno first, since close and unlink may
    // change it.
    auto fail = [&] {
        pf::Error error = systemFailure(MVErrorCodeFileWriteFailed, path);
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    };
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        // A write may take fewer bytes than asked: if 60 of 100 are taken, the next round starts
        // at byte 60 with 40 left. For size 0 the loop is skipped and the result is an empty file.
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; a stored file is readable by others, as files usually are.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return fail();
    // The data was synced above, before the rename, so a crash cannot leave the target name on
    // unwritten contents. A failed close does not go through fail(), which would close the
    // descriptor a second time.
    if (::close(fd) != 0) {
        pf::Error error = systemFailure(MVErrorCodeFileWriteFailed, path);
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        pf::Error error = systemFailure(MVErrorCodeFileWriteFailed, path);
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

bool MVStorageFiles::writeDictionary(const pf::Value& dictionary, const std::string& path) {
    if (!dictionary.isDictionary()) return false;
    plist_t root = nodeOf(dictionary);
    if (!root) return false;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // The XML text is a buffer of its own, so the tree can go now; the text is released below
    // whether or not the write succeeds.
    plist_free(root);
    if (!xml) return false;
    const bool written = static_cast<bool>(writeDataAtomically(xml, length, path));
    plist_to_xml_free(xml);
    return written;
}

std::optional<pf::Value> MVStorageFiles::dictionaryWithContentsOfFile(const std::string& path) {
    auto data = dataWithContentsOfFile(path);
    // Read errors, an empty file and one above 16,777,216 bytes all give the same empty result;
    // the size is tested after the file is in memory but before parsing.
    if (!data || data->empty() || data->size() > (1u << 24)) return std::nullopt;
    pf::Value value =
        XMLPropertyListReader(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())).read();
    if (!value.isDictionary()) return std::nullopt;
    return value;
}
