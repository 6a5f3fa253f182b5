#pragma once

#include "MVEngine/storage/MVImageCompression.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/Object.h"

// JPEG at a chosen quality, a bounded property from 0 to 1 (default 1, the highest).
class MVImageJPEGCompressor : public pf::Object, public MVImageCompression {
    PF_CLASS(MVImageJPEGCompressor, pf::Object)

public:
    MVImageJPEGCompressor() { setQuality(defaultQuality()); }
    explicit MVImageJPEGCompressor(double quality) { setQuality(quality); }

    // A value outside the range is the kit's parameter assertion.
    [[noreturn]] static void boundedCheckFailed(const pf::BoundedCheckFailure& failure);

    PF_BOUNDED_PROPERTY(double, quality, Quality, 0.0, 1.0, 1.0)

    pf::Result<pf::Data> compressImage(const std::shared_ptr<pf::Image>& image,
                                       const pf::Value& metadata) const override;
};
