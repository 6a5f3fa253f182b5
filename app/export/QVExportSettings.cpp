/*
 * Creates export settings and brings loaded ones up to the current model version. After loading,
 * didLoad() refuses newer records, converts version 0 and then checks the resulting values, in
 * that order. New settings skip the conversion because make() stamps them with the current
 * version.
 */
#include "app/export/QVExportSettings.h"

#include "app/foundation/localization/QVError.h"

std::shared_ptr<QVExportSettings> QVExportSettings::make() {
    auto settings = std::make_shared<QVExportSettings>();
    // The property's default is 0, which marks a legacy record. Without this stamp, stored
    // settings would be converted on loading and fall to low JPEG and the small limit.
    settings->setStoredModelVersion(currentModelVersion);
    return settings;
}

std::pair<QVExportQualityLevel, QVExportMaxSize> QVExportSettings::migratedQuality(std::uint64_t legacy) {
    switch (legacy) {
        case QVExportQualityCompact:
            return {QVExportQualityLevel(QVExportQualityLevelJPEGLow), QVExportMaxSize(QVExportMaxSizeSmall)};
        case QVExportQualityNormal:
            return {QVExportQualityLevel(QVExportQualityLevelJPEGLow), QVExportMaxSize(QVExportMaxSizeMedium)};
        case QVExportQualityHigh:
            return {QVExportQualityLevel(QVExportQualityLevelJPEGHigh), QVExportMaxSize(QVExportMaxSizeLarge)};
        case QVExportQualityPro:
            return {QVExportQualityLevel(QVExportQualityLevelPNG), QVExportMaxSize(QVExportMaxSizeLarge)};
        default:
            // An unknown legacy value gets a middle choice, high JPEG at the medium limit, instead
            // of failing the load.
            return {QVExportQualityLevel(QVExportQualityLevelJPEGHigh), QVExportMaxSize(QVExportMaxSizeMedium)};
    }
}

pf::Status QVExportSettings::didLoad() {
    if (modelVersion() > currentModelVersion)
        return qv_errorWithCode(QVErrorCodeInvalidData, "Model version not supported for export settings");
    if (modelVersion() == 0) {
        // A version 0 record without a stored quality counts as Compact.
        const auto [level, size] = migratedQuality(quality() ? quality()->value() : QVExportQualityCompact);
        setQualityLevel(level);
        setMaxSize(size);
        setQuality(std::nullopt);
        setStoredModelVersion(currentModelVersion);
    }
    if (qualityLevel().value() > QVExportQualityLevelTIFF || maxSize().value() > QVExportMaxSizeMax)
        return qv_errorWithCode(QVErrorCodeInvalidData, "Stored export settings hold an unknown level or size limit");
    return {};
}
