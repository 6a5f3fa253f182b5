/*
 * Makes RGBA test images, copies them into and out of Cairo surfaces, and measures how far two
 * images differ. A test can load an image into a surface, draw on it with Cairo, read the result
 * back and compare it with another rendering. The images are 8-bit, four-channel and in RGBA
 * order; Cairo's own channel order exists only inside the two conversions. The functions share no
 * state, and both conversions copy pixels, so a surface and its image can change independently.
 */
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "MVEngine/gpu/MVTexture.h"
#include <opencv2/imgcodecs.hpp>

#include "tests/support/TestSupport.h"

namespace vgrendertest {

// Random straight colours under random alpha, stored premultiplied (RGBA, 8 bits).
inline cv::Mat premultipliedNoise(cv::Size size, unsigned seed) {
    cv::Mat straight(size, CV_8UC4), out(size, CV_8UC4);
    // The generator is seeded here, so equal sizes and seeds give equal images; the upper bound
    // 256 is exclusive.
    cv::RNG(seed).fill(straight, cv::RNG::UNIFORM, 0, 256);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const cv::Vec4b s = straight.at<cv::Vec4b>(y, x);
            cv::Vec4b& o = out.at<cv::Vec4b>(y, x);
            // Rounds to nearest: 200 under alpha 128 gives 100.39, stored as 100. No colour can
            // exceed its alpha, as premultiplied data requires.
            for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::lround(s[c] * s[3] / 255.0));
            o[3] = s[3];
        }
    return out;
}

// A fixture photograph, opaque RGBA of the given size.
inline cv::Mat photo(cv::Size size, const char* name = "photos/fruits.jpg") {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath(name).string(), cv::IMREAD_COLOR);
    // Records a non-fatal failure, so the test goes on with the opaque black image returned below,
    // which has the requested size.
    if (bgr.empty()) ADD_FAILURE() << "no fixture " << name;
    if (bgr.empty()) return cv::Mat(size, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// Premultiplied RGBA (8 bits) to a Cairo ARGB32 surface and back; the surface is owned by the
// returned pointer.
using CairoSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

inline CairoSurface cairoSurfaceWithImage(const cv::Mat& rgba) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rgba.cols, rgba.rows),
                         &cairo_surface_destroy);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            // The stride counts bytes and may include padding, so the row offset is added before
            // the cast and x after it.
            auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
            *px = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
    // Tells Cairo that the pixels were written directly, so it drops anything it cached of the
    // surface.
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

inline cv::Mat imageWithCairoSurface(cairo_surface_t* surface) {
    // Completes pending drawing before the memory is read.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    cv::Mat out(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            // The word 0x80402010 unpacks to R 0x40, G 0x20, B 0x10, A 0x80; colours stay
            // premultiplied.
            out.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<std::uint8_t>((px >> 16) & 255),
                                                static_cast<std::uint8_t>((px >> 8) & 255),
                                                static_cast<std::uint8_t>(px & 255),
                                                static_cast<std::uint8_t>(px >> 24));
        }
    return out;
}

// The largest difference of any channel of two RGBA images, and how many pixels differ by more
// than `tolerance`.
struct ImageDifference {
    int maximum = 0;
    int pixelsAbove = 0;
};

// Both images must be CV_8UC4, and b at least as large as a, whose size sets the loops.
inline ImageDifference imageDifference(const cv::Mat& a, const cv::Mat& b, int tolerance,
                                       const std::function<bool(int, int)>& counted = nullptr) {
    ImageDifference d;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            // Pixels refused here affect neither the maximum nor the count.
            if (counted && !counted(x, y)) continue;
            const cv::Vec4b p = a.at<cv::Vec4b>(y, x), q = b.at<cv::Vec4b>(y, x);
            int m = 0;
            for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(int(p[c]) - int(q[c])));
            d.maximum = std::max(d.maximum, m);
            // Strictly above: channel differences 2, 0, 5, 0 give m = 5, counted at tolerance 4
            // but not at 5.
            if (m > tolerance) ++d.pixelsAbove;
        }
    return d;
}

}  // namespace vgrendertest
