/*
 * Converts between image orientations and EXIF orientation numbers through one two-way table,
 * built on first use and shared by both directions. A number or value that the table lacks gives
 * no orientation or 0 instead of an error.
 */
#include "app/export/QVImageOrientation.h"

std::optional<QVImageOrientation> QVImageOrientation::orientationWithExifOrientation(std::int32_t exifOrientation) {
    const pf::Value& boxed = exifToImageOrientationMap()[pf::Value(exifOrientation)];
    if (boxed.isNil()) return std::nullopt;
    return boxed.structValue<QVImageOrientation>();
}

// Looks the table up backwards, from orientation to number: QVImageOrientationRight gives 6.
std::int32_t QVImageOrientation::exifOrientation() const {
    const pf::Value& key = exifToImageOrientationMap().keyForObject(pf::Value::fromStruct(*this));
    return key.isNil() ? 0 : static_cast<std::int32_t>(key.intValue());
}

const MVBidirectionalMap& QVImageOrientation::exifToImageOrientationMap() {
    // A local static is initialised once, even when several threads arrive together, and is not
    // changed afterwards.
    static const MVBidirectionalMap map = [] {
        MVBidirectionalMap m;
        const std::pair<int, std::uint64_t> table[] = {
            {1, QVImageOrientationUp},           {3, QVImageOrientationDown},
            {8, QVImageOrientationLeft},         {6, QVImageOrientationRight},
            {2, QVImageOrientationUpMirrored},   {4, QVImageOrientationDownMirrored},
            {5, QVImageOrientationLeftMirrored}, {7, QVImageOrientationRightMirrored},
        };
        // The EXIF number is the key and the orientation the object.
        for (const auto& entry : table)
            m.setObject(pf::Value::fromStruct(QVImageOrientation(entry.second)), pf::Value(entry.first));
        return m;
    }();
    return map;
}
