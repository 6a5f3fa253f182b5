/*
 * Turns property list bytes into Value trees and back, with libplist's node tree as the step
 * between. Reading picks binary or XML from the first bytes, runs the validator, lets libplist
 * parse, then copies the nodes recursively into Values. Writing goes the other way: a recursive
 * pass builds nodes, refusing what the format cannot hold, and libplist serializes the finished
 * tree. Refusals travel up as error results, so one bad element fails the whole list. The
 * functions share no mutable state; what matters between them is who owns a libplist node or
 * buffer, and that both recursions count depth alike.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PropertyListValidator.h"

namespace pf {

namespace {

// plist_free releases a node together with its children, so a Node must own only a root or a node
// not yet attached to a parent. A null node never reaches the deleter, because unique_ptr skips
// it.
struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, PlistFree>;

// For the keys and iterators libplist allocates with malloc and leaves to the caller to free.
struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Malloced = std::unique_ptr<T, MallocFree>;

Error plistCorrupt(const std::string& why) {
    return foundationError(FoundationErrorCode::PropertyListCorrupt, "Malformed property list: " + why);
}
Error plistUnsupported(const std::string& why) {
    return foundationError(FoundationErrorCode::PropertyListUnsupportedValue, "Cannot write a property list: " + why);
}

// Seconds from the 2001 reference date, as libplist holds them in 32 bits. The lower bound is one
// above the smallest int32 because dateValue takes that smallest value as the mark of an
// unreadable date; written out, it could not be read back.
constexpr std::int64_t MaxDateSeconds = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t MinDateSeconds = std::numeric_limits<std::int32_t>::min() + 1;

// Decodes each sequence to its code point and then checks the number, not just the byte pattern.
// E2 82 AC gives 0x2, 0x82, then 0x20AC, which is at least 0x800 and passes. Empty input is valid.
bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned c = *p++;
        if (c < 0x80) continue;
        int extra;
        unsigned code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // Must come before the loop below, which reads `extra` bytes ahead without looking at the
        // end.
        if (end - p < extra) return false;
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        p += extra;
        // Indexed by the count of continuation bytes (1 to 3; entry 0 is filler). It refuses
        // overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must reach.
        // Surrogates and values past 0x10FFFF go the same way.
        static constexpr unsigned smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

// --- reading ---

// libplist keeps one integer type and marks the values it read in the unsigned 128-bit form with
// an internal length that only its comparison sees: a node equal to a fresh (signed-form) node of
// the same bits is signed.
Value integerValue(plist_t node) {
    std::uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    // Only bit patterns with the top bit set are ambiguous: all ones is either -1 or
    // 18446744073709551615. If the probe compares equal, the node is signed and falls through to
    // the cast, giving -1.
    if (bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        Node probe(plist_new_uint(bits));
        if (!plist_compare_node_value(node, static_cast<plist_t>(probe.get()))) return Value(bits);
    }
    return Value(static_cast<std::int64_t>(bits));
}

Result<Value> dateValue(plist_t node) {
    std::int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // libplist reports every date it cannot hold as this value.
    if (seconds == std::numeric_limits<std::int32_t>::min()) return plistCorrupt("date out of range");
    // Before 2001 libplist gives the whole seconds rounded toward zero and the fraction unsigned.
    double fraction = std::abs(microseconds) / 1e6;
    // The fraction has to move away from zero on both sides: -1 second with 500000 microseconds is
    // -1.5, not -0.5.
    double sinceReference = seconds < 0 ? seconds - fraction : seconds + fraction;
    return Value(Date{sinceReference + Date::ReferenceDateOffset});
}

// `depth` counts the containers around this node, 0 for the root. Values copy what they need, so
// the result stays usable after the node tree is freed.
Result<Value> toValue(plist_t node, std::size_t depth) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT:
            return integerValue(node);
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            // The pointer belongs to the node and must not be freed, unlike the key below. Passing
            // the length keeps the copy from stopping at a NUL.
            const char* s = plist_get_string_ptr(node, &length);
            return Value(std::string(s ? s : "", s ? length : 0));
        }
        case PLIST_KEY: {
            char* raw = nullptr;
            plist_get_key_val(node, &raw);
            Malloced<char> key(raw);
            return Value(std::string(raw ? raw : ""));
        }
        case PLIST_DATE:
            return dateValue(node);
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
            return Value(bytes ? Data(bytes, bytes + length) : Data());
        }
        case PLIST_ARRAY: {
            // Only containers are counted, so MaxDepth nested containers pass and the innermost
            // may still hold scalars.
            if (depth + 1 > PropertyList::MaxDepth) return plistCorrupt("nested too deeply");
            Array array;
            array.reserve(plist_array_get_size(node));
            plist_array_iter rawIter = nullptr;
            plist_array_new_iter(node, &rawIter);
            // Owned from here on, so the early return for a bad child frees the iterator too.
            Malloced<void> iter(rawIter);
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, rawIter, &item);
                if (!item) break;
                auto value = toValue(item, depth + 1);
                if (!value) return value.error();
                array.push_back(std::move(value).value());
            }
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            if (depth + 1 > PropertyList::MaxDepth) return plistCorrupt("nested too deeply");
            Dictionary dictionary;
            plist_dict_iter rawIter = nullptr;
            plist_dict_new_iter(node, &rawIter);
            Malloced<void> iter(rawIter);
            for (;;) {
                char* rawKey = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, rawIter, &rawKey, &item);
                // libplist hands out a new key string on each round; taking it before the end test
                // frees it on every way out of the loop body.
                Malloced<char> key(rawKey);
                if (!item) break;
                auto value = toValue(item, depth + 1);
                if (!value) return value.error();
                dictionary.set(Value(std::string(rawKey ? rawKey : "")), std::move(value).value());
            }
            return Value(std::move(dictionary));
        }
        case PLIST_UID:
            return plistCorrupt("keyed-archive references are not supported");
        default:
            return plistCorrupt("unknown node type");
    }
}

// --- writing ---

Result<Node> stringNode(const std::string& s, const char* what) {
    // plist_new_string takes a C string, so a NUL inside would silently cut the text short.
    if (s.find('\0') != std::string::npos) return plistUnsupported(std::string(what) + " holds a NUL character");
    if (!isValidUtf8(s)) return plistUnsupported(std::string(what) + " is not valid UTF-8");
    return Node(plist_new_string(s.c_str()));
}

// libplist makes the unsigned 128-bit form only when it parses one.
Node unsignedNode(std::uint64_t value) {
    // The longest text is 54 characters (16 of opening tags, 20 digits, 18 of closing tags), so
    // the buffer always suffices. If parsing fails the node stays null, which toNode checks.
    char xml[96];
    int length = std::snprintf(xml, sizeof xml, "<plist><integer>%llu</integer></plist>",
                               static_cast<unsigned long long>(value));
    plist_t node = nullptr;
    plist_from_xml(xml, static_cast<std::uint32_t>(length), &node);
    return Node(node);
}

Result<Node> dateNode(Date date, PropertyList::Format format) {
    double sinceReference = date.secondsSince1970 - Date::ReferenceDateOffset;
    // NaN would pass both comparisons, hence the separate finite test. The upper bound admits
    // fractions within the last second.
    if (!std::isfinite(sinceReference) || sinceReference < static_cast<double>(MinDateSeconds) ||
        sinceReference >= static_cast<double>(MaxDateSeconds) + 1.0)
        return plistUnsupported("date outside the range of a property list (1932-12-13 to 2069-01-19)");
    // XML dates carry whole seconds only. Rounding down keeps the direction the same on both sides
    // of the reference date: 1.5 becomes 1 and -1.5 becomes -2.
    if (format == PropertyList::Format::Xml)
        return Node(plist_new_date(static_cast<std::int32_t>(std::floor(sinceReference)), 0));
    // Binary lists store sec + usec / 1e6, so the two carry the same sign.
    double whole = std::trunc(sinceReference);
    auto micro = static_cast<std::int64_t>(std::llround((sinceReference - whole) * 1e6));
    auto seconds = static_cast<std::int64_t>(whole);
    // Rounding can fill a whole second: 0.9999999 gives 1000000 microseconds, which becomes 1
    // second and 0.
    if (micro >= 1000000 || micro <= -1000000) {
        seconds += micro / 1000000;
        micro %= 1000000;
    }
    // Checked again because the carry above can push the last allowed second past the 32-bit
    // range.
    if (seconds > MaxDateSeconds || seconds < MinDateSeconds)
        return plistUnsupported("date outside the range of a property list (1932-12-13 to 2069-01-19)");
    return Node(plist_new_date(static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(micro)));
}

// The counterpart of toValue, with the same depth count. The caller owns the returned node; on an
// error the partly built containers are freed with their children.
Result<Node> toNode(const Value& value, PropertyList::Format format, std::size_t depth) {
    switch (value.type()) {
        case Value::Type::Bool:
            return Node(plist_new_bool(value.boolValue() ? 1 : 0));
        case Value::Type::Int:
            // Negative numbers go in as their two's complement bits, in the signed form that
            // integerValue recognizes.
            return Node(plist_new_uint(static_cast<std::uint64_t>(value.intValue())));
        case Value::Type::UInt: {
            std::uint64_t u = value.uintValue();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return Node(plist_new_uint(u));
            Node node = unsignedNode(u);
            if (!node) return plistUnsupported("libplist refused an unsigned integer");
            return node;
        }
        case Value::Type::Float:
        case Value::Type::Double:
            return Node(plist_new_real(value.doubleValue()));
        case Value::Type::String:
            return stringNode(value.string(), "a string");
        case Value::Type::Date:
            return dateNode(*value.asDate(), format);
        case Value::Type::Data: {
            const Data& data = *value.asData();
            return Node(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
        }
        case Value::Type::Array: {
            if (depth + 1 > PropertyList::MaxDepth) return plistUnsupported("nested too deeply");
            Node array(plist_new_array());
            for (const auto& item : value.array()) {
                auto child = toNode(item, format, depth + 1);
                if (!child) return child.error();
                // The array takes the child over, so the child's owner must let go or the node
                // would be freed twice.
                plist_array_append_item(static_cast<plist_t>(array.get()), static_cast<plist_t>(child->release()));
            }
            return array;
        }
        case Value::Type::Dictionary: {
            if (depth + 1 > PropertyList::MaxDepth) return plistUnsupported("nested too deeply");
            Node dictionary(plist_new_dict());
            for (const auto& [key, item] : value.dictionary()) {
                if (!key.isString()) return plistUnsupported("a dictionary key is not a string (" + key.description() + ")");
                // Called for its checks alone; the node it makes is discarded, since the
                // dictionary takes the key as a C string.
                auto checkedKey = stringNode(key.string(), "a dictionary key");
                if (!checkedKey) return checkedKey.error();
                auto child = toNode(item, format, depth + 1);
                if (!child) return child.error();
                plist_dict_set_item(static_cast<plist_t>(dictionary.get()), key.string().c_str(),
                                    static_cast<plist_t>(child->release()));
            }
            return dictionary;
        }
        case Value::Type::Nil:
        case Value::Type::Null:
        case Value::Type::Object:
        case Value::Type::Struct:
        case Value::Type::Set:
            break;
    }
    return plistUnsupported(std::string("a property list cannot hold a ") + Value::typeName(value.type()) + " value");
}

}  // namespace

Result<Value> PropertyList::read(std::string_view bytes) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<Value> PropertyList::read(std::span<const std::uint8_t> bytes) {
    // libplist takes 32-bit lengths; a larger size would be truncated by the cast below.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return plistCorrupt("larger than 4 GiB");
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // Anything without the binary signature is treated as XML, including empty or very short
    // input.
    bool binary = bytes.size() >= 6 && std::memcmp(text, "bplist", 6) == 0;
    auto problem =
        binary ? PropertyListValidator::checkBinary(bytes, MaxDepth) : PropertyListValidator::checkXml(bytes, MaxDepth);
    if (problem) return plistCorrupt(*problem);
    plist_t root = nullptr;
    if (binary) {
        plist_from_bin(text, length, &root);
    } else {
        plist_from_xml(text, length, &root);
    }
    Node owner(root);
    if (!root) return plistCorrupt(binary ? "libplist cannot read the binary data" : "libplist cannot read the XML");
    return toValue(root, 0);
}

Result<Value> PropertyList::readFile(const std::filesystem::path& path) {
    auto bytes = FileIO::read(path);
    if (!bytes) return bytes.error();
    auto value = read(*bytes);
    if (!value) {
        // Keeps the error code and adds the path to the message, so callers can still tell the
        // kinds of failure apart.
        return foundationError(static_cast<FoundationErrorCode>(value.error().code()),
                               value.error().localizedDescription() + " in '" + path.string() + "'", path);
    }
    return value;
}

Result<Data> PropertyList::write(const Value& value, Format format) {
    if (format == Format::Binary && !value.isArray() && !value.isDictionary())
        return plistUnsupported("a binary property list needs an array or a dictionary at its root");
    auto root = toNode(value, format, 0);
    if (!root) return root.error();
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == Format::Xml) {
        plist_to_xml(static_cast<plist_t>(root->get()), &out, &length);
    } else {
        plist_to_bin(static_cast<plist_t>(root->get()), &out, &length);
    }
    if (!out) return plistUnsupported("libplist produced no output");
    // The output buffer is libplist's, so it is copied before being released with the function for
    // its format.
    Data data(reinterpret_cast<const std::uint8_t*>(out), reinterpret_cast<const std::uint8_t*>(out) + length);
    if (format == Format::Xml) {
        plist_to_xml_free(out);
    } else {
        plist_to_bin_free(out);
    }
    return data;
}

Status PropertyList::writeFile(const Value& value, const std::filesystem::path& path, Format format) {
    // The bytes are complete before the file is touched, so a value that cannot be written leaves
    // an existing file as it was.
    auto data = write(value, format);
    if (!data) return data.error();
    return FileIO::writeAtomically(path, *data);
}

}  // namespace pf
