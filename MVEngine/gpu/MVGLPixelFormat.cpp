/*
 * Answers pixel format questions from one constant table whose index is the enum value. Lookups
 * that start from a format go through rowOf, which gives the row or null, and then read a column
 * or search one of two small maps by context version. Lookups that start from a matrix type or a
 * GL format walk the values from 0 up and return the first match, so the order of the rows decides
 * between equal candidates.
 */
#include "MVEngine/gpu/MVGLPixelFormat.h"

#include <climits>
#include <map>
#include <opencv2/core.hpp>
#include <utility>

#include "MVEngine/gpu/MVGL.h"

namespace {

// Packs the first character into the highest byte: 'L', '0', '0', '8' gives 0x4C303038. Each
// character passes through unsigned char first, because a negative char would otherwise spread its
// sign bits over the bytes above it.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// One format's answers side by side. The OpenGL ES 2 internal format is unsized and equal for all
// bit depths of a channel layout, so on version 2 the depth reaches GL only through the data type
// from kPrecisions.
struct FormatRow {
    MVGLPixelDescriptor descriptor;
    int matType;
    std::uint32_t cvPixelFormatType;
    unsigned textureInternalFormatES2;
    unsigned textureInternalFormatES3;
};

// One row per format, in value order.
const FormatRow kFormatTable[] = {
    {{MVGLPixelComponentsR, MVGLPixelBitDepth8, MVGLPixelDataTypeUnorm},
     CV_8UC1,
     fourCC('L', '0', '0', '8'),
     GL_RED_EXT,
     GL_R8},
    {{MVGLPixelComponentsR, MVGLPixelBitDepth16, MVGLPixelDataTypeFloat},
     CV_16UC1,
     fourCC('L', '0', '0', 'h'),
     GL_RED_EXT,
     GL_R16F},
    {{MVGLPixelComponentsR, MVGLPixelBitDepth32, MVGLPixelDataTypeFloat},
     CV_32FC1,
     fourCC('L', '0', '0', 'f'),
     GL_RED_EXT,
     GL_R32F},
    {{MVGLPixelComponentsRG, MVGLPixelBitDepth8, MVGLPixelDataTypeUnorm},
     CV_8UC2,
     fourCC('2', 'C', '0', '8'),
     GL_RG_EXT,
     GL_RG8},
    {{MVGLPixelComponentsRG, MVGLPixelBitDepth16, MVGLPixelDataTypeFloat},
     CV_16UC2,
     fourCC('2', 'C', '0', 'h'),
     GL_RG_EXT,
     GL_RG16F},
    {{MVGLPixelComponentsRG, MVGLPixelBitDepth32, MVGLPixelDataTypeFloat},
     CV_32FC2,
     fourCC('2', 'C', '0', 'f'),
     GL_RG_EXT,
     GL_RG32F},
    {{MVGLPixelComponentsRGBA, MVGLPixelBitDepth8, MVGLPixelDataTypeUnorm},
     CV_8UC4,
     fourCC('B', 'G', 'R', 'A'),
     GL_RGBA,
     GL_RGBA8},
    {{MVGLPixelComponentsRGBA, MVGLPixelBitDepth16, MVGLPixelDataTypeFloat},
     CV_16UC4,
     fourCC('R', 'G', 'h', 'A'),
     GL_RGBA,
     GL_RGBA16F},
    {{MVGLPixelComponentsRGBA, MVGLPixelBitDepth32, MVGLPixelDataTypeFloat},
     CV_32FC4,
     fourCC('R', 'G', 'f', 'A'),
     GL_RGBA,
     GL_RGBA32F},
};
// Follows the table, so the loops and the range check below stay right when a row is added.
constexpr std::uint64_t kFormatCount = sizeof(kFormatTable) / sizeof(kFormatTable[0]);

// The value is the index, so the rows must keep the order of the enum. It is unsigned, so one
// comparison covers the range: 8 gives the last row, 9 gives null.
const FormatRow* rowOf(std::uint64_t value) {
    return value < kFormatCount ? &kFormatTable[value] : nullptr;
}

// GL format by (version, components) and pixel data type by (version, bit depth).
const std::map<std::pair<unsigned, unsigned>, unsigned> kFormats = {
    {{2, MVGLPixelComponentsR}, GL_RED_EXT}, {{2, MVGLPixelComponentsRG}, GL_RG_EXT},
    {{2, MVGLPixelComponentsRGBA}, GL_RGBA}, {{3, MVGLPixelComponentsR}, GL_RED},
    {{3, MVGLPixelComponentsRG}, GL_RG},     {{3, MVGLPixelComponentsRGBA}, GL_RGBA},
};
// The version is part of the key because GL_HALF_FLOAT_OES and GL_HALF_FLOAT are different
// numbers, and a context accepts the one of its own version.
const std::map<std::pair<unsigned, unsigned>, unsigned> kPrecisions = {
    {{2, MVGLPixelBitDepth8}, GL_UNSIGNED_BYTE}, {{2, MVGLPixelBitDepth16}, GL_HALF_FLOAT_OES},
    {{2, MVGLPixelBitDepth32}, GL_FLOAT},        {{3, MVGLPixelBitDepth8}, GL_UNSIGNED_BYTE},
    {{3, MVGLPixelBitDepth16}, GL_HALF_FLOAT},   {{3, MVGLPixelBitDepth32}, GL_FLOAT},
};

// A missing pair is an ordinary answer, not an error: {3, MVGLPixelComponentsRG} in kFormats gives
// GL_RG, while any key with version 4 gives MVGLInvalidEnum.
unsigned lookUp(const std::map<std::pair<unsigned, unsigned>, unsigned>& table, unsigned version, unsigned key) {
    auto it = table.find({version, key});
    return it == table.end() ? MVGLInvalidEnum : it->second;
}

}  // namespace

// Matrix types are unique in the table, so at most one row matches: CV_16UC4 gives the half-float
// RGBA format.
MVGLPixelFormat MVGLPixelFormat::withMatType(int matType) {
    for (std::uint64_t value = 0; value < kFormatCount; ++value)
        if (kFormatTable[value].matType == matType) return MVGLPixelFormat(value);
    MVParameterAssert(false, "Given mat type %d doesn't have a matching internal format", matType);
}

// On version 2, GL_RGBA matches rows 6, 7 and 8, and the walk stops at 6. That holds only while
// the 8-bit row comes first within its channel layout.
MVGLPixelFormat MVGLPixelFormat::withTextureInternalFormat(unsigned internalFormat, unsigned version) {
    for (std::uint64_t value = 0; value < kFormatCount; ++value)
        if (MVGLPixelFormat(value).textureInternalFormatForVersion(version) == internalFormat)
            return MVGLPixelFormat(value);
    MVParameterAssert(false, "No pixel format was found for the texture internal format %lu, version %lu",
                      static_cast<unsigned long>(internalFormat), static_cast<unsigned long>(version));
}

// Only the 8-bit RGBA format has a renderbuffer entry, so GL_RGBA8 is the one internal format that
// finds a match.
MVGLPixelFormat MVGLPixelFormat::withRenderbufferInternalFormat(unsigned internalFormat, unsigned version) {
    for (std::uint64_t value = 0; value < kFormatCount; ++value)
        if (MVGLPixelFormat(value).renderbufferInternalFormatForVersion(version) == internalFormat)
            return MVGLPixelFormat(value);
    MVParameterAssert(false, "No pixel format was found for the renderbuffer internal format %lu, version %lu",
                      static_cast<unsigned long>(internalFormat), static_cast<unsigned long>(version));
}

unsigned MVGLPixelFormat::formatForVersion(unsigned version) const {
    const FormatRow* row = rowOf(value());
    return row ? lookUp(kFormats, version, row->descriptor.components) : MVGLInvalidEnum;
}

unsigned MVGLPixelFormat::precisionForVersion(unsigned version) const {
    const FormatRow* row = rowOf(value());
    return row ? lookUp(kPrecisions, version, row->descriptor.bitDepth) : MVGLInvalidEnum;
}

unsigned MVGLPixelFormat::textureInternalFormatForVersion(unsigned version) const {
    const FormatRow* row = rowOf(value());
    if (!row) return MVGLInvalidEnum;
    if (version == 2) return row->textureInternalFormatES2;
    if (version == 3) return row->textureInternalFormatES3;
    return MVGLInvalidEnum;
}

unsigned MVGLPixelFormat::renderbufferInternalFormatForVersion(unsigned version) const {
    // GL_RGBA8_OES and GL_RGBA8 share the value.
    if (value() == MVGLPixelFormatRGBA8Unorm && (version == 2 || version == 3)) return GL_RGBA8;
    return MVGLInvalidEnum;
}

// Unlike the other lookups by value, this one has no neutral answer to give, so components(),
// bitDepth() and dataType() assert along with it.
MVGLPixelDescriptor MVGLPixelFormat::descriptor() const {
    const FormatRow* row = rowOf(value());
    MVAssert(row, "No descriptor found for pixel format %s", description().c_str());
    return row->descriptor;
}

int MVGLPixelFormat::matType() const {
    const FormatRow* row = rowOf(value());
    return row ? row->matType : INT_MAX;
}

std::uint32_t MVGLPixelFormat::cvPixelFormatType() const {
    const FormatRow* row = rowOf(value());
    return row ? row->cvPixelFormatType : fourCC('?', '?', '?', '?');
}

// Derived from the matrix type, which has the memory layout of the texels: CV_16UC4 gives 4
// channels of 2 bytes, so 8.
std::size_t MVGLPixelFormat::bytesPerPixel() const {
    const FormatRow* row = rowOf(value());
    return row ? CV_ELEM_SIZE(row->matType) : 0;
}

// Built on the first call, in table order, and handed out as a copy that the caller may change.
std::vector<int> MVGLPixelFormat::supportedMatTypes() {
    static const std::vector<int> types = [] {
        std::vector<int> built;
        for (const FormatRow& row : kFormatTable) built.push_back(row.matType);
        return built;
    }();
    return types;
}

std::string MVGLPixelFormatName(const MVGLPixelFormat& format) {
    auto name = format.name();
    return name ? *name : format.description();
}
