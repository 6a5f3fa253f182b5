// Metadata comes with photos from anywhere: reading EXIF, GPS and TIFF tags of any bytes (through
// Exiv2 and our own EXIF block reader) must give values or nothing, never a crash or a hang, and
// what is read must write back to a block that reads the same orientation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MVEngine/storage/MVImageProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as a whole file, and as a bare EXIF block.
    const std::string_view block = MVImageProperties::exifBlockOfImageData(data, size);
    if (!block.empty() && (block.data() < reinterpret_cast<const char*>(data) ||
                           block.data() + block.size() > reinterpret_cast<const char*>(data) + size))
        std::abort();
    for (auto [bytes, length] :
         {std::pair{reinterpret_cast<const std::uint8_t*>(block.data()), block.size()}, std::pair{data, size}}) {
        auto orientation = MVImageProperties::orientationFromExifBlock(bytes, length);
        if (orientation && (*orientation < 1 || *orientation > 8)) std::abort();
    }

    const pf::Value properties = MVImageProperties::propertiesFromImageData(pf::Data(data, data + size));
    if (!properties.isDictionary()) std::abort();
    for (int orientation = 1; orientation <= 8; orientation += 5) {
        auto written = MVImageProperties::exifBlockFromProperties(properties, orientation);
        if (!written) continue;
        auto reread = MVImageProperties::orientationFromExifBlock(written->data(), written->size());
        if (reread.value_or(1) != orientation) std::abort();
    }
    return 0;
}
