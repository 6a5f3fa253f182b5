#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

// An encoder of the export path: a platform image and the metadata dictionary that came with the
// photo (image property form, see MVImageProperties; nil for none) become the bytes of an image
// file. A missing image is a programming error.
class MVImageCompression {
public:
    virtual ~MVImageCompression() = default;
    virtual pf::Result<pf::Data> compressImage(const std::shared_ptr<pf::Image>& image,
                                               const pf::Value& metadata) const = 0;
};
