/*
 * Maps an export format to its file extension, MIME type and type identifier. All three accessors
 * go through compressionOf(), which checks the value and picks a row of one shared table. The
 * returned references point into that static table and stay valid after the enum object is gone.
 */
#include "app/export/QVExportCompressionType.h"

#include <array>

namespace {
struct CompressionParameters {
    std::string fileExtention;
    std::string mimeType;
    std::string uti;
};
// The rows follow the order of the enum constants, since the value is the index.
const std::array<CompressionParameters, 3>& compressionParameters() {
    static const std::array<CompressionParameters, 3> table{{{"jpg", "image/jpg", "public.jpeg"},
                                                  {"png", "image/png", "public.png"},
                                                  {"tiff", "image/tiff", "public.tiff"}}};
    return table;
}
const CompressionParameters& compressionOf(std::uint64_t value) {
    MVParameterAssert(value < compressionParameters().size(), "Unknown compression type %llu",
                      static_cast<unsigned long long>(value));
    return compressionParameters()[value];
}
}  // namespace

const std::string& QVExportCompressionType::fileExtention() const {
    return compressionOf(value()).fileExtention;
}
const std::string& QVExportCompressionType::mimeType() const {
    return compressionOf(value()).mimeType;
}
const std::string& QVExportCompressionType::UTI() const {
    return compressionOf(value()).uti;
}
