/*
 * Gives each dab a flow that depends on its place in the stroke. drawRects numbers the dabs with
 * drawnPoints_ and has the flow uniform updated before each draw. The count runs on from one
 * drawRects call to the next and goes back to 0 at a stroke start, so a fade can span several
 * segments.
 */
#include "app/features/brushes/brushes/QVFadingBrush.h"

#include <algorithm>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/painting/brushes/MVTextureBrushFsh.h"
#include "MVKit/MVColorVector.h"

void QVFadingBrush::startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) {
    MVMultiTextureBrush::startNewStrokeAtPoint(point);
    drawnPoints_ = 0;
}

std::optional<double> QVFadingBrush::flowForRectWithIndex(std::uint64_t k) {
    const std::uint64_t start = fadeStart(), duration = fadeDuration();
    // These tests also guard the next line: the unsigned k - start cannot wrap below zero, and the
    // division never has a zero divisor.
    if (duration == 0 || k < start) return std::nullopt;
    // With start 10, duration 20, flow 0.8 and target 0.2, dab 10 gets 0.8, dab 20 gets 0.5, and
    // dab 30 and later ones get 0.2.
    const double t = std::min(1.0, static_cast<double>(k - start) / static_cast<double>(duration));
    return (1 - t) * flow() + t * targetFlow();
}

void QVFadingBrush::updateFlowForRectWithIndex(std::uint64_t k) {
    if (const auto value = flowForRectWithIndex(k))
        program()->setObjectForKeyedSubscript(pf::Value(*value), MVTextureBrushFsh::flow());
}

void QVFadingBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                              const MVRotatedRects& sourceRects) {
    MVParameterAssert(targetRects.size() == sourceRects.size());
    updateSingleChannelTargetForFramebuffer(*fbo);
    const cv::Size2d size = fbo->size();
    const auto& tips = textures();
    const auto count = static_cast<std::uint32_t>(tips.size());
    // The multi-texture brush's order per dab (colour, then one random number, then the draw),
    // with the flow before the draw: a replay picks the same tips.
    fbo->bindAndDraw([&] {
        for (std::size_t i = 0; i < targetRects.size(); ++i) {
            if (const auto& color = targetRects[i]->color())
                program()->setObjectForKeyedSubscript(pf::Value::fromStruct(mv_mvVector(*color)),
                                                      MVTextureBrushFsh::intensity());
            // The increment comes after the read, so the first dab of a stroke has index 0.
            updateFlowForRectWithIndex(drawnPoints_++);
            const std::uint32_t tip = random()->randomUnsignedIntegerBelow(count);
            drawer()->setSourceTexture(tips[tip]);
            drawer()->drawRotatedRectInFramebufferWithSize(targetRects[i], size, sourceRects[i]);
        }
    });
}
