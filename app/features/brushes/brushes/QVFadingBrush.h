#pragma once

#include <cstdint>
#include <limits>

#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"

// A multi-texture brush whose flow fades along each stroke: dabs 0 to fadeStart paint with the
// brush's own flow, then over fadeDuration dabs the flow moves in a straight line to targetFlow,
// where it stays until the stroke ends. Every dab drawn counts, across the stroke's segments and
// including the copies of the scatter effect. A fade duration of 0 turns fading off. The tips,
// the random tip choice (one number per dab) and the program are the multi-texture brush's, so
// a replay from a saved random state paints the same pixels.
class QVFadingBrush : public MVMultiTextureBrush {
    PF_CLASS(QVFadingBrush, MVMultiTextureBrush)
public:
    static void describe(pf::ClassDescription<QVFadingBrush>& d) {
        d.factory([] { return make<QVFadingBrush>(); });
    }

    // Read as each dab is drawn; setting them refreshes nothing.
    PF_BOUNDED_PROPERTY(std::uint64_t, fadeStart, FadeStart, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0})
    PF_BOUNDED_PROPERTY(std::uint64_t, fadeDuration, FadeDuration, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0})
    PF_BOUNDED_PROPERTY(double, targetFlow, TargetFlow, 0.0, 1.0, 0.0)

    // Dabs drawn so far in the current stroke.
    std::uint64_t drawnPoints() const { return drawnPoints_; }

    // The engine's stroke start (which puts "flow" back to the brush's flow), then the count at 0.
    void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) override;
    // The multi-texture brush's dab drawing, with each dab's flow set before its tip is drawn.
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;
    // Sets "flow" for dab k of the stroke; before the fade, and without one, the uniform keeps
    // what it holds.
    void updateFlowForRectWithIndex(std::uint64_t k);
    // The flow of dab k, or none where the uniform is left as it is.
    std::optional<double> flowForRectWithIndex(std::uint64_t k);

protected:
    QVFadingBrush() = default;

private:
    std::uint64_t drawnPoints_ = 0;
};
