#pragma once

#include <filesystem>
#include <memory>
#include <opencv2/core/types.hpp>

#include "platform/foundation/Error.h"
#include "platform/graphics/Size.h"

namespace pf {
class Image;
}

// Small upright images of image files, made without decoding the full picture: JPEG files are
// reduced inside the decoder to just above the needed size, then scaled down exactly. Aspect fit
// keeps the whole picture inside the requested size; aspect fill brings the shorter side to the
// requested size and cuts the centre (kept inside the thumbnail when the picture is smaller than
// the request, since thumbnails are never enlarged). Sizes are pixels; images have scale 1.
//
// Failures give nothing and, when `error` is given, the reason: the metadata reader's error for
// an unreadable file, code 2 with "InternalErrorMessage" for a decoding failure, and an
// invalid-data error for a requested size that is not a positive number. No state: any thread.
class QVThumbnailGenerator {
public:
    virtual ~QVThumbnailGenerator() = default;

    std::shared_ptr<pf::Image> thumbnailForURL(const std::filesystem::path& url, pf::Size size, bool aspectFit,
                                               pf::Error* error = nullptr) const;
    std::shared_ptr<pf::Image> thumbnailForURLAspectFillToSize(const std::filesystem::path& url, pf::Size size,
                                                               pf::Error* error = nullptr) const {
        return thumbnailForURL(url, size, false, error);
    }
    std::shared_ptr<pf::Image> thumbnailForURLAspectFitToSize(const std::filesystem::path& url, pf::Size size,
                                                              pf::Error* error = nullptr) const {
        return thumbnailForURL(url, size, true, error);
    }

    // The longer side the thumbnail must have (rounded half away from zero for fit, up for fill).
    static double maxPixelSizeForImageSize(pf::Size imageSize, pf::Size thumbnailSize, bool aspectFit);
    // The centred rectangle of the requested size in a thumbnail of `thumbnailSize`.
    static cv::Rect cropRectForThumbnailOfSize(cv::Size thumbnailSize, cv::Size requestedSize);
    // The upright picture of the file with its longer side `maxPixelSize` (never enlarged).
    static std::shared_ptr<pf::Image> thumbnailForURL(const std::filesystem::path& url, double maxPixelSize,
                                                      pf::Error* error);
};
