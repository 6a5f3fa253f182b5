/*
 * Turns archive bytes back into a Value in two stages. unarchive checks magic, version, length and
 * checksum before a single body byte is interpreted; then one Reader goes through the body once,
 * front to back, recursing through value() for containers and models. Names and models are
 * numbered in the order they are read and later bytes refer back to those numbers, so the reader
 * can't skip or reorder any part. A memory budget derived from the body's length and a depth limit
 * bound what a small archive can ask for. A failure at any level goes up as an error and ends the
 * read.
 */
#include "platform/runtime/KeyedUnarchiver.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/RuntimeError.h"

namespace pf {

namespace {

using detail::archive::crc32;
using detail::archive::Magic;
using detail::archive::Tag;

// The body's length follows these six bytes as a varint, so the body itself has no fixed start.
constexpr std::size_t HeaderSize = 6;  // magic and version
constexpr std::size_t ChecksumSize = 4;

// A recursive reader over one body. p_ only moves forward, except for one step back to report an
// unknown tag. One instance serves one archive, as the tables, the budget and the depth belong to
// a single read.
class Reader {
public:
    // `offset` is where the body starts in the archive, for messages.
    Reader(const std::uint8_t* begin, const std::uint8_t* end, std::size_t offset)
        : start_(begin),
          p_(begin),
          end_(end),
          offset_(offset),
          budget_(static_cast<std::size_t>(end - begin) * KeyedArchiver::MaterialisedPerByte +
                  KeyedArchiver::MaterialisedBase) {}

    // The body holds exactly one value. The outer length and checksum can be right and the value
    // still end early, so leftover bytes are checked here.
    Result<Value> root() {
        auto v = value();
        if (!v) return v;
        if (p_ != end_) return damaged("bytes after the archived value");
        return v;
    }

private:
    // Positions count from the start of the whole archive: with a body starting at byte 7 and p_
    // three bytes into it, the message says byte 10.
    Error damaged(const std::string& why) const {
        return runtimeError(RuntimeErrorCode::ArchiveDamaged,
                            "Damaged archive at byte " + std::to_string(offset_ + (p_ - start_)) + ": " + why);
    }
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    // Counts bytes that reading makes against the budget; false once it is spent.
    bool charge(std::size_t bytes) {
        // Comparing before subtracting keeps the unsigned budget from wrapping round to a huge
        // number.
        if (bytes > budget_) return false;
        budget_ -= bytes;
        return true;
    }
    Error overBudget() const { return damaged("the values take far more memory than the archive's size allows"); }

    // Seven bits a byte, lowest group first, with the top bit set on all but the last byte. The
    // bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
    Result<std::uint64_t> varint() {
        std::uint64_t n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) return damaged("a number runs past the end");
            std::uint8_t b = *p_++;
            // Nine bytes have filled bits 0 to 62, so the tenth may bring only bit 63. This also
            // refuses a continuation bit there.
            if (shift == 63 && b > 1) return damaged("a number too large");
            n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return n;
        }
        return damaged("a number too long");
    }
    // A count of elements each taking at least `minimumBytes`, checked against the bytes left.
    Result<std::size_t> count(std::size_t minimumBytes) {
        auto n = varint();
        if (!n) return n.error();
        // Dividing the bytes left avoids the overflow that multiplying a hostile count could
        // cause: with 10 bytes left and 2 per element, 5 passes and 6 fails. It also means that
        // the count fits std::size_t and that callers may reserve by it.
        if (*n > left() / minimumBytes) return damaged("a count of " + std::to_string(*n) + " beyond the bytes left");
        return static_cast<std::size_t>(*n);
    }
    // The view points into the archive's own bytes and copies nothing, so it is valid only while
    // the caller's buffer is.
    Result<std::string_view> counted() {
        auto n = count(1);
        if (!n) return n.error();
        std::string_view b(reinterpret_cast<const char*>(p_), *n);
        p_ += *n;
        return b;
    }
    template <class U>
    Result<U> fixed() {
        if (left() < sizeof(U)) return damaged("a number runs past the end");
        U bits = 0;
        // The lowest byte comes first whatever the machine's own order: 00 00 80 3F gives
        // 0x3F800000, which is 1.0 as a float.
        for (std::size_t i = 0; i < sizeof(U); ++i) bits |= static_cast<U>(p_[i]) << (8 * i);
        p_ += sizeof(U);
        return bits;
    }
    // The number of a name in the table, reading it into the table when it is new.
    Result<std::size_t> nameNumber() {
        auto n = varint();
        if (!n) return n.error();
        // Zero introduces a new name, spelled out right here; any other number is an index plus
        // one. With two names known, 2 means names_[1], 0 appends names_[2], and 3 is an error
        // until that has happened.
        if (*n == 0) {
            auto b = counted();
            if (!b) return b.error();
            if (b->size() > KeyedArchiver::MaxNameLength)
                return damaged("a name of " + std::to_string(b->size()) + " bytes");
            names_.emplace_back(*b);
            return names_.size() - 1;
        }
        if (*n > names_.size()) return damaged("a name that was never introduced");
        return static_cast<std::size_t>(*n - 1);
    }
    // The pointer stays good while later names are appended, which object() relies on: it holds
    // the class name while reading all the fields.
    Result<const std::string*> name() {
        auto n = nameNumber();
        if (!n) return n.error();
        return &names_[*n];
    }

    // Reads the value at p_, a tag byte and then what the tag calls for. Each value is charged its
    // own size first, so even one-byte tags such as Nil use up budget.
    Result<Value> value() {
        if (p_ == end_) return damaged("a value runs past the end");
        if (!charge(sizeof(Value))) return overBudget();
        const std::uint8_t t = *p_++;
        switch (static_cast<Tag>(t)) {
            case Tag::Nil:
                return Value();
            case Tag::Null:
                return Value::null();
            case Tag::False:
                return Value(false);
            case Tag::True:
                return Value(true);
            case Tag::SignedInteger: {
                auto z = varint();
                if (!z) return z.error();
                // Zigzag decoding, which keeps small negative numbers short: 0, 1, 2, 3 become 0,
                // -1, 1, -2. For 3, the shift gives 1 and the low bit gives a mask of all ones,
                // and 1 xor all ones is -2.
                return Value(static_cast<long long>((*z >> 1) ^ (~(*z & 1) + 1)));
            }
            case Tag::UnsignedInteger: {
                auto n = varint();
                if (!n) return n.error();
                return Value(static_cast<unsigned long long>(*n));
            }
            case Tag::Float: {
                auto bits = fixed<std::uint32_t>();
                if (!bits) return bits.error();
                return Value(std::bit_cast<float>(*bits));
            }
            case Tag::Double: {
                auto bits = fixed<std::uint64_t>();
                if (!bits) return bits.error();
                return Value(std::bit_cast<double>(*bits));
            }
            case Tag::String: {
                auto b = counted();
                if (!b) return b.error();
                if (!charge(b->size())) return overBudget();
                return Value(*b);
            }
            case Tag::NamedString: {
                auto n = name();
                if (!n) return n.error();
                // The reference may be two bytes long and the name far longer, so the charge is
                // the name's length and not the bytes read.
                if (!charge((*n)->size())) return overBudget();
                return Value(**n);
            }
            case Tag::Date: {
                auto bits = fixed<std::uint64_t>();
                if (!bits) return bits.error();
                return Value(pf::Date{std::bit_cast<double>(*bits)});
            }
            case Tag::Data: {
                auto b = counted();
                if (!b) return b.error();
                if (!charge(b->size())) return overBudget();
                return Value(pf::Data(b->begin(), b->end()));
            }
            case Tag::Struct: {
                auto encoding = name();
                if (!encoding) return encoding.error();
                auto b = counted();
                if (!b) return b.error();
                if (!charge((*encoding)->size() + b->size())) return overBudget();
                return Value::fromStructBytes(**encoding, std::string(*b));
            }
            case Tag::Array:
                // Containers and models go through nested(), as they are the values that can hold
                // others and so deepen the recursion.
                return nested([&] { return array(); });
            case Tag::Set:
                return nested([&] { return set(); });
            case Tag::Dictionary:
                return nested([&] { return dictionary(); });
            case Tag::Object:
                return nested([&] { return object(); });
            case Tag::ObjectReference: {
                auto n = varint();
                if (!n) return n.error();
                // Models are numbered from 0 in the order their reading began, so only numbers
                // already in objects_ can be meant.
                if (*n >= objects_.size()) return damaged("a reference to an object that does not come before it");
                const auto& entry = objects_[static_cast<std::size_t>(*n)];
                // A model enters objects_ before its fields are read, so an incomplete entry means
                // that this reference lies inside that model itself. Handing it out would expose a
                // model whose didLoad has not run and let shared pointers form a ring.
                if (!entry.complete)
                    return runtimeError(RuntimeErrorCode::ReferenceCycle,
                                        "A model of class " + entry.model->className() + " refers back to itself");
                return Value(entry.model);
            }
            default:
                // Steps back so that the message gives the position of the tag and not of the byte
                // after it.
                --p_;
                return damaged("unknown tag " + std::to_string(t));
        }
    }

    template <class F>
    Result<Value> nested(F read) {
        // Bounds the recursion and with it the call stack: at most MaxDepth containers and models
        // can be open at once.
        if (depth_ >= KeyedArchiver::MaxDepth) return damaged("values nested too deeply");
        ++depth_;
        Result<Value> v = read();
        --depth_;
        return v;
    }

    Result<Value> array() {
        // An element takes at least its tag byte, so the reserve below can't exceed the bytes
        // left.
        auto n = count(1);
        if (!n) return n.error();
        pf::Array a;
        a.reserve(*n);
        for (std::size_t i = 0; i < *n; ++i) {
            auto e = value();
            if (!e) return e;
            a.push_back(std::move(e).value());
        }
        return Value(std::move(a));
    }

    Result<Value> set() {
        auto n = count(1);
        if (!n) return n.error();
        pf::Set s;
        // The index cost of all members is charged before the first is read; the members' own
        // sizes are charged by value().
        if (!charge(*n * IndexEntryBytes)) return overBudget();
        for (std::size_t i = 0; i < *n; ++i) {
            auto e = value();
            if (!e) return e;
            // A set has no duplicates to write, so a repeated member is damage and is not silently
            // merged.
            if (!s.insert(std::move(e).value())) return damaged("a set member repeated");
        }
        return Value(std::move(s));
    }

    // A dictionary key. The writer takes every key that fits a name from the names, so a key that
    // many dictionaries share is in the archive once: its bytes are charged once too, or what the
    // writer writes would not read back. Names used as other values are charged each time.
    Result<Value> key() {
        // Only looks at the tag; for other kinds of key value() must still find it in place and
        // does its own charging.
        if (p_ == end_ || static_cast<Tag>(*p_) != Tag::NamedString) return value();
        if (!charge(sizeof(Value))) return overBudget();
        ++p_;
        auto n = nameNumber();
        if (!n) return n.error();
        // nameNumber() may just have added a name. Growing to the table's size covers *n, which is
        // always below it, and marks the new names as not yet charged.
        if (chargedKeys_.size() <= *n) chargedKeys_.resize(names_.size(), false);
        if (!chargedKeys_[*n]) {
            if (!charge(names_[*n].size())) return overBudget();
            chargedKeys_[*n] = true;
        }
        return Value(names_[*n]);
    }

    Result<Value> dictionary() {
        // An entry takes at least two bytes, one tag for the key and one for the value.
        auto n = count(2);
        if (!n) return n.error();
        pf::Dictionary d;
        if (!charge(*n * IndexEntryBytes)) return overBudget();
        for (std::size_t i = 0; i < *n; ++i) {
            auto k = key();
            if (!k) return k;
            auto e = value();
            if (!e) return e;
            // A repeated key is an error, so neither of two values silently wins.
            if (d.contains(*k)) return damaged("a dictionary key repeated: " + k->description());
            d.set(*k, std::move(e).value());
        }
        return Value(std::move(d));
    }

    // Reads a class name, a field count and then pairs of field name and value. The model is made
    // first and filled as the values arrive, and didLoad runs after the last one.
    Result<Value> object() {
        auto className = name();
        if (!className) return className.error();
        // Each name is one string of the table, so its address stands for it in the caches.
        auto [known, added] = classes_.try_emplace(*className, nullptr);
        if (added) known->second = ClassRegistry::find(**className);
        const Class* cls = known->second;
        if (!cls)
            return runtimeError(RuntimeErrorCode::UnknownClass, "Unknown class \"" + **className + "\" in an archive");
        // Charged before the model is made, so an archive over its budget is refused before the
        // allocation.
        if (!charge(ObjectBytes)) return overBudget();
        auto made = Model::instantiate(*cls);
        if (!made) return made.error();
        const std::size_t number = objects_.size();
        // Added before the fields are read, so an outer model gets a lower number than the models
        // inside it: the outer one is 0 and a model in its first field is 1.
        objects_.push_back({*made, false});
        // A field takes at least a name number and a value's tag, hence two bytes.
        auto fields = count(2);
        if (!fields) return fields.error();
        for (std::size_t i = 0; i < *fields; ++i) {
            auto fieldName = name();
            if (!fieldName) return fieldName.error();
            // Read even if the class turns out not to have the field: p_ must move past it, and
            // names and models inside it take numbers that later references count on.
            auto v = value();
            if (!v) return v;
            // A missing property is cached as null too, so each class and name pair is looked up
            // once. The value is read before this, so a nested model's inserts can't rehash the
            // map while the iterator is in use.
            auto [cached, firstTime] = fields_.try_emplace({cls, *fieldName}, nullptr);
            if (firstTime) cached->second = cls->property(**fieldName);
            const Property* field = cached->second;
            // A property that exists but is not a field is passed over as well, where loadValue
            // would return an error.
            if (!field || !field->isField()) continue;  // a field the class no longer has
            if (auto s = (*made)->loadValue(*field, *v); !s) return s.error();
        }
        // Models inside this one have already run their own didLoad, as their reading ended within
        // the loop above.
        if (auto s = (*made)->didLoad(); !s) return s.error();
        // Found again by number, since nested models may have made the vector move its entries.
        objects_[number].complete = true;
        return Value(std::move(made).value());
    }

    // A model by its number, with complete false from its creation until its didLoad has
    // succeeded.
    struct Entry {
        std::shared_ptr<Model> model;
        bool complete;
    };

    const std::uint8_t* start_;
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::size_t offset_;
    std::deque<std::string> names_;  // a deque, so that names handed out stay where they are
    std::vector<bool> chargedKeys_;  // by name number: charged as a dictionary key already
    std::vector<Entry> objects_;
    struct FieldKeyHash {
        std::size_t operator()(const std::pair<const Class*, const std::string*>& k) const {
            // Hashes the two addresses, not the text, which matches how the pair's equality
            // compares them.
            return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
        }
    };
    std::unordered_map<const std::string*, const Class*> classes_;
    std::unordered_map<std::pair<const Class*, const std::string*>, const Property*, FieldKeyHash> fields_;
    // How many containers and models are open at this moment, kept by nested().
    std::size_t depth_ = 0;
    std::size_t budget_;  // bytes that values may still take
    // What a key or member costs in a container's index, beside the value itself.
    static constexpr std::size_t IndexEntryBytes = 64;
    // What a model costs at the least, beside its fields' values.
    static constexpr std::size_t ObjectBytes = 256;
};

// Has its own error code, so a caller can tell an archive that was cut short from one whose bytes
// are wrong.
Error truncated(const std::string& why) {
    return runtimeError(RuntimeErrorCode::ArchiveTruncated, "Truncated archive: " + why);
}

}  // namespace

// The checks run in a fixed order: the version comes before the length and checksum, so an archive
// of another version is reported as such and not as damaged.
Result<Value> KeyedUnarchiver::unarchive(std::span<const std::uint8_t> archive) {
    const std::uint8_t* p = archive.data();
    const std::size_t size = archive.size();
    if (size < 4 || !std::equal(Magic, Magic + 4, p)) {
        // Fewer than four bytes that match the start of the magic count as a cut-off archive; an
        // empty one matches trivially and lands here too.
        if (size < 4 && std::equal(p, p + size, Magic)) return truncated("the header is incomplete");
        return runtimeError(RuntimeErrorCode::ArchiveDamaged, "Not a keyed archive");
    }
    if (size < HeaderSize) return truncated("the header is incomplete");
    // Two bytes, the low one first: 01 00 is version 1.
    const unsigned version = p[4] | (p[5] << 8);
    if (version != KeyedArchiver::Version)
        return runtimeError(RuntimeErrorCode::ArchiveVersion,
                            "The archive is of format version " + std::to_string(version) +
                                "; this reader knows version " + std::to_string(KeyedArchiver::Version) +
                                (version > KeyedArchiver::Version ? " (written by a newer release)" : ""));
    // The body's length, then exactly that many bytes and the checksum.
    std::uint64_t length = 0;
    std::size_t at = HeaderSize;
    // The same encoding as Reader::varint, but running out of bytes here means truncated and not
    // damaged. The loop needs no bound: at shift 63 a byte is either refused or the last.
    for (int shift = 0;; shift += 7) {
        if (at == size) return truncated("the header is incomplete");
        const std::uint8_t b = p[at++];
        if (shift == 63 && b > 1)
            return runtimeError(RuntimeErrorCode::ArchiveDamaged, "Damaged archive: a bad length");
        length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
    }
    const std::size_t available = size - at;
    // The first test keeps the subtraction from wrapping. With 100 bytes and the body starting at
    // 7, 93 remain and the length must be 89: more is truncated, less leaves bytes after the end.
    if (available < ChecksumSize || length > available - ChecksumSize)
        return truncated(std::to_string(length) + " bytes promised, " +
                         std::to_string(available < ChecksumSize ? 0 : available - ChecksumSize) + " present");
    if (length < available - ChecksumSize)
        return runtimeError(RuntimeErrorCode::ArchiveDamaged, "Damaged archive: bytes after its end");
    const std::size_t bodyEnd = at + static_cast<std::size_t>(length);
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(p[bodyEnd + i]) << (8 * i);
    // The checksum covers everything before it, so the magic, version and length bytes as well as
    // the body.
    if (crc32(p, bodyEnd) != stored)
        return runtimeError(RuntimeErrorCode::ArchiveDamaged, "Damaged archive: the checksum does not match");
    return Reader(p + at, p + bodyEnd, at).root();
}

// Names what was found: the class for an object, the value's type for anything else.
Error KeyedUnarchiver::wrongRoot(const Value& root, const Class& expected) {
    return runtimeError(
        RuntimeErrorCode::WrongClass,
        "The archived value is not a " + expected.name() + " but " +
            (root.isObject() ? "a " + root.asObject()->className() : std::string("a ") + Value::typeName(root.type())));
}

}  // namespace pf
