#pragma once

namespace pf {

// Errors of the graphics stand-ins (bitmap contexts, images) under one domain.
inline constexpr const char* GraphicsErrorDomain = "pf.graphics";

enum GraphicsErrorCode : long {
    GraphicsErrorInvalidArgument = 1,    // sizes, strides or memory that cannot make a bitmap
    GraphicsErrorUnsupportedFormat = 2,  // a pixel layout other than RGBA8 or Gray8
    GraphicsErrorInvalidVectorFile = 3,  // a vector file that cannot be read as a drawing
};

}  // namespace pf
