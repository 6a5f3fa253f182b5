#pragma once

#include <cstdint>
#include <string>

#include "MVKit/MVEnum.h"

// The size limits of exported photos: a cap on the pixel count.
MV_ENUM_BEGIN(QVExportMaxSize, QVExportMaxSizeSmall, QVExportMaxSizeMedium, QVExportMaxSizeLarge, QVExportMaxSizeMax)
public:
// side × side: 1024, 2048 and 4096 pixels a side, and for Max the largest texture side of the
// current GL context (of the device profile without a current context).
std::uint64_t maxResolution() const;
// Localized once per run ("1MP", "4MP", "16MP", "Max").
const std::string& singleWordDescription() const;
MV_ENUM_END(QVExportMaxSize)

// The legacy single export choice of archives of model version 0.
MV_ENUM(QVExportQuality, QVExportQualityCompact, QVExportQualityNormal, QVExportQualityHigh, QVExportQualityPro);
