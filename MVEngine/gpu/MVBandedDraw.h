#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <opencv2/core/types.hpp>
#include <vector>

#include "platform/graphics/GLFrameGate.h"

class MVGLContext;

// Large draws off the main thread go in horizontal strips, each clipped by the scissor and finished
// on its own. A software renderer rasterizes a flushed scene whole while it holds a lock that every
// context of the process shares, so one full-size draw of a 12-megapixel photo would keep the
// screen's frames waiting for all of it; strips of about a megapixel let them in between. A frame
// flushes several scenes, and strips flushed back to back queued one ahead of each: before each
// strip the work waits while a window's frame is drawn (pf::GLFrameGate), and each strip is
// finished before the next is queued, so that a frame waits for one strip at most. A strip that
// takes longer than a frame's share (kStripBudget: the renderer is slow, or its threads are busy)
// makes the next ones fewer rows, down to a tile's, and quick strips make them longer again, up to
// a band: however slow the renderer, a frame waits about kStripBudget behind such work.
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
    // The longest a strip should take.
    static constexpr std::chrono::milliseconds kStripBudget{12};

    MVBandedDraw() = delete;

    // The bands that cover `target` (framebuffer pixels, GL's orientation), bottom first; one, the
    // target itself, when it is not drawn in strips. Each band is drawn as one strip, or as several
    // when strips take longer than kStripBudget.
    static std::vector<cv::Rect> bandsForTarget(const cv::Rect& target);
    // Runs `draw` (which draws into the bound framebuffer and may be run more than once) over the
    // viewport, clipped by the scissor box when the scissor test is on: in strips when the calling
    // thread is not the main thread and the area needs more than two strips, else once. The
    // context's scissor test and box are as before afterwards, also when `draw` throws.
    static void draw(MVGLContext& context, const std::function<void()>& draw);
    // The same with the thread's part of the decision given, for tests on one thread, the longest
    // a strip waits for a window's frame, and the longest a strip should take.
    static void draw(MVGLContext& context, const std::function<void()>& draw, bool mayBand,
                     std::chrono::milliseconds frameWait = pf::GLFrameGate::kLongestWait,
                     std::chrono::nanoseconds stripBudget = kStripBudget);
    // The same for code that keeps GL's state itself rather than through its MVGLContext, with GL's
    // scissor test off: `target` (framebuffer pixels) goes in strips clipped by GL's scissor when
    // the calling thread is not the main thread, and the scissor test is off and its box as before
    // afterwards.
    static void drawClippedByGL(const cv::Rect& target, const std::function<void()>& draw,
                                std::chrono::nanoseconds stripBudget = kStripBudget);
    // The strips drawn so far in the process, by every thread.
    static std::uint64_t stripsDrawn() { return stripsDrawn_.load(std::memory_order_relaxed); }
    // The rows of the strip after one of `drawnRows` rows that took `took`, when the strips had
    // `rows` rows and their band has `bandRows`: whole tiles of rows, or the band's.
    static int nextStripRows(int rows, int drawnRows, std::chrono::nanoseconds took, int bandRows,
                             std::chrono::nanoseconds budget = kStripBudget);

private:
    static void drawStrips(const std::vector<cv::Rect>& bands, const std::function<void(const cv::Rect&)>& clip,
                           const std::function<void()>& draw, std::chrono::milliseconds frameWait,
                           std::chrono::nanoseconds stripBudget);
    static std::atomic<std::uint64_t> stripsDrawn_;
};
