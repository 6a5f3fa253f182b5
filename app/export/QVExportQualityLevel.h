#pragma once

#include <string>

#include "MVKit/MVEnum.h"
#include "app/export/QVExportCompressionType.h"

// The user's choice of export format and quality.
MV_ENUM_BEGIN(QVExportQualityLevel, QVExportQualityLevelJPEGLow, QVExportQualityLevelJPEGHigh, QVExportQualityLevelPNG,
              QVExportQualityLevelTIFF)
public:
QVExportCompressionType compressionType() const;
// The lossy quality handed to the JPEG encoder (1.0 for the lossless levels).
double compressionLevel() const;
// Whether exported files carry the photo's metadata.
bool supportsMetadata() const;
// The level's title, never localized.
const std::string& singleWordDescription() const;
// Localized once per run from the default strings table.
const std::string& shortDescription() const;
MV_ENUM_END(QVExportQualityLevel)
