#pragma once

#include "MVEngine/storage/MVImageCompression.h"

// PNG with the caller's metadata; no options of its own.
class MVImagePNGCompressor : public MVImageCompression {
public:
    pf::Result<pf::Data> compressImage(const std::shared_ptr<pf::Image>& image,
                                       const pf::Value& metadata) const override;
};
