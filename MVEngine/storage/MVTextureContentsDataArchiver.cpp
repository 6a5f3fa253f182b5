/*
 * Round-trips a texture through PNG bytes held in memory: the pixels are encoded while the texture
 * is mapped for reading, and on the way back the decoded image must match the texture's width,
 * height and matType before it is loaded.
 */
#include "MVEngine/storage/MVTextureContentsDataArchiver.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/storage/MVImageDestination.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"

pf::Result<pf::Data> MVTextureContentsDataArchiver::archiveTexture(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    pf::Result<pf::Data> result = pf::Data();
    texture->mappedImageForReading([&](const cv::Mat& mapped, bool) {
        auto image = MVImage::imageWithMat(mapped, false)->UIImageWithScale(1, false);
        // The callback has no return value, so the encoder's bytes or its error leave through the
        // captured result.
        result = MVImageDestination::encode(*image, MVUTTypePNG, pf::Value());
    });
    return result;
}

pf::Status MVTextureContentsDataArchiver::unarchiveData(const pf::Data& data,
                                                        const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    auto decoded = MVImageSource::imageWithData(data.data(), data.size());
    if (!decoded) return mv_errorWithCodeUnderlyingError(MVErrorCodeFileReadFailed, decoded.error());
    auto image = MVImage::imageWithImage(decoded.value());
    const cv::Mat& mat = image->mat();
    // Nothing is scaled or converted: a 100x50 image is refused by a 50x100 texture although the
    // pixel counts agree, and so is a one-channel image by a four-channel texture.
    if (mat.cols != texture->width() || mat.rows != texture->height() || mat.type() != texture->matType())
        return mv_errorWithCodeDescription(
            MVErrorCodeFileReadFailed,
            MVStringWithFormat("Image of %dx%d pixels of type %d does not fit a texture of %dx%d pixels of type %d",
                               mat.cols, mat.rows, mat.type(), texture->width(), texture->height(),
                               texture->matType()));
    texture->load(mat);
    return {};
}
