#pragma once

#include <memory>

#include "MVEngine/storage/MVIZCompressor.h"
#include "MVEngine/storage/MVTextureBaseArchiver.h"

// The lossless IZ format: for R8Unorm and RGBA8Unorm textures whose alpha channel is not in use
// (assertion otherwise); alpha comes back as 255. An archive is one or more shard files.
class MVTextureIZArchiver : public MVTextureBaseArchiver {
public:
    MVTextureIZArchiver() : compressor_(std::make_shared<MVIZCompressor>()) {}

    const std::shared_ptr<MVIZCompressor>& compressor() const { return compressor_; }
    void setCompressor(std::shared_ptr<MVIZCompressor> compressor) { compressor_ = std::move(compressor); }

    static void verifyTexture(const std::shared_ptr<MVTexture>& texture);

    // The compressor's errors.
    pf::Status archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) override;
    // The compressor's errors; a first shard that is missing or does not fit the texture fails
    // before the texture is touched.
    pf::Status unarchiveToTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) override;
    // Every shard file, going on after a failure: MVErrorCodeFileRemovalFailed with the shard list's
    // error as underlying error, or with the failed removals under "UnderlyingErrors".
    pf::Status removeArchiveInPath(const std::string& path) override;
    // The first shard's header must describe an image of the size.
    pf::Status verifyArchiveInPath(const std::string& path, int width, int height,
                                   const MVGLPixelFormat& pixelFormat) const override;
    pf::Result<std::vector<std::string>> filesOfArchiveInPath(const std::string& path) const override;

private:
    std::shared_ptr<MVIZCompressor> compressor_;
};
