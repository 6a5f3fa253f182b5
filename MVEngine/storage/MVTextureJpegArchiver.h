#pragma once

#include "MVEngine/storage/MVTextureBaseArchiver.h"

// A JPEG at the highest quality, written by MVImage: for 8-bit textures whose alpha channel is
// not in use (assertion otherwise).
class MVTextureJpegArchiver : public MVTextureBaseArchiver {
public:
    static void verifyTexture(const std::shared_ptr<MVTexture>& texture);

    pf::Status archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) override;
    // MVErrorCodeFileReadFailed with the path for a file that is no image or does not fit.
    pf::Status unarchiveToTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) override;
    pf::Status removeArchiveInPath(const std::string& path) override;
    // The file's header must declare the size.
    pf::Status verifyArchiveInPath(const std::string& path, int width, int height,
                                   const MVGLPixelFormat& pixelFormat) const override;
};
