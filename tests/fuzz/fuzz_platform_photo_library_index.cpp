// A library's index file may be damaged or written by anyone: reading it must give an error or an
// index whose every path stays inside the library root, and what it writes must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/photos/PhotoImageDecoder.h"
#include "platform/photos/PhotoLibraryIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto index = pf::PhotoLibraryIndex::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (index) {
        for (const auto& a : index->assets)
            if (!pf::PhotoLibraryIndex::isSafeRelativePath(a.path) || a.localIdentifier.empty()) std::abort();
        for (const auto& a : index->albums)
            if (!pf::PhotoLibraryIndex::isSafeRelativePath(a.path)) std::abort();
        auto again = pf::PhotoLibraryIndex::parse(index->serialized());
        if (!again || again->assets.size() != index->assets.size() || again->albums.size() != index->albums.size() ||
            again->serialized() != index->serialized())
            std::abort();
    }
    // The same bytes as a photo's header and as an EXIF block.
    if (auto probe = pf::PhotoImageDecoder::probeData(data, size))
        if (probe->storedWidth == 0 || probe->storedHeight == 0) std::abort();
    static_cast<void>(pf::PhotoImageDecoder::orientationOfExifBlock(data, size));
    return 0;
}
