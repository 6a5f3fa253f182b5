/*
 * Checks the property list reader and writer in both formats by round trips, by damaged input and
 * by comparison with Python's plistlib. roundTrip writes and reads back a value in memory.
 * BinaryList assembles binary lists byte by byte, which allows cycles, dangling references and odd
 * keys that the writer would not produce. Failures are checked by their error code: values without
 * a form are refused on writing, and damaged bytes are reported as corrupt on reading.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Object.h"
#include "tests/platform/foundation/PythonReference.h"
#include "tests/support/TestSupport.h"

namespace {

using pf::Date;
using pf::PropertyList;
using pf::Value;
using Format = PropertyList::Format;
using T = Value::Type;

const Format formats[] = {Format::Xml, Format::Binary};
const char* formatName(Format f) {
    return f == Format::Xml ? "xml" : "binary";
}

// Reports a failed write or read as a test failure and then returns an empty Value, so the
// caller's comparison goes on without touching a missing result.
Value roundTrip(const Value& value, Format format) {
    auto bytes = PropertyList::write(value, format);
    // The message after the check is evaluated only when the check fails, so error() is not called
    // on a successful result.
    EXPECT_TRUE(bytes.ok()) << formatName(format) << ": " << bytes.error().debugDescription();
    if (!bytes) return Value();
    auto back = PropertyList::read(*bytes);
    EXPECT_TRUE(back.ok()) << formatName(format) << ": " << back.error().debugDescription();
    return back ? *back : Value();
}

using qvtest::code;

TEST(PropertyList, ValuesKeepTheirTypeThroughBothFormats) {
    struct Case {
        const char* name;
        Value value;
        // The type expected after reading, which can differ from the one written: 5u comes back as
        // Int and 0.1f as Double.
        T readBack;
    };
    // 2^63 is one more than the largest signed 64-bit integer, so it is the smallest value that
    // has to come back as UInt.
    const std::uint64_t aboveInt = std::uint64_t(1) << 63;
    const Case cases[] = {
        {"true", Value(true), T::Bool},
        {"false", Value(false), T::Bool},
        {"zero", Value(0), T::Int},
        {"negative", Value(-7), T::Int},
        {"int min", Value(std::numeric_limits<std::int64_t>::min()), T::Int},
        {"int max", Value(std::numeric_limits<std::int64_t>::max()), T::Int},
        {"small unsigned", Value(5u), T::Int},  // the formats carry no signedness
        {"unsigned above int", Value(aboveInt), T::UInt},
        {"unsigned max", Value(std::numeric_limits<std::uint64_t>::max()), T::UInt},
        {"integral double", Value(1.0), T::Double},
        {"double", Value(0.1), T::Double},
        {"tiny double", Value(-2.5e-300), T::Double},
        {"float", Value(0.1f), T::Double},
        {"empty string", Value(""), T::String},
        {"unicode string", Value("h\u00e9llo \U0001F600 <&> \u65e5\u672c"), T::String},
        {"control characters", Value("tab\tline\r\nend"), T::String},
        {"data", Value(pf::Data{0, 1, 0x7f, 0xff}), T::Data},
        {"empty data", Value(pf::Data{}), T::Data},
        {"whole-second date", Value(Date{1700000000.0}), T::Date},
        {"empty array", Value(pf::Array{}), T::Array},
        {"empty dictionary", Value(pf::Dictionary{}), T::Dictionary},
    };
    for (Format format : formats) {
        for (const auto& c : cases) {
            // Binary lists need a container at the root; wrap every case the same way.
            Value back = roundTrip(Value(pf::Array{c.value}), format)[0];
            // The type needs a check of its own: 5u equals the Int 5 that is read back, so the
            // comparison of values does not show which type came out.
            EXPECT_EQ(back.type(), c.readBack) << formatName(format) << " " << c.name;
            EXPECT_EQ(back, c.value) << formatName(format) << " " << c.name << ": " << back.description();
        }
    }
    // A Float widens to a Double of exactly its value.
    EXPECT_EQ(roundTrip(Value(pf::Array{Value(0.1f)}), Format::Xml)[0].doubleValue(), static_cast<double>(0.1f));
}

TEST(PropertyList, DictionariesKeepTheirOrderAndNesting) {
    // The keys are not in alphabetical order at either level, so a writer that sorted them would
    // turn zulu, alpha, mike into alpha, mike, zulu and fail.
    pf::Dictionary inner{{"zulu", 1}, {"alpha", Value(pf::Array{Value("x"), Value(2.5)})}, {"mike", true}};
    pf::Dictionary outer{{"z", Value(inner)}, {"b", Value("second")}, {"\u00e9t\u00e9", 3}};
    for (Format format : formats) {
        Value back = roundTrip(Value(outer), format);
        // Compares the canonical text of both values, which is also the form used for the
        // comparison with Python below.
        EXPECT_EQ(qvtest::canonical(back), qvtest::canonical(Value(outer))) << formatName(format);
    }
}

TEST(PropertyList, DatesKeepSecondsInXmlAndMicrosecondsInBinary) {
    struct Case {
        double secondsSince1970;
        double xml;  // whole seconds, rounded down
    };
    // The start of 2001 in UTC, counted in seconds since 1970. The cases lie around it because the
    // range of dates is centred there.
    const double ref = Date::ReferenceDateOffset;
    const Case cases[] = {
        {ref, ref},
        {ref + 12345.25, ref + 12345},
        {ref - 12345.5, ref - 12346},  // before 2001: the fraction counts backwards
        {ref - 1.0, ref - 1.0},
        {0.0, 0.0},  // 1970
        {ref + 2147483647.0, ref + 2147483647.0},
        {ref - 2147483647.0, ref - 2147483647.0},
    };
    for (const auto& c : cases) {
        Value date(Date{c.secondsSince1970});
        // Binary must give back the very same date, fraction included, while XML gives the whole
        // second below it: ref - 12345.5 becomes ref - 12346, not ref - 12345.
        EXPECT_EQ(roundTrip(Value(pf::Array{date}), Format::Binary)[0], date) << std::fixed << c.secondsSince1970;
        EXPECT_EQ(roundTrip(Value(pf::Array{date}), Format::Xml)[0], Value(Date{c.xml}))
            << std::fixed << c.secondsSince1970;
    }
    // Outside 2^31 seconds around 2001 there is no form: refused rather than wrapped.
    for (double outside : {ref + 2147483648.0, ref - 2147483649.0, 1e300}) {
        // The limit holds for both formats, although a binary list stores a date as a double and
        // could hold larger ones.
        for (Format format : formats) {
            auto written = PropertyList::write(Value(pf::Array{Value(Date{outside})}), format);
            // Stops the test here if the write succeeds, because the next line reads error().
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().code(), code(pf::FoundationErrorCode::PropertyListUnsupportedValue));
        }
    }
}

// An object with no property list form, used only for the refusal below.
struct UnlistableObject : pf::Object {};

TEST(PropertyList, ValuesWithoutAFormAreRefused) {
    struct Case {
        const char* name;
        Value value;
    };
    // The string with a NUL is given its length of 3, since construction from the bare literal
    // would stop after "a". The last case puts the null inside an array inside a dictionary, so
    // the check has to reach nested values.
    const Case cases[] = {
        {"nil", Value()},
        {"null", Value::null()},
        {"object", Value(std::make_shared<UnlistableObject>())},
        {"struct", Value::fromStructBytes("{P=dd}", std::string(16, '\0'))},
        {"invalid UTF-8", Value(std::string("bad\xff"))},
        {"NUL in a string", Value(std::string("a\0b", 3))},
        {"number key", Value(pf::Dictionary{{Value(1), Value(2)}})},
        {"nested null", Value(pf::Dictionary{{"a", Value(pf::Array{Value(1), Value::null()})}})},
    };
    for (Format format : formats) {
        for (const auto& c : cases) {
            // Wrapped in an array, so that a binary write cannot be refused merely for having a
            // scalar at its root.
            auto written = PropertyList::write(Value(pf::Array{c.value}), format);
            ASSERT_FALSE(written.ok()) << formatName(format) << " " << c.name;
            EXPECT_EQ(written.error().code(), code(pf::FoundationErrorCode::PropertyListUnsupportedValue)) << c.name;
        }
    }
    // A scalar can be the root of an XML list, not of a binary one.
    EXPECT_EQ(roundTrip(Value(42), Format::Xml), Value(42));
    EXPECT_FALSE(PropertyList::write(Value(42), Format::Binary).ok());
}

// Builds binary lists object by object, with 2-byte references and offsets.
class BinaryList {
public:
    // Returns the object's number, which is what references use. The first object is 0, and an
    // object may refer to numbers that are added later, or to itself.
    std::size_t add(std::vector<std::uint8_t> object) {
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }
    std::size_t array(const std::vector<std::size_t>& refs) {
        std::vector<std::uint8_t> o;
        // A count up to 14 fits in the low half of the marker byte, so three references give 0xA3.
        // The value 15 there means that the count follows as an integer object, here 0x11 with two
        // bytes: 300 references start with AF 11 01 2C.
        if (refs.size() < 15) {
            o.push_back(static_cast<std::uint8_t>(0xA0 | refs.size()));
        } else {
            o = {0xAF, 0x11, static_cast<std::uint8_t>(refs.size() >> 8), static_cast<std::uint8_t>(refs.size())};
        }
        // References are written high byte first: 300 becomes 01 2C.
        for (auto r : refs) {
            o.push_back(static_cast<std::uint8_t>(r >> 8));
            o.push_back(static_cast<std::uint8_t>(r));
        }
        return add(o);
    }
    // Lays out the header, the objects in the order added, the offset table and the 32-byte
    // trailer. Nothing is checked, so the malformed lists below come out exactly as described to
    // it.
    pf::Data build(std::size_t top) const {
        pf::Data out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<std::size_t> offsets;
        for (const auto& o : objects_) {
            // Taken before the object is appended, so it is the position of the object's marker
            // byte. The first is 8, right after the header.
            offsets.push_back(out.size());
            out.insert(out.end(), o.begin(), o.end());
        }
        std::size_t table = out.size();
        // Every object lies before the table, so if the table's position fits in two bytes, all
        // offsets do.
        const unsigned offsetSize = table > 0xFFFF ? 4 : 2;
        for (auto off : offsets)
            for (unsigned b = offsetSize; b-- > 0;) out.push_back(static_cast<std::uint8_t>(off >> (8 * b)));
        // The first six bytes stay zero. Byte 6 holds the size of an offset and byte 7 the size of
        // a reference, followed by three 8-byte numbers: object count, root object and position of
        // the offset table.
        std::uint8_t trailer[32] = {};
        trailer[6] = static_cast<std::uint8_t>(offsetSize);
        trailer[7] = 2;
        for (int b = 0; b < 8; ++b) {
            // The shift runs from 56 down to 0, which puts the highest byte first.
            trailer[8 + b] = static_cast<std::uint8_t>(std::uint64_t(objects_.size()) >> (56 - 8 * b));
            trailer[16 + b] = static_cast<std::uint8_t>(std::uint64_t(top) >> (56 - 8 * b));
            trailer[24 + b] = static_cast<std::uint8_t>(std::uint64_t(table) >> (56 - 8 * b));
        }
        out.insert(out.end(), trailer, trailer + 32);
        return out;
    }

private:
    // The index here is the object's number, so objects are only ever appended.
    std::vector<std::vector<std::uint8_t>> objects_;
};

// A chain of `depth` arrays, each holding the next, the innermost empty.
pf::Data binaryNesting(std::size_t depth) {
    BinaryList list;
    // Object i refers to i + 1, which the next turn adds. For a depth of 3 the objects are A1 00
    // 01, A1 00 02 and A0.
    for (std::size_t i = 0; i < depth; ++i)
        list.array(i + 1 < depth ? std::vector<std::size_t>{i + 1} : std::vector<std::size_t>{});
    return list.build(0);
}

std::string xmlNesting(std::size_t depth) {
    // The plist element does not count as a level: a depth of 2 gives two arrays inside it.
    std::string s = "<plist>";
    for (std::size_t i = 0; i < depth; ++i) s += "<array>";
    for (std::size_t i = 0; i < depth; ++i) s += "</array>";
    return s + "</plist>";
}

TEST(PropertyList, NestingIsBoundedOnReadAndWrite) {
    // The limit itself is still accepted and one level more is refused, in both formats.
    const std::size_t limit = PropertyList::MaxDepth;
    EXPECT_TRUE(PropertyList::read(xmlNesting(limit)).ok());
    EXPECT_TRUE(PropertyList::read(binaryNesting(limit)).ok());
    EXPECT_FALSE(PropertyList::read(xmlNesting(limit + 1)).ok());
    EXPECT_FALSE(PropertyList::read(binaryNesting(limit + 1)).ok());
    // Far beyond what libplist's recursion survives.
    EXPECT_FALSE(PropertyList::read(xmlNesting(1'000'000)).ok());
    EXPECT_FALSE(PropertyList::read(binaryNesting(200'000)).ok());

    // An empty array is already one level, so the loop starts at 1 and ends with exactly limit
    // levels. Wrapping it once more goes over.
    Value deep(pf::Array{});
    for (std::size_t i = 1; i < limit; ++i) deep = Value(pf::Array{deep});
    EXPECT_TRUE(PropertyList::write(deep, Format::Binary).ok());
    EXPECT_FALSE(PropertyList::write(Value(pf::Array{deep}), Format::Binary).ok());
}

TEST(PropertyList, MalformedXmlIsAnError) {
    // Some cases sit just past a boundary: 18446744073709551616 is 2^64, and -9223372036854775809
    // is one below the smallest signed 64-bit integer. 2001 had no 29 February, and the year 2200
    // is more than 2^31 seconds after 2001. YWJ is a base64 group of three characters without its
    // padding.
    const char* cases[] = {
        "",
        "not a property list",
        "<plist><array><string>a</string></plist>",
        "<plist><array></dict></plist>",
        "<plist><string>a</string></plist>trailing",
        "leading<plist><string>a</string></plist>",
        "<plist><string>a</string></plist><plist/>",
        "<!-- only a comment -->",
        "<plist><integer>abc</integer></plist>",
        "<plist><integer>12abc</integer></plist>",
        "<plist><integer>010</integer></plist>",  // libplist would read octal
        "<plist><integer>18446744073709551616</integer></plist>",
        "<plist><integer>-9223372036854775809</integer></plist>",
        "<plist><integer/></plist>",
        "<plist><real>1,5</real></plist>",
        "<plist><real>1.5e</real></plist>",
        "<plist><date>2001-13-01T00:00:00Z</date></plist>",
        "<plist><date>2001-02-29T00:00:00Z</date></plist>",
        "<plist><date>2001-01-01T00:00:00+01:00</date></plist>",
        "<plist><date>2200-01-01T00:00:00Z</date></plist>",
        "<plist><date>2020</date></plist>",
        "<plist><data>YWJ</data></plist>",
        "<plist><data>!!!!</data></plist>",
        "<plist><dict><string>a</string></dict></plist>",
        "<plist><string>&undefined;</string></plist>",
        "<!DOCTYPE plist [ <!ENTITY e \"x\"> ]><plist><string>&e;</string></plist>",
        "<plist><integer><!-- hidden -->1</integer></plist>",
        "<plist><array x='>'></array></plist>",
        "<plist><dict><key>k</key><uid>1</uid></dict></plist>",
    };
    // XML holds no NUL character, and libplist aborts the process on one in a key or a string it hands out.
    const std::string nulInKey("<plist><dict><key>a\0b</key><true/></dict></plist>", 49);
    EXPECT_FALSE(PropertyList::read(nulInKey).ok());
    // The lengths 49 and 64 count the whole literals. Without them the strings would end at the
    // NUL and be refused for being cut short, not for the NUL.
    const std::string nulInString("<plist><dict><key>a</key><string>(4,\0 4)</string></dict></plist>", 64);
    EXPECT_FALSE(PropertyList::read(nulInString).ok());
    for (const char* text : cases) {
        auto value = PropertyList::read(text);
        // The value is described only if the check fails, which is when there is one.
        EXPECT_FALSE(value.ok()) << text << " read as " << value->description();
        if (!value) {
            EXPECT_EQ(value.error().code(), code(pf::FoundationErrorCode::PropertyListCorrupt)) << text;
        }
    }
    // What the checks let through still reads as written.
    struct Good {
        const char* text;
        Value value;
    };
    // These are close neighbours of refused cases: the largest unsigned integer, one below 2^64;
    // hexadecimal, where a leading zero in 010 is refused; and base64 broken up by white space,
    // which still reads as "abcd". The markup inside the comment and the CDATA section must not be
    // taken for elements.
    const Good good[] = {
        {"<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><integer> -42 </integer></plist>\n", Value(-42)},
        {"<plist><integer>0x1F</integer></plist>", Value(31)},
        {"<plist><integer>18446744073709551615</integer></plist>", Value(std::numeric_limits<std::uint64_t>::max())},
        {"<plist><real>-infinity</real></plist>", Value(-std::numeric_limits<double>::infinity())},
        {"<plist><!-- <array> --><string><![CDATA[a<b>]]></string></plist>", Value("a<b>")},
        {"<plist><data>YW Jj\nZA==</data></plist>", Value(pf::Data{'a', 'b', 'c', 'd'})},
        {"<plist><date>2001-01-01T00:00:01Z</date></plist>", Value(Date{Date::ReferenceDateOffset + 1})},
    };
    for (const auto& g : good) {
        auto value = PropertyList::read(g.text);
        ASSERT_TRUE(value.ok()) << g.text << ": " << value.error().debugDescription();
        EXPECT_EQ(*value, g.value) << g.text;
    }
}

TEST(PropertyList, MalformedBinaryIsAnError) {
    // A correct list from the writer; the three copies below each damage one thing in it.
    auto valid = *PropertyList::write(Value(pf::Array{Value("a"), Value(1)}), Format::Binary);
    auto truncated = valid;
    // The trailer is found by counting 32 bytes from the end, so one lost byte shifts each of its
    // fields.
    truncated.pop_back();
    auto badVersion = valid;
    // Byte 7 is the last digit of the version, so the header now reads bplist01.
    badVersion[7] = '1';
    auto offsetOutside = valid;
    // The last byte of the trailer is the lowest byte of the table's position. 0xF0 makes it 240,
    // which is beyond the end of this short list.
    offsetOutside[offsetOutside.size() - 1] = 0xF0;  // offset table past the trailer

    BinaryList self;
    // The array is object 0 and refers to object 0, so following the reference never ends.
    self.array({0});  // an array that holds itself
    BinaryList dangling;
    dangling.array({7});  // a reference to an object that does not exist
    // Each array holds the next one twice: 64 objects that libplist would expand to 2^64 nodes.
    BinaryList shared;
    // Object i is reached along 2^i paths, so the last one alone would be expanded 2^63 times.
    // There is no cycle here, and a check for cycles alone would let the list through.
    for (std::size_t i = 0; i < 64; ++i)
        shared.array(i < 63 ? std::vector<std::size_t>{i + 1, i + 1} : std::vector<std::size_t>{});
    BinaryList uid;
    uid.array({1});
    // 0x80 marks a UID with one byte, here the value 1. The format defines it for keyed archives,
    // and the reader refuses it.
    uid.add({0x80, 0x01});
    // libplist aborts the process when it hands out such a key.
    BinaryList nulKey;
    // 0xD1 is a dictionary with one pair: first the reference to the key, object 1, then the one
    // to the value, object 2.
    nulKey.add({0xD1, 0x00, 0x01, 0x00, 0x02});
    // 0x53 is an ASCII string of three characters, the middle one NUL.
    nulKey.add({0x53, 'a', 0, 'b'});
    nulKey.add({0x10, 0x01});
    BinaryList numberKey;
    // Key and value both refer to object 1, the integer 1, so the key is not a string.
    numberKey.add({0xD1, 0x00, 0x01, 0x00, 0x01});
    numberKey.add({0x10, 0x01});

    struct Case {
        const char* name;
        pf::Data bytes;
    };
    const Case cases[] = {
        {"header only", pf::Data{'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
        {"truncated", truncated},
        {"unknown version", badVersion},
        {"offset table outside", offsetOutside},
        {"cycle", self.build(0)},
        {"dangling reference", dangling.build(0)},
        {"shared expansion", shared.build(0)},
        {"keyed-archive uid", uid.build(0)},
        {"NUL in a key", nulKey.build(0)},
        {"number as a key", numberKey.build(0)},
    };
    for (const auto& c : cases) {
        auto value = PropertyList::read(c.bytes);
        EXPECT_FALSE(value.ok()) << c.name << " read as " << value->description();
        if (!value) {
            EXPECT_EQ(value.error().code(), code(pf::FoundationErrorCode::PropertyListCorrupt)) << c.name;
        }
    }
    // Sharing scalars, as every writer does, is fine.
    BinaryList scalars;
    // Three references to one string. Repeating a scalar does not multiply anything below it,
    // unlike the nested arrays above, so this must read as three equal elements.
    scalars.array({1, 1, 1});
    scalars.add({0x51, 'a'});
    auto value = PropertyList::read(scalars.build(0));
    ASSERT_TRUE(value.ok()) << value.error().debugDescription();
    EXPECT_EQ(*value, Value(pf::Array{Value("a"), Value("a"), Value("a")}));
}

TEST(PropertyList, FilesAreReadAndWrittenWithErrorsNamingThePath) {
    qvtest::TemporaryDirectory dir;
    auto path = dir.path() / "model.plist";
    Value model(pf::Dictionary{{"name", "Crop"}, {"version", 3}});
    for (Format format : formats) {
        // Both formats go to the same path, so the second write has to replace the first file, and
        // readFile has to tell the format from the content.
        ASSERT_TRUE(PropertyList::writeFile(model, path, format).ok());
        auto back = PropertyList::readFile(path);
        ASSERT_TRUE(back.ok()) << back.error().debugDescription();
        EXPECT_EQ(*back, model);
    }
    auto missing = PropertyList::readFile(dir.path() / "missing.plist");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code(), code(pf::FoundationErrorCode::FileNotFound));

    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << "<plist><dict><key>name</key>";
    auto damaged = PropertyList::readFile(path);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error().code(), code(pf::FoundationErrorCode::PropertyListCorrupt));
    // The error carries the path along with the code, so a caller can say which file was damaged.
    EXPECT_EQ(damaged.error().userInfo()[pf::FilePathErrorKey], Value(path.string()));
}

// Python's plistlib reads what we write and writes what we read, type by type.
TEST(PropertyList, AgreesWithPythonPlistlib) {
    qvtest::TemporaryDirectory dir;
    const double ref = Date::ReferenceDateOffset;
    Value ours(pf::Dictionary{
        {"zeta", Value(-5)},
        {"alpha", Value(std::numeric_limits<std::uint64_t>::max())},
        {"real", Value(1.0)},
        {"flags", Value(pf::Array{Value(true), Value(false)})},
        {"text", Value("\u00e9\U0001F600")},
        {"markup", Value("a < b & \"c\"")},
        {"bytes", Value(pf::Data{0, 0xff})},
        {"when", Value(Date{ref + 86400.5})},
        {"nested", Value(pf::Dictionary{{"b", 1}, {"a", 2}})},
    });
    // First direction: we write, Python reads, and the canonical texts of both sides must match.
    for (Format format : formats) {
        auto file = dir.path() / (std::string("ours.") + formatName(format));
        ASSERT_TRUE(PropertyList::writeFile(ours, file, format).ok());
        // XML keeps the date's whole second only.
        Value expected = ours;
        // The date was given half a second past 86400, and the XML form drops that half.
        if (format == Format::Xml) expected.mutableDictionary().set("when", Value(Date{ref + 86400}));
        EXPECT_EQ(qvtest::pythonRead("plist", file), qvtest::canonical(expected)) << formatName(format);
    }

    // The other direction starts from a Python expression. The doubled backslashes leave the
    // escapes for Python to decode, and __import__ supplies datetime without an import statement.
    // The three equal strings in 'same' can be stored as one shared object in a binary list.
    const std::string literal =
        "{'z': -9223372036854775808, 'big': 18446744073709551615, 'r': 0.5, 'i': 3, 'yes': True, "
        "'s': '\\u00e9\\U0001F600', 'd': b'\\x00\\x01', 'empty': [], 'same': ['x', 'x', 'x'], "
        "'t': __import__('datetime').datetime(2020, 5, 17, 10, 30, 15, 250000), 'o': {'k2': 1.5, 'k1': 'v'}}";
    // Computed once from the literal itself, not from a file, so it keeps the fraction of the
    // second.
    std::string expected = qvtest::pythonCanonical(literal);
    for (const char* format : {"xml", "binary"}) {
        auto file = dir.path() / (std::string("python.") + format);
        qvtest::pythonWrite(format, literal, file);
        auto value = PropertyList::readFile(file);
        ASSERT_TRUE(value.ok()) << value.error().debugDescription();
        std::string ourText = qvtest::canonical(*value);
        if (std::string(format) == "xml") {
            // plistlib's XML writer drops the fraction of the second as well.
            std::string full = "date:1589711415.250000", whole = "date:1589711415.000000";
            auto at = expected.find(full);
            // Guards the replacement below, which would throw if the date's text were not found.
            ASSERT_NE(at, std::string::npos);
            // Replaces the date in a copy, because the binary pass that follows still needs the
            // full text.
            EXPECT_EQ(ourText, std::string(expected).replace(at, full.size(), whole)) << format;
        } else {
            EXPECT_EQ(ourText, expected) << format;
        }
    }
}

}  // namespace
