// PNG files come from anywhere, and the direct PNG decoder walks their chunks and inflates their
// image data itself: any bytes must give pixels or an error, never a crash, a hang or an
// allocation beyond its budget. Pixels it gives must be those libpng reads from the same bytes
// (its stored samples, gray kept as gray, the rest as RGBA), wherever libpng reads them too.
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MVEngine/storage/MVImageSource.h"
#include "platform/graphics/PNGDirectDecoder.h"

namespace {

constexpr std::uint64_t budget = std::uint64_t(16) << 20;

struct Reader {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position = 0;
};

// libpng's own reading of the samples, without gamma or transparency applied; false when libpng
// refuses the file.
bool readWithLibpng(const std::uint8_t* bytes, std::size_t size, int channels, std::vector<std::uint8_t>* pixels,
                    std::uint32_t* width, std::uint32_t* height) {
    Reader reader{bytes, size};
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (length > r->size - r->position) png_error(p, "read past the end");
        std::memcpy(data, r->bytes + r->position, length);
        r->position += length;
    });
    png_set_user_limits(png, 65535, 65535);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(*width) * channels) png_error(png, "unexpected row layout");
    pixels->assign(std::size_t(*width) * *height * channels, 0);
    for (std::uint32_t y = 0; y < *height; ++y) png_read_row(png, pixels->data() + std::size_t(y) * *width * channels, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = pf::PNGDirectDecoder::headerOfData(data, size);
    auto pixels = pf::PNGDirectDecoder::decode(data, size, budget);
    if (pixels && !header) std::abort();
    if (pixels) {
        const cv::Mat& mat = *pixels;
        const int channels = header->outputChannels();
        if (mat.cols != static_cast<int>(header->width) || mat.rows != static_cast<int>(header->height) ||
            mat.type() != CV_8UC(channels) || !mat.isContinuous())
            std::abort();
        std::vector<std::uint8_t> expected;
        std::uint32_t width = 0, height = 0;
        if (readWithLibpng(data, size, channels, &expected, &width, &height)) {
            if (width != header->width || height != header->height) std::abort();
            if (std::memcmp(expected.data(), mat.data, expected.size()) != 0) std::abort();
        }
    }

    // The image source puts the direct decoder behind libpng's reading of the header, and falls
    // back to libpng for what it refuses.
    auto image = MVImageSource::imageWithData(data, size, 1, {4096, budget});
    if (image && image.value()->mat().empty()) std::abort();
    return 0;
}
