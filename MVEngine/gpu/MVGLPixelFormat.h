#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MVKit/MVEnum.h"

// The GLenum with all bits set: the answer of every GL lookup without an entry.
inline constexpr unsigned MVGLInvalidEnum = 0xFFFFFFFFu;

enum MVGLPixelComponents : unsigned {
    MVGLPixelComponentsR = 0,
    MVGLPixelComponentsRG = 1,
    MVGLPixelComponentsRGBA = 2
};
// Codes, not bit counts.
enum MVGLPixelBitDepth : unsigned { MVGLPixelBitDepth8 = 0, MVGLPixelBitDepth16 = 1, MVGLPixelBitDepth32 = 2 };
enum MVGLPixelDataType : unsigned { MVGLPixelDataTypeUnorm = 0, MVGLPixelDataTypeFloat = 1 };

struct MVGLPixelDescriptor {
    MVGLPixelComponents components;
    MVGLPixelBitDepth bitDepth;
    MVGLPixelDataType dataType;
    bool operator==(const MVGLPixelDescriptor&) const = default;
};

// The nine pixel formats of textures, framebuffer attachments and CPU images, with their channel
// layout, the OpenCV matrix type of their CPU images (half floats live in 16-bit unsigned
// elements), the pixel-buffer type of their memory and the GL parameters for OpenGL ES 2 and 3.
// The version argument of the GL lookups is the context's reported version; any other number has
// no entries. All lookups are pure; none touches GL.
MV_ENUM_BEGIN(MVGLPixelFormat, MVGLPixelFormatR8Unorm, MVGLPixelFormatR16Float, MVGLPixelFormatR32Float,
              MVGLPixelFormatRG8Unorm, MVGLPixelFormatRG16Float, MVGLPixelFormatRG32Float, MVGLPixelFormatRGBA8Unorm,
              MVGLPixelFormatRGBA16Float, MVGLPixelFormatRGBA32Float)
// The format of a matrix type; a type without one fails a parameter assertion.
static MVGLPixelFormat withMatType(int matType);
// A format whose texture (or renderbuffer) internal format for the version is the given one; none
// fails a parameter assertion. On version 2 one unsized format stands for three bit depths, and
// the 8-bit format is the one given.
static MVGLPixelFormat withTextureInternalFormat(unsigned internalFormat, unsigned version);
static MVGLPixelFormat withRenderbufferInternalFormat(unsigned internalFormat, unsigned version);

unsigned formatForVersion(unsigned version) const;
unsigned precisionForVersion(unsigned version) const;
unsigned textureInternalFormatForVersion(unsigned version) const;
unsigned renderbufferInternalFormatForVersion(unsigned version) const;

// A value outside the nine fails an assertion here.
MVGLPixelDescriptor descriptor() const;
MVGLPixelComponents components() const {
    return descriptor().components;
}
MVGLPixelBitDepth bitDepth() const {
    return descriptor().bitDepth;
}
MVGLPixelDataType dataType() const {
    return descriptor().dataType;
}
// INT_MAX for a value outside the nine.
int matType() const;
// The four-character code of the pixel-buffer type; '????' for a value outside the nine.
std::uint32_t cvPixelFormatType() const;
// Bytes of one pixel (0 for a value outside the nine).
std::size_t bytesPerPixel() const;

static std::vector<int> supportedMatTypes();
MV_ENUM_END(MVGLPixelFormat)

// The format's field name, or its description for a value outside the nine.
std::string MVGLPixelFormatName(const MVGLPixelFormat& format);
