#pragma once

namespace pf {

// Errors of the graphics stand-ins (bitmap contexts, images) under one domain.
inline constexpr const char* GraphicsErrorDomain = "pf.graphics";

enum GraphicsErrorCode : long {
    GraphicsErrorInvalidArgument = 1,    // sizes, strides or memory that cannot make a bitmap
    GraphicsErrorUnsupportedFormat = 2,  // a pixel layout other than RGBA8 or Gray8
    GraphicsErrorInvalidVectorFile = 3,  // a vector file that cannot be read as a drawing
    // Image files (ImageDecoder): what is wrong with one that does not decode.
    GraphicsErrorDamagedImage = 4,      // damaged, cut short, or not an image of the formats read
    GraphicsErrorUnsupportedImage = 5,  // a well-formed image of a kind that is not read (its samples, colour model)
    GraphicsErrorImageTooLarge = 6,     // more pixels than are decoded, even reduced
    GraphicsErrorDecodingStopped = 7,   // its caller stopped the decoding
};

}  // namespace pf
