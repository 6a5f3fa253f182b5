/*
 * Both methods hand the caller's bytes to pf::ImageDecoder and keep no state of their own.
 * Decoding then wraps the pixels in a pf::Image, and a failure of either step reaches the caller
 * as MVErrorCodeFileReadFailed.
 */
#include "MVEngine/storage/MVImageSource.h"

#include "MVKit/MVError.h"

std::optional<std::pair<std::uint32_t, std::uint32_t>> MVImageSource::pixelSizeWithData(const std::uint8_t* bytes,
                                                                                        std::size_t size) {
    return pf::ImageDecoder::pixelSizeWithData(bytes, size);
}

pf::Result<std::shared_ptr<pf::Image>> MVImageSource::imageWithData(const std::uint8_t* bytes, std::size_t size,
                                                                    double scale, const MVImageDecodingLimits& limits,
                                                                    const std::string& photoName) {
    pf::ImageDecodingOptions options;
    options.limits = limits;
    auto decoded = pf::ImageDecoder::decode(bytes, size, options);
    if (!decoded) {
        const pf::Error& error = decoded.error();
        // The decoder's code travels as a number beside the text, so that callers can branch on it
        // without parsing the description.
        return mv_errorWithCode(MVErrorCodeFileReadFailed,
                                pf::Dictionary{{MVErrorDescriptionKey, pf::Value(error.localizedDescription())},
                                               {MVImageDecodingFailureKey, pf::Value(std::int64_t(error.code()))}});
    }
    // Runs after the failure check because the colour outcome is part of the decoded result.
    if (!photoName.empty()) pf::ColorProfile::logOutcomeOfPhoto(decoded->colour, photoName);
    auto image = pf::Image::withMat(decoded->pixels, scale, decoded->orientation);
    if (!image) return mv_errorWithCodeDescription(MVErrorCodeFileReadFailed, image.error().localizedDescription());
    return std::move(image).value();
}
