#include "platform/photos/PhotoImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <opencv2/imgproc.hpp>

#include "platform/foundation/FileIO.h"
#include "platform/photos/PhotoLibraryError.h"

namespace pf {

namespace {

constexpr std::uint64_t MaximalPixelCount = std::uint64_t(1) << 28;

Error decodeError(const std::string& message) {
    return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorFileReadFailed, message);
}

bool isJPEG(const std::uint8_t* b, std::size_t n) {
    return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool isPNG(const std::uint8_t* b, std::size_t n) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return n >= 8 && std::memcmp(b, signature, 8) == 0;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

struct JPEGError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
    auto* error = reinterpret_cast<JPEGError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    // Running out of data is damage, not a warning: the rest of the picture would be made up.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) jpegFail(info);
}

// A PNG read with libpng as it is stored: one grey channel, or RGBA (colour without alpha gets an
// opaque alpha, a palette or a transparent colour is expanded), 8 or 16 bits a channel.
struct PNGDecodeState {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position = 0;
    char message[200] = {};
};

void pngDecodeFail(png_structp png, png_const_charp text) {
    auto* state = static_cast<PNGDecodeState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text ? text : "damaged data");
    png_longjmp(png, 1);
}

void pngDecodeRead(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PNGDecodeState*>(png_get_io_ptr(png));
    if (length > state->size - state->position) png_error(png, "Read past the end of the data");
    std::memcpy(data, state->bytes + state->position, length);
    state->position += length;
}

// Fills `out` or leaves the reason in the state's message. No C++ object lives across the jumps.
bool readPNGPixels(PNGDecodeState& state, cv::Mat& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngDecodeFail,
                                             [](png_structp, png_const_charp) {});
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep>* rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        delete rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, pngDecodeRead);
    png_set_user_limits(png, 65535, 65535);
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (transparentColour) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool grey = (colourType == PNG_COLOR_TYPE_GRAY) && !transparentColour;
    if (!grey) {
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparentColour)
            png_set_add_alpha(png, bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    if (bitDepth == 16) png_set_swap(png);  // host order (little-endian) for 16-bit samples
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int depth = png_get_bit_depth(png, info) == 16 ? CV_16U : CV_8U;
    out.create(int(height), int(width), CV_MAKETYPE(depth, grey ? 1 : 4));
    if (png_get_rowbytes(png, info) != out.cols * out.elemSize()) png_error(png, "Unexpected row layout");
    rows = new std::vector<png_bytep>(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = out.ptr<png_byte>(int(y));
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    delete rows;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::optional<ImageOrientation> orientationOfMarkers(jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
        return PhotoImageDecoder::orientationOfExifBlock(m->data + 6, m->data_length - 6);
    }
    return std::nullopt;
}

struct JPEGJob {
    const std::uint8_t* bytes;
    std::size_t size;
    bool headerOnly;
    std::uint32_t minimalWidth, minimalHeight;
    const PhotoImageDecoder::Progress* progress;
    // results
    PhotoImageDecoder::Probe probe;
    PhotoImageDecoder::Decoded decoded;
    bool stopped = false;
};

// Kept free of objects with destructors between setjmp and longjmp: everything lives in `job`.
bool runJPEG(JPEGJob& job, JPEGError& error) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegMessage;
    error.manager.output_message = [](j_common_ptr) {};
    error.message[0] = '\0';
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = 1L << 30;
    jpeg_mem_src(&info, job.bytes, static_cast<unsigned long>(job.size));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 ||
        std::uint64_t(info.image_width) * info.image_height > MaximalPixelCount) {
        std::snprintf(error.message, sizeof error.message, "Image size %ux%u refused", info.image_width,
                      info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    job.probe.storedWidth = info.image_width;
    job.probe.storedHeight = info.image_height;
    job.probe.orientation = orientationOfMarkers(info).value_or(ImageOrientation::Up);
    if (job.headerOnly) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            info.out_color_space = JCS_EXT_RGBA;
            break;
        default:
            // CMYK and the rest are left to the full decoder.
            info.out_color_space = JCS_EXT_RGBA;
            break;
    }
    // The smallest n/8 that still covers the minimal size.
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= job.minimalWidth && info.output_height >= job.minimalHeight) break;
    }
    job.decoded.scaleNumerator = static_cast<int>(info.scale_num);
    jpeg_start_decompress(&info);
    const int channels = info.out_color_space == JCS_GRAYSCALE ? 1 : 4;
    job.decoded.pixels.create(static_cast<int>(info.output_height), static_cast<int>(info.output_width),
                              channels == 1 ? CV_8UC1 : CV_8UC4);
    const double height = info.output_height;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION n = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION k = 0; k < n; ++k) rows[k] = job.decoded.pixels.ptr(static_cast<int>(info.output_scanline + k));
        jpeg_read_scanlines(&info, rows, n);
        if (job.progress && *job.progress && !(*job.progress)(info.output_scanline / height)) {
            job.stopped = true;
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    job.decoded.orientation = job.probe.orientation;
    return true;
}

}  // namespace

std::optional<ImageOrientation> PhotoImageDecoder::orientationOfExifBlock(const std::uint8_t* b, std::size_t n) {
    if (!b || n < 8) return std::nullopt;
    bool little;
    if (b[0] == 'I' && b[1] == 'I')
        little = true;
    else if (b[0] == 'M' && b[1] == 'M')
        little = false;
    else
        return std::nullopt;
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? (b[at] | (std::uint32_t(b[at + 1]) << 8)) : ((std::uint32_t(b[at]) << 8) | b[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
    };
    if (u16(2) != 42) return std::nullopt;
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > n) return std::nullopt;
    const std::uint32_t count = u16(static_cast<std::size_t>(ifd));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd + 2 + std::uint64_t(i) * 12;
        if (entry + 12 > n) return std::nullopt;
        const std::size_t e = static_cast<std::size_t>(entry);
        if (u16(e) != 0x0112) continue;
        if (u16(e + 2) != 3 || u32(e + 4) != 1) return std::nullopt;  // one SHORT
        const std::uint32_t value = u16(e + 8);
        static const ImageOrientation table[] = {ImageOrientation::Up,
                                                 ImageOrientation::UpMirrored,
                                                 ImageOrientation::Down,
                                                 ImageOrientation::DownMirrored,
                                                 ImageOrientation::LeftMirrored,
                                                 ImageOrientation::Right,
                                                 ImageOrientation::RightMirrored,
                                                 ImageOrientation::Left};
        if (value < 1 || value > 8) return std::nullopt;
        return table[value - 1];
    }
    return std::nullopt;
}

std::optional<PhotoImageDecoder::Probe> PhotoImageDecoder::probeData(const std::uint8_t* bytes, std::size_t size) {
    if (isPNG(bytes, size)) {
        if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return std::nullopt;
        Probe p;
        p.storedWidth = bigEndian32(bytes + 16);
        p.storedHeight = bigEndian32(bytes + 20);
        if (p.storedWidth == 0 || p.storedHeight == 0 ||
            std::uint64_t(p.storedWidth) * p.storedHeight > MaximalPixelCount)
            return std::nullopt;
        return p;
    }
    if (!isJPEG(bytes, size)) return std::nullopt;
    JPEGJob job{bytes, size, true, 0, 0, nullptr, {}, {}};
    JPEGError error;
    if (!runJPEG(job, error)) return std::nullopt;
    return job.probe;
}

std::optional<PhotoImageDecoder::Probe> PhotoImageDecoder::probe(const std::filesystem::path& path) {
    // The header and the EXIF segment come first: read a little, all of it only when that was not
    // enough.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Data head(256 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (auto p = probeData(head.data(), head.size())) return p;
    if (head.size() < 256 * 1024) return std::nullopt;
    auto all = FileIO::read(path);
    if (!all) return std::nullopt;
    return probeData(all->data(), all->size());
}

Result<PhotoImageDecoder::Decoded> PhotoImageDecoder::decodeData(const std::uint8_t* bytes, std::size_t size,
                                                                 std::uint32_t minimalWidth,
                                                                 std::uint32_t minimalHeight,
                                                                 const Progress& progress) {
    if (isJPEG(bytes, size)) {
        JPEGJob job{bytes, size, false, minimalWidth, minimalHeight, &progress, {}, {}};
        JPEGError error;
        if (!runJPEG(job, error)) {
            if (job.stopped) return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorCancelled, "Decoding stopped");
            return decodeError(std::string("JPEG decoding failed: ") + error.message);
        }
        return std::move(job.decoded);
    }
    if (isPNG(bytes, size)) {
        if (!probeData(bytes, size)) return decodeError("PNG header damaged or too large");
        PNGDecodeState state{bytes, size};
        cv::Mat raw;
        if (!readPNGPixels(state, raw)) return decodeError(std::string("PNG decoding failed: ") + state.message);
        if (raw.depth() != CV_8U) raw.convertTo(raw, CV_8U, 1.0 / 257);
        Decoded d;
        d.pixels = raw;
        if (progress && !progress(1.0))
            return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorCancelled, "Decoding stopped");
        return d;
    }
    return decodeError("Not a JPEG or PNG file");
}

Result<PhotoImageDecoder::Decoded> PhotoImageDecoder::decode(const std::filesystem::path& path,
                                                             std::uint32_t minimalWidth, std::uint32_t minimalHeight,
                                                             const Progress& progress) {
    auto bytes = FileIO::read(path);
    if (!bytes) return decodeError("Cannot read " + path.string() + ": " + bytes.error().localizedDescription());
    return decodeData(bytes->data(), bytes->size(), minimalWidth, minimalHeight, progress);
}

}  // namespace pf
