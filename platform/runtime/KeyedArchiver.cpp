/*
 * Turns a tree of values into one checksummed block of bytes. A Writer walks the root recursively:
 * value() picks the encoding by type, nested() bounds the depth, and object() writes a model's
 * fields through value() again. The body is built apart from the header, which must state its
 * length, and the checksum comes last. Names and objects are numbered in the order they are met
 * across the whole walk, so a Writer serves one archive and the order of writes is part of the
 * format.
 */
#include "platform/runtime/KeyedArchiver.h"

#include <array>
#include <bit>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/runtime/Model.h"
#include "platform/runtime/RuntimeError.h"

namespace pf {

namespace detail::archive {

// `crc` is the result for the bytes that came before, 0 for none, so a sum can be taken in pieces:
// crc32(b, m, crc32(a, n)) is the sum of a followed by b. The inversion on entry undoes the one on
// exit.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc) {
    // Eight bytes a step ("slicing by 8"): table k gives the CRC of a byte followed by k zero bytes.
    static constexpr auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    crc = ~crc;
    for (; count >= 8; bytes += 8, count -= 8) {
        // The running CRC is 32 bits wide, so it mixes with the first four bytes only. bytes[3] is
        // cast before the shift because 0x80 or more shifted by 24 would not fit a signed int.
        const std::uint32_t low =
            crc ^ (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
        crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
              tables[4][low >> 24] ^ tables[3][bytes[4]] ^ tables[2][bytes[5]] ^ tables[1][bytes[6]] ^
              tables[0][bytes[7]];
    }
    for (; count; ++bytes, --count) crc = tables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace detail::archive

namespace {

using detail::archive::crc32;
using detail::archive::Magic;
using detail::archive::Tag;

class Writer {
public:
    Result<Data> archive(const Value& root) {
        Data out(Magic, Magic + 4);
        out.push_back(static_cast<std::uint8_t>(KeyedArchiver::Version & 0xFF));
        out.push_back(static_cast<std::uint8_t>(KeyedArchiver::Version >> 8));
        if (auto status = value(root); !status) return status.error();
        putVarint(out, body_.size());
        out.insert(out.end(), body_.begin(), body_.end());
        std::uint32_t sum = crc32(out.data(), out.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
        return out;
    }

private:
    // Seven bits a byte, lowest first, with the high bit set on all but the last: 300 gives 0xAC
    // 0x02, and 0 gives a single zero byte.
    static void putVarint(Data& out, std::uint64_t n) {
        while (n >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(n));
    }
    void varint(std::uint64_t n) { putVarint(body_, n); }
    void tag(Tag t) { body_.push_back(static_cast<std::uint8_t>(t)); }
    void bytes(std::string_view b) { body_.insert(body_.end(), b.begin(), b.end()); }
    void counted(std::string_view b) {
        varint(b.size());
        bytes(b);
    }
    template <class U>
    void fixed(U bits) {
        // Shifting puts the low byte first whatever the machine's own byte order.
        for (std::size_t i = 0; i < sizeof(U); ++i) body_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    // Known names are written as their number plus one, since 0 announces a new name: the first
    // name goes out as 0, length and bytes, and as 1 when it comes again. A new name takes the
    // map's size before it is added, so numbers run from 0 without gaps.
    void name(std::string_view n) {
        if (auto it = names_.find(n); it != names_.end()) {
            varint(it->second + 1);
            return;
        }
        names_.emplace(std::string(n), names_.size());
        varint(0);
        counted(n);
    }

    Status value(const Value& v) {
        switch (v.type()) {
            case Value::Type::Nil:
                tag(Tag::Nil);
                return {};
            case Value::Type::Null:
                tag(Tag::Null);
                return {};
            case Value::Type::Bool:
                tag(v.boolValue() ? Tag::True : Tag::False);
                return {};
            case Value::Type::Int: {
                // Zigzag moves the sign to the lowest bit, so small negative numbers stay short:
                // -1 becomes 1, 1 becomes 2, -3 becomes 5. The shift works on the unsigned copy,
                // where it cannot overflow.
                auto n = static_cast<std::uint64_t>(v.intValue());
                tag(Tag::SignedInteger);
                varint((n << 1) ^ (v.intValue() < 0 ? ~std::uint64_t{0} : 0));
                return {};
            }
            case Value::Type::UInt:
                tag(Tag::UnsignedInteger);
                varint(v.uintValue());
                return {};
            case Value::Type::Float:
                tag(Tag::Float);
                fixed(std::bit_cast<std::uint32_t>(v.floatValue()));
                return {};
            case Value::Type::Double:
                tag(Tag::Double);
                fixed(std::bit_cast<std::uint64_t>(v.doubleValue()));
                return {};
            case Value::Type::String:
                tag(Tag::String);
                counted(v.string());
                return {};
            case Value::Type::Date:
                tag(Tag::Date);
                fixed(std::bit_cast<std::uint64_t>(v.asDate()->secondsSince1970));
                return {};
            case Value::Type::Data: {
                const auto& d = *v.asData();
                tag(Tag::Data);
                counted(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
                return {};
            }
            case Value::Type::Struct:
                // Unlike a dictionary key, an encoding has no plain-string form to fall back on,
                // so a long one is refused.
                if (v.structEncoding().size() > KeyedArchiver::MaxNameLength)
                    return runtimeError(RuntimeErrorCode::NotSerializable,
                                        "A struct's type encoding is too long to archive");
                tag(Tag::Struct);
                name(v.structEncoding());
                counted(v.structBytes());
                return {};
            case Value::Type::Array:
                return nested([&]() -> Status {
                    tag(Tag::Array);
                    varint(v.size());
                    for (const auto& e : v.array())
                        if (auto s = value(e); !s) return s;
                    return {};
                });
            case Value::Type::Set:
                return nested([&]() -> Status {
                    tag(Tag::Set);
                    varint(v.size());
                    for (const auto& e : *v.asSet())
                        if (auto s = value(e); !s) return s;
                    return {};
                });
            case Value::Type::Dictionary:
                return nested([&]() -> Status {
                    tag(Tag::Dictionary);
                    varint(v.size());
                    for (const auto& [key, e] : v.dictionary()) {
                        // Short string keys go through the name table, so a key repeated in many
                        // dictionaries costs its bytes once. Longer strings and keys of other
                        // types are written as ordinary values.
                        if (auto k = key.asString(); k && k->size() <= KeyedArchiver::MaxNameLength) {
                            tag(Tag::NamedString);
                            name(*k);
                        } else if (auto s = value(key); !s) {
                            return s;
                        }
                        if (auto s = value(e); !s) return s;
                    }
                    return {};
                });
            case Value::Type::Object:
                return nested([&] { return object(v.asObject()); });
        }
        return runtimeError(RuntimeErrorCode::NotSerializable, "Unknown value type");
    }

    // The depth is checked before anything of the container is written: 256 levels pass and the
    // 257th is refused, which also bounds the recursion of value(). Siblings do not add up, as
    // each gives its level back.
    template <class F>
    Status nested(F write) {
        if (depth_ >= KeyedArchiver::MaxDepth)
            return runtimeError(RuntimeErrorCode::NotSerializable, "Values nested too deeply to archive");
        ++depth_;
        Status s = write();
        --depth_;
        return s;
    }

    Status object(const std::shared_ptr<Object>& o) {
        // Objects are matched by address, so two equal models are archived separately. This comes
        // ahead of the open_ test: a finished object may be met again, an unfinished one may not.
        if (auto done = written_.find(o.get()); done != written_.end()) {
            tag(Tag::ObjectReference);
            varint(done->second);
            return {};
        }
        auto model = std::dynamic_pointer_cast<Model>(o);
        if (!model)
            return runtimeError(RuntimeErrorCode::NotSerializable,
                                "An object of class " + o->className() + " cannot be archived: only models can");
        // An object still open encloses the one being written. If A holds B and B holds A, the
        // second A is caught here, before the recursion could go round again.
        if (!open_.insert(o.get()).second)
            return runtimeError(RuntimeErrorCode::ReferenceCycle,
                                "A model of class " + o->className() + " refers back to itself");
        // Taken before the fields are written, so that numbers follow the order of the tags: a
        // model that holds one other gets 0 and the inner one 1, although the inner one is
        // finished first.
        const std::uint64_t number = objectCount_++;
        const Class& cls = model->objectClass();
        tag(Tag::Object);
        // The names of a class and its fields are looked up once per archive, then written by number.
        auto [known, firstOfClass] = classNames_.try_emplace(&cls);
        std::vector<std::uint64_t>& numbers = known->second;
        if (firstOfClass) {
            name(cls.name());
            numbers.push_back(names_.find(cls.name())->second);
        } else {
            varint(numbers[0] + 1);
        }
        varint(cls.fields().size());
        for (std::size_t i = 0; i < cls.fields().size(); ++i) {
            const Property* field = cls.fields()[i];
            if (firstOfClass) {
                name(field->name);
                numbers.push_back(names_.find(field->name)->second);
            } else {
                varint(numbers[i + 1] + 1);
            }
            if (auto s = value(field->get(*model)); !s) return s;
        }
        // From here on the object counts as complete and can be referred to by number. An error
        // above ends the whole archive, so open_ is not tidied there.
        open_.erase(o.get());
        written_.emplace(o.get(), number);
        return {};
    }

    Data body_;
    // Looked up by view, so that names met again cost no copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    // find() takes a string_view only because the hash and the comparison are both transparent.
    std::unordered_map<std::string, std::uint64_t, NameHash, std::equal_to<>> names_;
    std::unordered_map<const Class*, std::vector<std::uint64_t>> classNames_;  // class name, then field names
    std::unordered_map<const Object*, std::uint64_t> written_;
    // The objects on the way from the root to the current one.
    std::unordered_set<const Object*> open_;
    std::uint64_t objectCount_ = 0;
    std::size_t depth_ = 0;
};

}  // namespace

Result<Data> KeyedArchiver::archivedData(const Value& root) {
    return Writer().archive(root);
}

}  // namespace pf
