#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "platform/foundation/Scanner.h"
#include "platform/foundation/Value.h"

// Small float vectors: points, sizes and directions (x, y, z, w), or colours (red, green, blue,
// alpha in [0, 1]). Any component may be NaN or infinite.
struct MVVector2 {
    float x = 0, y = 0;
    bool operator==(const MVVector2&) const = default;
};

struct MVVector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const MVVector3&) const = default;
};

struct MVVector4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const MVVector4&) const = default;

    // The null colour: four quiet NaNs, standing for "no colour".
    static MVVector4 null() {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan, nan};
    }
    bool isNull() const { return std::isnan(x) && std::isnan(y) && std::isnan(z) && std::isnan(w); }
};

template <>
struct pf::StructEncoding<MVVector2> {
    static constexpr std::string_view value = "{MVVector2=ff}";
};
template <>
struct pf::StructEncoding<MVVector3> {
    static constexpr std::string_view value = "{MVVector3=fff}";
};
template <>
struct pf::StructEncoding<MVVector4> {
    static constexpr std::string_view value = "{MVVector4=ffff}";
};

// Boxing. The readers start from the zero vector and copy the boxed bytes over it, never more
// than the vector holds: a box of a smaller vector leaves the missing components zero, a box of a
// larger one gives its first components. A value that is not a boxed struct reads as zero.
pf::Value valueWithMVVector2(MVVector2 v);
pf::Value valueWithMVVector3(MVVector3 v);
pf::Value valueWithMVVector4(MVVector4 v);
MVVector2 MVVector2Value(const pf::Value& box);
MVVector3 MVVector3Value(const pf::Value& box);
MVVector4 MVVector4Value(const pf::Value& box);

// Text forms "(%g, %g)", "(%g, %g, %g)", "(%g, %g, %g, %g)"; any NaN is written "nan" and the
// infinities "inf" and "-inf", so that every vector reads back.
std::string MVStringFromVector2(MVVector2 v);
std::string MVStringFromVector3(MVVector3 v);
std::string MVStringFromVector4(MVVector4 v);

// Parses a text form; a text that does not have the form as a whole gives the zero vector.
MVVector2 MVVector2FromString(std::string_view text);
MVVector3 MVVector3FromString(std::string_view text);
MVVector4 MVVector4FromString(std::string_view text);

// Scans one float that may also be written "nan", "inf" or "-inf" (any letter case); `out` may
// be null. True when a float was scanned.
bool mv_scanFloat(pf::Scanner& scanner, float* out);
