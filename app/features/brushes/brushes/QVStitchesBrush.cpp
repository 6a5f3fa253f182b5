/*
 * Thins the round brush's dabs into dashes. Batches of dabs arrive through drawRects, which first
 * tries to learn how many dabs make up one diameter, then picks the dabs that lie on a stitch and
 * hands them to the base class. The dab counter, the measured factor and the two centres live for
 * one stroke, so startNewStrokeAtPoint must run before its first batch.
 */
#include "app/features/brushes/brushes/QVStitchesBrush.h"

#include <cmath>

#include "MVKit/MVAssert.h"

namespace {

// trunc(x) as an unsigned count; lengths of any size in diameters stay defined (saturated).
std::uint64_t truncatedCount(double x) {
    // Written as a negated test so that NaN ends here too, along with zero and negatives.
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

}  // namespace

void QVStitchesBrush::startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) {
    MVRoundBrush::startNewStrokeAtPoint(point);
    pointsFromStartOfStitch_ = 0;
    scaleFactor_ = 0;
    firstPoint_.reset();
    secondPoint_.reset();
}

void QVStitchesBrush::updateScaleFactorWithTargetRects(const MVRotatedRects& targetRects) {
    if (scaleFactor_ != 0) return;
    // The first batch may hold a single dab; its centre is then kept and the second one comes from
    // a later batch.
    if (!firstPoint_) {
        if (!targetRects.empty()) firstPoint_ = targetRects[0]->center();
        if (targetRects.size() > 1) secondPoint_ = targetRects[1]->center();
    } else if (!secondPoint_) {
        if (!targetRects.empty()) secondPoint_ = targetRects[0]->center();
    }
    if (!firstPoint_ || !secondPoint_ || targetRects.empty()) return;
    const double distance = std::hypot(secondPoint_->x - firstPoint_->x, secondPoint_->y - firstPoint_->y);
    // Two dabs on one spot tell nothing about the spacing: wait for a later call.
    if (!(distance > 0)) {
        secondPoint_.reset();
        return;
    }
    // Dabs 20 wide with centres 4 apart give 5 dabs per diameter.
    scaleFactor_ = targetRects[0]->rect().size.width / distance;
}

// While the factor is 0, length and period both come out as 1, so each dab passes and the phase
// stays 0.
std::vector<std::size_t> QVStitchesBrush::filteredIndexesForStitchInIntervalWithCount(std::size_t count) {
    const double sf = scaleFactor_;
    std::uint64_t length = truncatedCount(static_cast<double>(stitchLength()) * sf);
    if (length == 0) length = 1;
    const std::uint64_t gap = truncatedCount(static_cast<double>(stitchSpacing()) * sf);
    // The extra sf adds one diameter of skipped dabs, since round dabs reach half a diameter into
    // the gap from both ends. With sf 5, length 10 and spacing 10, 50 dabs are drawn out of each
    // 105.
    std::uint64_t period = truncatedCount(static_cast<double>(length) + static_cast<double>(gap) + sf);
    if (period == 0) period = 1;
    std::vector<std::size_t> indexes;
    const std::uint64_t phase = pointsFromStartOfStitch_ % period;
    for (std::size_t i = 0; i < count; ++i)
        if ((phase + i % period) % period < length) indexes.push_back(i);
    pointsFromStartOfStitch_ = (phase + count % period) % period;
    return indexes;
}

void QVStitchesBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                const MVRotatedRects& sourceRects) {
    if (stitchSpacing() == 0) {
        MVRoundBrush::drawRects(targetRects, fbo, sourceRects);
        return;
    }
    MVParameterAssert(targetRects.size() == sourceRects.size());
    updateScaleFactorWithTargetRects(targetRects);
    MVRotatedRects targets, sources;
    for (std::size_t i : filteredIndexesForStitchInIntervalWithCount(targetRects.size())) {
        targets.push_back(targetRects[i]);
        sources.push_back(sourceRects[i]);
    }
    if (!targets.empty()) MVRoundBrush::drawRects(targets, fbo, sources);
}
