/*
 * Describes each export quality level through one row of a static table: format, encoder quality,
 * metadata support and texts. The accessors read their row through qualityOf(), which checks the
 * value first. Only the short description is localized, so it has a separate array that is filled
 * on first use and indexed by the same value.
 */
#include "app/export/QVExportQualityLevel.h"

#include <array>

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

namespace {
struct QualityParameters {
    std::uint64_t compressionType;
    double compressionLevel;
    bool supportsMetadata;
    std::string singleWordDescription;
    const char* shortDescriptionKey;
};
// Row order must match the enum's constants. Value 1, for instance, is JPEG at 0.95 with the title
// "JPEG 95".
const std::array<QualityParameters, 4>& qualityParameters() {
    static const std::array<QualityParameters, 4> table{{
        {QVExportCompressionTypeJPEG, 0.75, true, "JPEG 75", "Compact file size"},
        {QVExportCompressionTypeJPEG, 0.95, true, "JPEG 95", "Normal file size"},
        {QVExportCompressionTypePNG, 1.0, false, "PNG", "Lossless, large file size, no EXIF"},
        {QVExportCompressionTypeTIFF, 1.0, true, "TIFF", "Lossless, large file size, with EXIF"},
    }};
    return table;
}
const QualityParameters& qualityOf(std::uint64_t value) {
    MVParameterAssert(value < qualityParameters().size(), "Unknown quality level %llu",
                      static_cast<unsigned long long>(value));
    return qualityParameters()[value];
}
}  // namespace

QVExportCompressionType QVExportQualityLevel::compressionType() const {
    return QVExportCompressionType(qualityOf(value()).compressionType);
}
double QVExportQualityLevel::compressionLevel() const {
    return qualityOf(value()).compressionLevel;
}
bool QVExportQualityLevel::supportsMetadata() const {
    return qualityOf(value()).supportsMetadata;
}
const std::string& QVExportQualityLevel::singleWordDescription() const {
    return qualityOf(value()).singleWordDescription;
}

const std::string& QVExportQualityLevel::shortDescription() const {
    // The array's length must equal that of the parameter table, as the loop reads one key for
    // each entry. The texts are not looked up again after the first call.
    static const std::array<std::string, 4> texts = [] {
        std::array<std::string, 4> localized;
        auto injector = pf::Injector::defaultInjector();
        auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
        for (std::size_t i = 0; i < localized.size(); ++i) {
            const char* key = qualityParameters()[i].shortDescriptionKey;
            localized[i] = tables ? (*tables->defaultTable())[key] : key;
        }
        return localized;
    }();
    // Called only for its range check, which has to come before the unchecked index into texts.
    qualityOf(value());
    return texts[value()];
}
