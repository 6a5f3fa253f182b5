/*
 * Copies one rotated rect onto another, in a way picked by the fill mode. Stretching goes straight
 * to the base class's run; tiling first describes the input rect to the program as a frame in
 * texture coordinates: an origin, two side lengths and a matrix each way. The drawing itself reads
 * the rects as they are at that moment. The frame is worked out afresh for each tiled run, so a
 * changed rect or input needs no extra call.
 */
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"

#include <cmath>
#include <glm/glm.hpp>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/processors/filters/MVRectCopyFsh.h"

MVRectCopyProcessor::MVRectCopyProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVRectCopyFsh::source(), std::move(input),
                              std::move(output)) {
    setDefaultValues();
}

void MVRectCopyProcessor::setDefaultValues() {
    const cv::Size2d in = input()->size(), out = output()->size();
    setInputRect(MVRotatedRect::rect(pf::Rect::make(0, 0, in.width, in.height)));
    setOutputRect(MVRotatedRect::rect(pf::Rect::make(0, 0, out.width, out.height)));
    setFillMode(MVRectCopyFillModeStretch);
}

void MVRectCopyProcessor::setFillMode(std::uint64_t fillMode) {
    changeValue("fillMode", [&] {
        fillMode_ = fillMode;
        setObjectForKeyedSubscript(pf::Value(fillMode), MVRectCopyFsh::fillMode());
    });
}

void MVRectCopyProcessor::process() {
    switch (fillMode_) {
        case MVRectCopyFillModeStretch:
            MVOneShotImageProcessor::process();
            break;
        case MVRectCopyFillModeTile:
            processTileTexturingMode();
            break;
        // An unknown mode returns without starting a run, so the output stays as it was.
        default:
            break;
    }
}

void MVRectCopyProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    if (!inputRect() || !outputRect()) return;
    // The cast is unchecked and relies on the drawer being an MVRectDrawer.
    std::static_pointer_cast<MVRectDrawer>(drawer())->drawRotatedRect(outputRect(), placement->targetFbo(),
                                                                      inputRect());
}

// Divides by the texture's size before normalising, so the direction is one in texture space: on a
// 200 × 100 input, (0, 0) to (10, 10) becomes (0.05, 0.1) and then about (0.447, 0.894). Points
// that coincide give NaN.
MVVector2 MVRectCopyProcessor::directionVectorFromFirstPoint(pf::Point first, pf::Point second) const {
    const cv::Size2d size = input()->size();
    glm::vec2 direction(static_cast<float>((second.x - first.x) / size.width),
                        static_cast<float>((second.y - first.y) / size.height));
    direction = glm::normalize(direction);
    return {direction.x, direction.y};
}

void MVRectCopyProcessor::processTileTexturingMode() {
    if (!inputRect() || !outputRect()) return;
    const MVRotatedRect& in = *inputRect();
    const pf::Size inSize = in.rect().size, outSize = outputRect()->rect().size;
    const cv::Size2d size = input()->size();
    // The rect's sides in normalised texture coordinates. On a texture that is not square a turned
    // rect is a parallelogram there: its extent along its axes is the length of each side (the
    // unturned size over the texture's only when the sides stay upright), and the way onto its
    // axes is the inverse of the frame, which is the frame's transpose only when they do.
    const glm::vec2 side1(static_cast<float>((in.v1().x - in.v0().x) / size.width),
                          static_cast<float>((in.v1().y - in.v0().y) / size.height));
    const glm::vec2 side3(static_cast<float>((in.v3().x - in.v0().x) / size.width),
                          static_cast<float>((in.v3().y - in.v0().y) / size.height));
    const MVVector2 e = directionVectorFromFirstPoint(in.v0(), in.v1());
    const MVVector2 f = directionVectorFromFirstPoint(in.v0(), in.v3());
    // glm fills matrices by column, so e and f are where the frame's two axes go in texture
    // coordinates.
    const glm::mat2 fromRotatedRect(glm::vec2(e.x, e.y), glm::vec2(f.x, f.y));
    // Parallel sides make this zero and a side without length makes it NaN; the test below stops
    // both before the inverse is taken.
    const float determinant = glm::determinant(fromRotatedRect);
    // A tile without area repeats nothing.
    if (!(std::isfinite(determinant) && determinant != 0 && inSize.width > 0 && inSize.height > 0)) return;
    // A square turned by 45 degrees on a 200 × 100 input has e = (0.447, 0.894) and f = (-0.447,
    // 0.894); their dot product is about 0.6, so it takes the inverse.
    const glm::mat2 toRotatedRect = std::abs(glm::dot(glm::vec2(e.x, e.y), glm::vec2(f.x, f.y))) < 1e-6f
                                        ? glm::transpose(fromRotatedRect)
                                        : glm::inverse(fromRotatedRect);

    // The number of repeats along each side: an output rect of 300 × 100 over a tile of 100 × 50
    // gives 3 and 2.
    setObjectForKeyedSubscript(valueWithMVVector2({static_cast<float>(outSize.width / inSize.width),
                                                   static_cast<float>(outSize.height / inSize.height)}),
                               MVRectCopyFsh::scaling());
    setObjectForKeyedSubscript(valueWithGLKMatrix2(toRotatedRect), MVRectCopyFsh::toRotatedRect());
    setObjectForKeyedSubscript(valueWithGLKMatrix2(fromRotatedRect), MVRectCopyFsh::fromRotatedRect());
    setObjectForKeyedSubscript(
        valueWithMVVector2({static_cast<float>(in.v0().x / size.width), static_cast<float>(in.v0().y / size.height)}),
        MVRectCopyFsh::origin());
    // An upright 50 × 50 tile on a 200 × 100 input has the lengths 0.25 and 0.5.
    setObjectForKeyedSubscript(valueWithMVVector2({glm::length(side1), glm::length(side3)}), MVRectCopyFsh::size());
    // The class name in the call matters: a plain process() would come back here through the tile
    // case and never end.
    MVOneShotImageProcessor::process();
}
