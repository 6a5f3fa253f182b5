#pragma once

#include <string>

#include "MVKit/MVEnum.h"

// The file format of an exported photo.
MV_ENUM_BEGIN(QVExportCompressionType, QVExportCompressionTypeJPEG, QVExportCompressionTypePNG,
              QVExportCompressionTypeTIFF)
public:
// Without a leading dot ("jpg", "png", "tiff").
const std::string& fileExtention() const;
const std::string& mimeType() const;
// The uniform type identifier ("public.jpeg", "public.png", "public.tiff").
const std::string& UTI() const;
MV_ENUM_END(QVExportCompressionType)
