/*
 * Checks that KeyedArchiver and KeyedUnarchiver turn values and model objects into bytes and back,
 * and that bad bytes end in the right error. Some tests make a round trip and compare the result,
 * one pins the exact bytes, and others feed the reader archives that were cut, altered or built by
 * hand. The hand-built ones pass through forge(), which adds a matching header, length and
 * checksum, so that the reader gets as far as the body under test. The fixture registers the two
 * model classes first, since archives name classes as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/ValueTransformer.h"
#include "tests/support/TestSupport.h"

using pf::Value;

namespace {

struct Size2 {
    double width, height;
};

}  // namespace

// The encoding's name is chosen freely: the struct is Size2 in C++ but ArchiveSize in its
// encoding.
template <>
struct pf::StructEncoding<Size2> {
    static constexpr std::string_view value = "{ArchiveSize=dd}";
};

namespace {

using qvtest::code;

// The mask property lets layers refer to one another, which the sharing and cycle tests need. The
// stamp has no public setter of its own, so makeStamp() gives the tests a way to fill it and then
// see that unarchiving restores it.
class ArchivedLayer : public pf::Model {
    PF_CLASS(ArchivedLayer, pf::Model)
public:
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(float, opacity, Opacity, 1.0f)
    PF_PROPERTY(Size2, size, Size)
    PF_PROPERTY(std::shared_ptr<ArchivedLayer>, mask, Mask)
    PF_READONLY_PROPERTY(std::int64_t, stamp, Stamp)
    void makeStamp(std::int64_t s) { setStamp(s); }
};

// The extra field takes a Value of whatever type, so collections and shared objects can be placed
// inside a model without further classes.
class ArchivedProject : public pf::Model {
    PF_CLASS(ArchivedProject, pf::Model)
public:
    PF_PROPERTY(std::vector<std::shared_ptr<ArchivedLayer>>, layers, Layers)
    PF_PROPERTY(Value, extra, Extra)
};

// Bytes of an archive around a body written by hand, with the right length and checksum.
pf::Data forge(const std::vector<std::uint8_t>& body, std::uint16_t version = pf::KeyedArchiver::Version) {
    // The header is four signature bytes and then the version, low byte first.
    pf::Data out{'P', 'F', 'K', 'A', static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8)};
    std::uint64_t n = body.size();
    // The length goes out seven bits at a time, lowest first, with the top bit set while more
    // follow: 300 becomes 0xAC 0x02. The do loop makes an empty body still write one length byte,
    // 0.
    do {
        out.push_back(static_cast<std::uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
        n >>= 7;
    } while (n);
    out.insert(out.end(), body.begin(), body.end());
    // The checksum covers the header and the length as well as the body, so it must be computed
    // after all of them are in place and before its own four bytes, low byte first, are added.
    std::uint32_t sum = pf::detail::archive::crc32(out.data(), out.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return out;
}

// A new name as the archive introduces it: 0, its length, its bytes.
std::vector<std::uint8_t> name(const std::string& s) {
    // The length is written as a single byte, which is right only for names shorter than 128
    // bytes; beyond that the format's length takes a second byte.
    std::vector<std::uint8_t> b{0, static_cast<std::uint8_t>(s.size())};
    for (char c : s) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

// Equality that also holds number tags, and identity of objects where `shared` asks for it.
::testing::AssertionResult sameTagged(const Value& a, const Value& b) {
    // Comparing types first, at each level of the recursion, is what tells 1 from 1u or 1.0.
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << Value::typeName(a.type()) << " vs " << Value::typeName(b.type()) << " ("
                                             << a.description() << " / " << b.description() << ")";
    // Only arrays and dictionaries are walked element by element. Sets and objects go to the plain
    // comparison at the end, so number tags inside them are not looked at one by one.
    if (a.isArray()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "array sizes differ";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = sameTagged(a[i], b[i]); !r) return r;
        return ::testing::AssertionSuccess();
    }
    // With equal sizes, finding each key of one in the other is enough, and the order of entries
    // does not count.
    if (a.isDictionary()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "dictionary sizes differ";
        for (const auto& [k, v] : a.dictionary()) {
            const Value* o = b.dictionary().find(k);
            if (!o) return ::testing::AssertionFailure() << "missing key " << k.description();
            if (auto r = sameTagged(v, *o); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.description() << " != " << b.description();
}

// A failure is recorded here and a nil Value returned. For the case whose input is nil itself the
// comparison would still match, so it is these expectations that catch the failure.
Value roundTrip(const Value& v) {
    auto data = pf::KeyedArchiver::archivedData(v);
    EXPECT_TRUE(data.ok()) << data.error().debugDescription();
    if (!data) return Value();
    auto back = pf::KeyedUnarchiver::unarchive(*data);
    EXPECT_TRUE(back.ok()) << back.error().debugDescription();
    return back.ok() ? *back : Value();
}

// Everything except title and opacity is fixed, so two calls with the same arguments give objects
// that are equal but distinct, which the sharing test relies on.
std::shared_ptr<ArchivedLayer> layer(std::string title, float opacity) {
    auto l = std::make_shared<ArchivedLayer>();
    l->setTitle(std::move(title));
    l->setOpacity(opacity);
    l->setSize({640, 480.5});
    l->makeStamp(-42);
    return l;
}

class KeyedArchiveTest : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. Reading an archive that names an unregistered
    // class ends in UnknownClass.
    static void SetUpTestSuite() { pf::registerClasses<ArchivedLayer, ArchivedProject>(); }
};

// forge() uses the same crc32 function as it builds its archives, so a mistake in that function
// could cancel out in the other tests; this one compares it with an outside value.
TEST_F(KeyedArchiveTest, ChecksumIsTheStandardCrc32) {
    // The published check value of CRC-32/ISO-HDLC (zlib's crc32).
    const char* check = "123456789";
    EXPECT_EQ(pf::detail::archive::crc32(reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);
}

TEST_F(KeyedArchiveTest, ValuesComeBackWithTheirTypesAndTags) {
    pf::Data bytes{0, 1, 2, 255};
    // The array holding 1 in six forms fails if a number's tag is lost. The string with a zero
    // byte needs its explicit length of 10, or it would end after "nul". In the nested
    // dictionaries the key "a" occurs twice, so the second has to be resolved as a repeated name.
    // The last dictionary has keys that are not strings.
    std::vector<Value> cases{
        Value(),
        Value::null(),
        Value(true),
        Value(false),
        Value(0),
        Value(-1),
        Value(std::numeric_limits<long long>::min()),
        Value(std::numeric_limits<long long>::max()),
        Value(std::numeric_limits<unsigned long long>::max()),
        Value(1u),
        Value(0.1f),
        Value(-0.0),
        Value(std::numeric_limits<double>::infinity()),
        Value(1e-310),
        Value(""),
        Value(std::string("nul\0inside", 10)),
        Value("Grüße"),
        Value(pf::Date{-1.5e9}),
        Value(pf::Data{}),
        Value(bytes),
        Value::fromStruct(Size2{3, 4}),
        Value(pf::Array{}),
        Value(pf::Array{Value(1), Value(1u), Value(1.0f), Value(1.0), Value(true), Value("1")}),
        Value(pf::Set{Value(1), Value("a"), Value(pf::Array{Value(2)})}),
        Value(pf::Dictionary{{"a", Value(1)}, {"b", Value(pf::Dictionary{{"a", Value(2u)}})}}),
        Value(pf::Dictionary{{Value(3), Value("three")}, {Value(pf::Array{}), Value()}, {Value::null(), Value(1)}}),
    };
    for (const auto& v : cases) EXPECT_TRUE(sameTagged(roundTrip(v), v)) << v.description();

    // NaN survives bit for bit.
    Value nan = roundTrip(Value(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(nan.type(), Value::Type::Double);
    EXPECT_TRUE(std::isnan(nan.doubleValue()));
}

TEST_F(KeyedArchiveTest, TheFormatIsPinned) {
    // An array of a negative integer and a dictionary whose key repeats as a name: changing any
    // byte here changes stored data, which needs a new format version.
    auto data = pf::KeyedArchiver::archivedData(Value(
        pf::Array{Value(-2), Value(pf::Dictionary{{"k", Value(1u)}}), Value(pf::Dictionary{{"k", Value(2.5f)}})}));
    ASSERT_TRUE(data.ok());
    // Zigzag form folds the sign into the lowest bit, so that small negatives stay short: 1
    // becomes 2 and -2 becomes 3. After a name's tag, 0 introduces a new name and n + 1 refers to
    // name n, which is why the second "k" is written as 1. The float 2.5 is 0x40200000, stored low
    // byte first.
    std::vector<std::uint8_t> body{0x0C, 3,                                         // array of 3
                                   0x04, 3,                                         // -2 in zigzag form
                                   0x0E, 1, 0x09, 0, 1,    'k', 0x05, 1,            // {"k": 1u}, new name 0
                                   0x0E, 1, 0x09, 1, 0x06, 0,   0,    0x20, 0x40};  // {"k": 2.5f}, name 0 again
    // Comparing whole archives pins the header, length and checksum along with the body.
    EXPECT_EQ(*data, forge(body));
}

TEST_F(KeyedArchiveTest, ModelsComeBackEqualAndSharedObjectsStayShared) {
    auto shared = layer("shared", 0.5f);
    auto project = std::make_shared<ArchivedProject>();
    auto masked = layer("masked", 1);
    masked->setMask(shared);
    // The third layer has the same contents as the first but is another object. The reader must
    // not merge the two merely because they compare equal.
    project->setLayers({shared, masked, layer("shared", 0.5f)});
    project->setExtra(
        Value(pf::Dictionary{{Value(shared), Value("model as key")}, {"set", Value(pf::Set{Value(shared)})}}));

    auto data = pf::KeyedArchiver::archivedData(Value(project));
    ASSERT_TRUE(data.ok()) << data.error().debugDescription();
    auto back = pf::KeyedUnarchiver::unarchiveObject<ArchivedProject>(*data);
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    EXPECT_TRUE((*back)->isEqual(*project));
    const auto& layers = (*back)->layers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]->stamp(), -42);  // read-only field restored
    // One object archived in four places is one object again; an equal but distinct one is not.
    EXPECT_EQ(layers[1]->mask().get(), layers[0].get());
    EXPECT_NE(layers[2].get(), layers[0].get());
    EXPECT_TRUE(layers[2]->isEqual(*layers[0]));
    const auto& extra = (*back)->extra().dictionary();
    // This relies on entries keeping their order: the pair whose key is the shared layer was put
    // in first.
    EXPECT_EQ(extra.entries().front().first.asObject().get(), layers[0].get());
    EXPECT_EQ(extra.get(Value("set")).asSet()->members().front().asObject().get(), layers[0].get());

    // The root must be the kind asked for.
    auto wrong = pf::KeyedUnarchiver::unarchiveObject<ArchivedLayer>(*data);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().code(), code(pf::RuntimeErrorCode::WrongClass));
}

TEST_F(KeyedArchiveTest, CyclesAndObjectsThatAreNotModelsAreRefused) {
    auto self = layer("self", 1);
    self->setMask(self);
    auto a = layer("a", 1);
    auto b = layer("b", 1);
    a->setMask(b);
    b->setMask(a);
    // The cycles are an object that is its own mask, and a pair that mask each other and are
    // reached through an array. The transformer is an object but not a model, so it cannot be
    // archived at all.
    std::vector<std::pair<Value, long>> cases{
        {Value(self), code(pf::RuntimeErrorCode::ReferenceCycle)},
        {Value(pf::Array{Value(a)}), code(pf::RuntimeErrorCode::ReferenceCycle)},
        {Value(pf::ValueTransformer::make([](const Value& v) -> pf::Result<Value> { return v; })),
         code(pf::RuntimeErrorCode::NotSerializable)},
    };
    for (const auto& [value, expected] : cases) {
        auto data = pf::KeyedArchiver::archivedData(value);
        ASSERT_FALSE(data.ok());
        EXPECT_EQ(data.error().code(), expected) << data.error().debugDescription();
    }
    self->setMask(nullptr);  // let the test's own cycles go
    // Clearing one link is enough for the pair: b still holds a, but a no longer holds b, so the
    // reference counts can reach zero.
    a->setMask(nullptr);

    Value deep;
    // The loop includes MaxDepth itself, so the result is one array deeper than the limit.
    for (std::size_t i = 0; i <= pf::KeyedArchiver::MaxDepth; ++i) deep = Value(pf::Array{deep});
    EXPECT_FALSE(pf::KeyedArchiver::archivedData(deep).ok());
}

TEST_F(KeyedArchiveTest, EveryDamagedOrTruncatedArchiveIsAnError) {
    auto project = std::make_shared<ArchivedProject>();
    project->setLayers({layer("one", 0.25f), layer("two", 0.75f)});
    auto data = pf::KeyedArchiver::archivedData(Value(project));
    ASSERT_TRUE(data.ok());
    const pf::Data good = *data;

    // Starting from the empty archive, every shorter prefix must be reported as truncated and not
    // as damaged. The reader therefore has to notice missing bytes before it judges a checksum.
    for (std::size_t i = 0; i < good.size(); ++i) {
        pf::Data cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(i));
        auto r = pf::KeyedUnarchiver::unarchive(cut);
        ASSERT_FALSE(r.ok()) << "cut at " << i;
        EXPECT_EQ(r.error().code(), code(pf::RuntimeErrorCode::ArchiveTruncated)) << "cut at " << i;
    }
    // The three masks flip the lowest bit, the highest bit and all bits of one byte. Only failure
    // is required, because the code may depend on whether the byte belongs to the signature,
    // version, length, body or checksum.
    for (std::size_t i = 0; i < good.size(); ++i)
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            pf::Data bad = good;
            bad[i] ^= flip;
            auto r = pf::KeyedUnarchiver::unarchive(bad);
            EXPECT_FALSE(r.ok()) << "byte " << i << " flipped by " << int(flip);
        }
    // One byte too many counts as damage, not truncation, since nothing is missing.
    pf::Data longer = good;
    longer.push_back(0);
    auto r = pf::KeyedUnarchiver::unarchive(longer);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code(), code(pf::RuntimeErrorCode::ArchiveDamaged));
    // These two bytes are fewer than the header needs, yet the answer is damaged: they already
    // disagree with the signature, so more bytes could not help.
    auto text = pf::KeyedUnarchiver::unarchive(pf::Data{'{', '}'});
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().code(), code(pf::RuntimeErrorCode::ArchiveDamaged));
}

TEST_F(KeyedArchiveTest, UnknownVersionsAreRefusedBeforeAnythingElseIsRead) {
    for (std::uint16_t version : {0, 2, 0xFFFF}) {
        pf::Data other = forge({0x00}, version);
        // Seven bytes keep the signature, the version and the length but drop the body and
        // checksum. Without the early version check this would be reported as truncated.
        other.resize(7);  // whatever follows the version does not matter
        auto r = pf::KeyedUnarchiver::unarchive(other);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code(), code(pf::RuntimeErrorCode::ArchiveVersion)) << r.error().debugDescription();
        EXPECT_NE(r.error().localizedDescription().find(std::to_string(version)), std::string::npos);
    }
}

TEST_F(KeyedArchiveTest, ForgedContentsWithAGoodChecksumAreStillChecked) {
    auto cat = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    std::vector<std::uint8_t> nestedArrays;
    // This gives MaxDepth + 1 arrays of one element each, around one complete value, so the depth
    // is the only thing wrong with the body.
    for (std::size_t i = 0; i <= pf::KeyedArchiver::MaxDepth; ++i) nestedArrays.insert(nestedArrays.end(), {0x0C, 1});
    nestedArrays.push_back(0x00);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
        long expected;
    };
    const long damaged = code(pf::RuntimeErrorCode::ArchiveDamaged);
    // The huge count claims 2^63 - 1 elements with none behind it, so it must be refused before
    // room is made for them. The overlong number has nine bytes of seven bits, 63 in all, and a
    // tenth whose bit would be the 65th. In the last case the mask refers to object 0, the layer
    // whose own fields are still being read.
    std::vector<Case> cases{
        {"empty body", {}, damaged},
        {"unknown tag", {0x7F}, damaged},
        {"bytes after the root", {0x00, 0x00}, damaged},
        {"string longer than the bytes", {0x08, 5, 'a'}, damaged},
        {"huge count", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, damaged},
        {"number too long", {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, damaged},
        {"float cut short", {0x06, 0, 0}, damaged},
        {"name never introduced", {0x09, 3}, damaged},
        {"repeated key", cat({{0x0E, 2}, {0x04, 2, 0x00}, {0x04, 2, 0x00}}), damaged},
        {"repeated member", {0x0D, 2, 0x03, 0x03}, damaged},
        {"reference to nothing", {0x11, 0}, damaged},
        {"nested too deeply", nestedArrays, damaged},
        {"unknown class", cat({{0x10}, name("NoSuchModel"), {0}}), code(pf::RuntimeErrorCode::UnknownClass)},
        {"class that is not a model", cat({{0x10}, name("Object"), {0}}), code(pf::RuntimeErrorCode::WrongClass)},
        {"value that does not fit", cat({{0x10}, name("ArchivedLayer"), {1}, name("title"), {0x04, 2}}),
         code(pf::RuntimeErrorCode::InvalidValue)},
        {"object inside itself", cat({{0x10}, name("ArchivedLayer"), {1}, name("mask"), {0x11, 0}}),
         code(pf::RuntimeErrorCode::ReferenceCycle)},
    };
    for (const auto& c : cases) {
        auto r = pf::KeyedUnarchiver::unarchive(forge(c.body));
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().code(), c.expected) << c.what << ": " << r.error().debugDescription();
    }
}

TEST_F(KeyedArchiveTest, ArchivesThatWouldExpandFarBeyondTheirSizeAreRefused) {
    using pf::detail::archive::Tag;
    auto varint = [](std::vector<std::uint8_t>& b, std::uint64_t n) {
        // The cast keeps the low eight bits, so or-ing in 0x80 yields seven bits of the number and
        // the mark that more follow: 36000 is written as 0xA0 0x99 0x02.
        while (n >= 0x80) {
            b.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        b.push_back(static_cast<std::uint8_t>(n));
    };
    // An array whose first element introduces a long name and whose others refer to it in two
    // bytes each: about 73 KB that would read as tens of megabytes of strings.
    auto amplified = [&](std::size_t nameLength, std::size_t count) {
        std::vector<std::uint8_t> body{static_cast<std::uint8_t>(Tag::Array)};
        varint(body, count);
        body.push_back(static_cast<std::uint8_t>(Tag::NamedString));
        body.push_back(0);
        varint(body, nameLength);
        body.insert(body.end(), nameLength, 'n');
        // Counting starts at 1 because the element that introduced the name is already in the
        // body.
        for (std::size_t i = 1; i < count; ++i) {
            body.push_back(static_cast<std::uint8_t>(Tag::NamedString));
            body.push_back(1);
        }
        return forge(body);
    };
    // Some 73 KB would become 1024 * 36000 = 36,864,000 bytes of strings.
    auto refused = pf::KeyedUnarchiver::unarchive(amplified(1024, 36000));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), code(pf::RuntimeErrorCode::ArchiveDamaged));
    // A name over the cap is refused however it is used.
    auto longName = pf::KeyedUnarchiver::unarchive(amplified(pf::KeyedArchiver::MaxNameLength + 1, 1));
    ASSERT_FALSE(longName.ok());
    EXPECT_EQ(longName.error().code(), code(pf::RuntimeErrorCode::ArchiveDamaged));
    // Short names referred to many times, as dictionaries of repeated keys write them, still read.
    auto ordinary = pf::KeyedUnarchiver::unarchive(amplified(24, 36000));
    ASSERT_TRUE(ordinary.ok()) << ordinary.error().debugDescription();
    EXPECT_EQ(ordinary->size(), 36000u);

    // Many dictionaries sharing long keys, and a key too long to be a name, round-trip.
    pf::Array rows;
    const std::string longKey(2000, 'k');
    for (int i = 0; i < 2000; ++i)
        rows.push_back(Value(pf::Dictionary{{Value(std::string(200, 'a')), Value(i)}, {Value(longKey), Value(-i)}}));
    auto data = pf::KeyedArchiver::archivedData(Value(rows));
    ASSERT_TRUE(data.ok()) << data.error().debugDescription();
    auto back = pf::KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    EXPECT_EQ(*back, Value(rows));
}

// Records saved as dictionaries that share long keys: each key is written once and referred to
// after, and what the writer wrote reads back however often a key repeats, at the top level or in
// a model's field.
TEST_F(KeyedArchiveTest, DictionariesRepeatingLongKeysReadBack) {
    struct Case {
        std::size_t keyLength, keysPerDictionary, dictionaries;
    };
    // These sizes guard against a reader limit that is too strict for the writer's own output. In
    // the first case 20000 references to a 550-byte key stand for 11,000,000 bytes of keys, and in
    // the third 8000 rows of 4 keys stand for 17,600,000. The second uses the longest key that can
    // still be a name.
    for (const Case& c : {Case{550, 1, 20000}, Case{pf::KeyedArchiver::MaxNameLength, 1, 20000}, Case{550, 4, 8000}}) {
        SCOPED_TRACE(std::to_string(c.dictionaries) + " dictionaries of " + std::to_string(c.keysPerDictionary) +
                     " keys of " + std::to_string(c.keyLength) + " bytes");
        std::vector<Value> keys;
        // The keys agree in all but the last character, and that character is counted in
        // keyLength, so a key in the second case is exactly MaxNameLength bytes long.
        for (std::size_t k = 0; k < c.keysPerDictionary; ++k)
            keys.push_back(Value(std::string(c.keyLength - 1, 'k') + static_cast<char>('a' + k)));
        pf::Array rows;
        for (std::size_t i = 0; i < c.dictionaries; ++i) {
            pf::Dictionary row;
            // One-byte values, so that the keys' references make up most of the archive.
            for (std::size_t k = 0; k < keys.size(); ++k) row.set(keys[k], Value((i + k) % 3 == 0));
            rows.push_back(Value(std::move(row)));
        }
        auto data = pf::KeyedArchiver::archivedData(Value(rows));
        ASSERT_TRUE(data.ok()) << data.error().debugDescription();
        auto back = pf::KeyedUnarchiver::unarchive(*data);
        ASSERT_TRUE(back.ok()) << back.error().debugDescription() << " (" << data->size() << " bytes)";
        EXPECT_TRUE(sameTagged(*back, Value(rows)));

        // The same rows now go through a model's field, where the reader must allow as much
        // repetition as at the top level.
        auto project = std::make_shared<ArchivedProject>();
        project->setExtra(Value(rows));
        auto projectData = pf::KeyedArchiver::archivedData(Value(project));
        ASSERT_TRUE(projectData.ok()) << projectData.error().debugDescription();
        auto projectBack = pf::KeyedUnarchiver::unarchiveObject<ArchivedProject>(*projectData);
        ASSERT_TRUE(projectBack.ok()) << projectBack.error().debugDescription();
        EXPECT_EQ((*projectBack)->extra(), Value(rows));
    }
}

TEST_F(KeyedArchiveTest, FieldsTheClassNoLongerHasAreSkippedAndMissingOnesKeepTheirDefault) {
    // The object has two fields, and the one the class lacks comes first. Its value must still be
    // read to its end, or the reader would not find "title" at the right place.
    std::vector<std::uint8_t> body{0x10};
    for (const auto& part :
         {name("ArchivedLayer"), std::vector<std::uint8_t>{2}, name("retired"),
          std::vector<std::uint8_t>{0x08, 2, 'o', 'k'}, name("title"), std::vector<std::uint8_t>{0x08, 1, 't'}})
        body.insert(body.end(), part.begin(), part.end());
    auto r = pf::KeyedUnarchiver::unarchiveObject<ArchivedLayer>(forge(body));
    ASSERT_TRUE(r.ok()) << r.error().debugDescription();
    EXPECT_EQ((*r)->title(), "t");
    // The archive has no opacity field, so this is the default given in the property's
    // declaration.
    EXPECT_EQ((*r)->opacity(), 1.0f);
}

}  // namespace
