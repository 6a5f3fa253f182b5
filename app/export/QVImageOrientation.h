#pragma once

#include <cstdint>
#include <optional>

#include "MVKit/MVEnum.h"
#include "platform/graphics/Image.h"

// The eight ways an image can be stored relative to how it is shown. The values are the
// platform image's own orientations (pf::ImageOrientation), so one converts to the other by value;
// each also has its EXIF orientation number.
MV_ENUM_BEGIN(QVImageOrientation, QVImageOrientationUp, QVImageOrientationDown, QVImageOrientationLeft,
              QVImageOrientationRight, QVImageOrientationUpMirrored, QVImageOrientationDownMirrored,
              QVImageOrientationLeftMirrored, QVImageOrientationRightMirrored)
public:
// The orientation of an EXIF orientation number; none for numbers outside 1 ... 8.
static std::optional<QVImageOrientation> orientationWithExifOrientation(std::int32_t exifOrientation);
// The EXIF orientation number; 0 for a value that has no field.
std::int32_t exifOrientation() const;
// EXIF number (1 ... 8) to orientation (boxed), built once.
static const MVBidirectionalMap& exifToImageOrientationMap();

pf::ImageOrientation imageOrientation() const {
    return static_cast<pf::ImageOrientation>(value());
}
static QVImageOrientation withImageOrientation(pf::ImageOrientation orientation) {
    return QVImageOrientation(static_cast<std::uint64_t>(orientation));
}
MV_ENUM_END(QVImageOrientation)
