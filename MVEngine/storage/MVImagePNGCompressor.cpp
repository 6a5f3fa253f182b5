/*
 * Nil options add nothing in the merge, so the caller's metadata reaches the encoder as it is,
 * with the PNG type.
 */
#include "MVEngine/storage/MVImagePNGCompressor.h"

#include "MVEngine/storage/MVImageIOCompressor.h"
#include "MVEngine/storage/MVImageProperties.h"

pf::Result<pf::Data> MVImagePNGCompressor::compressImage(const std::shared_ptr<pf::Image>& image,
                                                         const pf::Value& metadata) const {
    return MVImageIOCompressor(pf::Value(), MVUTTypePNG).compressImage(image, metadata);
}
