/*
 * Boxes small float vectors as struct values and turns them into text and back. Each public
 * function is a thin wrapper for one size; the work is done in templates over the vector type or
 * the number of components. Writing and parsing must agree: componentText writes not-a-number and
 * the infinities as words, and mv_scanFloat takes the same words back.
 */
#include "MVKit/MVVector.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>


namespace {

template <class V>
V readBox(const pf::Value& box, V start) {
    std::string_view bytes = box.structBytes();
    // The test keeps memcpy from being called with a null pointer, which is undefined even for
    // zero bytes. A boxed {1, 2} read as four components gives {1, 2, 0, 0}.
    if (!bytes.empty()) std::memcpy(&start, bytes.data(), std::min(bytes.size(), sizeof(V)));
    return start;
}

std::string componentText(float c) {
    // glibc prints a NaN whose sign bit is set as "-nan", which no reader takes back.
    if (std::isnan(c)) return "nan";
    // The form of "%g" in the C locale, whatever the process's locale: the text is read back
    // with a full stop as the decimal mark.
    char text[32];
    // Six significant digits are kept, so 0.1f gives "0.1" and 1234567 gives "1.23457e+06";
    // reading the text back may give a slightly different float.
    auto end = std::to_chars(text, text + sizeof text, static_cast<double>(c), std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

template <std::size_t N>
std::string vectorText(const std::array<float, N>& components) {
    std::string text = "(";
    for (std::size_t i = 0; i < N; ++i) text += (i ? ", " : "") + componentText(components[i]);
    return text + ")";
}

// All components or none.
template <std::size_t N>
std::array<float, N> parseVector(std::string_view text) {
    std::array<float, N> components{};
    pf::Scanner scanner(text);
    bool ok = scanner.scanString("(") && mv_scanFloat(scanner, &components[0]);
    for (std::size_t i = 1; ok && i < N; ++i) ok = scanner.scanString(",") && mv_scanFloat(scanner, &components[i]);
    ok = ok && scanner.scanString(")") && scanner.isAtEnd();
    // Components scanned before a failure are dropped: "(1, 2" gives {0, 0}, not {1, 2}.
    return ok ? components : std::array<float, N>{};
}

}  // namespace

pf::Value valueWithMVVector2(MVVector2 v) {
    return pf::Value::fromStruct(v);
}
pf::Value valueWithMVVector3(MVVector3 v) {
    return pf::Value::fromStruct(v);
}
pf::Value valueWithMVVector4(MVVector4 v) {
    return pf::Value::fromStruct(v);
}
MVVector2 MVVector2Value(const pf::Value& box) {
    return readBox(box, MVVector2{});
}
MVVector3 MVVector3Value(const pf::Value& box) {
    return readBox(box, MVVector3{});
}
MVVector4 MVVector4Value(const pf::Value& box) {
    return readBox(box, MVVector4{});
}

std::string MVStringFromVector2(MVVector2 v) {
    return vectorText<2>({v.x, v.y});
}
std::string MVStringFromVector3(MVVector3 v) {
    return vectorText<3>({v.x, v.y, v.z});
}
std::string MVStringFromVector4(MVVector4 v) {
    return vectorText<4>({v.x, v.y, v.z, v.w});
}

MVVector2 MVVector2FromString(std::string_view text) {
    auto c = parseVector<2>(text);
    return {c[0], c[1]};
}
MVVector3 MVVector3FromString(std::string_view text) {
    auto c = parseVector<3>(text);
    return {c[0], c[1], c[2]};
}
MVVector4 MVVector4FromString(std::string_view text) {
    auto c = parseVector<4>(text);
    return {c[0], c[1], c[2], c[3]};
}

bool mv_scanFloat(pf::Scanner& scanner, float* out) {
    float value;
    // The words are tried before the number scan. With a null out the scanner still moves past the
    // word.
    if (scanner.scanString("nan")) {
        value = std::numeric_limits<float>::quiet_NaN();
    } else if (scanner.scanString("inf")) {
        value = std::numeric_limits<float>::infinity();
    } else if (scanner.scanString("-inf")) {
        value = -std::numeric_limits<float>::infinity();
    } else {
        return scanner.scanFloat(out);
    }
    if (out) *out = value;
    return true;
}
