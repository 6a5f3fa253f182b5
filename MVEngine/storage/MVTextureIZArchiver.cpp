/*
 * Stores a texture as the shard files of an IZ archive and reads it back, leaving the pixel coding
 * to the compressor and doing the checks around it. Both directions assert the texture's format
 * first, then run the compressor inside the mapping callback, whose result leaves through a
 * captured local status. Removal works from the list of shards that the compressor reports for the
 * path.
 */
#include "MVEngine/storage/MVTextureIZArchiver.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVMMInputFile.h"
#include "MVEngine/storage/MVTextureUncompressedMatArchiver.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"

void MVTextureIZArchiver::verifyTexture(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    MVParameterAssert(texture->pixelFormat().value() == MVGLPixelFormatR8Unorm ||
                      texture->pixelFormat().value() == MVGLPixelFormatRGBA8Unorm);
    MVParameterAssert(!texture->usingAlphaChannel());
}

pf::Status MVTextureIZArchiver::archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) {
    MVParameterAssert(!path.empty());
    verifyTexture(texture);
    pf::Status status;
    texture->mappedImageForReading(
        [&](const cv::Mat& mapped, bool) { status = compressor_->compressImage(mapped, path); });
    return status;
}

pf::Status MVTextureIZArchiver::unarchiveToTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) {
    MVParameterAssert(!path.empty());
    verifyTexture(texture);
    // The first shard is checked before the texture is mapped for writing: a missing or foreign
    // archive leaves the texture (and its generation identifier) as it was.
    if (auto status = verifyArchiveInPath(path, texture->width(), texture->height(), texture->pixelFormat()); !status)
        return status;
    pf::Status status;
    texture->mappedImageForWriting(
        [&](cv::Mat* mapped, bool) { status = compressor_->decompressFromPath(path, *mapped); });
    return status;
}

// The format parameter is unnamed because only the width and height enter the header check.
pf::Status MVTextureIZArchiver::verifyArchiveInPath(const std::string& path, int width, int height,
                                                    const MVGLPixelFormat&) const {
    auto first = MVMMInputFile::withPath(path);
    if (!first) return first.error();
    // readHeader() gets a bare pointer without a length, so a file shorter than HeaderSize has to
    // be turned away first.
    if ((*first)->size() < MVIZCompressor::HeaderSize) return mv_errorWithCodePath(MVErrorCodeFileReadFailed, path);
    return MVIZCompressor::verifyHeader(MVIZCompressor::readHeader((*first)->data()), path, MVIZSize{width, height});
}

pf::Result<std::vector<std::string>> MVTextureIZArchiver::filesOfArchiveInPath(const std::string& path) const {
    return compressor_->shardsPathsOfCompressedImageFromPath(path);
}

pf::Status MVTextureIZArchiver::removeArchiveInPath(const std::string& path) {
    // The whole list is obtained before the first unlink; if that fails, no shard has been
    // removed.
    auto shards = compressor_->shardsPathsOfCompressedImageFromPath(path);
    if (!shards) return mv_errorWithCodeUnderlyingError(MVErrorCodeFileRemovalFailed, shards.error());
    std::vector<pf::Error> errors;
    // With three shards of which the second cannot be unlinked, the third is still removed and the
    // result carries one underlying error.
    for (const auto& shard : *shards)
        if (auto removed = MVTextureUncompressedMatArchiver::removeFile(shard); !removed)
            errors.push_back(removed.error());
    if (!errors.empty()) return mv_errorWithCodeUnderlyingErrors(MVErrorCodeFileRemovalFailed, errors);
    return {};
}
