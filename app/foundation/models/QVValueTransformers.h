#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/Uuid.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ValueTransformer.h"

namespace pf {
class Class;
class DateFormatter;
}  // namespace pf

// A class as a value of a list (the class-list transformer's elements).
struct QVClassReference {
    const pf::Class* cls = nullptr;
};

template <>
struct pf::StructEncoding<QVClassReference> {
    static constexpr std::string_view value = "{QVClassReference=^v}";
};

template <>
struct pf::StructEncoding<pf::Uuid> {
    static constexpr std::string_view value = "{NSUUID=[16C]}";
};

// The application's shared transformers for JSON values that JSON has no type for. Each factory
// builds a new transformer. Forward transformations read outside data: a value of the wrong kind
// gives nil (or the null marker where noted) and never raises.
class QVValueTransformers {
public:
    using Transformer = std::shared_ptr<const pf::ValueTransformer>;

    // Canonical UUID text to a boxed pf::Uuid (text that is no UUID gives nil); back to the
    // upper-case text.
    static Transformer qv_transformerForNSUUID();
    // Text to a date by `formatter` (text it does not read gives nil); a date back to text by the
    // same formatter, which the transformer keeps for its whole life.
    static Transformer qv_transformerForNSDateWithFormatter(std::shared_ptr<const pf::DateFormatter> formatter);
    // Standard Base64 text to data; null gives null, and any character outside the alphabet
    // (spaces and line breaks included) gives nil. Back to one line of Base64 without breaks.
    static Transformer qv_transformerForNSDataAsBase64();
    // A tz database name to its pf::TimeZone (an unknown name gives nil); a time zone back to its
    // name.
    static Transformer qv_transformerForNSTimeZone();
    // Predicate format text to a predicate; forward only. Text that does not parse is an error.
    static Transformer qv_transformerForNSPredicate();
    // One class name, or a list of them, to the list of the named classes (QVClassReference
    // boxes), in order; forward only. A name of no class is an error.
    static Transformer qv_transformerForClassArray();
    // A list to the list of its elements through the kit's transformer for `typeEncoding`; back
    // from a list whose first element is a boxed value. Anything else, an empty list reversed
    // included, gives nil.
    static Transformer qv_transformerForTypeArrayWithEncoding(std::string_view typeEncoding);
    // Hex colour text to a boxed colour (anything but text, or malformed text, gives nil); back
    // to "#AARRGGBB".
    static Transformer qv_transformerForUIColor();
};

// Base64 of RFC 4648 with padding; exposed for the transformers and their tests.
std::string qv_base64Encode(const pf::Data& data);
std::optional<pf::Data> qv_base64Decode(std::string_view text);
