/*
 * Keeps the program, textures and uniforms of a drawer and sets up the frame in which its geometry
 * is drawn. Textures live in a map that feeds the drawing context when it is created and is kept
 * in step with it afterwards, while uniform values go straight to the program. A draw binds the
 * framebuffer, lets the subclass set its matrices, and runs inside a frame that fixes projection,
 * render state and winding. The frame needs a current GL context, whose screen or offscreen mode
 * decides the vertical direction and whether the draw may be split into strips.
 */
#include "MVEngine/drawers/MVTextureDrawer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "MVEngine/gpu/MVBandedDraw.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

MVTextureDrawerBase::MVTextureDrawerBase(std::shared_ptr<MVProgram> program,
                                         const std::shared_ptr<MVTexture>& sourceTexture,
                                         const UniformToTexture& auxiliaryTextures) {
    MVParameterAssert(program);
    std::set<std::string> mandatory = MVTextureDrawerBase::mandatoryUniforms();
    const std::set<std::string>& uniforms = program->uniforms();
    // std::includes needs both ranges sorted, which std::set guarantees.
    MVParameterAssert(std::includes(uniforms.begin(), uniforms.end(), mandatory.begin(), mandatory.end()),
                      "At least one of the required uniforms %s doesn't exist in the given program",
                      MVStringFromNameSet(mandatory).c_str());
    std::set<std::string> auxiliaryNames;
    for (const auto& entry : auxiliaryTextures) auxiliaryNames.insert(entry.first);
    MVParameterAssert(std::includes(uniforms.begin(), uniforms.end(), auxiliaryNames.begin(), auxiliaryNames.end()),
                      "At least one of the given auxiliary texture uniforms %s doesn't exist in the given program",
                      MVStringFromNameSet(auxiliaryNames).c_str());
    // No drawing context exists yet, so these calls only fill the map. An auxiliary entry named
    // like the source uniform gets past the check above but is stopped by the assertion in
    // setAuxiliaryTexture().
    setSourceTexture(sourceTexture);
    setAuxiliaryTextures(auxiliaryTextures);
    program_ = std::move(program);
}

std::set<std::string> MVTextureDrawerBase::mandatoryUniforms() const {
    static const std::set<std::string> uniforms = {"projection", "modelview", "texture", kMVSourceTextureUniform};
    return uniforms;
}

void MVTextureDrawerBase::setSourceTexture(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    setTextureWithName(texture, kMVSourceTextureUniform);
}

void MVTextureDrawerBase::setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) {
    MVParameterAssert(texture);
    MVParameterAssert(!name.empty() && name != kMVSourceTextureUniform);
    setTextureWithName(texture, name);
}

void MVTextureDrawerBase::setAuxiliaryTextures(const UniformToTexture& textures) {
    for (const auto& [name, texture] : textures) setAuxiliaryTexture(texture, name);
}

void MVTextureDrawerBase::setTextureWithName(const std::shared_ptr<MVTexture>& texture, const std::string& name) {
    auto it = uniformToTexture_.find(name);
    // Setting the same texture object again is a no-op and skips the attachment.
    if (it != uniformToTexture_.end() && it->second == texture) return;
    uniformToTexture_[name] = texture;
    // Before initializeDrawingContext() there is nothing to attach to; the map entry alone is
    // enough, since the context is then built from the map.
    if (context_) context_->attachUniformToTexture(name, texture);
}

void MVTextureDrawerBase::setUniform(const std::string& name, const pf::Value& value) {
    // These two names belong to vertex attributes, which are fed from the vertex array and not set
    // as uniforms.
    MVAssert(name != "position" && name != "texcoord", "Uniform name cannot be position or texcoord");
    // The drawer keeps no copy, so drawers sharing a program also share its uniform values. The
    // matrices are therefore set anew for each draw.
    program_->setObjectForKeyedSubscript(value, name);
}

pf::Value MVTextureDrawerBase::uniformForName(const std::string& name) const {
    return program_->objectForKeyedSubscript(name);
}

void MVTextureDrawerBase::drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                                   const cv::Rect2d& sourceRect) {
    MVParameterAssert(fbo);
    fbo->bindAndDraw([&] { drawRectInFramebufferWithSize(targetRect, fbo->size(), sourceRect); });
}

pf::Value MVTextureDrawerBase::projectionForSize(cv::Size2d size, bool renderingToScreen) {
    auto width = static_cast<float>(size.width);
    auto height = static_cast<float>(size.height);
    // On screen the bottom and top arguments are swapped. For a 200 x 100 frame, y = 0 maps to -1
    // offscreen and to 1 on screen, while x = 50 maps to -0.5 in both. Neither dimension may be
    // zero, as ortho divides by them.
    glm::mat4 projection = renderingToScreen ? glm::ortho(0.0f, width, height, 0.0f, -1.0f, 1.0f)
                                             : glm::ortho(0.0f, width, 0.0f, height, -1.0f, 1.0f);
    return valueWithGLKMatrix4(projection);
}

pf::Value MVTextureDrawerBase::modelviewForRect(const cv::Rect2d& targetRect) {
    // The scale applies first and leaves the offset untouched: for a rect at (10, 20) of 30 x 40,
    // corner (1, 1) lands on (40, 60).
    return valueWithGLKMatrix4(
        glm::scale(glm::translate(glm::mat4(1.0f),
                                  glm::vec3(static_cast<float>(targetRect.x), static_cast<float>(targetRect.y), 0)),
                   glm::vec3(static_cast<float>(targetRect.width), static_cast<float>(targetRect.height), 1)));
}

void MVTextureDrawerBase::drawInFrameOfFramebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock) {
    MVParameterAssert(drawBlock);
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    const bool renderingToScreen = context->renderingToScreen();
    setUniform("projection", projectionForSize(size, renderingToScreen));
    renderState().executeInScope(*context, [&] {
        // The on-screen flip mirrors the triangles and so reverses their winding. Front faces must
        // follow it, or culling would drop the wrong side.
        context->setClockwiseFrontFacingPolygons(renderingToScreen);
        // A full-size pass off the main thread goes in strips; what is drawn on screen goes whole.
        if (renderingToScreen)
            drawBlock();
        else
            MVBandedDraw::draw(*context, drawBlock);
    });
}
