/*
 * Samples input pixels on the CPU around the rim of the target disc, and of the source disc when
 * patching, turns them into one colour and coverage per mesh vertex, and hands that list to the
 * drawer. Both drawing paths rebuild the list through updateDrawerColors before they draw. The
 * order of its steps matters: rim colours first, then the inner rings from outside in, then
 * smoothing, and coverage last because smoothing overwrites alpha. Rim lists are paired by index,
 * so sampling keeps one result per point in the order asked. The source search reuses the same
 * sampling to compare candidates without drawing.
 */
#include "MVEngine/processors/retouch/MVCircularPatchProcessor.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include "MVEngine/drawers/MVCircularMeshModel.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVKit/MVAssert.h"

namespace {

// The textures are checked before the drawer is made over them.
std::shared_ptr<MVCircularPatchDrawer> drawerForTextures(const std::shared_ptr<MVTexture>& input,
                                                         const std::shared_ptr<MVTexture>& output,
                                                         const std::shared_ptr<MVProgramFactory>& programFactory) {
    MVParameterAssert(input);
    MVParameterAssert(output);
    MVParameterAssert(input->size() == output->size());
    return MVCircularPatchDrawer::drawerWithProgramFactory(programFactory, input);
}

// Each pass mixes a vertex with its two direct neighbours, so five passes let a colour reach five
// vertices to either side along its ring.
constexpr unsigned kSmoothingPasses = 5;

MVVector4 operator+(MVVector4 a, MVVector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

MVVector4 operator-(MVVector4 a, MVVector4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

MVVector4 operator/(MVVector4 a, float d) {
    return {a.x / d, a.y / d, a.z / d, a.w / d};
}

}  // namespace

MVCircularPatchProcessor::MVCircularPatchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVCircularPatchProcessor(input, output, programFactory()) {}

// The drawer is made while the base class is being initialised, so the texture assertions run
// before the base constructor's body. The pointers are copied, not moved, because several
// arguments read them and their order of evaluation is unspecified.
MVCircularPatchProcessor::MVCircularPatchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                                   const std::shared_ptr<MVProgramFactory>& programFactory)
    : MVOneShotBaseImageProcessor(drawerForTextures(input, output, programFactory), input, {}, output) {
    // The base keeps the drawer under a general type. The downcast holds because drawerForTextures
    // returned exactly this drawer type to the base a moment before.
    circularPatchDrawer_ = std::static_pointer_cast<MVCircularPatchDrawer>(drawer());
}

const std::shared_ptr<MVCircularMeshModel>& MVCircularPatchProcessor::model() const {
    return circularPatchDrawer_->circularMeshModel();
}

// Centre (100, 50) with radius 10 gives the rectangle at (90, 40) with sides of 20.
cv::Rect2d MVCircularPatchProcessor::rectFromCenter(pf::Point center) const {
    const double r = radius();
    return {center.x - r, center.y - r, 2 * r, 2 * r};
}

void MVCircularPatchProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    // The drawer holds the colours set last, so they must be rebuilt before drawing: centres,
    // radius, mode or input pixels may have changed since.
    updateDrawerColors();
    // Healing ignores sourceCenter and samples the disc it covers.
    const pf::Point source = circularPatchMode() == MVCircularPatchModeHeal ? targetCenter() : sourceCenter();
    inputTexture()->executeAndPreserveParameters([&] {
        circularPatchDrawer_->drawRect(rectFromCenter(targetCenter()), placement->targetFbo(), rectFromCenter(source));
    });
}

void MVCircularPatchProcessor::processInRect(const cv::Rect2d& rect) {
    preprocess();
    processWithPlacement([&](const std::shared_ptr<MVNextIterationPlacement>& placement) {
        drawer()->setSourceTexture(placement->sourceTexture());
        const MVRenderState previous = circularPatchDrawer_->renderState();
        // Only the drawing is clipped. The membrane is still computed from the whole rim, even
        // where that lies outside the rectangle, so the clipped pixels match those of a full run.
        circularPatchDrawer_->setRenderState(MVRenderState::replace().withScissorBox(rect));
        drawWithPlacement(placement);
        // Without this the next full draw would still be clipped to this rectangle.
        circularPatchDrawer_->setRenderState(previous);
    });
}

void MVCircularPatchProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    processWithPlacement([&](const std::shared_ptr<MVNextIterationPlacement>& placement) {
        // Written as a negated test so that a NaN side is rejected along with zero and negative
        // ones, before the divisions below.
        if (!(outputRect.width > 0 && outputRect.height > 0)) return;
        drawer()->setSourceTexture(placement->sourceTexture());
        updateDrawerColors();
        // Output pixels to framebuffer pixels: outputRect fills the framebuffer.
        const double sx = size.width / outputRect.width, sy = size.height / outputRect.height;
        const cv::Rect2d target = rectFromCenter(targetCenter());
        // With outputRect at (10, 20) sized 100 by 50 and a 200 by 100 framebuffer, both scales
        // are 2, and a target whose left edge is 30 starts at (30 - 10) * 2 = 40.
        const cv::Rect2d onScreen((target.x - outputRect.x) * sx, (target.y - outputRect.y) * sy, target.width * sx,
                                  target.height * sy);
        const pf::Point source = circularPatchMode() == MVCircularPatchModeHeal ? targetCenter() : sourceCenter();
        inputTexture()->executeAndPreserveParameters([&] {
            // The first rectangle is in framebuffer pixels, while the source and target rectangles
            // stay in image pixels.
            circularPatchDrawer_->drawRectInFramebufferWithSize(onScreen, size, rectFromCenter(source), target);
        });
    });
}

void MVCircularPatchProcessor::updateDrawerColors() {
    // Starting from zero means that vertices no later step writes add no colour.
    std::vector<MVVector4> colors(model()->numberOfVertices(), MVVector4{0, 0, 0, 0});
    updateMembraneColors(colors);
    circularPatchDrawer_->setMembraneColors(colors);
}

void MVCircularPatchProcessor::updateMembraneColors(std::vector<MVVector4>& colors) const {
    // Cloning has no rim colours to spread, so it skips sampling and smoothing and shares only the
    // coverage step.
    if (circularPatchMode() == MVCircularPatchModeClone) {
        updateCloneMembraneColors(colors);
    } else {
        updateMembraneBoundaryColors(colors);
        updateMembraneInternalColors(colors);
        smoothMembraneColors(colors);
    }
    // Must come last: both branches leave alpha at 1, and this step replaces it ring by ring.
    updateMembraneColorsAlpha(colors);
}

void MVCircularPatchProcessor::updateMembraneBoundaryColors(std::vector<MVVector4>& colors) const {
    const std::vector<MVVector2>& boundaryVertices = model()->boundaryVertices();
    switch (circularPatchMode()) {
        case MVCircularPatchModePatch:
            updatePatchMembraneColors(colors, boundaryVertices);
            break;
        case MVCircularPatchModeHeal:
            updateHealMembraneColors(colors, boundaryVertices);
            break;
        case MVCircularPatchModeClone:
            MVAssert(false, "Clone mode should not update membrane");
        default:
            break;
    }
}

void MVCircularPatchProcessor::updatePatchMembraneColors(std::vector<MVVector4>& colors,
                                                         const std::vector<MVVector2>& boundaryVertices) const {
    const std::vector<MVVector4> target = colorUsingVertices(boundaryVertices, targetCenter());
    const std::vector<MVVector4> source = colorUsingVerticesWithRotationAndFlip(boundaryVertices, sourceCenter());
    const unsigned first = MVCircularMeshModel::firstBoundaryVertexIndex();
    // A target of 0.6 over a source of 0.5 stores 0.1, which added to the source gives the target
    // again. Differences may be negative and are not clamped. With no input texture both lists are
    // empty and the rim stays zero.
    for (std::size_t i = 0; i < target.size() && i < source.size(); ++i) colors[first + i] = target[i] - source[i];
}

void MVCircularPatchProcessor::updateHealMembraneColors(std::vector<MVVector4>& colors,
                                                        const std::vector<MVVector2>& boundaryVertices) const {
    const std::vector<MVVector4> target = colorUsingVertices(boundaryVertices, targetCenter());
    const unsigned first = MVCircularMeshModel::firstBoundaryVertexIndex();
    for (std::size_t i = 0; i < target.size(); ++i) colors[first + i] = target[i];
}

void MVCircularPatchProcessor::updateCloneMembraneColors(std::vector<MVVector4>& colors) const {
    std::fill(colors.begin(), colors.end(), MVVector4{0, 0, 0, 1});
}

void MVCircularPatchProcessor::updateMembraneInternalColors(std::vector<MVVector4>& colors) const {
    const unsigned levels = MVCircularMeshModel::numberOfVertexLevels();
    // The loop counter is unsigned, so fewer than two levels would make levels - 2 wrap to a huge
    // number.
    MVAssert(levels >= 2);
    // Starts one ring inside the rim, which is only read. Going inwards means each ring reads
    // children that are already final for this step. The centre is left for smoothMembraneColors.
    for (unsigned level = levels - 2; level >= 1; --level) {
        const unsigned first = MVCircularMeshModel::firstVertexIndex(level);
        const unsigned count = MVCircularMeshModel::numOfVerticesInLevel(level);
        const unsigned firstChild = MVCircularMeshModel::firstVertexIndex(level + 1);
        const unsigned childCount = MVCircularMeshModel::numOfVerticesInLevel(level + 1);
        for (unsigned i = 0; i < count; ++i) {
            // Vertex i reads children 2i, 2i + 1 and 2i + 2, sharing the last with its neighbour.
            // The remainder closes the ring: with 8 children, vertex 3 reads 6, 7 and 0.
            const MVVector4 sum = colors[firstChild + 2 * i] + colors[firstChild + 2 * i + 1] +
                                  colors[firstChild + (2 * i + 2) % childCount];
            colors[first + i] = sum / 3.0f;
        }
    }
}

void MVCircularPatchProcessor::smoothMembraneColors(std::vector<MVVector4>& colors) const {
    const unsigned levels = MVCircularMeshModel::numberOfVertexLevels();
    MVAssert(levels >= 2);
    std::vector<MVVector4> ring;
    // The rim is left out so that smoothing cannot move it away from the sampled colours.
    for (unsigned level = levels - 2; level >= 1; --level) {
        const unsigned first = MVCircularMeshModel::firstVertexIndex(level);
        const unsigned count = MVCircularMeshModel::numOfVerticesInLevel(level);
        for (unsigned pass = 0; pass < kSmoothingPasses; ++pass) {
            // The pass reads from this copy. Averaging in place would feed already smoothed
            // neighbours into later vertices and drag colours round the ring. A ring of 3, 0, 0, 0
            // becomes 1, 1, 0, 1. Adding count before subtracting 1 keeps the unsigned index from
            // wrapping at j = 0.
            ring.assign(colors.begin() + first, colors.begin() + first + count);
            for (unsigned j = 0; j < count; ++j)
                colors[first + j] = (ring[(j + count - 1) % count] + ring[j] + ring[(j + 1) % count]) / 3.0f;
        }
    }

    const unsigned numVerticesInLevel1 = MVCircularMeshModel::numOfVerticesInLevel(1);
    MVAssert(numVerticesInLevel1);
    MVVector4 sum{};
    for (unsigned j = 0; j < numVerticesInLevel1; ++j) sum = sum + colors[MVCircularMeshModel::firstVertexIndex(1) + j];
    const MVVector4 mean = sum / static_cast<float>(numVerticesInLevel1);
    colors[0] = {mean.x, mean.y, mean.z, colors[0].w};
    // Until here alpha was averaged along with the colours, from pixel alphas or their
    // differences, and has no meaning as coverage.
    for (MVVector4& color : colors) color.w = 1;
}

void MVCircularPatchProcessor::updateMembraneColorsAlpha(std::vector<MVVector4>& colors) const {
    const double f = featheringAlpha();
    // Feathering 0 gives 6, 0.5 gives 3.5 and 1 gives 1. Rings up to this level keep full
    // coverage.
    const double start = 6 * (1 - f) + f;
    const unsigned levels = MVCircularMeshModel::numberOfVertexLevels();
    for (unsigned level = levels - 1; level >= 1; --level) {
        const double x = std::clamp((level - start) / (levels - 1 - start), 0.0, 1.0);
        const double s = 1 - x;
        // The cubic is flat at both ends, so the fade starts and stops without a visible edge.
        // Halfway, s = 0.5 gives 0.5 and alpha 0.9 * 0.5 + 0.1 = 0.55.
        const auto alpha = static_cast<float>(0.9 * (3 * s * s - 2 * s * s * s) + 0.1);
        const unsigned first = MVCircularMeshModel::firstVertexIndex(level);
        const unsigned count = MVCircularMeshModel::numOfVerticesInLevel(level);
        for (unsigned j = 0; j < count; ++j) colors[first + j].w = alpha;
    }
    // The loop ends at ring 1, so the centre is set here.
    colors[0].w = 1;
}

std::vector<MVVector4> MVCircularPatchProcessor::colorUsingVertices(const std::vector<MVVector2>& vertices,
                                                                    pf::Point center) const {
    const double r = radius();
    std::vector<cv::Point2d> points;
    points.reserve(vertices.size());
    for (const MVVector2& v : vertices) points.emplace_back(center.x + r * v.x, center.y + r * v.y);
    return pixelValuesAtPoints(points);
}

std::vector<MVVector4> MVCircularPatchProcessor::colorUsingVerticesWithRotationAndFlip(
    const std::vector<MVVector2>& vertices, pf::Point center) const {
    const double r = radius();
    const double mirror = flip() ? -1 : 1;
    const double c = std::cos(-rotation()), s = std::sin(-rotation());
    std::vector<cv::Point2d> points;
    points.reserve(vertices.size());
    for (const MVVector2& v : vertices) {
        // The mirror comes before the turn; swapping them would reverse the direction of the turn
        // for flipped patches. The angle is in radians. With radius 10 and rotation pi / 2, vertex
        // (1, 0) lands at offset (0, -10), or at (0, 10) when flipped.
        const double x = mirror * r * v.x, y = r * v.y;
        points.emplace_back(center.x + x * c - y * s, center.y + x * s + y * c);
    }
    return pixelValuesAtPoints(points);
}

std::vector<MVVector4> MVCircularPatchProcessor::pixelValuesAtPoints(const std::vector<cv::Point2d>& points) const {
    if (!inputTexture()) return {};
    // The texture reads a point in single precision, and a point that is not a number there has no
    // texel: it would be read from outside the pixels. Such a point (a centre that is not finite)
    // gets the null colour, whose NaNs make any rim error NaN, so it never wins a comparison.
    auto readable = [](double coordinate) { return std::abs(coordinate) <= FLT_MAX; };
    std::vector<cv::Point2d> readablePoints;
    readablePoints.reserve(points.size());
    for (const cv::Point2d& point : points)
        if (readable(point.x) && readable(point.y)) readablePoints.push_back(point);
    // The usual case, which needs no merging.
    if (readablePoints.size() == points.size()) return inputTexture()->pixelValues(points);

    const std::vector<MVVector4> readValues = inputTexture()->pixelValues(readablePoints);
    std::vector<MVVector4> values;
    values.reserve(points.size());
    std::size_t next = 0;
    for (const cv::Point2d& point : points)
        values.push_back(readable(point.x) && readable(point.y) ? readValues[next++] : MVVector4::null());
    return values;
}

double MVCircularPatchProcessor::boundaryErrorForBoundarySourceColors(
    const std::vector<MVVector4>& boundarySourceColors, const std::vector<MVVector4>& boundaryTargetColors) {
    double sum = 0;
    const std::size_t count = boundaryTargetColors.size();
    for (std::size_t i = 0; i < count && i < boundarySourceColors.size(); ++i) {
        const MVVector4 d = boundaryTargetColors[i] - boundarySourceColors[i];
        // Alpha takes no part. A difference of (0.3, 0.4, 0) adds 0.5, and one NaN component makes
        // the whole error NaN.
        sum += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    return sum / static_cast<double>(count);
}

void MVCircularPatchProcessor::setBestSourceCenterForCenters(const std::vector<pf::Point>& sourceCenters) {
    MVParameterAssert(sourceCenters.size());
    const std::vector<MVVector2>& boundaryVertices = model()->boundaryVertices();
    // The target rim is the same for every candidate, so it is read once.
    const std::vector<MVVector4> target = colorUsingVertices(boundaryVertices, targetCenter());
    double minError = DBL_MAX;
    std::optional<std::size_t> minErrorIndex;
    for (std::size_t i = 0; i < sourceCenters.size(); ++i) {
        const double error = boundaryErrorForBoundarySourceColors(
            colorUsingVerticesWithRotationAndFlip(boundaryVertices, sourceCenters[i]), target);
        // Errors of 0.2, NaN, 0.1 and 0.1 select index 2: NaN compares false, and the strict test
        // keeps the earlier of equals. If the target centre is not finite, every error is NaN and
        // no index is set.
        if (error < minError) {
            minError = error;
            minErrorIndex = i;
        }
    }
    MVAssert(minErrorIndex.has_value());
    setSourceCenter(sourceCenters[*minErrorIndex]);
}
