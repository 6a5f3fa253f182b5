#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

// Property lists (XML and binary) to and from Values, through libplist.
//
// What survives a round trip:
// - Booleans, strings (UTF-8, in full), data, arrays and dictionaries (in their order: both
//   formats keep the order of a dictionary's entries as written).
// - Integers stay integers. The formats carry no signedness: an integer reads back as Int, except
//   one above the largest Int, which reads back as UInt (and is written in the unsigned form).
// - Reals stay reals: Float and Double are written as doubles and read back as Double, same value.
// - Dates: an XML list holds whole seconds (the instant's second, rounded down); a binary one holds
//   the date to the microsecond (libplist keeps microseconds, and may lose up to one more in
//   reading). Either format holds dates within 2^31 seconds of 2001-01-01, that is from
//   1932-12-13 to 2069-01-19; a date outside is not written. libplist cannot tell the sign of a
//   fraction of a second within the one second before 2001-01-01, which reads back as after it.
// Null, nil, sets, objects and boxed structs have no form in a property list; writing one fails with
// PropertyListUnsupportedValue, as do dictionary keys that are not strings, strings that are not
// valid UTF-8 or hold a NUL character, and nesting deeper than MaxDepth. A binary list must have
// an array or a dictionary at its root.
// Reading fails with PropertyListCorrupt on anything malformed: bad syntax, truncated binary data,
// numbers, dates or data that do not parse as a whole, objects that refer to themselves, nesting
// deeper than MaxDepth, or keyed-archive references (UIDs).
class PropertyList {
public:
    enum class Format { Xml, Binary };

    // Arrays and dictionaries nested deeper than this are refused in both directions.
    static constexpr std::size_t MaxDepth = 512;

    // The format is told from the bytes ("bplist" opens a binary list).
    static Result<Value> read(std::span<const std::uint8_t> bytes);
    static Result<Value> read(std::string_view bytes);
    static Result<Value> readFile(const std::filesystem::path& path);

    static Result<Data> write(const Value& value, Format format);
    // Written atomically (see FileIO::writeAtomically).
    static Status writeFile(const Value& value, const std::filesystem::path& path, Format format);
};

}  // namespace pf
