/*
 * Keeps an 8-bit texture as an image file: writing goes through MVImage from the mapped pixels,
 * reading through the loader shared with the undo texture files. Both assert the texture's depth
 * and alpha use before they touch the file. The size check is separate and parses the file's
 * header without decoding the image.
 */
#include "MVEngine/storage/MVTextureJpegArchiver.h"

#include <fstream>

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
    // The image is built and written inside the callback, while the pixels are mapped; the
    // captured status carries the write's result out.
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
    // The header sits in the first bytes unless metadata segments push it further: those are read
    // alone, and the whole file only when they do not hold the header. Decoding reads the file
    // once more, so the header check must not read it all too.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    {
        // The braces close the stream and free the buffers before the sizes are compared.
        std::ifstream in(path, std::ios::binary);
        if (!in) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, path, mv_errorWithSystemError());
        pf::Data head(64 * 1024);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        // A file shorter than the buffer ends the read early, so gcount() gives the real length: a
        // 10,000-byte file leaves a head of 10,000 bytes, and the parser never sees the unused
        // rest.
        head.resize(static_cast<std::size_t>(in.gcount()));
        size = MVImageSource::pixelSizeWithData(head.data(), head.size());
        // Only a completely filled head can have more file behind it. A shorter one was already
        // the entire file, so reading again could not find a header.
        if (!size && head.size() == 64 * 1024) {
            auto data = pf::FileIO::read(path);
            if (!data) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, path, data.error());
            size = MVImageSource::pixelSizeWithData(data->data(), data->size());
        }
    }
    // Width and height are compared one by one: a 3000×4000 file is refused for 4000×3000,
    // although the pixel count agrees.
    if (!size || size->first != static_cast<std::uint32_t>(width) || size->second != static_cast<std::uint32_t>(height))
        return mv_errorWithCodePath(MVErrorCodeFileReadFailed, path);
    return {};
}
