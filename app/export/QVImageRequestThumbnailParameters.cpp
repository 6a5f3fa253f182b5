/*
 * Rounds the stored size to whole pixels and ignores the source's size, so 99.5 by 40.2 gives 100
 * by 40.
 */
#include "app/export/QVImageRequestThumbnailParameters.h"

#include <cmath>

#include "app/foundation/localization/QVError.h"

pf::Result<cv::Size> QVImageRequestThumbnailParameters::outputSizeForImageSize(cv::Size2d) const {
    // Written as negated comparisons so that NaN, which compares false, is refused too.
    if (!(size_.width >= 1) || !(size_.height >= 1) || !std::isfinite(size_.width) || !std::isfinite(size_.height))
        return qv_errorWithCode(QVErrorCodeInvalidData, "A thumbnail size is not a number of pixels");
    return cv::Size(static_cast<int>(std::round(size_.width)), static_cast<int>(std::round(size_.height)));
}
