#include "MVEngine/storage/MVTextureJpegArchiver.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVEngine/storage/MVTextureContentsFileArchiver.h"
#include "MVEngine/storage/MVTextureUncompressedMatArchiver.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "platform/foundation/FileIO.h"

void MVTextureJpegArchiver::verifyTexture(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    MVParameterAssert(texture->bitDepth() == MVGLPixelBitDepth8);
    MVParameterAssert(!texture->usingAlphaChannel());
}

pf::Status MVTextureJpegArchiver::archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) {
    MVParameterAssert(!path.empty());
    verifyTexture(texture);
    pf::Status status;
    texture->mappedImageForReading(
        [&](const cv::Mat& mapped, bool) { status = MVImage::imageWithMat(mapped, false)->writeToPath(path); });
    return status;
}

pf::Status MVTextureJpegArchiver::unarchiveToTexture(const std::shared_ptr<MVTexture>& texture,
                                                     const std::string& path) {
    MVParameterAssert(!path.empty());
    verifyTexture(texture);
    return MVTextureContentsFileArchiver::loadImageFileToTexture(path, *texture);
}

pf::Status MVTextureJpegArchiver::removeArchiveInPath(const std::string& path) {
    return MVTextureUncompressedMatArchiver::removeFile(path);
}

pf::Status MVTextureJpegArchiver::verifyArchiveInPath(const std::string& path, int width, int height,
                                                      const MVGLPixelFormat&) const {
    auto data = pf::FileIO::read(path);
    if (!data) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, path, data.error());
    const auto size = MVImageSource::pixelSizeWithData(data->data(), data->size());
    if (!size || size->first != static_cast<std::uint32_t>(width) || size->second != static_cast<std::uint32_t>(height))
        return mv_errorWithCodePath(MVErrorCodeFileReadFailed, path);
    return {};
}
