/*
 * Vets the raw bytes of a property list and returns a reason for refusing them, or nothing when
 * they pass. For XML, one forward scan over the tags tracks element depth and hands the text of
 * number, date and data elements to small syntax checks. For binary, the trailer is read and
 * bounded first, then the object graph is walked depth-first from the top object with an explicit
 * stack. Later reads rely on the bounds that earlier steps have set, so the order of the checks
 * matters. The first problem found ends the check.
 */
#include "platform/foundation/PropertyListValidator.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace pf {

namespace {

using Problem = std::optional<std::string>;

// --- XML ---

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decimal without leading zeros (libplist would read "010" as octal) or 0x-hexadecimal, within
// the 64-bit range: down to -2^63, up to 2^64 - 1.
bool validInteger(std::string_view s) {
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
        for (char c : s)
            if (!isHexDigit(c)) return false;
    } else {
        if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
        for (char c : s)
            if (!isDigit(c)) return false;
    }
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // The magnitude is parsed without its sign, so the lower bound is tested apart:
    // "-9223372036854775808" has the magnitude 2^63 and passes, "-9223372036854775809" does not.
    return !negative || magnitude <= (std::uint64_t(1) << 63);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

bool validReal(std::string_view s) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::string_view unsignedPart = (!s.empty() && s.front() == '-') ? s.substr(1) : s;
    for (auto word : {"nan", "inf", "infinity"})
        if (equalsIgnoringCase(unsignedPart, word)) return true;
    // from_chars would also take forms such as "nan(1)"; asking for a digit or a point first
    // leaves the three words above as the only spellings that are not numbers.
    if (unsignedPart.empty() || !(isDigit(unsignedPart.front()) || unsignedPart.front() == '.')) return false;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Out of range reads as an infinity or zero, as the text asks; only the syntax matters here.
    return (ec == std::errc() || ec == std::errc::result_out_of_range) && end == s.data() + s.size();
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end. For 2001-01-01, y becomes 2000, era 5, yoe 0, doy and doe 306,
    // and the result is 5 * 146097 + 306 - 719468 = 11323.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, and (153 * month + 2) / 5 is the number of days before that month,
    // for example 155 / 5 = 31 for April. With m above 2, adding -3 wraps round in unsigned
    // arithmetic and yields m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z", a real calendar date, within the 32-bit seconds around
// 2001-01-01 that libplist keeps (it turns anything else into 1901 without a word).
bool validDate(std::string_view s) {
    s = trimmed(s);
    if (s.size() < 20 || s.back() != 'Z') return false;
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:dd";
    for (std::size_t i = 0; i < 19; ++i) {
        if (shape[i] == 'd' ? !isDigit(s[i]) : s[i] != shape[i]) return false;
    }
    // What lies between the seconds and the 'Z': nothing, or a point with at least one digit. For
    // "2001-01-01T00:00:00.5Z" it is ".5".
    std::string_view fraction = s.substr(19, s.size() - 20);
    if (!fraction.empty()) {
        if (fraction.size() < 2 || fraction.front() != '.') return false;
        for (char c : fraction.substr(1))
            if (!isDigit(c)) return false;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int v = 0;
        for (std::size_t i = at; i < at + length; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1]) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
    std::int64_t sinceReference =
        (daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - daysFromCivil(2001, 1, 1)) *
            86400 +
        hour * 3600 + minute * 60 + second;
    // The fraction plays no part in the range. The latest second accepted is 2069-01-19T03:14:07Z,
    // 2^31 - 1 after the reference; the lower end is exclusive, so exactly -2^31 is refused.
    return sinceReference > std::numeric_limits<std::int32_t>::min() &&
           sinceReference <= std::numeric_limits<std::int32_t>::max();
}

// Base64 in groups of four, padding only at the end (libplist drops an incomplete group).
bool validBase64(std::string_view s) {
    // Padding counts towards the groups too: "QQ==" gives count 4 and padding 2 and passes, "QQ="
    // stops at 3 and fails. Empty text gives 0 for both and passes as empty data.
    std::size_t count = 0, padding = 0;
    for (char c : s) {
        if (isXmlSpace(c)) continue;
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '+' || c == '/';
        if (c == '=') {
            ++padding;
        } else if (!alphabet || padding > 0) {
            return false;
        }
        ++count;
    }
    return count % 4 == 0 && padding <= 2;
}

// The elements whose text has a syntax to check. None covers everything else, such as containers,
// strings and keys.
enum class Leaf { None, Integer, Real, Date, Data };

Leaf leafKind(std::string_view name) {
    if (name == "integer") return Leaf::Integer;
    if (name == "real") return Leaf::Real;
    if (name == "date") return Leaf::Date;
    if (name == "data") return Leaf::Data;
    return Leaf::None;
}

bool validLeaf(Leaf kind, std::string_view text) {
    switch (kind) {
        case Leaf::Integer:
            return validInteger(text);
        case Leaf::Real:
            return validReal(text);
        case Leaf::Date:
            return validDate(text);
        case Leaf::Data:
            return validBase64(text);
        case Leaf::None:
            return true;
    }
    return true;
}

// Quotes inside a tag must pair up before its first '>': then this scan and libplist agree on
// where every tag ends, and no markup can hide inside an attribute.
bool quotesBalanced(std::string_view tag) {
    // Holds the quote character that is open, or 0; the other kind of quote is plain text
    // meanwhile. A '>' inside an attribute cuts the tag short there, which leaves its quote open
    // and gets the tag refused.
    char open = 0;
    for (char c : tag) {
        if (open) {
            if (c == open) open = 0;
        } else if (c == '"' || c == '\'') {
            open = c;
        }
    }
    return open == 0;
}

bool onlySpace(std::string_view s) {
    for (char c : s)
        if (!isXmlSpace(c)) return false;
    return true;
}

// Walks from one '<' to the next. The position i lies just after the last markup consumed, depth
// is the number of open elements, and leaf is set while the scan is inside a number, date or data
// element. Such an element may hold only text, so comments, CDATA, declarations and child elements
// within it are refused.
Problem checkXmlText(std::string_view s, std::size_t maxDepth) {
    // XML has no NUL characters, and libplist aborts on one inside a key.
    if (s.find('\0') != std::string_view::npos) return "NUL byte";
    // The <plist> root and a leaf element sit around the nested containers.
    const std::size_t maxElementDepth = maxDepth + 2;
    std::size_t depth = 0;
    bool rootDone = false;
    Leaf leaf = Leaf::None;
    std::size_t leafStart = 0;
    std::size_t i = s.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (true) {
        std::size_t lt = s.find('<', i);
        // Outside the root element there is only white space (libplist ignores some text there).
        if (depth == 0 && !onlySpace(s.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i)))
            return "text outside the root element";
        if (lt == std::string_view::npos) break;
        auto rest = s.substr(lt);
        if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[")) {
            bool comment = rest[2] == '-';
            // The search begins after the opener, 4 characters for a comment and 9 for CDATA, so
            // the dashes of "<!--" cannot serve as part of the closing "-->".
            std::size_t end = s.find(comment ? "-->" : "]]>", lt + (comment ? 4 : 9));
            if (end == std::string_view::npos) return comment ? "unterminated comment" : "unterminated CDATA section";
            if (leaf != Leaf::None) return "markup inside a number, date or data element";
            if (!comment && depth == 0) return "text outside the root element";
            i = end + 3;
            continue;
        }
        std::size_t gt = s.find('>', lt + 1);
        if (gt == std::string_view::npos) return "unterminated tag";
        std::string_view tag = s.substr(lt + 1, gt - lt - 1);
        if (tag.empty() || tag.find('<') != std::string_view::npos) return "malformed tag";
        i = gt + 1;
        if (tag.front() == '?' || tag.front() == '!') {
            // Processing instructions end with "?>"; declarations carry no internal subset: the
            // two must end at the first '>' for the scan to read them as libplist does.
            if (tag.front() == '?' && (tag.size() < 2 || tag.back() != '?')) return "malformed processing instruction";
            if (tag.front() == '!' && tag.find('[') != std::string_view::npos)
                return "document type with an internal subset";
            if (leaf != Leaf::None) return "markup inside a number, date or data element";
            continue;
        }
        if (!quotesBalanced(tag)) return "malformed tag";
        if (tag.front() == '/') {
            if (depth == 0) return "closing tag without an opening tag";
            // No markup can have occurred since leafStart, so this closing tag ends the leaf
            // itself and the slice is its entire text.
            if (leaf != Leaf::None && !validLeaf(leaf, s.substr(leafStart, lt - leafStart)))
                return "malformed number, date or data";
            leaf = Leaf::None;
            if (--depth == 0) rootDone = true;
            continue;
        }
        if (leaf != Leaf::None) return "element inside a number, date or data element";
        if (depth == 0 && rootDone) return "more than one root element";
        bool selfClosing = tag.back() == '/';
        std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
        Leaf kind = leafKind(name);
        if (selfClosing) {
            // An empty <data/> stands for zero bytes, but a number or date needs text; the pair
            // <integer></integer> fails in validInteger for the same reason.
            if (kind != Leaf::None && kind != Leaf::Data) return "empty number or date";
            if (depth == 0) rootDone = true;
            continue;
        }
        // With maxDepth 512 this allows 514 open elements: <plist>, 512 containers and one leaf.
        if (++depth > maxElementDepth) return "nested too deeply";
        leaf = kind;
        leafStart = i;
    }
    // A depth above 0 means an element was left open; rootDone is still false when there was no
    // element at all, as in empty input.
    if (depth != 0 || !rootDone) return "no complete root element";
    return std::nullopt;
}

// --- binary ---

std::uint64_t readBigEndian(const std::uint8_t* p, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

// Reads objects by number. The pointer is borrowed from the caller's span, and the methods rely on
// sizes and offsets that checkBinaryBytes has bounded before the first call. Object numbers passed
// in must be below objectCount.
struct BinaryList {
    const std::uint8_t* bytes;
    std::uint64_t objectsEnd;  // objects lie between the header and the offset table
    std::uint64_t objectCount;
    std::uint64_t tableOffset;
    unsigned offsetSize;
    unsigned refSize;
    // One flag per object, set once it has passed as a key, so that a long key shared by many
    // dictionaries is scanned only once.
    std::vector<bool> keyChecked;

    // Where an object's references start and how many there are (none for scalars).
    struct Refs {
        bool container = false;
        std::uint64_t position = 0;
        std::uint64_t count = 0;
    };

    Problem offsetOf(std::uint64_t object, std::uint64_t& offset) const {
        offset = readBigEndian(bytes + tableOffset + object * offsetSize, offsetSize);
        if (offset < 8 || offset >= objectsEnd) return "object offset outside the object area";
        return std::nullopt;
    }

    // The length in a marker's low nibble, or in the integer that follows when the nibble is 0xF.
    Problem lengthAfter(std::uint64_t offset, std::uint64_t& length, std::uint64_t& position) const {
        length = bytes[offset] & 0xF;
        position = offset + 1;
        if (length != 0xF) return std::nullopt;
        if (position >= objectsEnd) return "truncated object";
        std::uint8_t lengthMarker = bytes[position];
        // The low nibble is a power of two: 0 to 3 give widths of 1, 2, 4 and 8 bytes. The bytes
        // 5F 10 14 thus mean a string of length 0x14 = 20 whose contents start 3 bytes after its
        // marker.
        unsigned width = 1u << (lengthMarker & 0xF);
        if ((lengthMarker >> 4) != 1 || width > 8 || position + 1 + width > objectsEnd) return "malformed length";
        length = readBigEndian(bytes + position + 1, width);
        position += 1 + width;
        return std::nullopt;
    }

    // libplist aborts the process on a key holding a NUL character, and expects string keys.
    Problem checkKey(std::uint64_t object) {
        if (keyChecked[object]) return std::nullopt;
        std::uint64_t offset = 0, length = 0, position = 0;
        if (auto problem = offsetOf(object, offset)) return problem;
        unsigned type = bytes[offset] >> 4;
        if (type != 0x5 && type != 0x6) return "dictionary key is not a string";
        if (auto problem = lengthAfter(offset, length, position)) return problem;
        const std::uint64_t unit = type == 0x6 ? 2 : 1;
        // Dividing the room left avoids the overflow that length * unit could have. The position
        // never exceeds objectsEnd here, so the subtraction cannot wrap.
        if (length > (objectsEnd - position) / unit) return "string runs past the object area";
        for (std::uint64_t i = 0; i < length; ++i) {
            const std::uint8_t* c = bytes + position + i * unit;
            // In a two-byte unit one zero byte is normal: 'A' is 00 41. Only two zeros make a NUL.
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) return "dictionary key holds a NUL character";
        }
        keyChecked[object] = true;
        return std::nullopt;
    }

    // Reads the object's marker and, for an array (0xA), set (0xC) or dictionary (0xD), checks
    // each reference before reporting the range in out. Any other object leaves out empty, which
    // the walk treats as a node without children.
    Problem refsOf(std::uint64_t object, Refs& out) {
        out = {};
        std::uint64_t offset = 0, count = 0, position = 0;
        if (auto problem = offsetOf(object, offset)) return problem;
        unsigned type = bytes[offset] >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) return std::nullopt;
        if (auto problem = lengthAfter(offset, count, position)) return problem;
        std::uint64_t refs = count;
        if (type == 0xD) {
            if (count > std::numeric_limits<std::uint64_t>::max() / 2) return "malformed count";
            // A dictionary stores its keys first and then its values: 3 entries make 6 references,
            // of which the first 3 are keys.
            refs = count * 2;
        }
        if (refs > (objectsEnd - position) / refSize) return "container runs past the object area";
        for (std::uint64_t k = 0; k < refs; ++k) {
            std::uint64_t child = readBigEndian(bytes + position + k * refSize, refSize);
            if (child >= objectCount) return "reference to a missing object";
            if (type == 0xD && k < count)
                if (auto problem = checkKey(child)) return problem;
        }
        out.container = true;
        out.position = position;
        out.count = refs;
        return std::nullopt;
    }

    // Meant for k below the count of a Refs that refsOf has filled, since nothing is checked again
    // here.
    std::uint64_t ref(const Refs& refs, std::uint64_t k) const {
        return readBigEndian(bytes + refs.position + k * refSize, refSize);
    }
};

Problem checkBinaryBytes(std::span<const std::uint8_t> bytes, std::size_t maxDepth) {
    const std::size_t trailerSize = 32;
    if (bytes.size() < 8 + trailerSize) return "too short for a binary property list";
    if (std::memcmp(bytes.data(), "bplist00", 8) != 0) return "unsupported binary property list version";
    const std::uint8_t* trailer = bytes.data() + bytes.size() - trailerSize;
    BinaryList list{};
    list.bytes = bytes.data();
    list.offsetSize = trailer[6];
    list.refSize = trailer[7];
    list.objectCount = readBigEndian(trailer + 8, 8);
    std::uint64_t top = readBigEndian(trailer + 16, 8);
    list.tableOffset = readBigEndian(trailer + 24, 8);
    const std::uint64_t tableEnd = bytes.size() - trailerSize;
    if (list.offsetSize < 1 || list.offsetSize > 8 || list.refSize < 1 || list.refSize > 8) return "malformed trailer";
    if (list.objectCount == 0 || top >= list.objectCount) return "malformed trailer";
    if (list.tableOffset < 8 || list.tableOffset > tableEnd) return "malformed trailer";
    // The tests above must come first: they rule out a zero divisor and a tableOffset beyond
    // tableEnd, which would wrap the subtraction.
    if (list.objectCount > (tableEnd - list.tableOffset) / list.offsetSize) return "offset table runs past the trailer";
    list.objectsEnd = list.tableOffset;
    // Each object takes at least one byte of the offset table, so by now objectCount is smaller
    // than the input and these allocations stay in proportion to it.
    list.keyChecked.assign(list.objectCount, false);

    // libplist copies an object once for every reference to it, so a list of shared containers
    // expands far beyond its size. Lists written by property-list writers share only scalars, so
    // a generous multiple of the input size is never reached by them.
    const std::uint64_t maxExpandedNodes = 4 * static_cast<std::uint64_t>(bytes.size()) + 1024;

    // OnPath marks the open containers from the root to the current one, so meeting one of them
    // again means a cycle. Done marks an object whose entry in expanded is final.
    enum : std::uint8_t { Unvisited, OnPath, Done };
    std::vector<std::uint8_t> state(list.objectCount, Unvisited);
    // The number of nodes a finished object becomes once shared references are copied out, itself
    // included. An array naming one string twice counts 3; an array naming that array twice counts
    // 7.
    std::vector<std::uint64_t> expanded(list.objectCount, 0);
    struct Frame {
        std::uint64_t object;
        BinaryList::Refs refs;
        std::uint64_t next;
        std::uint64_t nodes;
    };
    std::vector<Frame> path;

    // Depth-first over the object graph with memoised subtree sizes: each object is read once.
    auto enter = [&](std::uint64_t object) -> Problem {
        BinaryList::Refs refs;
        if (auto problem = list.refsOf(object, refs)) return problem;
        // The path holds the open containers, so size() + 1 is the level of this one; an empty
        // container counts as a level too.
        if (refs.container && path.size() + 1 > maxDepth) return "nested too deeply";
        if (refs.count == 0) {
            state[object] = Done;
            expanded[object] = 1;
            return std::nullopt;
        }
        state[object] = OnPath;
        path.push_back({object, refs, 0, 1});
        return std::nullopt;
    };
    // Saturating addition: totals stop at one above the limit, so repeated doubling cannot
    // overflow and an excess carries on into the containers above.
    auto add = [&](std::uint64_t& total, std::uint64_t nodes) {
        total = std::min(total + nodes, maxExpandedNodes + 1);
    };

    if (auto problem = enter(top)) return problem;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.refs.count) {
            std::uint64_t object = frame.object, nodes = frame.nodes;
            state[object] = Done;
            expanded[object] = nodes;
            path.pop_back();
            if (!path.empty()) add(path.back().nodes, nodes);
            continue;
        }
        std::uint64_t child = list.ref(frame.refs, frame.next++);
        switch (state[child]) {
            case OnPath:
                return "an object contains itself";
            case Done:
                add(frame.nodes, expanded[child]);
                break;
            case Unvisited: {
                if (auto problem = enter(child)) return problem;
                // enter may have grown path and left frame dangling, so the parent is reached
                // through path.back(). A scalar or empty container is finished at once and counted
                // here; another child is counted when it is popped.
                if (state[child] == Done) add(path.back().nodes, expanded[child]);
                break;
            }
        }
        if (!path.empty() && path.back().nodes > maxExpandedNodes) return "shared objects expand too far";
    }
    // A total that grows when a child is popped skips the test at the end of the loop; being
    // saturated, it carries up to the root and is caught here.
    if (expanded[top] > maxExpandedNodes) return "shared objects expand too far";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PropertyListValidator::checkXml(std::span<const std::uint8_t> bytes, std::size_t maxDepth) {
    // The view shares the caller's bytes and has an explicit length, so a NUL does not end it
    // early and the scan can find one.
    return checkXmlText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), maxDepth);
}

std::optional<std::string> PropertyListValidator::checkBinary(std::span<const std::uint8_t> bytes,
                                                              std::size_t maxDepth) {
    return checkBinaryBytes(bytes, maxDepth);
}

}  // namespace pf
