#include "app/export/QVExportCompressionType.h"

#include <array>

namespace {
struct Parameters {
    std::string fileExtention;
    std::string mimeType;
    std::string uti;
};
const std::array<Parameters, 3>& parameters() {
    static const std::array<Parameters, 3> table{{{"jpg", "image/jpg", "public.jpeg"},
                                                  {"png", "image/png", "public.png"},
                                                  {"tiff", "image/tiff", "public.tiff"}}};
    return table;
}
const Parameters& of(std::uint64_t value) {
    MVParameterAssert(value < parameters().size(), "Unknown compression type %llu",
                      static_cast<unsigned long long>(value));
    return parameters()[value];
}
}  // namespace

const std::string& QVExportCompressionType::fileExtention() const {
    return of(value()).fileExtention;
}
const std::string& QVExportCompressionType::mimeType() const {
    return of(value()).mimeType;
}
const std::string& QVExportCompressionType::UTI() const {
    return of(value()).uti;
}
