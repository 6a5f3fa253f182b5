// Photos come from anywhere: the metadata record read from any bytes must be a record (the three
// sub-dictionaries, readers that give values or "absent"), never a crash, and its copies must
// hold the same dictionary.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/export/QVImageMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pf::Error error;
    auto record = QVImageMetadata::metadataWithImageData(pf::Data(data, data + size), &error);
    for (const char* key : {"{Exif}", "{TIFF}", "{GPS}"})
        if (!record->data()[key].isDictionary()) std::abort();
    if (auto o = record->orientation(); o && (o->exifOrientation() < 1 || o->exifOrientation() > 8)) std::abort();
    const pf::Size s = record->size();
    if (!std::isnan(s.width) && s.width <= 0) std::abort();
    static_cast<void>(record->make());
    static_cast<void>(record->originalTime());
    static_cast<void>(record->digitizedTime());
    static_cast<void>(record->headingDirection());
    if (auto location = record->location()) {
        if (location->timestamp && !std::isfinite(location->timestamp->secondsSince1970)) std::abort();
    }
    auto copy = record->mutableCopy();
    if (!copy->copyMetadata()->isEqual(*QVImageMetadata::metadataWithMetadata(record))) std::abort();
    // Writing back what was read keeps the record readable.
    copy->setLocation(record->location());
    copy->setOrientation(record->orientation());
    copy->setSize(record->size());
    if (copy->orientation() != record->orientation()) std::abort();
    return 0;
}
