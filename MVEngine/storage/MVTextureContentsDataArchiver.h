#pragma once

#include "MVEngine/storage/MVTextureContentsArchiver.h"

// Returns a texture's contents as PNG data in memory and restores them from such data: for
// R8Unorm and RGBA8Unorm textures.
class MVTextureContentsDataArchiver : public MVTextureContentsArchiver {
public:
    // The PNG of the texture's pixels as a platform image (RGBA colour unpremultiplied).
    pf::Result<pf::Data> archiveTexture(const std::shared_ptr<MVTexture>& texture) override;
    // Data that is no image, or an image of another size or layout than the texture, is
    // MVErrorCodeFileReadFailed; the texture is then left as it was.
    pf::Status unarchiveData(const pf::Data& data, const std::shared_ptr<MVTexture>& texture) override;

    pf::Value encodeWithCoder() const override { return pf::Value(pf::Dictionary()); }
};
