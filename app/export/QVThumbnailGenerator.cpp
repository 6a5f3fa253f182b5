/*
 * Produces a reduced, upright picture of an image file in two stages. The member function checks
 * the requested size, reads the picture's size from the metadata and turns both into one number,
 * the longer side to aim for. The static overload decodes the file to that longer side, using the
 * scaled decoder when it can probe the file and a whole decode otherwise. For aspect fill the
 * member function then cuts out the centre. Failures return null, and the reason travels through
 * the optional error pointer.
 */
#include "app/export/QVThumbnailGenerator.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/export/QVImageMetadata.h"
#include "app/export/QVImageReadingError.h"
#include "app/foundation/localization/QVError.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoImageDecoder.h"

namespace {

// A null pointer means the caller does not want the reason, and the value is dropped.
void qvThumbnailSetError(pf::Error* error, pf::Error value) {
    if (error) *error = std::move(value);
}

// Refuses NaN, infinity, zero and fractions below one pixel, so later divisions by a side are well
// defined.
bool qvThumbnailIsPixelSize(pf::Size size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 1 && size.height >= 1;
}

}  // namespace

// Both sides of the image and of the thumbnail must be above zero, since they are divided by here.
double QVThumbnailGenerator::maxPixelSizeForImageSize(pf::Size image, pf::Size thumbnail, bool aspectFit) {
    // Fit takes the smaller ratio so that neither side exceeds the request: 4000 by 3000 into 200
    // by 200 scales by 0.05 to 200 by 150, giving 200.
    if (aspectFit) {
        const double s = std::min(thumbnail.width / image.width, thumbnail.height / image.height);
        return std::max(std::round(image.width * s), std::round(image.height * s));
    }
    // Fill divides by the ratio that leaves the image's shorter side at the thumbnail's shorter
    // side: for 4000 by 3000 and 200 by 200, k is 15 and 266.67 goes up to 267. Rounding up keeps
    // the shorter side from falling short.
    const double m = std::min(thumbnail.width, thumbnail.height);
    const double k = std::min(image.width / m, image.height / m);
    return std::ceil(std::max(image.width / k, image.height / k));
}

// A thumbnail of 267 by 200 and a request of 200 by 200 give x = floor(133.5 - 100) = 33 and y =
// 0. When the request is larger than the thumbnail the origin is negative, so the caller must clip
// the result.
cv::Rect QVThumbnailGenerator::cropRectForThumbnailOfSize(cv::Size thumbnail, cv::Size requested) {
    return {static_cast<int>(std::floor(thumbnail.width * 0.5 - requested.width * 0.5)),
            static_cast<int>(std::floor(thumbnail.height * 0.5 - requested.height * 0.5)), requested.width,
            requested.height};
}

std::shared_ptr<pf::Image> QVThumbnailGenerator::thumbnailForURL(const std::filesystem::path& url, double maxPixelSize,
                                                                 pf::Error* error) {
    // What the file's bytes and the decoder say, in the user's words.
    const auto unreadable = [error, &url](const std::optional<pf::Error>& decoderError) -> std::shared_ptr<pf::Image> {
        qvThumbnailSetError(error, qv_imageReadingErrorForFile(url, decoderError));
        return nullptr;
    };
    const auto failed = [error](const char* message) -> std::shared_ptr<pf::Image> {
        qvThumbnailSetError(error, qv_errorWithCode(QVErrorCodeImageDecodingFailed, message));
        return nullptr;
    };
    cv::Mat upright;
    if (auto probe = pf::PhotoImageDecoder::probe(url)) {
        // The stored sides are those before the orientation is applied. A quarter turn swaps them
        // but leaves the longer one the same, so the limit also holds for the upright picture.
        const double longer = std::max(probe->storedWidth, probe->storedHeight);
        const double scale = std::min(1.0, maxPixelSize / longer);
        // The floor of 1 matters for very narrow pictures: 10000 by 20 reduced to 200 would
        // otherwise round its height of 0.4 to 0.
        const auto storedWidth = static_cast<std::uint32_t>(std::max(1.0, std::round(probe->storedWidth * scale)));
        const auto storedHeight = static_cast<std::uint32_t>(std::max(1.0, std::round(probe->storedHeight * scale)));
        auto decoded = pf::PhotoImageDecoder::decode(url, storedWidth, storedHeight);
        if (!decoded) return unreadable(decoded.error());
        cv::Mat pixels = decoded->pixels;
        // The decoder may return a size other than the one asked for, so the exact size is reached
        // here. Area interpolation averages the source pixels, which suits shrinking.
        if (pixels.cols != static_cast<int>(storedWidth) || pixels.rows != static_cast<int>(storedHeight)) {
            cv::Mat scaled;
            cv::resize(pixels, scaled, cv::Size(static_cast<int>(storedWidth), static_cast<int>(storedHeight)), 0, 0,
                       cv::INTER_AREA);
            pixels = scaled;
        }
        // The orientation is applied only after scaling, because the target width and height are
        // in stored order; uprightMat then turns the small picture rather than the full one.
        auto stored = pf::Image::withMat(pixels, 1, decoded->orientation);
        if (!stored) return failed("The photo's reduced copy could not be made");
        upright = (*stored)->uprightMat();
    } else {
        // Formats the scaled decoder does not read are decoded whole and scaled down.
        auto whole = MVImageLoader::loadImageWithContentsOfFile(url.string());
        if (!whole) return unreadable(whole.error());
        upright = (*whole)->uprightMat();
        const double longer = std::max(upright.cols, upright.rows);
        const double scale = std::min(1.0, maxPixelSize / longer);
        // A picture already within the limit keeps its own pixels and is not resampled.
        if (scale < 1) {
            cv::Mat scaled;
            cv::resize(upright, scaled,
                       cv::Size(std::max(1, static_cast<int>(std::round(upright.cols * scale))),
                                std::max(1, static_cast<int>(std::round(upright.rows * scale)))),
                       0, 0, cv::INTER_AREA);
            upright = scaled;
        }
    }
    auto image = pf::Image::withMat(upright, 1);
    if (!image) return failed("The photo's reduced copy could not be made");
    return *image;
}

std::shared_ptr<pf::Image> QVThumbnailGenerator::thumbnailForURL(const std::filesystem::path& url, pf::Size size,
                                                                 bool aspectFit, pf::Error* error) const {
    if (!qvThumbnailIsPixelSize(size)) {
        qvThumbnailSetError(error,
                            qv_errorWithCode(QVErrorCodeInvalidData, "A thumbnail size is not a number of pixels"));
        return nullptr;
    }
    const auto metadata = QVImageMetadata::metadataWithImageURL(url, error);
    const pf::Size imageSize = metadata->size();
    // Both sides NaN means the metadata gave no size; the error pointer was already handed to the
    // reader, so it is not overwritten here.
    if (std::isnan(imageSize.width) && std::isnan(imageSize.height)) return nullptr;
    // Catches what is left, such as a single NaN side or a side below one pixel, and takes the
    // reason from the file itself.
    if (!qvThumbnailIsPixelSize(imageSize)) {
        qvThumbnailSetError(error, qv_imageReadingErrorForFile(url));
        return nullptr;
    }
    // A single pixel cannot be reduced, so the file is decoded whole and returned as loaded,
    // without the scaling and cropping below.
    if (imageSize.width == 1 && imageSize.height == 1) {
        auto whole = MVImageLoader::loadImageWithContentsOfFile(url.string());
        if (!whole) {
            qvThumbnailSetError(error, whole.error());
            return nullptr;
        }
        return *whole;
    }
    auto thumbnail = thumbnailForURL(url, maxPixelSizeForImageSize(imageSize, size, aspectFit), error);
    // A failure has already set its error, and a fitted picture needs no cut.
    if (!thumbnail || aspectFit) return thumbnail;
    const cv::Size requested(static_cast<int>(std::round(size.width)), static_cast<int>(std::round(size.height)));
    const cv::Rect bounds(0, 0, thumbnail->pixelWidth(), thumbnail->pixelHeight());
    // Clipping to the bounds is required, as OpenCV throws for a rectangle outside the matrix. A
    // 100 by 80 thumbnail with a 200 by 200 request gives an origin of -50, -60, and the clipped
    // rectangle is the whole thumbnail, returned as it is.
    const cv::Rect crop = cropRectForThumbnailOfSize(bounds.size(), requested) & bounds;
    if (crop == bounds) return thumbnail;
    auto cut = pf::Image::withMat(thumbnail->mat()(crop), 1);
    if (!cut) {
        qvThumbnailSetError(error,
                            qv_errorWithCode(QVErrorCodeImageDecodingFailed, "The photo's reduced copy could not be made"));
        return nullptr;
    }
    return *cut;
}
