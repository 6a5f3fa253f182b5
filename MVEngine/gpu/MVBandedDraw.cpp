/*
 * Splits a large draw into horizontal strips by repeating the same draw call under a moving
 * scissor box, so that window frames can get in between. The target is first cut into bands by
 * pixel count; each band is then drawn in strips whose height adapts to the time the previous
 * strip took. Two entry points share this loop: one clips through the context object and the other
 * through raw GL calls. Small targets, and by default work on the main thread, are drawn in one
 * go. The draw callback must give the same picture each time it runs, since each strip keeps only
 * its own rows.
 */
#include "MVEngine/gpu/MVBandedDraw.h"

#include <algorithm>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/RunLoop.h"

std::atomic<std::uint64_t> MVBandedDraw::stripsDrawn_{0};

std::vector<cv::Rect> MVBandedDraw::bandsForTarget(const cv::Rect& target) {
    if (target.width <= 0 || target.height <= 0) return {};
    // The product is taken in 64 bits, as large dimensions could overflow an int.
    const long long area = static_cast<long long>(target.width) * target.height;
    if (area <= 2LL * kBandPixels) return {target};
    // The rows that fit the pixel allowance are rounded down to a multiple of kBandRowMultiple,
    // but never below one multiple. If the constants were 1000000 and 32, a 3000 x 2000 target
    // would give 333 rows, rounded to 320, and so seven bands with the last 80 rows high.
    const int rows = std::max(kBandRowMultiple, kBandPixels / target.width / kBandRowMultiple * kBandRowMultiple);
    // Past the area test the rounded value is under half the height, so this applies only to very
    // wide, low targets where the minimum of one multiple took over.
    if (rows >= target.height) return {target};
    std::vector<cv::Rect> bands;
    for (int y = target.y; y < target.y + target.height; y += rows)
        bands.emplace_back(target.x, y, target.width, std::min(rows, target.y + target.height - y));
    return bands;
}

void MVBandedDraw::draw(MVGLContext& context, const std::function<void()>& draw) {
    MVBandedDraw::draw(context, draw, !pf::RunLoop::isMainThread());
}

void MVBandedDraw::draw(MVGLContext& context, const std::function<void()>& draw, bool mayBand,
                        std::chrono::milliseconds frameWait, std::chrono::nanoseconds stripBudget) {
    MVParameterAssert(draw);
    if (!mayBand) {
        draw();
        return;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    cv::Rect target(viewport[0], viewport[1], viewport[2], viewport[3]);
    const bool scissored = context.scissorTestEnabled();
    const cv::Rect2d box = context.scissorBox();
    // With a scissor already active, the strips must stay inside its box; otherwise moving the box
    // would uncover pixels the caller had clipped away.
    if (scissored)
        target &= cv::Rect(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                           static_cast<int>(box.height));
    const std::vector<cv::Rect> bands = bandsForTarget(target);
    // An empty target also ends here, and the callback still runs once.
    if (bands.size() < 2) {
        draw();
        return;
    }
    // Restoring in a destructor puts the caller's scissor state back even when the callback
    // throws.
    struct Restore {
        MVGLContext& context;
        bool scissored;
        cv::Rect2d box;
        ~Restore() {
            context.setScissorBox(box);
            context.setScissorTestEnabled(scissored);
        }
    } restore{context, scissored, box};
    context.setScissorTestEnabled(true);
    drawStrips(bands, [&](const cv::Rect& band) { context.setScissorBox(cv::Rect2d(band)); }, draw, frameWait,
               stripBudget);
}

// For callers that clip with GL directly and name the target themselves. When strips are drawn,
// the scissor box is put back but the test is left disabled, so a caller must not count on it
// staying enabled. A draw in one go leaves the scissor state alone.
void MVBandedDraw::drawClippedByGL(const cv::Rect& target, const std::function<void()>& draw,
                                   std::chrono::nanoseconds stripBudget) {
    MVParameterAssert(draw);
    const std::vector<cv::Rect> bands = pf::RunLoop::isMainThread() ? std::vector<cv::Rect>{} : bandsForTarget(target);
    if (bands.size() < 2) {
        draw();
        return;
    }
    struct Restore {
        GLint box[4] = {0, 0, 0, 0};
        Restore() { glGetIntegerv(GL_SCISSOR_BOX, box); }
        ~Restore() {
            glScissor(box[0], box[1], box[2], box[3]);
            glDisable(GL_SCISSOR_TEST);
        }
    } restore;
    glEnable(GL_SCISSOR_TEST);
    drawStrips(bands, [](const cv::Rect& band) { glScissor(band.x, band.y, band.width, band.height); }, draw,
               pf::GLFrameGate::kLongestWait, stripBudget);
}

void MVBandedDraw::drawStrips(const std::vector<cv::Rect>& bands, const std::function<void(const cv::Rect&)>& clip,
                              const std::function<void()>& draw, std::chrono::milliseconds frameWait,
                              std::chrono::nanoseconds stripBudget) {
    using Clock = std::chrono::steady_clock;
    // The rows of the next strip: a whole band while strips are quick, fewer (whole tiles of rows)
    // once one took longer than a frame's share, more again when they got quick.
    int rows = bands.empty() ? 0 : bands.front().height;
    for (const cv::Rect& band : bands) {
        // The loop has no fixed step, because the strip height can change after each pass. The
        // height in use carries over into the next band.
        for (int y = band.y; y < band.y + band.height;) {
            const cv::Rect strip(band.x, y, band.width, std::min(rows, band.y + band.height - y));
            // A window's frame goes first; then each strip is its own scene for the renderer,
            // finished before the next is queued, so that a frame coming meanwhile waits for that
            // one only.
            pf::GLFrameGate::waitForFrames(frameWait);
            const auto start = Clock::now();
            clip(strip);
            draw();
            // Waiting for the GPU also makes the measured time cover the rendering itself and not
            // just the queueing of commands.
            glFinish();
            stripsDrawn_.fetch_add(1, std::memory_order_relaxed);
            y += strip.height;
            rows = nextStripRows(rows, strip.height, Clock::now() - start, band.height, stripBudget);
        }
    }
}

int MVBandedDraw::nextStripRows(int rows, int drawnRows, std::chrono::nanoseconds took, int bandRows,
                                std::chrono::nanoseconds stripBudget) {
    const double budget = std::chrono::duration<double>(stripBudget).count();
    const double seconds = std::chrono::duration<double>(took).count();
    if (seconds > budget && drawnRows > kBandRowMultiple) {
        // Scales the height by budget over time taken, then rounds down to whole multiples. At 320
        // rows, 20 ms taken and a budget of 8 ms, 128 rows would fit. A strip of one multiple is
        // not shrunk further.
        const int tiles = static_cast<int>(drawnRows * budget / seconds) / kBandRowMultiple;
        return std::max(1, tiles) * kBandRowMultiple;
    }
    // Doubling waits until a strip took under half the budget, so that twice the rows should still
    // fit; between half and full the height stays put. A strip cut short by the end of its band
    // says little about a full one and does not trigger growth.
    if (seconds < budget / 2 && drawnRows == rows) return std::min(bandRows, 2 * rows);
    return rows;
}
