#pragma once

#include "MVEngine/storage/MVImageCompression.h"

// TIFF with LZW compression (TIFF compression 5); the rest of the caller's "{TIFF}" entries pass.
class MVImageTIFFCompressor : public MVImageCompression {
public:
    pf::Result<pf::Data> compressImage(const std::shared_ptr<pf::Image>& image,
                                       const pf::Value& metadata) const override;
};
