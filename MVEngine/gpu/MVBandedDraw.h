#pragma once

#include <functional>
#include <opencv2/core/types.hpp>
#include <vector>

class MVGLContext;

// Large draws off the main thread go in horizontal strips, each clipped by the scissor and flushed
// on its own. A software renderer rasterizes a flushed scene whole while it holds a lock that every
// context of the process shares, so one full-size draw of a 12-megapixel photo would keep the
// screen's frames waiting for all of it; strips of about a megapixel let them in between.
//
// The pixels are those of the whole draw: each pixel is covered by exactly one strip, strips start
// at whole tiles of rows from the target's bottom, and the block draws the same primitives with
// the same state in each. Draws on the main thread, and draws no larger than a strip or two (a
// screen's), run once as they are.
class MVBandedDraw {
public:
    // Pixels of one strip.
    static constexpr int kBandPixels = 1 << 20;
    // Rows of a strip are a multiple of this (a rasterizer tile).
    static constexpr int kBandRowMultiple = 64;

    MVBandedDraw() = delete;

    // The strips that cover `target` (framebuffer pixels, GL's orientation), bottom first; one
    // strip, the target itself, when it is not drawn in strips.
    static std::vector<cv::Rect> bandsForTarget(const cv::Rect& target);
    // Runs `draw` (which draws into the bound framebuffer and may be run more than once) over the
    // viewport, clipped by the scissor box when the scissor test is on: in strips when the calling
    // thread is not the main thread and the area needs more than two strips, else once. The
    // context's scissor test and box are as before afterwards, also when `draw` throws.
    static void draw(MVGLContext& context, const std::function<void()>& draw);
    // The same with the thread's part of the decision given, for tests on one thread.
    static void draw(MVGLContext& context, const std::function<void()>& draw, bool mayBand);
};
