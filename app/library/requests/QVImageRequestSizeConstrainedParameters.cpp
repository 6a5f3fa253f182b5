/*
 * Works out how large an image may be: the parameters class fits a source size to its two limits,
 * and the two free functions supply limits taken from the device. The size calculation uses just
 * its argument and the two stored limits, so it can run on any thread.
 */
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"

#include <cmath>
#include <map>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/DeviceProfile.h"

pf::Result<cv::Size> QVImageRequestSizeConstrainedParameters::outputSizeForImageSize(cv::Size2d size) const {
    // Sides below 1 are refused because rounding down would make them 0, which would then be a
    // divisor further on.
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 || size.height < 1 ||
        std::isnan(maximalDimension_))
        return qv_errorWithCode(QVErrorCodeInvalidData, "An image size or size limit is not a number of pixels");
    double width = std::floor(size.width);
    double height = std::floor(size.height);
    const auto pixels = static_cast<std::uint64_t>(width * height);
    if (maximalPixelCount_ != 0 && pixels > maximalPixelCount_) {
        // For 8000x6000 and a budget of 12000000 the scale is sqrt(0.25) = 0.5, giving 4000x3000.
        // A largest side of 2048 then scales by 0.512 to 2048x1536.
        const double scale = std::sqrt(static_cast<double>(maximalPixelCount_) / static_cast<double>(pixels));
        width = std::max(1.0, std::floor(width * scale));
        height = std::max(1.0, std::floor(height * scale));
    }
    if (maximalDimension_ > 0) {
        // The cap of 1.0 is what prevents enlargement.
        const double scale = std::min(1.0, maximalDimension_ / std::max(width, height));
        width = std::round(std::max(width * scale, 1.0));
        height = std::round(std::max(height * scale, 1.0));
    }
    return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

std::uint32_t qv_currentMaximalTextureSide() {
    if (auto context = MVGLContext::currentContext()) {
        const int side = context->maxTextureSize();
        if (side > 0) return static_cast<std::uint32_t>(side);
    }
    return pf::DeviceProfile::current()->maxTextureSize;
}

std::uint64_t qv_maxPixelCount() {
    static const std::map<std::uint64_t, std::uint64_t> budgets{{536870912ull, 5242880ull},
                                                                {1073741824ull, 19922944ull},
                                                                {2147483648ull, 36700160ull},
                                                                {4294967296ull, 52428800ull}};
    const std::uint64_t memory = pf::DeviceProfile::current()->physicalMemory;
    auto best = budgets.begin();
    for (auto it = budgets.begin(); it != budgets.end(); ++it) {
        // Subtracts the smaller from the larger, since an unsigned difference would wrap.
        const auto distance = [memory](std::uint64_t key) { return key > memory ? key - memory : memory - key; };
        // The strict comparison keeps the earlier, smaller row on a tie: 3221225472 bytes lies
        // equally far from the last two rows and gets 36700160.
        if (distance(it->first) < distance(best->first)) best = it;
    }
    return best->second;
}
