#include "MVEngine/processors/retouch/MVReshapeProcessor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVBasicProgramFactory.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVMeshProcessor.h"
#include "MVEngine/processors/retouch/MVReshapeProcessorFsh.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "platform/runtime/RuntimeError.h"

namespace {

// Pixels of the input per mesh cell.
constexpr double kMeshCellSide = 8;
// Vertices per side of the tiles that keep bounds on the displacements.
constexpr int kBoundTileSide = 16;

MVVector2 vectorOf(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

std::shared_ptr<MVFbo> fboInCurrentPool(const std::shared_ptr<MVTexture>& texture) {
    auto pool = MVFboPool::currentPool();
    MVAssert(pool, "The reshape processor needs a current context");
    return pool->fboWithTexture(texture);
}

void setNearest(MVTexture& texture) {
    texture.setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture.setMagFilterInterpolation(MVTextureInterpolationNearest);
}

}  // namespace

MVReshapeProcessor::MVReshapeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVReshapeProcessor(std::move(input), nullptr, std::move(output)) {}

MVReshapeProcessor::MVReshapeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                       std::shared_ptr<MVTexture> output)
    : MVReshapeProcessor(MVPassthroughShaderFsh::source(), std::move(input), std::move(mask), std::move(output)) {}

MVReshapeProcessor::MVReshapeProcessor(const std::string& fragmentSource, std::shared_ptr<MVTexture> input,
                                       std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output) {
    MVParameterAssert(!fragmentSource.empty(), "fragmentSource");
    MVParameterAssert(input);
    MVParameterAssert(output);
    meshProcessor_ =
        std::make_shared<MVMeshProcessor>(fragmentSource, input, meshTextureSizeForInput(input), std::move(output));
    maskTexture_ = mask ? std::move(mask) : defaultMaskTexture();
    meshFbo_ = fboInCurrentPool(meshDisplacementTexture());
    const cv::Size2d meshSize = meshDisplacementTexture()->size();
    displacementBounds_ = cv::Mat1d(static_cast<int>(std::ceil(meshSize.height / kBoundTileSide)),
                                    static_cast<int>(std::ceil(meshSize.width / kBoundTileSide)), 0.0);
    createAdjustmentDrawer();
}

cv::Size2d MVReshapeProcessor::meshTextureSizeForInput(const std::shared_ptr<MVTexture>& input) {
    MVParameterAssert(input);
    const cv::Size2d size = input->size();
    return {std::ceil(size.width / kMeshCellSide) + 1, std::ceil(size.height / kMeshCellSide) + 1};
}

std::shared_ptr<MVTexture> MVReshapeProcessor::defaultMaskTexture() {
    auto mask = MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
    mask->clearWithColor({1, 1, 1, 1});
    setNearest(*mask);
    return mask;
}

void MVReshapeProcessor::createAdjustmentDrawer() {
    MVParameterAssert(meshDisplacementTexture(), "self.meshDisplacementTexture");
    MVParameterAssert(maskTexture_, "self.maskTexture");
    const auto& mesh = meshDisplacementTexture();
    previousMesh_ = MVTexture::textureWithPropertiesOf(*mesh);
    // Every fragment of the brush pass reads exactly its own texel.
    setNearest(*previousMesh_);
    previousMeshFbo_ = fboInCurrentPool(previousMesh_);
    copyDrawer_ = MVRectDrawer::drawerWithSourceTexture(mesh);
    auto program =
        MVBasicProgramFactory().programWithSources(MVPassthroughShaderVsh::source(), MVReshapeProcessorFsh::source());
    adjustmentDrawer_ = MVRectDrawer::drawerWithProgram(std::move(program), previousMesh_,
                                                        {{MVReshapeProcessorFsh::maskTexture(), maskTexture_}});
}

// --- Views of the mesh processor.

const std::shared_ptr<MVTexture>& MVReshapeProcessor::inputTexture() const {
    return meshProcessor_->inputTexture();
}

const std::shared_ptr<MVTexture>& MVReshapeProcessor::outputTexture() const {
    return meshProcessor_->outputTexture();
}

cv::Size2d MVReshapeProcessor::inputSize() const {
    return meshProcessor_->inputSize();
}

cv::Size2d MVReshapeProcessor::outputSize() const {
    return meshProcessor_->outputSize();
}

const std::shared_ptr<MVTexture>& MVReshapeProcessor::meshDisplacementTexture() const {
    return meshProcessor_->meshDisplacementTexture();
}

cv::Size2d MVReshapeProcessor::aspectFactor() const {
    const cv::Size2d size = inputSize();
    return size.width > size.height ? cv::Size2d(1, size.height / size.width) : cv::Size2d(size.width / size.height, 1);
}

// --- Brush operations.

double MVReshapeProcessor::mappedScale(double scale) {
    return scale > 1 ? scale - 1 : -(1 / scale - 1);
}

namespace {

constexpr double kMaximalDiameter = 4;
constexpr double kMaximalDrag = 1;
constexpr double kMinimalScale = 1.0 / 16;
constexpr double kMaximalScale = 16;
// The least stretch one pass's map may give any direction: well above 0, where it would fold.
constexpr double kLeastStretch = 0.25;
// The least part of its area a triangle of the mesh may keep through one pass, aimed at and then
// checked on the stored half floats. Both stay well above 0, so that rounding cannot fold one.
constexpr double kLeastAreaAimed = 0.25;
constexpr double kLeastAreaKept = 0.0625;

bool isFinite(cv::Point2d point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

pf::Status refusal(const char* message) {
    return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, message);
}

pf::Status checkBrush(cv::Point2d center, const MVReshapeBrushParams& brush) {
    if (!isFinite(center)) return refusal("The brush centre is not finite");
    if (!std::isfinite(brush.diameter) || !std::isfinite(brush.density) || !std::isfinite(brush.pressure))
        return refusal("A brush value is not finite");
    if (brush.diameter < 0) return refusal("The brush diameter is negative");
    return {};
}

// The values the brush pass works with, as its shader clamps them.
MVReshapeBrushParams limitedBrush(const MVReshapeBrushParams& brush) {
    return {std::min(brush.diameter, kMaximalDiameter), std::clamp(brush.density, 0.0, 0.999),
            std::clamp(brush.pressure, 0.0, 1.0)};
}

// The brush's strength over the distance from its centre, 1 inside the dense part falling to 0 at
// the radius, and its derivative.
struct Falloff {
    double inner;
    double radius;
    double value(double r) const {
        const double t = std::clamp((r - inner) / (radius - inner), 0.0, 1.0);
        return 1 - t * t * (3 - 2 * t);
    }
    double slope(double r) const {
        const double t = std::clamp((r - inner) / (radius - inner), 0.0, 1.0);
        return -6 * t * (1 - t) / (radius - inner);
    }
};

// The vertices of a part of the mesh where its half-float displacements put them, in input pixels.
cv::Mat2d vertexPositions(const cv::Mat& displacements, cv::Point origin, cv::Size meshSize, cv::Size2d input) {
    cv::Mat4f field;
    MVConvertMat(displacements, &field, CV_32FC4);
    cv::Mat2d positions(field.size());
    for (int y = 0; y < field.rows; ++y)
        for (int x = 0; x < field.cols; ++x) {
            const cv::Vec4f d = field(y, x);
            positions(y, x) = {(double(origin.x + x) / (meshSize.width - 1) + d[0]) * input.width,
                               (double(origin.y + y) / (meshSize.height - 1) + d[1]) * input.height};
        }
    return positions;
}

// Calls the block with the corners of every triangle of the part, two per cell split along the
// top-left to bottom-right diagonal, in the order the mesh draws them.
template <class Block>
void forEachTriangle(cv::Size size, Block&& block) {
    for (int y = 0; y + 1 < size.height; ++y)
        for (int x = 0; x + 1 < size.width; ++x) {
            block(cv::Point(x, y), cv::Point(x + 1, y), cv::Point(x + 1, y + 1));
            block(cv::Point(x + 1, y + 1), cv::Point(x, y + 1), cv::Point(x, y));
        }
}

// The smallest rectangle holding every texel whose stored value differs between the two parts of
// the mesh (of the same size and type), empty when none does.
cv::Rect reshapeMovedTexels(const cv::Mat& before, const cv::Mat& after) {
    cv::Mat differs;
    cv::compare(before.reshape(1), after.reshape(1), differs, cv::CMP_NE);
    const cv::Rect values = cv::boundingRect(differs);
    if (values.empty()) return {};
    const int channels = before.channels();
    const int left = values.x / channels, right = (values.x + values.width - 1) / channels + 1;
    return {left, values.y, right - left, values.height};
}

double cross(cv::Vec2d a, cv::Vec2d b) {
    return a[0] * b[1] - a[1] * b[0];
}

// The largest t in [0, 1] for which every triangle, its corners moved by t times their change,
// keeps at least `least` of the area it had: the signed area is a quadratic in t.
double largestUnfoldingFraction(const cv::Mat2d& before, const cv::Mat2d& after, double least) {
    double fraction = 1;
    forEachTriangle(before.size(), [&](cv::Point i, cv::Point j, cv::Point k) {
        // Most of the box lies beyond the brush's disc, where nothing moved.
        if (after(i) == before(i) && after(j) == before(j) && after(k) == before(k)) return;
        const cv::Vec2d e1 = before(j) - before(i), e2 = before(k) - before(i);
        const cv::Vec2d f1 = (after(j) - before(j)) - (after(i) - before(i));
        const cv::Vec2d f2 = (after(k) - before(k)) - (after(i) - before(i));
        const double area = cross(e1, e2);
        // A triangle already folded (none is, after this check) is not made the measure.
        if (!(area > 0)) return;
        // area (1 - least) + b t + c t² must stay above 0 up to the fraction; it is above 0 at 0,
        // so the fraction ends at its first positive root.
        const double a = area * (1 - least), b = cross(e1, f2) + cross(f1, e2), c = cross(f1, f2);
        double root = fraction;
        if (c == 0) {
            if (b < 0) root = -a / b;
        } else if (const double discriminant = b * b - 4 * a * c; discriminant >= 0) {
            // The roots as q / c and a / q, neither losing digits to cancellation.
            const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
            for (double r : {q / c, q != 0 ? a / q : q / c})
                if (r > 0 && r < root) root = r;
        }
        if (root > 0 && root < fraction) fraction = root;
    });
    return fraction;
}

}  // namespace

double MVReshapeProcessor::steepestStepBetweenVertices() const {
    const cv::Size2d meshSize = meshDisplacementTexture()->size();
    const cv::Size2d aspect = aspectFactor();
    const double across = aspect.width / (meshSize.width - 1), down = aspect.height / (meshSize.height - 1);
    // A triangle of a cell has twice the area across × down; moving its corners relative to each
    // other by d changes that by at most d times the two edges from a corner, the longer side and
    // the diagonal. So a strength that jumps between neighbours acts like a slope of this.
    return (std::max(across, down) + std::hypot(across, down)) / (across * down);
}

double MVReshapeProcessor::maximalDragForBrush(const MVReshapeBrushParams& brushParams) const {
    const MVReshapeBrushParams brush = limitedBrush(brushParams);
    const double radius = brush.diameter / 2;
    if (!(radius > 0) || !(brush.pressure > 0)) return kMaximalDrag;
    // The push's map x + v s(|x - c|) stretches by 1 - |v| |s'| at least. Smoothstep's steepest
    // slope is 1.5 over its width; the mesh's triangles see no steeper step than a jump between
    // neighbouring vertices.
    const double steepest = std::min(1.5 / (radius * (1 - brush.density)), steepestStepBetweenVertices());
    return std::min(kMaximalDrag, (1 - kLeastStretch) / (brush.pressure * steepest));
}

double MVReshapeProcessor::maximalGrowthForBrush(const MVReshapeBrushParams& brushParams) const {
    const MVReshapeBrushParams brush = limitedBrush(brushParams);
    const double radius = brush.diameter / 2;
    const double limit = mappedScale(kMaximalScale);
    if (!(radius > 0) || !(brush.pressure > 0)) return limit;
    // Growing by 1 + a s(r) maps the radius r to r (1 + a s(r)), whose slope is
    // 1 + a (s + r s'): it falls across the rim, where s' is negative (as the mesh's triangles
    // see it, no steeper than a jump between neighbouring vertices).
    const Falloff falloff{brush.density * radius, radius};
    const double steepest = steepestStepBetweenVertices();
    double least = 0;
    constexpr int kSamples = 1024;
    for (int i = 0; i <= kSamples; ++i) {
        const double r = radius * i / kSamples;
        least = std::min(least, falloff.value(r) + r * std::max(falloff.slope(r), -steepest));
    }
    if (least >= 0) return limit;
    return std::min(limit, (1 - kLeastStretch) / (brush.pressure * -least));
}

double MVReshapeProcessor::maximalShrinkForBrush(const MVReshapeBrushParams& brushParams) const {
    const MVReshapeBrushParams brush = limitedBrush(brushParams);
    const double limit = -mappedScale(kMinimalScale);
    if (!(brush.pressure > 0)) return limit;
    // Shrinking by 1 / (1 + a s(r)) maps the radius r to r / (1 + a s(r)): across the circle it
    // keeps 1 / (1 + a s), along the radius 1 / (1 + a s) plus -a r s' / (1 + a s)², no less as
    // s' is never positive. The least is at full strength.
    return std::min(limit, (1 / kLeastStretch - 1) / brush.pressure);
}

double MVReshapeProcessor::displacementBound() const {
    double largest = 0;
    cv::minMaxLoc(displacementBounds_, nullptr, &largest);
    return largest;
}

void MVReshapeProcessor::forEachReachedTile(
    cv::Point2d center, double diameter,
    const std::function<void(int tileColumn, int tileRow, const cv::Rect2d& texels)>& block) const {
    const cv::Size2d meshSize = meshDisplacementTexture()->size();
    const cv::Size2d aspect = aspectFactor();
    const double radius = std::min(diameter, kMaximalDiameter) / 2;
    const double cellsX = meshSize.width - 1, cellsY = meshSize.height - 1;
    // The outermost ring never moves.
    const double firstX = 1, firstY = 1, endX = meshSize.width - 1, endY = meshSize.height - 1;
    for (int row = 0; row < displacementBounds_.rows; ++row)
        for (int column = 0; column < displacementBounds_.cols; ++column) {
            const double bound = displacementBounds_(row, column);
            // Vertex i rests at i / cells; its content shows at most `bound` from there in each direction.
            const double reachX = radius / aspect.width + bound, reachY = radius / aspect.height + bound;
            const double left =
                std::max({firstX, double(column * kBoundTileSide), std::floor((center.x - reachX) * cellsX)});
            const double top =
                std::max({firstY, double(row * kBoundTileSide), std::floor((center.y - reachY) * cellsY)});
            const double right =
                std::min({endX, double((column + 1) * kBoundTileSide), std::ceil((center.x + reachX) * cellsX) + 1});
            const double bottom =
                std::min({endY, double((row + 1) * kBoundTileSide), std::ceil((center.y + reachY) * cellsY) + 1});
            if (right > left && bottom > top) block(column, row, {left, top, right - left, bottom - top});
        }
}

cv::Rect2d MVReshapeProcessor::meshBoxForBrush(cv::Point2d center, double diameter) const {
    cv::Rect2d box;
    forEachReachedTile(center, diameter,
                       [&](int, int, const cv::Rect2d& texels) { box = box.area() > 0 ? (box | texels) : texels; });
    return box;
}

void MVReshapeProcessor::growDisplacementBounds(cv::Point2d center, double diameter, double change) {
    // Reached tiles are collected first: growing a bound while walking would widen the walk.
    std::vector<cv::Point> reached;
    forEachReachedTile(center, diameter,
                       [&](int column, int row, const cv::Rect2d&) { reached.emplace_back(column, row); });
    for (const cv::Point& tile : reached) displacementBounds_(tile.y, tile.x) += change;
}

void MVReshapeProcessor::setCenter(cv::Point2d center) {
    const cv::Size2d aspect = aspectFactor();
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::center(),
                                  valueWithMVVector2(vectorOf(center.x * aspect.width, center.y * aspect.height)));
}

pf::Status MVReshapeProcessor::reshapeWithCenter(cv::Point2d center, cv::Point2d direction,
                                                 const MVReshapeBrushParams& brushParams) {
    if (auto status = checkBrush(center, brushParams); !status) return status;
    if (!isFinite(direction)) return refusal("The drag is not finite");
    const MVReshapeBrushParams brush = limitedBrush(brushParams);
    // Measured as the brush measures distances: in units of the longer side.
    const cv::Size2d aspect = aspectFactor();
    const double length = std::hypot(direction.x * aspect.width, direction.y * aspect.height);
    const double allowed = maximalDragForBrush(brush);
    if (length > allowed) direction *= allowed / length;
    setCenter(center);
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::direction(),
                                  valueWithMVVector2(vectorOf(direction.x, direction.y)));
    adjustMeshWithMode(MVReshapeModeReshape, center, brush);
    growDisplacementBounds(center, brush.diameter,
                           std::max(std::abs(direction.x), std::abs(direction.y)) * brush.pressure);
    return {};
}

pf::Status MVReshapeProcessor::resizeWithCenter(cv::Point2d center, double scale,
                                                const MVReshapeBrushParams& brushParams) {
    if (auto status = checkBrush(center, brushParams); !status) return status;
    if (!std::isfinite(scale) || !(scale > 0)) return refusal("The scale is not a finite number above 0");
    const MVReshapeBrushParams brush = limitedBrush(brushParams);
    const double mapped = std::clamp(mappedScale(std::clamp(scale, kMinimalScale, kMaximalScale)),
                                     -maximalShrinkForBrush(brush), maximalGrowthForBrush(brush));
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::scale(), pf::Value(mapped));
    setCenter(center);
    // A vertex moves along its distance from the centre, at most a radius, times the change of
    // factor: up to the growth, or up to 1 when shrinking.
    const cv::Size2d aspect = aspectFactor();
    const double change = mapped > 0 ? mapped * brush.pressure : 1;
    adjustMeshWithMode(MVReshapeModeResize, center, brush);
    growDisplacementBounds(center, brush.diameter, brush.diameter / 2 * change / std::min(aspect.width, aspect.height));
    return {};
}

pf::Status MVReshapeProcessor::unwarpWithCenter(cv::Point2d center, const MVReshapeBrushParams& brushParams) {
    if (auto status = checkBrush(center, brushParams); !status) return status;
    setCenter(center);
    adjustMeshWithMode(MVReshapeModeUnwarp, center, limitedBrush(brushParams));
    return {};
}

void MVReshapeProcessor::prepareDrawerForMode(std::uint64_t mode, const MVReshapeBrushParams& brushParams) {
    const cv::Size2d aspect = aspectFactor();
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::mode(), pf::Value(mode));
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::diameter(), pf::Value(brushParams.diameter));
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::density(), pf::Value(brushParams.density));
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::pressure(), pf::Value(brushParams.pressure));
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::aspectFactor(),
                                  valueWithMVVector2(vectorOf(aspect.width, aspect.height)));
}

void MVReshapeProcessor::adjustMeshWithMode(std::uint64_t mode, cv::Point2d center,
                                            const MVReshapeBrushParams& brushParams) {
    // Only the texels the brush can reach are copied and drawn; the outermost ring of vertices is
    // never rewritten, so the image's border stays pinned.
    const cv::Rect2d box = meshBoxForBrush(center, brushParams.diameter);
    if (box.area() <= 0) return;
    prepareDrawerForMode(mode, brushParams);
    const auto& mesh = meshDisplacementTexture();
    // GL leaves a draw that samples its own render target undefined, so the pass reads a copy.
    previousMeshGenerationID_ = mesh->generationID();
    mesh->executeAndPreserveParameters([&] {
        setNearest(*mesh);
        copyDrawer_->drawRect(box, previousMeshFbo_, box);
    });
    adjustmentDrawer_->drawRect(box, meshFbo_, box);
    keepTrianglesUnfolded(box, brushParams);
}

// The caps of the brush operations bound one pass's map, but the mesh's triangles see that map
// only at their corners, squeezed or sheared as earlier passes left them. So the pass is checked
// on the triangles it moved: if one would keep less than a quarter of its area, the pass is drawn
// again with its pressure cut to the part that keeps every triangle at least that (exact for
// pushes, growths and unwarps, which move linearly with the pressure); if the stored result still
// squeezes one too far, the pass is undone.
void MVReshapeProcessor::keepTrianglesUnfolded(const cv::Rect2d& box, const MVReshapeBrushParams& brushParams) {
    const auto& mesh = meshDisplacementTexture();
    const cv::Size meshSize(static_cast<int>(mesh->size().width), static_cast<int>(mesh->size().height));
    const cv::Rect changed(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                           static_cast<int>(box.height));
    // The triangles with a corner in the box: one vertex more on every side.
    const cv::Rect around =
        cv::Rect(changed.x - 1, changed.y - 1, changed.width + 2, changed.height + 2) & cv::Rect(cv::Point(), meshSize);
    const cv::Size2d input = inputSize();
    // The copy is the mesh before the pass; it takes the pass's texels as they are read back.
    cv::Mat& copy = meshCopyBeforePass(changed);
    const cv::Mat before = copy(around).clone();
    const cv::Mat unchanged = copy(changed).clone();
    // Only triangles with a moved corner can lose area, and every such triangle lies within one
    // vertex of the texels the pass moved: the measure is taken there alone, with the same
    // positions and so the same result as over the whole box.
    auto readPassAndMeasure = [&](double least) {
        mesh->imageWithRect(changed).copyTo(copy(changed));
        const cv::Rect moved = reshapeMovedTexels(before, copy(around));
        if (moved.empty()) return 1.0;
        const cv::Rect part = cv::Rect(moved.x - 1, moved.y - 1, moved.width + 2, moved.height + 2) &
                              cv::Rect(cv::Point(), around.size());
        const cv::Point origin = around.tl() + part.tl();
        return largestUnfoldingFraction(vertexPositions(before(part), origin, meshSize, input),
                                        vertexPositions(copy(around)(part), origin, meshSize, input), least);
    };
    auto redraw = [&](double pressure) {
        adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::pressure(), pf::Value(pressure));
        adjustmentDrawer_->drawRect(box, meshFbo_, box);
    };
    const double fraction = readPassAndMeasure(kLeastAreaAimed);
    if (fraction < 1) {
        redraw(brushParams.pressure * fraction);
        if (readPassAndMeasure(kLeastAreaKept) < 1) {
            // Where the strength is 0 the pass writes each texel as it was.
            redraw(0);
            unchanged.copyTo(copy(changed));
        }
    }
    meshCopyGenerationID_ = mesh->generationID();
}

cv::Mat& MVReshapeProcessor::meshCopyBeforePass(const cv::Rect& changed) {
    const auto& mesh = meshDisplacementTexture();
    // The copy is kept from the last pass; a mesh changed since in any other way is read anew.
    // The pass changed only the box, which it copied first.
    if (meshCopy_.empty() || meshCopyGenerationID_ != previousMeshGenerationID_) {
        meshCopy_ = mesh->image();
        previousMesh_->imageWithRect(changed).copyTo(meshCopy_(changed));
    }
    return meshCopy_;
}

void MVReshapeProcessor::replaceMeshWithTexture(const std::shared_ptr<MVTexture>& mesh) {
    const auto& live = meshDisplacementTexture();
    MVParameterAssert(mesh && mesh->size() == live->size() && mesh->pixelFormat() == live->pixelFormat(),
                      "mesh.size == meshDisplacementTexture.size");
    mesh->cloneTo(live);
    cv::Mat displacements;
    MVConvertMat(mesh->image(), &displacements, CV_32FC4);
    displacementBounds_ = 0.0;
    for (int j = 0; j < displacements.rows; ++j)
        for (int i = 0; i < displacements.cols; ++i) {
            const cv::Vec4f d = displacements.at<cv::Vec4f>(j, i);
            double& bound = displacementBounds_(j / kBoundTileSide, i / kBoundTileSide);
            bound = std::max({bound, double(std::abs(d[0])), double(std::abs(d[1]))});
        }
    meshCopy_.release();
}

void MVReshapeProcessor::resetMesh() {
    meshProcessor_->resetMesh();
    displacementBounds_ = 0.0;
    meshCopy_.release();
}

// --- Drawing.

void MVReshapeProcessor::process() {
    outputTexture()->clearWithColor({0, 0, 0, 0});
    meshProcessor_->process();
}

void MVReshapeProcessor::processInRect(const cv::Rect2d& rect) {
    if (!outputFbo_) outputFbo_ = fboInCurrentPool(outputTexture());
    outputFbo_->bindAndDraw([&] {
        MVRenderState::replace().withScissorBox(rect).executeInScope([] {
            MVGLContext::currentContext()->clearWithColor({0, 0, 0, 0});
        });
    });
    meshProcessor_->processInRect(rect);
}

void MVReshapeProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    meshProcessor_->processToFramebufferWithSize(size, outputRect);
}
