#include "MVEngine/processors/retouch/MVReshapeProcessor.h"

#include <cmath>
#include <opencv2/core.hpp>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVBasicProgramFactory.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVMeshProcessor.h"
#include "MVEngine/processors/retouch/MVReshapeProcessorFsh.h"
#include "MVKit/MVAssert.h"

namespace {

// Pixels of the input per mesh cell.
constexpr double kMeshCellSide = 8;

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

void MVReshapeProcessor::setCenter(cv::Point2d center) {
    const cv::Size2d aspect = aspectFactor();
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::center(),
                                  valueWithMVVector2(vectorOf(center.x * aspect.width, center.y * aspect.height)));
}

void MVReshapeProcessor::reshapeWithCenter(cv::Point2d center, cv::Point2d direction,
                                           const MVReshapeBrushParams& brushParams) {
    setCenter(center);
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::direction(),
                                  valueWithMVVector2(vectorOf(direction.x, direction.y)));
    adjustMeshWithMode(MVReshapeModeReshape, brushParams);
}

void MVReshapeProcessor::resizeWithCenter(cv::Point2d center, double scale, const MVReshapeBrushParams& brushParams) {
    adjustmentDrawer_->setUniform(MVReshapeProcessorFsh::scale(), pf::Value(mappedScale(scale)));
    setCenter(center);
    adjustMeshWithMode(MVReshapeModeResize, brushParams);
}

void MVReshapeProcessor::unwarpWithCenter(cv::Point2d center, const MVReshapeBrushParams& brushParams) {
    setCenter(center);
    adjustMeshWithMode(MVReshapeModeUnwarp, brushParams);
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

void MVReshapeProcessor::adjustMeshWithMode(std::uint64_t mode, const MVReshapeBrushParams& brushParams) {
    prepareDrawerForMode(mode, brushParams);
    const auto& mesh = meshDisplacementTexture();
    const cv::Size2d meshSize = mesh->size();
    const cv::Rect2d meshRect(cv::Point2d(), meshSize);
    // GL leaves a draw that samples its own render target undefined, so the pass reads a copy.
    mesh->executeAndPreserveParameters([&] {
        setNearest(*mesh);
        copyDrawer_->drawRect(meshRect, previousMeshFbo_, meshRect);
    });
    meshFbo_->bindAndDraw([&] {
        MVGLContext::currentContext()->executeAndPreserveState([&](MVGLContext& context) {
            // The outermost ring of vertices is never rewritten: the image's border stays pinned.
            context.setScissorTestEnabled(true);
            context.setScissorBox({1, 1, meshSize.width - 2, meshSize.height - 2});
            adjustmentDrawer_->drawRectInFramebufferWithSize(meshRect, meshFbo_->size(), meshRect);
        });
    });
}

void MVReshapeProcessor::resetMesh() {
    meshProcessor_->resetMesh();
}

// --- Drawing.

void MVReshapeProcessor::process() {
    outputTexture()->clearWithColor({0, 0, 0, 0});
    meshProcessor_->process();
}

void MVReshapeProcessor::processInRect(const cv::Rect2d& rect) {
    meshProcessor_->processInRect(rect);
}

void MVReshapeProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    meshProcessor_->processToFramebufferWithSize(size, outputRect);
}
