#pragma once

#include <opencv2/core/types.hpp>

#include "platform/foundation/Result.h"

// What an image request is to produce: the size to deliver for a source of a given size, and
// whether a thumbnail (aspect-filled, no metadata from the photo library) is wanted. Parameters are
// plain values read from any thread.
class QVImageRequestParameters {
public:
    virtual ~QVImageRequestParameters() = default;
    // A size that cannot be produced (a side that is not a positive number) is an error.
    virtual pf::Result<cv::Size> outputSizeForImageSize(cv::Size2d size) const = 0;
    virtual bool fetchThumbnail() const = 0;
};
