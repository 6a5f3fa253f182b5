#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

// Keyed archives: the stored form of values in the application's store and of archived projects.
//
// What is archived: nil, the null marker, Booleans, integers and reals with their tags (signed,
// unsigned, float, double), strings, dates, data, arrays, sets, dictionaries with any keys, boxed
// structs by type encoding, and model objects (pf::Model) by class name and field values. Any other
// object is refused. An object met twice is archived once and comes back as one object; an object
// that refers back to itself through its values is refused (ReferenceCycle), since shared
// references of that kind would never be freed.
//
// Format, version 1. All multi-byte numbers are little-endian; "varint" is an unsigned LEB128
// number of at most 10 bytes.
//
//   archive  = magic version length body checksum
//   magic    = "PFKA" (4 bytes)
//   version  = 2 bytes, the format version (1). Read before anything else, so that a later version
//              may change everything after it.
//   length   = varint, the number of bytes of body
//   body     = value (the root)
//   checksum = 4 bytes, CRC-32 (IEEE 802.3, as zlib computes it) of magic, version, length and body
//
//   value = tag contents, the tag one byte:
//     0x00 nil                       no contents
//     0x01 null marker               no contents
//     0x02 false, 0x03 true          no contents
//     0x04 signed integer            varint of the zigzag form ((n << 1) ^ (n >> 63))
//     0x05 unsigned integer          varint
//     0x06 float                     4 bytes, IEEE 754 binary32
//     0x07 double                    8 bytes, IEEE 754 binary64
//     0x08 string                    varint byte count, the bytes (UTF-8 by convention)
//     0x09 string from the names     name (used for dictionary keys, which repeat)
//     0x0A date                      8 bytes, binary64 seconds since 1970-01-01 00:00:00 UTC
//     0x0B data                      varint byte count, the bytes
//     0x0C array                     varint count, that many values
//     0x0D set                       varint count, that many distinct values
//     0x0E dictionary                varint count, that many pairs of key value, value; distinct keys
//     0x0F struct                    name (the type encoding), varint byte count, the bytes as the
//                                    struct lies in memory on a little-endian machine
//     0x10 object                    name (the class name), varint field count, that many pairs of
//                                    name (field name), value. Objects are numbered from 0 in the
//                                    order their tags appear.
//     0x11 object reference          varint, the number of an object whose value is complete
//   name  = varint n; 0 introduces a new name (varint byte count, the bytes) that takes the next
//           number, from 0; n > 0 is the name numbered n - 1.
//
// Reading (KeyedUnarchiver) checks everything: a wrong magic, a bad checksum, an unknown tag, a
// count or length beyond the bytes left, a repeated key or member, a reference to an object that
// has not appeared, and bytes after the root are ArchiveDamaged; a reference to an object still
// being read is ReferenceCycle; fewer bytes than the header promises is ArchiveTruncated; an
// unknown version is ArchiveVersion (a later one is named as such). Nothing is allocated beyond
// what the bytes present can fill; a name longer than MaxNameLength, and values that would take
// more memory than the budget below allows, are ArchiveDamaged. Classes are found through the class registry only and must be
// models; a field the class no longer has is skipped (its value still read), a field the archive
// lacks keeps the class's initial value, and a value that does not fit its field is an error.
// Containers and objects nest at most MaxDepth deep, in writing as in reading.
class KeyedArchiver {
public:
    static constexpr std::uint16_t Version = 1;
    static constexpr std::size_t MaxDepth = 256;
    // Names (type encodings, dictionary keys written from the names) are at most this long; a
    // longer dictionary key is written as a plain string.
    static constexpr std::size_t MaxNameLength = 1024;
    // Reading materialises at most this many bytes of values per byte of archive, plus
    // MaterialisedBase: a name is written once and referred to in two bytes, and an archive that
    // refers to long names over and over is refused rather than grown without end. A dictionary
    // key from the names counts once however many dictionaries repeat it, as the writer writes
    // every such key: what the writer writes reads back.
    static constexpr std::size_t MaterialisedPerByte = 128;
    static constexpr std::size_t MaterialisedBase = std::size_t{1} << 20;

    static Result<Data> archivedData(const Value& root);
};

namespace detail::archive {
inline constexpr std::uint8_t Magic[4] = {'P', 'F', 'K', 'A'};
enum class Tag : std::uint8_t {
    Nil = 0x00,
    Null = 0x01,
    False = 0x02,
    True = 0x03,
    SignedInteger = 0x04,
    UnsignedInteger = 0x05,
    Float = 0x06,
    Double = 0x07,
    String = 0x08,
    NamedString = 0x09,
    Date = 0x0A,
    Data = 0x0B,
    Array = 0x0C,
    Set = 0x0D,
    Dictionary = 0x0E,
    Struct = 0x0F,
    Object = 0x10,
    ObjectReference = 0x11,
};
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc = 0);
}  // namespace detail::archive

}  // namespace pf
