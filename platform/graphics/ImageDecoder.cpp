#include "platform/graphics/ImageDecoder.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/graphics/ExifBlock.h"
#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/LargePixelAllocator.h"
#include "platform/graphics/PixelConversion.h"
#include "platform/graphics/PNGDirectDecoder.h"
#include "platform/graphics/TIFFMemoryStream.h"

#include <opencv2/imgproc.hpp>

namespace pf {

namespace {

using DecodeResult = Result<DecodedImage>;

Error damaged(const std::string& description) {
    return Error(GraphicsErrorDomain, GraphicsErrorDamagedImage, description);
}

Error unsupported(const std::string& description) {
    return Error(GraphicsErrorDomain, GraphicsErrorUnsupportedImage, description);
}

Error stoppedError() {
    return Error(GraphicsErrorDomain, GraphicsErrorDecodingStopped, "The decoding was stopped");
}

Error tooLargeError(std::uint64_t width, std::uint64_t height) {
    return Error(GraphicsErrorDomain, GraphicsErrorImageTooLarge,
                 "Image of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large");
}

bool invalidSize(std::uint64_t width, std::uint64_t height) {
    return width == 0 || height == 0 || width > 65535 || height > 65535;
}

// Formats that must decode every pixel (PNG, TIFF) are refused beyond this, whatever they are
// scaled to: the time to inflate them is not bounded otherwise.
bool tooLarge(std::uint64_t width, std::uint64_t height) {
    return invalidSize(width, height) || width * height > ImageDecoder::MaximalPixelCount;
}

ImageOrientation orientationOfExif(int exifOrientation) {
    static const ImageOrientation table[] = {ImageOrientation::Up,           ImageOrientation::UpMirrored,
                                             ImageOrientation::Down,         ImageOrientation::DownMirrored,
                                             ImageOrientation::LeftMirrored, ImageOrientation::Right,
                                             ImageOrientation::RightMirrored, ImageOrientation::Left};
    return exifOrientation >= 1 && exifOrientation <= 8 ? table[exifOrientation - 1] : ImageOrientation::Up;
}

std::string_view exifBlockOf(const std::uint8_t* bytes, std::size_t size) {
    return ExifBlock::ofImageData(bytes, size);
}

ImageOrientation orientationOf(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view block = exifBlockOf(bytes, size);
    const auto exif = ExifBlock::orientation(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    return orientationOfExif(exif.value_or(1));
}

// The profile that colour pixels without one of their own are in: Adobe RGB when the EXIF block
// says so, none (sRGB) otherwise.
const Data& exifProfileOf(const std::uint8_t* bytes, std::size_t size) {
    static const Data none;
    const std::string_view block = exifBlockOf(bytes, size);
    if (ExifBlock::namesAdobeRGB(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()))
        return ColorProfile::adobeRGBProfileData();
    return none;
}

// The decoded pixels in the working space. A colour file without a profile may still name one in
// its EXIF (`bytes`, null for files whose EXIF is not read for that).
DecodeResult finished(cv::Mat pixels, ImageOrientation orientation, const Data& profile,
                      const std::uint8_t* bytes = nullptr, std::size_t size = 0, int jpegScaleNumerator = 8) {
    DecodedImage decoded;
    const Data& used = profile.empty() && bytes && pixels.type() == CV_8UC4 ? exifProfileOf(bytes, size) : profile;
    decoded.colour = ColorProfile::convertToWorkingSpace(pixels, used.data(), used.size());
    decoded.pixels = std::move(pixels);
    decoded.orientation = orientation;
    decoded.jpegScaleNumerator = jpegScaleNumerator;
    return decoded;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// The smallest whole factor by which an image must shrink to fit the limits.
std::uint32_t reductionFactor(std::uint64_t width, std::uint64_t height, int channels,
                              const ImageDecodingLimits& limits) {
    const std::uint64_t side = std::max<std::uint64_t>(limits.maximalSide, 1);
    for (std::uint32_t factor = 1;; ++factor) {
        const std::uint64_t w = ceilDiv(width, factor), h = ceilDiv(height, factor);
        if ((w <= side && h <= side && w * h * static_cast<std::uint64_t>(channels) <= limits.memoryBudget) ||
            (w == 1 && h == 1))
            return factor;
    }
}

// Takes decoded rows one after another and keeps only the image reduced by a whole factor: each
// output pixel is the mean of its factor × factor block (the blocks at the right and bottom edges
// may be smaller). RGBA colours are averaged weighted by their alpha, so that colour under
// transparent pixels does not bleed into the mean.
class RowReducer {
public:
    RowReducer(int width, int height, int channels, std::uint32_t factor)
        : width_(width), channels_(channels), factor_(static_cast<int>(factor)) {
        pixels_.allocator = LargePixelAllocator::shared();
        pixels_.create(static_cast<int>(ceilDiv(height, factor)), static_cast<int>(ceilDiv(width, factor)),
                       CV_8UC(channels));
        if (factor_ > 1) sums_.assign(static_cast<std::size_t>(pixels_.cols) * (channels == 4 ? 5 : 1), 0);
    }

    int width() const { return width_; }

    void addRow(const std::uint8_t* row) {
        if (factor_ == 1) {
            std::memcpy(pixels_.ptr(inputRow_++), row, static_cast<std::size_t>(width_) * channels_);
            return;
        }
        for (int x = 0; x < width_; ++x) {
            std::uint64_t* sum = &sums_[static_cast<std::size_t>(x / factor_) * (channels_ == 4 ? 5 : 1)];
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * channels_;
            if (channels_ == 4) {
                for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(p[c]) * p[3];
                sum[3] += p[3];
                sum[4] += 1;
            } else {
                sum[0] += p[0];
            }
        }
        ++inputRow_;
        if (inputRow_ % factor_ == 0) emitRow(factor_);
    }

    // Where the next row can be decoded straight into the image, which it can when the image keeps
    // its size; null otherwise. A row decoded there is counted by rowDecodedInPlace().
    std::uint8_t* nextRowInPlace() { return factor_ == 1 ? pixels_.ptr(inputRow_) : nullptr; }
    void rowDecodedInPlace() { ++inputRow_; }

    cv::Mat finish() {
        if (factor_ > 1 && inputRow_ % factor_ != 0) emitRow(inputRow_ % factor_);
        return pixels_;
    }

private:
    void emitRow(int rows) {
        std::uint8_t* out = pixels_.ptr(outputRow_++);
        for (int x = 0; x < pixels_.cols; ++x) {
            const int columns = std::min(factor_, width_ - x * factor_);
            const std::uint64_t count = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
            if (channels_ == 4) {
                std::uint64_t* sum = &sums_[static_cast<std::size_t>(x) * 5];
                for (int c = 0; c < 3; ++c)
                    out[4 * x + c] = sum[3] ? static_cast<std::uint8_t>((sum[c] + sum[3] / 2) / sum[3]) : 0;
                out[4 * x + 3] = static_cast<std::uint8_t>((sum[3] + count / 2) / count);
            } else {
                out[x] = static_cast<std::uint8_t>((sums_[x] + count / 2) / count);
            }
        }
        std::fill(sums_.begin(), sums_.end(), 0);
    }

    int width_;
    int channels_;
    int factor_;
    int inputRow_ = 0;
    int outputRow_ = 0;
    cv::Mat pixels_;
    std::vector<std::uint64_t> sums_;
};

// What a decoder hands back to its caller. It lives in the caller's frame, so that a longjmp out
// of a decoder skips no destructor.
struct Decoded {
    std::optional<RowReducer> reducer;
    std::vector<std::uint8_t> row;
    pf::Data profile;
    char message[JMSG_LENGTH_MAX > 256 ? JMSG_LENGTH_MAX : 256];
};

// --- JPEG ---------------------------------------------------------------------------------------

struct JPEGReadState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    Decoded* decoded;
    const ImageDecodingOptions* options;
    J_COLOR_SPACE sourceSpace;
    bool adobe;
    bool tooLarge;
    bool unsupported;
    bool stopped;
    bool profileDamaged;  // ICC markers that do not join into a profile
    int scaleNumerator;
};

void jpegFail(j_common_ptr info) {
    auto* state = reinterpret_cast<JPEGReadState*>(info->err);
    info->err->format_message(info, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings are mostly harmless stray bytes; running out of data is not, nor is a marker where
// pixel data should go on: the rest of the picture would be made up.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
        jpegFail(info);
}

// CMYK as JPEG stores it, to RGBA in place. Adobe's files keep the inks inverted (255 is no ink).
void convertCMYKRowToRGBA(std::uint8_t* row, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + 4 * x;
        const int k = inverted ? p[3] : 255 - p[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? p[c] : 255 - p[c];
            p[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
        p[3] = 255;
    }
}

// Whether the markers saved hold a part of an ICC profile.
bool hasICCMarker(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 2 && m->data_length >= 14 && std::memcmp(m->data, "ICC_PROFILE\0", 12) == 0)
            return true;
    return false;
}

bool readJPEG(const std::uint8_t* bytes, std::size_t size, JPEGReadState* state) {
    const ImageDecodingLimits& limits = state->options->limits;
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
    info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(limits.memoryBudget, 1ull << 30));
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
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
            std::snprintf(state->message, sizeof state->message, "Unsupported JPEG image: its colour space (%d) is not grey, RGB or CMYK",
                          static_cast<int>(info.jpeg_color_space));
            state->unsupported = true;
            jpeg_destroy_decompress(&info);
            return false;
    }
    if (invalidSize(info.image_width, info.image_height)) {
        state->tooLarge = true;
        jpeg_destroy_decompress(&info);
        return false;
    }
    JOCTET* profile = nullptr;
    unsigned int profileSize = 0;
    if (jpeg_read_icc_profile(&info, &profile, &profileSize) && profile) {
        state->decoded->profile.assign(profile, profile + profileSize);
        std::free(profile);
    } else if (hasICCMarker(info)) {
        state->profileDamaged = true;
    }
    // The DCT scales by n/8 almost for free: the largest n that fits; what 1/8 cannot reach is
    // averaged after.
    const int channels = info.out_color_space == JCS_GRAYSCALE ? 1 : 4;
    info.scale_num = 8;
    info.scale_denom = 8;
    for (;;) {
        jpeg_calc_output_dimensions(&info);
        if (info.scale_num == 1 || reductionFactor(info.output_width, info.output_height, channels, limits) == 1) break;
        --info.scale_num;
    }
    // A smaller image asked for: the smallest n that still covers it.
    if (const auto& minimal = state->options->minimalJPEGSize) {
        const unsigned fitting = info.scale_num;
        for (info.scale_num = 1; info.scale_num < fitting; ++info.scale_num) {
            jpeg_calc_output_dimensions(&info);
            if (info.output_width >= minimal->first && info.output_height >= minimal->second) break;
        }
        jpeg_calc_output_dimensions(&info);
    }
    state->scaleNumerator = static_cast<int>(info.scale_num);
    const std::uint32_t factor = reductionFactor(info.output_width, info.output_height, channels, limits);
    state->decoded->row.resize(static_cast<std::size_t>(info.output_width) * channels);
    state->decoded->reducer.emplace(static_cast<int>(info.output_width), static_cast<int>(info.output_height), channels,
                                    factor);
    jpeg_start_decompress(&info);
    const bool cmyk = state->sourceSpace == JCS_CMYK || state->sourceSpace == JCS_YCCK;
    RowReducer& reducer = *state->decoded->reducer;
    const auto& progress = state->options->progress;
    const double height = info.output_height;
    while (info.output_scanline < info.output_height) {
        JSAMPROW inPlace = reducer.nextRowInPlace();
        JSAMPROW row = inPlace ? inPlace : state->decoded->row.data();
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) convertCMYKRowToRGBA(row, static_cast<int>(info.output_width), state->adobe);
        if (inPlace)
            reducer.rowDecodedInPlace();
        else
            reducer.addRow(row);
        if (progress && info.output_scanline % 16 == 0 && !progress(info.output_scanline / height)) {
            state->stopped = true;
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

DecodeResult decodeJPEG(const std::uint8_t* bytes, std::size_t size, const ImageDecodingOptions& options) {
    Decoded decoded;
    JPEGReadState state{};
    state.decoded = &decoded;
    state.options = &options;
    if (!readJPEG(bytes, size, &state)) {
        if (state.stopped) return stoppedError();
        if (state.tooLarge) return Error(GraphicsErrorDomain, GraphicsErrorImageTooLarge, "Image is too large");
        if (state.unsupported) return unsupported(state.message);
        return damaged(std::string("JPEG decoding failed: ") + state.message);
    }
    if (options.progress && !options.progress(1)) return stoppedError();
    // CMYK is turned into RGB by its inks; its profile describes inks, not the RGB made of them.
    const bool cmyk = state.sourceSpace == JCS_CMYK || state.sourceSpace == JCS_YCCK;
    auto result = finished(decoded.reducer->finish(), orientationOf(bytes, size), cmyk ? Data() : decoded.profile,
                           cmyk ? nullptr : bytes, size, state.scaleNumerator);
    if (result && state.profileDamaged && !cmyk) {
        result->colour.kind = ColorProfile::Outcome::Unreadable;
        result->colour.reason = "the parts of its profile do not join";
    }
    return result;
}

// --- PNG ----------------------------------------------------------------------------------------

struct PNGReadState {
    std::jmp_buf jump;
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position;
    Decoded* decoded;
    cv::Mat* interlaced;  // the whole image, for interlaced files only
    png_uint_32 width, height;
    // Whether a file that the direct decoder takes is left to it once its header is read.
    bool directAllowed;
    const std::function<bool(double)>* progress;
    bool stopped;
};

// Whether the PNG has a chunk of this type before its image data (its bytes unchecked).
bool hasChunkBeforeImageData(const std::uint8_t* p, std::size_t n, const char* type) {
    std::size_t at = 8;
    while (at + 12 <= n) {
        const std::size_t length = static_cast<std::size_t>(p[at]) << 24 | static_cast<std::size_t>(p[at + 1]) << 16 |
                                   static_cast<std::size_t>(p[at + 2]) << 8 | p[at + 3];
        if (std::memcmp(p + at + 4, type, 4) == 0) return true;
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0 || length > n - at - 12) return false;
        at += 12 + length;
    }
    return false;
}

void pngFail(png_structp png, png_const_charp text) {
    auto* state = static_cast<PNGReadState*>(png_get_error_ptr(png));
    std::snprintf(state->decoded->message, sizeof state->decoded->message, "%s", text);
    png_longjmp(png, 1);
}

void pngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PNGReadState*>(png_get_io_ptr(png));
    if (length > state->size - state->position) png_error(png, "Read past the end of the data");
    std::memcpy(data, state->bytes + state->position, length);
    state->position += length;
}

// Direct: the header and the chunks before the image data were read, and the pixels are for the
// direct decoder.
enum class PNGOutcome { Decoded, Failed, TooLarge, Direct };

PNGOutcome readPNG(PNGReadState* state, const ImageDecodingLimits& limits) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, state, pngFail, [](png_structp, png_const_charp) {});
    if (!png) return PNGOutcome::Failed;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PNGOutcome::Failed;
    }
    png_set_read_fn(png, state, pngRead);
    png_set_user_limits(png, 65535, 65535);
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (tooLarge(width, height)) {
        state->width = width;
        state->height = height;
        png_destroy_read_struct(&png, &info, nullptr);
        return PNGOutcome::TooLarge;
    }
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    // 16-bit samples hold the same encoding as 8-bit ones, at a finer step: no gamma is implied.
    if (bitDepth == 16) png_set_scale_16(png);
    // Gray without alpha stays gray; everything else (palettes, gray with alpha) becomes RGBA.
    const bool gray = colorType == PNG_COLOR_TYPE_GRAY && !transparency;
    if (!gray) {
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (!(colorType & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) && profile)
        state->decoded->profile.assign(profile, profile + profileSize);
    // A file with a gamma but without a profile or an sRGB chunk states its own encoding.
    double fileGamma = 0;
    const bool gammaCorrected = state->decoded->profile.empty() && !png_get_valid(png, info, PNG_INFO_sRGB) &&
                                png_get_gAMA(png, info, &fileGamma) && fileGamma > 0;
    if (gammaCorrected) png_set_gamma(png, PNG_DEFAULT_sRGB, fileGamma);
    // Whole 8-bit images whose stored samples are their pixels (no palette, transparent colour or
    // gamma to apply) are decoded in one go.
    if (state->directAllowed && interlace == PNG_INTERLACE_NONE && bitDepth == 8 && colorType != PNG_COLOR_TYPE_PALETTE &&
        !transparency && !gammaCorrected && reductionFactor(width, height, gray ? 1 : 4, limits) == 1) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PNGOutcome::Direct;
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = gray ? 1 : 4;
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * channels)
        png_error(png, "Unexpected row layout");
    const std::uint32_t factor = reductionFactor(width, height, channels, limits);
    if (passes > 1) {
        // Interlaced rows are complete only after the last pass: the whole image is needed, beside
        // the reduced pixels it is then read into. Both count against the budget.
        const std::uint64_t whole = static_cast<std::uint64_t>(width) * height * channels;
        const std::uint64_t reduced = ceilDiv(width, factor) * ceilDiv(height, factor) * channels;
        if (whole + reduced > limits.memoryBudget) {
            state->width = width;
            state->height = height;
            png_destroy_read_struct(&png, &info, nullptr);
            return PNGOutcome::TooLarge;
        }
    }
    state->decoded->reducer.emplace(static_cast<int>(width), static_cast<int>(height), channels, factor);
    if (passes > 1) {
        state->interlaced->create(static_cast<int>(height), static_cast<int>(width), CV_8UC(channels));
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, state->interlaced->ptr<png_byte>(static_cast<int>(y)), nullptr);
        for (png_uint_32 y = 0; y < height; ++y)
            state->decoded->reducer->addRow(state->interlaced->ptr<png_byte>(static_cast<int>(y)));
    } else {
        state->decoded->row.resize(static_cast<std::size_t>(width) * channels);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, state->decoded->row.data(), nullptr);
            state->decoded->reducer->addRow(state->decoded->row.data());
            if (*state->progress && y % 64 == 63 && !(*state->progress)(double(y + 1) / height)) {
                state->stopped = true;
                png_destroy_read_struct(&png, &info, nullptr);
                return PNGOutcome::Failed;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return PNGOutcome::Decoded;
}

DecodeResult decodePNG(const std::uint8_t* bytes, std::size_t size, const ImageDecodingOptions& options,
                       bool directAllowed = true) {
    const ImageDecodingLimits& limits = options.limits;
    Decoded decoded;
    cv::Mat interlaced;
    PNGReadState state{};
    state.bytes = bytes;
    state.size = size;
    state.decoded = &decoded;
    state.interlaced = &interlaced;
    state.directAllowed = directAllowed;
    state.progress = &options.progress;
    cv::Mat pixels;
    switch (readPNG(&state, limits)) {
        case PNGOutcome::Failed:
            if (state.stopped) return stoppedError();
            return damaged(std::string("PNG decoding failed: ") + decoded.message);
        case PNGOutcome::TooLarge:
            return tooLargeError(state.width, state.height);
        case PNGOutcome::Direct: {
            auto direct = PNGDirectDecoder::decode(bytes, size, limits.memoryBudget);
            // A file the direct decoder refuses (damaged, cut short, or beyond its budget) is read
            // row by row by libpng, which decodes what it can and otherwise gives its own reason.
            if (!direct) return decodePNG(bytes, size, options, false);
            pixels = std::move(direct).value();
            break;
        }
        case PNGOutcome::Decoded:
            pixels = decoded.reducer->finish();
            break;
    }
    if (options.progress && !options.progress(1)) return stoppedError();
    auto result = finished(std::move(pixels), orientationOf(bytes, size), decoded.profile, bytes, size);
    // libpng drops a profile it finds damaged; the file is then taken to be sRGB, and says so.
    if (result && decoded.profile.empty() && hasChunkBeforeImageData(bytes, size, "iCCP")) {
        result->colour.kind = ColorProfile::Outcome::Unreadable;
        result->colour.reason = "its profile is damaged";
    }
    return result;
}

// --- TIFF ---------------------------------------------------------------------------------------

// TIFF keeps 8-bit Lab as L scaled to 0 ... 255 and a, b as signed bytes; OpenCV's 8-bit Lab
// has a and b offset by 128. One row of RGBA in place.
void labRowToRGBA(std::uint8_t* row, int width) {
    cv::Mat lab(1, width, CV_8UC3), rgb;
    for (int x = 0; x < width; ++x)
        lab.at<cv::Vec3b>(0, x) = cv::Vec3b(row[4 * x], static_cast<std::uint8_t>(row[4 * x + 1] + 128),
                                            static_cast<std::uint8_t>(row[4 * x + 2] + 128));
    cv::cvtColor(lab, rgb, cv::COLOR_Lab2RGB);
    for (int x = 0; x < width; ++x) {
        const cv::Vec3b p = rgb.at<cv::Vec3b>(0, x);
        row[4 * x] = p[0];
        row[4 * x + 1] = p[1];
        row[4 * x + 2] = p[2];
    }
}

pf::Data iccProfileOf(TIFF* tiff) {
    uint32_t size = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) && profile && size > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(profile);
        return pf::Data(bytes, bytes + size);
    }
    return {};
}

// libtiff's refusal of a sample layout it cannot turn into RGB, a kind of image, not damage.
Error refusedTIFF(const char* message) {
    std::string text = message;
    if (text.rfind("Sorry, ", 0) != 0) return damaged("TIFF decoding failed: " + text);
    // libtiff's "Sorry, can not handle images with 64-bit samples": what the image has.
    for (std::string_view lead : {"Sorry, can not handle ", "Sorry, "})
        if (text.rfind(lead, 0) == 0) {
            text = text.substr(lead.size());
            break;
        }
    return unsupported("Unsupported TIFF image: " + text);
}

DecodeResult decodeTIFF(const std::uint8_t* bytes, std::size_t size, const ImageDecodingOptions& options) {
    const ImageDecodingLimits& limits = options.limits;
    const auto& progress = options.progress;
    TIFFMemoryStream stream(bytes, size);
    TIFF* tiff = stream.open("r", std::size_t(1) << 30);
    if (!tiff) return damaged("TIFF decoding failed: " + stream.lastError());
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
    if (tooLarge(width, height)) return tooLargeError(width, height);
    const pf::Data profile = iccProfileOf(tiff);

    // Plain 8-bit gray, gray with alpha and RGB(A) are read as stored, so that colours under
    // partial alpha keep every bit. A last sample of unspecified meaning is straight alpha, as the
    // writers that leave it unspecified mean it; associated alpha is undone here.
    const std::uint16_t alphaKind = extraCount == 1 && extra ? extra[0] : EXTRASAMPLE_UNSPECIFIED;
    const bool oneExtra = extraCount == 1 && extra;
    const bool withAlpha = oneExtra && (samples == 2 || samples == 4);
    const bool plainGray =
        hasPhotometric && photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || (oneExtra && samples == 2));
    const bool plainRGB =
        hasPhotometric && photometric == PHOTOMETRIC_RGB && (samples == 3 || (oneExtra && samples == 4));
    // 8-bit CIE Lab is converted by OpenCV (libtiff's own conversion is far off for white).
    const bool lab = hasPhotometric && photometric == PHOTOMETRIC_CIELAB && samples == 3;
    if (bits == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) && (plainGray || plainRGB || lab)) {
        const int channels = plainGray && samples == 1 ? 1 : 4;
        const std::uint32_t factor = reductionFactor(width, height, channels, limits);
        RowReducer reducer(static_cast<int>(width), static_cast<int>(height), channels, factor);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * channels);
        if (row.size() < static_cast<std::size_t>(width) * samples)
            return damaged("TIFF decoding failed: inconsistent scanline size");
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, 0) < 0)
                return damaged("TIFF decoding failed: " + stream.lastError());
            if (progress && y % 64 == 63 && !progress(double(y) / height)) return stoppedError();
            std::uint8_t* out = rgba.data();
            if (channels == 1) {
                std::memcpy(out, row.data(), width);
            } else {
                for (uint32_t x = 0; x < width; ++x) {
                    const std::uint8_t* in = &row[static_cast<std::size_t>(x) * samples];
                    std::uint8_t* p = out + 4 * static_cast<std::size_t>(x);
                    if (samples == 2) {
                        p[0] = p[1] = p[2] = in[0];
                        p[3] = in[1];
                    } else {
                        std::memcpy(p, in, 3);
                        p[3] = samples == 4 ? in[3] : 255;
                    }
                    if (withAlpha && alphaKind == EXTRASAMPLE_ASSOCALPHA)
                        for (int c = 0; c < 3; ++c) p[c] = pf::unpremultiply(p[c], p[3]);
                }
                if (lab) labRowToRGBA(out, static_cast<int>(width));
            }
            reducer.addRow(out);
        }
        if (progress && !progress(1)) return stoppedError();
        return finished(reducer.finish(), orientationOfExif(orientation), lab ? Data() : profile,
                        lab ? nullptr : bytes, size);
    }

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message)) return refusedTIFF(message);
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 1, message)) return refusedTIFF(message);
    // The rows as stored: the orientation is the image's, applied when it is drawn.
    image.req_orientation = ORIENTATION_TOPLEFT;
    image.orientation = ORIENTATION_TOPLEFT;
    // libtiff premultiplies colour under unassociated alpha, except for gray with alpha, which it
    // hands out as stored: straight unless the file says it is associated.
    const bool grayModel = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool premultiplied = image.alpha != 0 && (!grayModel || image.alpha == EXTRASAMPLE_ASSOCALPHA);
    const bool alpha = image.alpha != 0;
    // Read in bands of whole strips or tiles, each decoded once.
    uint32_t band = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetFieldDefaulted(tiff, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<uint32_t>(band, 1, height);
    band = std::max<uint32_t>(band, std::min<uint32_t>(height, 64) / band * band);
    if (static_cast<std::uint64_t>(band) * width * 4 > limits.memoryBudget) {
        TIFFRGBAImageEnd(&image);
        return tooLargeError(width, height);
    }
    const int channels = alpha || !(grayModel && samples == 1) ? 4 : 1;
    const std::uint32_t factor = reductionFactor(width, height, channels, limits);
    RowReducer reducer(static_cast<int>(width), static_cast<int>(height), channels, factor);
    cv::Mat pixels(static_cast<int>(band), static_cast<int>(width), CV_8UC4);
    std::vector<std::uint8_t> gray(width);
    bool ok = true;
    for (uint32_t top = 0; top < height && ok; top += band) {
        const uint32_t rows = std::min(band, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        ok = TIFFRGBAImageGet(&image, reinterpret_cast<uint32_t*>(pixels.data), width, rows) != 0;
        for (uint32_t y = 0; y < rows && ok; ++y) {
            cv::Vec4b* p = pixels.ptr<cv::Vec4b>(static_cast<int>(y));
            if (premultiplied)
                for (uint32_t x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c) p[x][c] = pf::unpremultiply(p[x][c], p[x][3]);
            if (channels == 1) {
                for (uint32_t x = 0; x < width; ++x) gray[x] = p[x][0];
                reducer.addRow(gray.data());
            } else {
                reducer.addRow(reinterpret_cast<const std::uint8_t*>(p));
            }
        }
        if (ok && progress && !progress(double(top + rows) / height)) {
            TIFFRGBAImageEnd(&image);
            return stoppedError();
        }
    }
    TIFFRGBAImageEnd(&image);
    if (!ok) return damaged("TIFF decoding failed: " + stream.lastError());
    // Profiles describe the stored samples; libtiff has already turned CMYK, YCbCr and Lab into RGB.
    const bool profileApplies = photometric == PHOTOMETRIC_RGB || grayModel;
    return finished(reducer.finish(), orientationOfExif(orientation), profileApplies ? profile : Data(),
                    profileApplies ? bytes : nullptr, size);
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

std::optional<std::pair<std::uint32_t, std::uint32_t>> ImageDecoder::pixelSizeWithData(const std::uint8_t* bytes,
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
        TIFFMemoryStream stream(bytes, size);
        TIFF* tiff = stream.open("r", std::size_t(1) << 26);
        if (!tiff || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
            return std::nullopt;
    }
    return std::make_pair(width, height);
}

Result<DecodedImage> ImageDecoder::decode(const std::uint8_t* bytes, std::size_t size,
                                          const ImageDecodingOptions& options) {
    if (!bytes || size < 4) return damaged("The data is not an image");
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return decodeJPEG(bytes, size, options);
    if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return decodePNG(bytes, size, options);
    if (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0 ||
        std::memcmp(bytes, "II+\0", 4) == 0 || std::memcmp(bytes, "MM\0+", 4) == 0)
        return decodeTIFF(bytes, size, options);
    return damaged("The data is not a JPEG, PNG or TIFF image");
}

}  // namespace pf
