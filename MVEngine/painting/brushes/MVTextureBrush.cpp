/*
 * Supplies the initial tip, the program and the uniforms that picture-stamping brushes share, and
 * leaves the drawing itself to MVBrush. The premultiplied flag is sent with every uniform refresh,
 * while the single-channel flag is set at each drawRects, because the target may differ from one
 * call to the next.
 */
#include "MVEngine/painting/brushes/MVTextureBrush.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrushVsh.h"
#include "MVEngine/painting/brushes/MVTextureBrushFsh.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVTexture> MVTextureBrush::createTexture() {
    return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
}

std::shared_ptr<MVProgram> MVTextureBrush::createProgram() {
    return MVProgram::programWithSources(MVBrushVsh::source(), MVTextureBrushFsh::source());
}

void MVTextureBrush::updateProgramForCurrentProperties() {
    MVBrush::updateProgramForCurrentProperties();
    if (program())
        program()->setObjectForKeyedSubscript(pf::Value(premultipliedAlpha_), MVTextureBrushFsh::premultiplied());
}

// The program must exist by now, as it is used without a test. An override of drawRects that does
// not go through this class's version, such as MVMultiTextureBrush's, has to call this itself
// before drawing.
void MVTextureBrush::updateSingleChannelTargetForFramebuffer(const MVFbo& fbo) {
    const bool singleChannel = fbo.pixelFormat().components() == MVGLPixelComponentsR;
    program()->setObjectForKeyedSubscript(pf::Value(singleChannel), MVTextureBrushFsh::singleChannelTarget());
}

void MVTextureBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                               const MVRotatedRects& sourceRects) {
    updateSingleChannelTargetForFramebuffer(*fbo);
    MVBrush::drawRects(targetRects, fbo, sourceRects);
}

void MVTextureBrush::setTexture(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture && texture->pixelFormat().components() == MVGLPixelComponentsRGBA);
    installTexture(std::move(texture));
}

// MVBrushConfiguration calls this for a texture brush that is not a multi-texture one, so each new
// kind of that sort needs its own override.
void MVTextureBrush::setSingleTexture(std::shared_ptr<MVTexture>) {
    MVMethodNotImplemented();
}

std::vector<std::string> MVTextureBrush::adjustableProperties() const {
    return {"scale", "spacing", "flow", "opacity", "angle"};
}

void MVTextureBrush::setPremultipliedAlpha(bool premultipliedAlpha) {
    if (premultipliedAlpha == premultipliedAlpha_) return;
    premultipliedAlpha_ = premultipliedAlpha;
    updateProgramForCurrentProperties();
}
