#pragma once

#include "MVEngine/storage/MVTextureBaseArchiver.h"

// The texture's pixels as they lie in its memory, rows packed (no padding), no header: width ×
// height × bytes per pixel. Any pixel format; the size and format to read it back are not in the
// file.
class MVTextureUncompressedMatArchiver : public MVTextureBaseArchiver {
public:
    // MVErrorCodeFileWriteFailed with the write error as underlying error.
    pf::Status archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) override;
    // MVErrorCodeFileReadFailed with the path for a file that cannot be read or whose length does
    // not fit the texture; the texture is then left as it was.
    pf::Status unarchiveToTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) override;
    // The file's length must be the contents' length.
    pf::Status verifyArchiveInPath(const std::string& path, int width, int height,
                                   const MVGLPixelFormat& pixelFormat) const override;
    // MVErrorCodeFileRemovalFailed with the path and the POSIX error as underlying error.
    pf::Status removeArchiveInPath(const std::string& path) override;

    static pf::Status removeFile(const std::string& path);
};
