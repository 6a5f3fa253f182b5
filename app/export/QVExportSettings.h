#pragma once

#include <cstdint>
#include <optional>

#include "app/export/QVExportMaxSize.h"
#include "app/export/QVExportQualityLevel.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The user's export choices, one node of the settings tree. Stored with its model version (1);
// a record of version 0 holds one legacy QVExportQuality under "quality", from which the level
// and the size limit are derived when it is read. A record of a later version fails to load.
class QVExportSettings : public pf::Model {
    PF_CLASS(QVExportSettings, pf::Model)
public:
    PF_PROPERTY(QVExportQualityLevel, qualityLevel, QualityLevel, QVExportQualityLevelJPEGHigh)
    PF_PROPERTY(QVExportMaxSize, maxSize, MaxSize, QVExportMaxSizeMax)
    PF_PROPERTY(bool, saveToQuarvelAlbum, SaveToQuarvelAlbum, false)
    PF_PROPERTY(bool, replaceOriginalPhotosInPhotoLibrary, ReplaceOriginalPhotosInPhotoLibrary, false)
    // What a record was written as: absent in records of version 0.
    PF_READONLY_PROPERTY(std::uint64_t, modelVersion, StoredModelVersion, 0)
    PF_READONLY_PROPERTY(std::optional<QVExportQuality>, quality, Quality)

    static constexpr std::uint64_t currentModelVersion = 1;
    // New settings with the defaults.
    static std::shared_ptr<QVExportSettings> make();

    // The legacy choice as the level and limit that replace it.
    static std::pair<QVExportQualityLevel, QVExportMaxSize> migratedQuality(std::uint64_t legacy);

    pf::Status didLoad() override;
};
