/*
 * Routes each draw to one of two inner drawers: single rectangles, upright or rotated, to one and
 * lists to the other. Uniforms go once to the program that both share, whereas textures and render
 * state are held per drawer and so must be set on both. A new setter has to follow the same split,
 * or the two kinds of draw would give different results.
 */
#include "MVEngine/drawers/MVRectDrawer.h"

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVRectDrawer> MVRectDrawer::drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                              const std::shared_ptr<MVTexture>& sourceTexture,
                                                              const UniformToTexture& auxiliaryTextures) {
    auto drawer = std::make_shared<MVRectDrawer>();
    // Both inner drawers receive copies of the program pointer; it may be moved into the member
    // only after the second one is made.
    drawer->singleRectDrawer_ = MVSingleRectDrawer::drawerWithProgram(program, sourceTexture, auxiliaryTextures);
    drawer->multiRectDrawer_ = MVMultiRectDrawer::drawerWithProgram(program, sourceTexture, auxiliaryTextures);
    drawer->program_ = std::move(program);
    return drawer;
}

// No auxiliary textures are passed, since the passthrough fragment shader samples only the source
// texture.
std::shared_ptr<MVRectDrawer> MVRectDrawer::drawerWithSourceTexture(const std::shared_ptr<MVTexture>& sourceTexture) {
    auto program = MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source());
    return drawerWithProgram(std::move(program), sourceTexture);
}

// Were one of the two skipped, single draws and list draws would read from different textures.
void MVRectDrawer::setSourceTexture(const std::shared_ptr<MVTexture>& texture) {
    singleRectDrawer_->setSourceTexture(texture);
    multiRectDrawer_->setSourceTexture(texture);
}

void MVRectDrawer::setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) {
    singleRectDrawer_->setAuxiliaryTexture(texture, name);
    multiRectDrawer_->setAuxiliaryTexture(texture, name);
}

// Sets the given names one by one; textures under names that the map lacks stay as they are, and
// an empty map changes nothing.
void MVRectDrawer::setAuxiliaryTextures(const UniformToTexture& textures) {
    for (const auto& [name, texture] : textures) setAuxiliaryTexture(texture, name);
}

void MVRectDrawer::setUniform(const std::string& name, const pf::Value& value) {
    // Both names are vertex attributes, filled per vertex from a buffer, so they are refused as
    // uniforms.
    MVAssert(name != "position" && name != "texcoord", "Uniform name cannot be position or texcoord");
    program_->setObjectForKeyedSubscript(value, name);
}

pf::Value MVRectDrawer::uniformForName(const std::string& name) const {
    return program_->objectForKeyedSubscript(name);
}

void MVRectDrawer::drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                            const cv::Rect2d& sourceRect) {
    singleRectDrawer_->drawRect(targetRect, fbo, sourceRect);
}

void MVRectDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                 const cv::Rect2d& sourceRect) {
    singleRectDrawer_->drawRectInFramebufferWithSize(targetRect, framebufferSize, sourceRect);
}

void MVRectDrawer::drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                   const std::shared_ptr<MVFbo>& fbo,
                                   const std::shared_ptr<const MVRotatedRect>& sourceRect) {
    singleRectDrawer_->drawRotatedRect(targetRect, fbo, sourceRect);
}

void MVRectDrawer::drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                                        cv::Size2d framebufferSize,
                                                        const std::shared_ptr<const MVRotatedRect>& sourceRect) {
    singleRectDrawer_->drawRotatedRectInFramebufferWithSize(targetRect, framebufferSize, sourceRect);
}

// Lists of any length go to the multi drawer, even a list of one; the length check and the
// handling of empty lists and a null framebuffer are done there.
void MVRectDrawer::drawRotatedRects(const RotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                    const RotatedRects& sourceRects) {
    multiRectDrawer_->drawRotatedRects(targetRects, fbo, sourceRects);
}

void MVRectDrawer::drawRotatedRectsInFramebufferWithSize(const RotatedRects& targetRects, cv::Size2d framebufferSize,
                                                         const RotatedRects& sourceRects) {
    multiRectDrawer_->drawRotatedRectsInFramebufferWithSize(targetRects, framebufferSize, sourceRects);
}

std::set<std::string> MVRectDrawer::mandatoryUniforms() const {
    std::set<std::string> uniforms = singleRectDrawer_->mandatoryUniforms();
    // Gives the union, so a caller who satisfies it can use either kind of draw. Names that both
    // sets hold appear once: {a, b} and {b, c} give {a, b, c}.
    uniforms.merge(multiRectDrawer_->mandatoryUniforms());
    return uniforms;
}

void MVRectDrawer::setRenderState(const MVRenderState& renderState) {
    // The base class keeps the state for this object, but the inner drawers do the drawing and
    // each needs its own copy.
    MVTextureDrawer::setRenderState(renderState);
    singleRectDrawer_->setRenderState(renderState);
    multiRectDrawer_->setRenderState(renderState);
}
