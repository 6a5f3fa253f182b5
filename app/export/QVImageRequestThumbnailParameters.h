#pragma once

#include "app/library/requests/QVImageRequestParameters.h"
#include "platform/graphics/Size.h"

// Asks an image request for a thumbnail of a fixed size in pixels, whatever the source's size.
class QVImageRequestThumbnailParameters : public QVImageRequestParameters {
public:
    explicit QVImageRequestThumbnailParameters(pf::Size size) : size_(size) {}

    pf::Size size() const { return size_; }
    void setSize(pf::Size size) { size_ = size; }

    // The thumbnail size; a side that is not a number, or below one pixel, is refused.
    pf::Result<cv::Size> outputSizeForImageSize(cv::Size2d size) const override;
    bool fetchThumbnail() const override { return true; }

private:
    pf::Size size_;
};
