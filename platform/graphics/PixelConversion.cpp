#include "platform/graphics/PixelConversion.h"

#include <array>
#include <bit>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace pf {

namespace {

struct Tables {
    // [alpha][value]
    std::array<std::array<std::uint8_t, 256>, 256> premultiplied;
    std::array<std::array<std::uint8_t, 256>, 256> unpremultiplied;
    Tables() {
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned v = 0; v < 256; ++v) {
                // 255 is odd, so v·a/255 is never halfway between integers: this rounds exactly.
                premultiplied[a][v] = static_cast<std::uint8_t>((v * a + 127) / 255);
                unsigned u = a == 0 ? 0 : (v * 255 + a / 2) / a;
                unpremultiplied[a][v] = static_cast<std::uint8_t>(u > 255 ? 255 : u);
            }
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

inline std::uint32_t pack(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Rec. 601 weights in OpenCV's 15-bit fixed point, so that grey bitmaps agree with cvtColor
// to the bit. They sum to 1 << 15: grey in gives the same grey out.
inline std::uint8_t luma(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((r * 9798 + g * 19235 + b * 3735 + (1 << 14)) >> 15);
}

inline std::uint32_t rgbaToCairo(const Tables& t, const std::uint8_t* p) {
    const auto& pm = t.premultiplied[p[3]];
    return pack(p[3], pm[p[0]], pm[p[1]], pm[p[2]]);
}

// Premultiplied RGBA is Cairo's word with the bytes in another order: nothing is lost either way.
inline std::uint32_t premultipliedToCairo(const std::uint8_t* p) {
    return pack(p[3], p[0], p[1], p[2]);
}

inline std::uint32_t greyToCairo(std::uint8_t g) {
    return pack(255, g, g, g);
}

}  // namespace

std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
    return tables().premultiplied[a][c];
}
std::uint8_t unpremultiply(std::uint8_t p, std::uint8_t a) {
    return tables().unpremultiplied[a][p];
}

namespace {
bool isOpaqueRow(const std::uint8_t* row, int width) {
    // An AND of every alpha byte: one branch a row, which the compiler vectorises.
    std::uint32_t all = 0xffffffffu;
    for (int x = 0; x < width; ++x) {
        std::uint32_t word;
        std::memcpy(&word, row + 4 * std::size_t(x), 4);
        all &= word;
    }
    // Alpha is the fourth byte whatever the host's byte order is.
    std::uint8_t bytes[4];
    std::memcpy(bytes, &all, 4);
    return bytes[3] == 255;
}
}  // namespace

bool isOpaqueRGBA(const std::uint8_t* src, std::size_t srcStride, int width, int height) {
    for (int y = 0; y < height; ++y)
        if (!isOpaqueRow(src + std::size_t(y) * srcStride, width)) return false;
    return true;
}

void premultiplyRGBA(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
                     int width, int height) {
    const Tables& t = tables();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = src + std::size_t(y) * srcStride;
        std::uint8_t* d = dst + std::size_t(y) * dstStride;
        if (isOpaqueRow(s, width)) {
            if (d != s) std::memcpy(d, s, std::size_t(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            const auto& pm = t.premultiplied[s[3]];
            const std::uint8_t a = s[3];
            d[0] = pm[s[0]];
            d[1] = pm[s[1]];
            d[2] = pm[s[2]];
            d[3] = a;
        }
    }
}

void convertBitmapToCairo(const std::uint8_t* src, std::size_t srcStride, BitmapFormat format, std::uint8_t* dst,
                          std::size_t dstStride, int width, int height) {
    const Tables& t = tables();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = src + y * srcStride;
        auto* d = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
        if (format == BitmapFormat::RGBA8) {
            for (int x = 0; x < width; ++x, s += 4) d[x] = rgbaToCairo(t, s);
        } else if (format == BitmapFormat::PremultipliedRGBA8) {
            for (int x = 0; x < width; ++x, s += 4) d[x] = premultipliedToCairo(s);
        } else {
            for (int x = 0; x < width; ++x) d[x] = greyToCairo(s[x]);
        }
    }
}

void convertCairoToBitmap(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
                          BitmapFormat format, int width, int height, bool keepUnchanged) {
    // Cairo's premultiplied words are bytes B, G, R, A on a little-endian host: the conversion is a
    // swap of two channels, done vectorised.
    if (format == BitmapFormat::PremultipliedRGBA8 && std::endian::native == std::endian::little && width > 0 &&
        height > 0) {
        cv::cvtColor(cv::Mat(height, width, CV_8UC4, const_cast<std::uint8_t*>(src), srcStride),
                     cv::Mat(height, width, CV_8UC4, dst, dstStride), cv::COLOR_BGRA2RGBA);
        return;
    }
    const Tables& t = tables();
    for (int y = 0; y < height; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + y * srcStride);
        std::uint8_t* d = dst + y * dstStride;
        if (format == BitmapFormat::RGBA8) {
            for (int x = 0; x < width; ++x, d += 4) {
                const std::uint32_t px = s[x];
                if (keepUnchanged && rgbaToCairo(t, d) == px) continue;
                const unsigned a = px >> 24;
                const auto& um = t.unpremultiplied[a];
                d[0] = um[(px >> 16) & 0xff];
                d[1] = um[(px >> 8) & 0xff];
                d[2] = um[px & 0xff];
                d[3] = static_cast<std::uint8_t>(a);
            }
        } else if (format == BitmapFormat::PremultipliedRGBA8) {
            // Exact, so unchanged pixels come back with their own bytes without a comparison.
            for (int x = 0; x < width; ++x, d += 4) {
                const std::uint32_t px = s[x];
                d[0] = static_cast<std::uint8_t>(px >> 16);
                d[1] = static_cast<std::uint8_t>(px >> 8);
                d[2] = static_cast<std::uint8_t>(px);
                d[3] = static_cast<std::uint8_t>(px >> 24);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t px = s[x];
                if (keepUnchanged && greyToCairo(d[x]) == px) continue;
                d[x] = luma((px >> 16) & 0xff, (px >> 8) & 0xff, px & 0xff);
            }
        }
    }
}

}  // namespace pf
