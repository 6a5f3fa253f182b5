/*
 * Feeds one blending program with the back as its source, the front and mask as auxiliary
 * textures, and matrices that lead from an output position to a front or mask position. The
 * setters write each value to its uniform at once, so nothing has to be gathered before a draw. A
 * new quad updates the front matrix and, in front mode, the mask's. Draws outside a framebuffer
 * object may take a reduced variant of the program through a separate drawer.
 */
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"

#include "MVEngine/drawers/MVQuadDrawer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
#include "MVEngine/processors/masks/MVMixerFsh.h"
#include "MVEngine/processors/masks/MVMixerVsh.h"
#include "MVKit/MVAssert.h"

// Static because it runs while the base's arguments are formed, before this object's members
// exist.
const std::shared_ptr<MVTexture>& MVQuadMixerProcessor::verifiedBack(const std::shared_ptr<MVTexture>& back,
                                                                     const std::shared_ptr<MVTexture>& front,
                                                                     const std::shared_ptr<MVTexture>& mask,
                                                                     const std::shared_ptr<MVTexture>& output,
                                                                     std::uint64_t maskMode) {
    MVParameterAssert(back && front && mask && output, "Mixer textures cannot be nil");
    // Each condition applies to its own mode only. With a front and mask of 64 by 64 and a back of
    // 1000 by 800, front mode passes and back mode fails.
    MVParameterAssert(maskMode != MVMixerMaskModeFront || front->size() == mask->size(),
                      "Front size (%g, %g) must equal mask size (%g, %g)", front->size().width, front->size().height,
                      mask->size().width, mask->size().height);
    MVParameterAssert(maskMode != MVMixerMaskModeBack || back->size() == mask->size(),
                      "Back size (%g, %g) must equal mask size (%g, %g)", back->size().width, back->size().height,
                      mask->size().width, mask->size().height);
    return back;
}

MVQuadMixerProcessor::MVQuadMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front,
                                           std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output,
                                           std::uint64_t maskMode)
    : MVOneShotImageProcessor(MVQuadDrawer::drawerWithProgram(MVGPUImageProcessor::programFactory()->programWithSources(
                                                                  MVMixerVsh::source(), MVMixerFsh::source()),
                                                              verifiedBack(back, front, mask, output, maskMode)),
                              back, {{MVMixerFsh::maskTexture(), mask}, {MVMixerFsh::frontTexture(), front}}, output),
      maskMode_(maskMode),
      useLastFragColor_(back == output) {
    // Has to come before the reset. Back mode starts with this identity, which lays the mask
    // straight over the output; in front mode the reset sets the default quad, whose matrix
    // replaces it.
    setMaskMatrix(glm::mat3(1.0f));
    resetInputModel();
}

MVQuadMixerProcessor::~MVQuadMixerProcessor() = default;

// Worked out afresh on each call, since the blend mode and the mask's fill colour can change
// between draws. Normal blending with a mask not known to be uniform gives MV_NORMAL_BLEND alone.
std::vector<std::string> MVQuadMixerProcessor::screenProgramDefines() const {
    std::vector<std::string> defines;
    // Values above plus darker blend as normal (MVBlendModeShaderLibrary).
    if (blendMode() == MVBlendModeNormal || blendMode() > MVBlendModePlusDarker)
        defines.emplace_back("MV_NORMAL_BLEND");
    const auto mask = auxiliaryTextures().find(MVMixerFsh::maskTexture());
    if (mask != auxiliaryTextures().end() && mask->second && !mask->second->fillColor().isNull())
        defines.emplace_back("MV_UNIFORM_MASK");
    return defines;
}

void MVQuadMixerProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    const auto primary = std::dynamic_pointer_cast<MVQuadDrawer>(drawer());
    const std::vector<std::string> defines = screenProgramDefines();
    // The base draws with the full program when there is a framebuffer object, when no define
    // applies, or when the drawer is not a quad drawer and so cannot serve as the model for a
    // variant.
    if (draw.fbo || defines.empty() || !primary) {
        MVOneShotImageProcessor::drawPartialOrScreenRect(draw);
        return;
    }
    // Created at the first draw that needs it and kept, so later frames reuse the variants.
    if (!screenVariants_)
        screenVariants_ = std::make_shared<MVProgramVariants>(MVMixerVsh::source(), MVMixerFsh::source(),
                                                              MVGPUImageProcessor::programFactory()->copy());
    const auto& variant = screenVariants_->quadDrawerWithDefines(defines, *primary);
    // Only a variant that takes the mask as one colour uses this value. It is written on every
    // draw because the fill colour may change while the variant is kept: a red of 0.25 weights the
    // front by 0.25 everywhere.
    if (variant->program()->containsUniform(MVMixerFsh::maskValue()))
        variant->setUniform(MVMixerFsh::maskValue(),
                            pf::Value(double(auxiliaryTextures().at(MVMixerFsh::maskTexture())->fillColor().x)));
    variant->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
}

void MVQuadMixerProcessor::writeBlendMode() {
    setObjectForKeyedSubscript(pf::Value(blendMode()), MVMixerFsh::blendMode());
}

void MVQuadMixerProcessor::setFrontOpacity(double frontOpacity) {
    changeValue("frontOpacity", [&] {
        _verifyAndSetFrontOpacity(frontOpacity);
        setObjectForKeyedSubscript(pf::Value(frontOpacity), MVMixerFsh::opacity());
    });
}

// The matrix runs from output to front because the shader starts at an output position and looks
// up the front there. On an output of 1000 by 800 with the quad from (500, 400) to (1000, 800),
// position (0.75, 0.75) maps to (0.5, 0.5), the front's centre.
void MVQuadMixerProcessor::updateFrontMatrix() {
    const cv::Size2d size = outputSize();
    // The quad may be null, the state that hides the front, so the pointer is passed on without
    // being dereferenced.
    const glm::mat3 matrix = MVInverseQuadTransformWithScaling(frontQuad().get(), size.width, size.height);
    setFrontMatrix(matrix);
    // In back mode the mask matrix must stay untouched, or the mask would move with the front.
    if (maskMode_ == MVMixerMaskModeFront) setMaskMatrix(matrix);
}

// Member and uniform change together, so the getter reports what was last written. A matrix set
// directly lasts until the next quad change.
void MVQuadMixerProcessor::setFrontMatrix(const glm::mat3& matrix) {
    frontMatrix_ = matrix;
    setObjectForKeyedSubscript(valueWithGLKMatrix3(matrix), MVMixerVsh::frontMatrix());
}

void MVQuadMixerProcessor::setMaskMatrix(const glm::mat3& matrix) {
    maskMatrix_ = matrix;
    setObjectForKeyedSubscript(valueWithGLKMatrix3(matrix), MVMixerVsh::maskMatrix());
}
