/*
 * Forwards textures, draws and render state to one inner single quad drawer, while uniforms are
 * written to and read from the program directly. This works because the factory gives the same
 * program to both, so a uniform set here is in place when the inner drawer draws.
 */
#include "MVEngine/drawers/MVQuadDrawer.h"

#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVQuadDrawer> MVQuadDrawer::drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                              const std::shared_ptr<MVTexture>& sourceTexture,
                                                              const UniformToTexture& auxiliaryTextures) {
    auto drawer = std::make_shared<MVQuadDrawer>();
    // The program is passed as a copy here and moved only on the next line; moving it first would
    // give the inner drawer a null program.
    drawer->singleQuadDrawer_ = MVSingleQuadDrawer::drawerWithProgram(program, sourceTexture, auxiliaryTextures);
    drawer->program_ = std::move(program);
    return drawer;
}

// The texture is held by the inner drawer alone, so there is no second reference here to keep in
// step.
void MVQuadDrawer::setSourceTexture(const std::shared_ptr<MVTexture>& texture) {
    singleQuadDrawer_->setSourceTexture(texture);
}

void MVQuadDrawer::setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) {
    singleQuadDrawer_->setAuxiliaryTexture(texture, name);
}

void MVQuadDrawer::setUniform(const std::string& name, const pf::Value& value) {
    // These two names are the per-vertex inputs of the vertex shader, fed from a vertex buffer and
    // not settable as uniforms.
    MVAssert(name != "position" && name != "texcoord", "Uniform name cannot be position or texcoord");
    program_->setObjectForKeyedSubscript(value, name);
}

// Reads the program's value, which may have been set by another holder of the same program.
pf::Value MVQuadDrawer::uniformForName(const std::string& name) const {
    return program_->objectForKeyedSubscript(name);
}

// Arguments are passed on unchecked, so how a null framebuffer is treated is decided by the inner
// drawer.
void MVQuadDrawer::drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                            const cv::Rect2d& sourceRect) {
    singleQuadDrawer_->drawRect(targetRect, fbo, sourceRect);
}

void MVQuadDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                 const cv::Rect2d& sourceRect) {
    singleQuadDrawer_->drawRectInFramebufferWithSize(targetRect, framebufferSize, sourceRect);
}

void MVQuadDrawer::drawQuad(const std::shared_ptr<const MVQuad>& targetQuad, const std::shared_ptr<MVFbo>& fbo,
                            const std::shared_ptr<const MVQuad>& sourceQuad) {
    singleQuadDrawer_->drawQuad(targetQuad, fbo, sourceQuad);
}

void MVQuadDrawer::drawQuadInFramebufferWithSize(const std::shared_ptr<const MVQuad>& targetQuad,
                                                 cv::Size2d framebufferSize,
                                                 const std::shared_ptr<const MVQuad>& sourceQuad) {
    singleQuadDrawer_->drawQuadInFramebufferWithSize(targetQuad, framebufferSize, sourceQuad);
}

void MVQuadDrawer::setRenderState(const MVRenderState& renderState) {
    MVTextureDrawer::setRenderState(renderState);
    singleQuadDrawer_->setRenderState(renderState);
}

std::set<std::string> MVQuadDrawer::mandatoryUniforms() const {
    return singleQuadDrawer_->mandatoryUniforms();
}
