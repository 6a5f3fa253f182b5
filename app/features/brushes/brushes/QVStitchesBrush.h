#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "MVEngine/painting/MVRoundBrush.h"

// A round brush that draws a stroke as a dashed line: stitches of stitchLength brush diameters
// separated by gaps of stitchSpacing diameters (0 draws a continuous line). The number of dabs
// per diameter is measured from the first two dabs of each stroke; until it is known every dab
// is drawn. The phase carries over from one segment to the next. The painted area reported for
// a segment covers all its dabs, the skipped ones too.
class QVStitchesBrush : public MVRoundBrush {
    PF_CLASS(QVStitchesBrush, MVRoundBrush)
public:
    static void describe(pf::ClassDescription<QVStitchesBrush>& d) {
        d.factory([] { return make<QVStitchesBrush>(); });
    }

    // Length of each stitch, in brush diameters.
    PF_BOUNDED_PROPERTY(std::uint64_t, stitchLength, StitchLength, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{10})
    // Gap between stitches, in brush diameters (0 a continuous line).
    PF_BOUNDED_PROPERTY(std::uint64_t, stitchSpacing, StitchSpacing, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{10})

    // Per-stroke state, reset at every stroke start.
    std::uint64_t pointsFromStartOfStitch() const { return pointsFromStartOfStitch_; }
    double scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(double scaleFactor) { scaleFactor_ = scaleFactor; }
    const std::optional<pf::Point>& firstPoint() const { return firstPoint_; }
    const std::optional<pf::Point>& secondPoint() const { return secondPoint_; }

    void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) override;
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;
    // Learns the dabs per diameter from the first two dab centres of the stroke, once per stroke.
    void updateScaleFactorWithTargetRects(const MVRotatedRects& targetRects);
    // The indexes of the next `count` dabs that lie on a stitch; advances the phase.
    std::vector<std::size_t> filteredIndexesForStitchInIntervalWithCount(std::size_t count);

protected:
    QVStitchesBrush() = default;

private:
    std::uint64_t pointsFromStartOfStitch_ = 0;
    double scaleFactor_ = 0;
    std::optional<pf::Point> firstPoint_;
    std::optional<pf::Point> secondPoint_;
};
