#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"

class MVTexture;
class MVGLPixelFormat;

// Stores a texture's pixels in the files of one archive kind at a full path, reads them back into
// a texture of the archived size and format, and removes them. Metadata is the caller's business.
class MVTextureBaseArchiver {
public:
    virtual ~MVTextureBaseArchiver() = default;

    virtual pf::Status archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) = 0;
    virtual pf::Status unarchiveToTexture(const std::shared_ptr<MVTexture>& texture, const std::string& path) = 0;
    virtual pf::Status removeArchiveInPath(const std::string& path) = 0;

    // Whether the archive at the path can hold contents of the size and pixel format, checked
    // before a texture is made for it from stored metadata (which may be damaged): an error when
    // it plainly cannot. Kinds that cannot tell cheaply accept.
    virtual pf::Status verifyArchiveInPath(const std::string& path, int width, int height,
                                           const MVGLPixelFormat& pixelFormat) const {
        (void)path, (void)width, (void)height, (void)pixelFormat;
        return {};
    }

    // Every file of the archive at the path, the path itself first; what a hard-linked copy of
    // the archive must link. One file unless the kind spreads an archive over several.
    virtual pf::Result<std::vector<std::string>> filesOfArchiveInPath(const std::string& path) const {
        return std::vector<std::string>{path};
    }
};
