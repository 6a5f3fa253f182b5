#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

class MVTexture;

// Saves the pixels of a texture somewhere and puts them back into a texture of the same size and
// pixel format later. An archiver can itself be stored: its coded form is a dictionary.
class MVTextureContentsArchiver {
public:
    virtual ~MVTextureContentsArchiver() = default;

    // The data to hand back to unarchiveData() (where the contents live is the archiver's choice).
    virtual pf::Result<pf::Data> archiveTexture(const std::shared_ptr<MVTexture>& texture) = 0;
    virtual pf::Status unarchiveData(const pf::Data& data, const std::shared_ptr<MVTexture>& texture) = 0;

    virtual pf::Value encodeWithCoder() const = 0;
};
