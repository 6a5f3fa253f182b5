#include "MVEngine/storage/MVImageSource.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "MVEngine/storage/MVImageProperties.h"
#include "MVEngine/storage/MVTIFFMemoryStream.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/graphics/PixelConversion.h"

#include <opencv2/imgproc.hpp>

namespace {

using ImageResult = pf::Result<std::shared_ptr<pf::Image>>;

pf::Error readFailed(const std::string& description) {
    return mv_errorWithCodeDescription(MVErrorCodeFileReadFailed, description);
}

bool tooLarge(std::uint64_t width, std::uint64_t height) {
    return width == 0 || height == 0 || width > 65535 || height > 65535 ||
           width * height > MVImageSource::MaximalPixelCount;
}

pf::ImageOrientation orientationOf(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view block = MVImageProperties::exifBlockOfImageData(bytes, size);
    const auto exif =
        MVImageProperties::orientationFromExifBlock(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    return MVImageProperties::imageOrientation(exif.value_or(1));
}

ImageResult makeImage(cv::Mat pixels, double scale, pf::ImageOrientation orientation) {
    auto image = pf::Image::withMat(pixels, scale, orientation);
    if (!image) return readFailed(image.error().localizedDescription());
    return std::move(image).value();
}

// --- JPEG ---------------------------------------------------------------------------------------

struct JPEGReadState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    cv::Mat* pixels;  // lives in the caller's frame, so that a longjmp skips no destructor
    J_COLOR_SPACE sourceSpace;
    bool adobe;
};

void jpegFail(j_common_ptr info) {
    auto* state = reinterpret_cast<JPEGReadState*>(info->err);
    info->err->format_message(info, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings are mostly harmless stray bytes; running out of data is not: the rest of the picture
// would be made up.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegFail(info);
}

bool readJPEG(const std::uint8_t* bytes, std::size_t size, JPEGReadState* state) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&state->manager);
    state->manager.error_exit = jpegFail;
    state->manager.emit_message = jpegMessage;
    state->manager.output_message = [](j_common_ptr) {};
    if (setjmp(state->jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The decoder's working memory (whole-image coefficient buffers of progressive files) is
    // bounded as the pixels are.
    info.mem->max_memory_to_use = 1L << 30;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    state->sourceSpace = info.jpeg_color_space;
    state->adobe = info.saw_Adobe_marker;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            info.out_color_space = JCS_EXT_RGBA;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            break;
        default:
            std::snprintf(state->message, sizeof state->message, "Unsupported JPEG colour space %d",
                          static_cast<int>(info.jpeg_color_space));
            jpeg_destroy_decompress(&info);
            return false;
    }
    if (tooLarge(info.image_width, info.image_height)) {
        std::snprintf(state->message, sizeof state->message, "Image of %ux%u pixels is too large", info.image_width,
                      info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    state->pixels->create(static_cast<int>(info.output_height), static_cast<int>(info.output_width),
                          CV_8UC(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = state->pixels->ptr<JSAMPLE>(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// CMYK as JPEG stores it, to RGB. Adobe's files keep the inks inverted (255 is no ink).
void convertCMYKToRGBA(cv::Mat& pixels, bool inverted) {
    for (int y = 0; y < pixels.rows; ++y) {
        cv::Vec4b* row = pixels.ptr<cv::Vec4b>(y);
        for (int x = 0; x < pixels.cols; ++x) {
            cv::Vec4b& p = row[x];
            const int k = inverted ? p[3] : 255 - p[3];
            for (int c = 0; c < 3; ++c) {
                const int ink = inverted ? p[c] : 255 - p[c];
                p[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
            }
            p[3] = 255;
        }
    }
}

ImageResult decodeJPEG(const std::uint8_t* bytes, std::size_t size, double scale) {
    cv::Mat pixels;
    JPEGReadState state{};
    state.pixels = &pixels;
    if (!readJPEG(bytes, size, &state))
        return readFailed(MVStringWithFormat("JPEG decoding failed: %s", state.message));
    if (state.sourceSpace == JCS_CMYK || state.sourceSpace == JCS_YCCK) convertCMYKToRGBA(pixels, state.adobe);
    return makeImage(pixels, scale, orientationOf(bytes, size));
}

// --- PNG ----------------------------------------------------------------------------------------

ImageResult decodePNG(const std::uint8_t* bytes, std::size_t size, double scale) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size))
        return readFailed(MVStringWithFormat("PNG decoding failed: %s", image.message));
    if (tooLarge(image.width, image.height)) {
        png_image_free(&image);
        return readFailed(MVStringWithFormat("Image of %ux%u pixels is too large", image.width, image.height));
    }
    // Gray without alpha stays gray; everything else (palettes, gray with alpha) becomes RGBA.
    const bool gray = !(image.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA));
    image.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    cv::Mat pixels(static_cast<int>(image.height), static_cast<int>(image.width), gray ? CV_8UC1 : CV_8UC4);
    if (!png_image_finish_read(&image, nullptr, pixels.data, static_cast<png_int_32>(pixels.step[0]), nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        return readFailed("PNG decoding failed: " + message);
    }
    return makeImage(pixels, scale, orientationOf(bytes, size));
}

// --- TIFF ---------------------------------------------------------------------------------------

// TIFF keeps 8-bit Lab as L scaled to 0 ... 255 and a, b as signed bytes; OpenCV's 8-bit Lab
// has a and b offset by 128.
void labToRGB(cv::Mat& rgba) {
    cv::Mat lab(rgba.size(), CV_8UC3), rgb;
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            lab.at<cv::Vec3b>(y, x) =
                cv::Vec3b(p[0], static_cast<std::uint8_t>(p[1] + 128), static_cast<std::uint8_t>(p[2] + 128));
        }
    cv::cvtColor(lab, rgb, cv::COLOR_Lab2RGB);
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
}

ImageResult decodeTIFF(const std::uint8_t* bytes, std::size_t size, double scale) {
    MVTIFFMemoryStream stream(bytes, size);
    TIFF* tiff = stream.open("r", std::size_t(1) << 30);
    if (!tiff) return readFailed("TIFF decoding failed: " + stream.lastError());
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (tooLarge(width, height))
        return readFailed(MVStringWithFormat("Image of %ux%u pixels is too large", width, height));

    // Plain 8-bit gray and RGB(A) with unassociated alpha are read as stored, so that colours under
    // partial alpha keep every bit.
    // A fourth sample of unspecified meaning is straight alpha, as the writers that leave it
    // unspecified mean it.
    const bool unassociatedAlpha = samples == 4 && extraCount == 1 && extra &&
                                   (extra[0] == EXTRASAMPLE_UNASSALPHA || extra[0] == EXTRASAMPLE_UNSPECIFIED);
    const bool plainGray = hasPhotometric && photometric == PHOTOMETRIC_MINISBLACK && samples == 1;
    const bool plainRGB = hasPhotometric && photometric == PHOTOMETRIC_RGB && (samples == 3 || unassociatedAlpha);
    // 8-bit CIE Lab is converted by OpenCV (libtiff's own conversion is far off for white).
    const bool lab = hasPhotometric && photometric == PHOTOMETRIC_CIELAB && samples == 3;
    if (bits == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) && (plainGray || plainRGB || lab)) {
        cv::Mat pixels(static_cast<int>(height), static_cast<int>(width), plainGray ? CV_8UC1 : CV_8UC4);
        if (samples == 3) pixels.setTo(cv::Scalar::all(255));
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
        if (row.size() < static_cast<std::size_t>(width) * samples)
            return readFailed("TIFF decoding failed: inconsistent scanline size");
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, 0) < 0)
                return readFailed("TIFF decoding failed: " + stream.lastError());
            std::uint8_t* out = pixels.ptr<std::uint8_t>(static_cast<int>(y));
            if (samples == 3) {
                for (uint32_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, &row[3 * x], 3);
            } else {
                std::memcpy(out, row.data(), static_cast<std::size_t>(width) * samples);
            }
        }
        if (lab) labToRGB(pixels);
        return makeImage(pixels, scale, MVImageProperties::imageOrientation(orientation));
    }

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message)) return readFailed(MVStringWithFormat("Unsupported TIFF image: %s", message));
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 1, message))
        return readFailed(MVStringWithFormat("Unsupported TIFF image: %s", message));
    // The rows as stored: the orientation is the image's, applied when it is drawn.
    image.req_orientation = ORIENTATION_TOPLEFT;
    image.orientation = ORIENTATION_TOPLEFT;
    cv::Mat pixels(static_cast<int>(height), static_cast<int>(width), CV_8UC4);
    const int ok = TIFFRGBAImageGet(&image, reinterpret_cast<uint32_t*>(pixels.data), width, height);
    const bool alpha = image.alpha != 0;
    TIFFRGBAImageEnd(&image);
    if (!ok) return readFailed("TIFF decoding failed: " + stream.lastError());
    // libtiff hands out RGBA with the colour premultiplied; photometric gray without alpha is gray.
    if (alpha) {
        for (int y = 0; y < pixels.rows; ++y) {
            cv::Vec4b* p = pixels.ptr<cv::Vec4b>(y);
            for (int x = 0; x < pixels.cols; ++x)
                for (int c = 0; c < 3; ++c) p[x][c] = pf::unpremultiply(p[x][c], p[x][3]);
        }
    } else if (hasPhotometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
               samples == 1) {
        cv::Mat gray;
        cv::extractChannel(pixels, gray, 0);
        pixels = gray;
    }
    return makeImage(pixels, scale, MVImageProperties::imageOrientation(orientation));
}

bool readJPEGHeader(const std::uint8_t* bytes, std::size_t size, JPEGReadState* state, std::uint32_t* width,
                    std::uint32_t* height) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&state->manager);
    state->manager.error_exit = jpegFail;
    state->manager.output_message = [](j_common_ptr) {};
    if (setjmp(state->jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    *width = info.image_width;
    *height = info.image_height;
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> MVImageSource::pixelSizeWithData(const std::uint8_t* bytes,
                                                                                        std::size_t size) {
    if (!bytes || size < 8) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
        JPEGReadState state{};
        if (!readJPEGHeader(bytes, size, &state, &width, &height)) return std::nullopt;
    } else if (std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes, size)) return std::nullopt;
        width = image.width;
        height = image.height;
        png_image_free(&image);
    } else {
        MVTIFFMemoryStream stream(bytes, size);
        TIFF* tiff = stream.open("r", std::size_t(1) << 26);
        if (!tiff || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
            return std::nullopt;
    }
    return std::make_pair(width, height);
}

pf::Result<std::shared_ptr<pf::Image>> MVImageSource::imageWithData(const std::uint8_t* bytes, std::size_t size,
                                                                    double scale) {
    if (!bytes || size < 4) return readFailed("The data is not an image");
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return decodeJPEG(bytes, size, scale);
    if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return decodePNG(bytes, size, scale);
    if (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0 ||
        std::memcmp(bytes, "II+\0", 4) == 0 || std::memcmp(bytes, "MM\0+", 4) == 0)
        return decodeTIFF(bytes, size, scale);
    return readFailed("The data is not a JPEG, PNG or TIFF image");
}
