/*
 * Draws multi-texture dabs with two more textures bound: a Gaussian of the tip's size and an edge
 * image that may be absent. Each new tip passes through setTexture, which rebuilds the Gaussian. A
 * flag uniform tells the shader whether an edge image is set, because a default texture fills its
 * place otherwise. The texture setters update an existing drawer in place, while picking tips and
 * drawing stay with MVMultiTextureBrush.
 */
#include "MVEngine/painting/brushes/MVEdgeAvoidingMultiTextureBrush.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrushVsh.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingMultiTextureBrushFsh.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVProgram> MVEdgeAvoidingMultiTextureBrush::createProgram() {
    return MVProgram::programWithSources(MVEdgeAvoidingBrushVsh::source(),
                                         MVEdgeAvoidingMultiTextureBrushFsh::source());
}

// Unlike the edge image, the Gaussian has no default to fall back on: setTexture or
// setGaussianTexture must have run before the drawer is made.
std::shared_ptr<MVRectDrawer> MVEdgeAvoidingMultiTextureBrush::createDrawer() {
    MVAssert(texture());
    MVAssert(program());
    MVAssert(gaussianTexture());
    return MVRectDrawer::drawerWithProgram(
        program(), texture(),
        {{MVEdgeAvoidingMultiTextureBrushFsh::gaussianTexture(), gaussianTexture()},
         {MVEdgeAvoidingMultiTextureBrushFsh::auxiliaryTexture(), inputOrDefaultTexture()}});
}

void MVEdgeAvoidingMultiTextureBrush::updateProgramForCurrentProperties() {
    // Flow, opacity, intensity and "premultiplied" under the texture brush's names.
    MVTextureBrush::updateProgramForCurrentProperties();
    if (!program()) return;
    // Sigma is sent as it is, whereas MVEdgeAvoidingBrush sends 50 times its square under the same
    // property name.
    program()->setObjectForKeyedSubscript(pf::Value(sigma()), MVEdgeAvoidingMultiTextureBrushFsh::sigma());
    // The flag follows the member and not inputOrDefaultTexture(), which gives a texture even
    // while no image is set.
    program()->setObjectForKeyedSubscript(pf::Value(inputTexture_ != nullptr),
                                          MVEdgeAvoidingMultiTextureBrushFsh::useAuxiliaryTexture());
}

void MVEdgeAvoidingMultiTextureBrush::setSigma(double value) {
    changeValue("sigma", [&] { _verifyAndSetSigma(value); });
    updateProgramForCurrentProperties();
}

// The base call comes first because it asserts that the texture is present and RGBA before its
// size is read here; the pointer is copied into that call, not moved, for the same reason.
// setTextures ends in this virtual method, so a new set of tips gets one Gaussian, which fits them
// all as they share one size.
void MVEdgeAvoidingMultiTextureBrush::setTexture(std::shared_ptr<MVTexture> texture) {
    MVMultiTextureBrush::setTexture(texture);
    setGaussianTexture(MVTexture::textureWithImage(MVCreateGaussianMat(texture->size(), 0.3, false)));
}

void MVEdgeAvoidingMultiTextureBrush::setGaussianTexture(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture && texture->components() == MVGLPixelComponentsR);
    gaussianTexture_ = std::move(texture);
    if (drawer())
        drawer()->setAuxiliaryTexture(gaussianTexture_, MVEdgeAvoidingMultiTextureBrushFsh::gaussianTexture());
}

// The test for a missing input image has to come first: an attachment that is no MVTexture casts
// to null, which would equal the null input image and trip the assertion.
void MVEdgeAvoidingMultiTextureBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                                const MVRotatedRects& sourceRects) {
    // A pass never samples the texture it draws into.
    MVParameterAssert(!inputTexture_ || std::dynamic_pointer_cast<MVTexture>(fbo->attachment()) != inputTexture_,
                      "The input image cannot be painted into");
    MVMultiTextureBrush::drawRects(targetRects, fbo, sourceRects);
}

// The texture brush's list plus sigma, written out in full, so a property added to the base's list
// has to be added here too.
std::vector<std::string> MVEdgeAvoidingMultiTextureBrush::adjustableProperties() const {
    return {"scale", "spacing", "flow", "opacity", "angle", "sigma"};
}

// Setting or clearing the image also changes the flag uniform, so the refresh has to follow the
// store; swapping the drawer's texture alone would leave the shader with the old flag.
void MVEdgeAvoidingMultiTextureBrush::setInputTexture(std::shared_ptr<MVTexture> texture) {
    inputTexture_ = std::move(texture);
    if (drawer())
        drawer()->setAuxiliaryTexture(inputOrDefaultTexture(), MVEdgeAvoidingMultiTextureBrushFsh::auxiliaryTexture());
    updateProgramForCurrentProperties();
}

std::shared_ptr<MVTexture> MVEdgeAvoidingMultiTextureBrush::inputOrDefaultTexture() const {
    return inputTexture_ ? inputTexture_ : defaultInputTexture();
}

const std::shared_ptr<MVTexture>& MVEdgeAvoidingMultiTextureBrush::defaultInputTexture() const {
    if (!defaultInputTexture_) defaultInputTexture_ = MVCreateDefaultEdgeAvoidingInputTexture();
    return defaultInputTexture_;
}
