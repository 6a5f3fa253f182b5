/*
 * Delegates to MVImageIOCompressor with fixed options: a "{TIFF}" dictionary whose "Compression"
 * entry is 5, nested the way the property dictionaries are. The caller's metadata is handed on
 * untouched, separate from these options.
 */
#include "MVEngine/storage/MVImageTIFFCompressor.h"

#include "MVEngine/storage/MVImageIOCompressor.h"
#include "MVEngine/storage/MVImageProperties.h"

pf::Result<pf::Data> MVImageTIFFCompressor::compressImage(const std::shared_ptr<pf::Image>& image,
                                                          const pf::Value& metadata) const {
    pf::Dictionary tiff{
        {pf::Value(MVImagePropertyTIFFCompression), pf::Value(static_cast<unsigned>(MVTIFFCompressionLZW))}};
    pf::Dictionary options{{pf::Value(MVImagePropertyTIFFDictionary), pf::Value(std::move(tiff))}};
    return MVImageIOCompressor(pf::Value(std::move(options)), MVUTTypeTIFF).compressImage(image, metadata);
}
