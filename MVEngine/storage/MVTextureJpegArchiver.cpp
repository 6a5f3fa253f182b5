#include "MVEngine/storage/MVTextureJpegArchiver.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/storage/MVTextureContentsFileArchiver.h"
#include "MVEngine/storage/MVTextureUncompressedMatArchiver.h"
#include "MVKit/MVAssert.h"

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
