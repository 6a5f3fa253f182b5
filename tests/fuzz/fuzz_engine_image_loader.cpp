// Photos come from anywhere: decoding any bytes must give an image or an error, never a crash, a
// hang or an allocation beyond the decoder's limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MVEngine/storage/MVImageProperties.h"
#include "MVEngine/storage/MVImageSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view block = MVImageProperties::exifBlockOfImageData(data, size);
    if (!block.empty() && (block.data() < reinterpret_cast<const char*>(data) ||
                           block.data() + block.size() > reinterpret_cast<const char*>(data) + size))
        std::abort();
    auto orientation =
        MVImageProperties::orientationFromExifBlock(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    if (orientation && (*orientation < 1 || *orientation > 8)) std::abort();

    auto image = MVImageSource::imageWithData(data, size);
    if (!image) return 0;
    const cv::Mat& pixels = image.value()->mat();
    if (pixels.empty() || (pixels.type() != CV_8UC1 && pixels.type() != CV_8UC4) ||
        static_cast<std::uint64_t>(pixels.total()) > MVImageSource::MaximalPixelCount)
        std::abort();
    cv::Mat upright = image.value()->uprightMat();
    if (upright.total() != pixels.total()) std::abort();
    return 0;
}
