/*
 * Keeps a list of tips and stamps each dab with one picked from it at random. setTextures replaces
 * the list as a whole and makes its first tip the brush's texture through the virtual setTexture,
 * so subclasses can react to it. drawRects then changes the drawer's source texture from dab to
 * dab.
 */
#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVTextureBrushFsh.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"

void MVMultiTextureBrush::initWithRandom(std::shared_ptr<MVRandom> random) {
    MVTextureBrush::initWithRandom(std::move(random));
    setMultiTextureBrushDefaults();
}

// Has to run after the base initialisation, since the list starts out with the texture the brush
// holds at that point.
void MVMultiTextureBrush::setMultiTextureBrushDefaults() {
    textures_ = {texture()};
}

void MVMultiTextureBrush::setTextures(std::vector<std::shared_ptr<MVTexture>> textures) {
    MVParameterAssert(textures.size());
    MVParameterAssert(textures.front() != nullptr);
    const cv::Size2d size = textures.front()->size();
    for (const auto& texture : textures) {
        MVParameterAssert(texture && texture->components() == MVGLPixelComponentsRGBA);
        MVParameterAssert(texture->size() == size, "all textures should have the same size");
    }
    textures_ = std::move(textures);
    setTexture(textures_.front());
}

void MVMultiTextureBrush::setSingleTexture(std::shared_ptr<MVTexture> texture) {
    setTextures({std::move(texture)});
}

void MVMultiTextureBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                    const MVRotatedRects& sourceRects) {
    MVParameterAssert(targetRects.size() == sourceRects.size());
    updateSingleChannelTargetForFramebuffer(*fbo);
    const cv::Size2d size = fbo->size();
    const auto count = static_cast<std::uint32_t>(textures_.size());
    fbo->bindAndDraw([&] {
        for (std::size_t i = 0; i < targetRects.size(); ++i) {
            if (const auto& color = targetRects[i]->color())
                program()->setObjectForKeyedSubscript(pf::Value::fromStruct(mv_mvVector(*color)),
                                                      MVTextureBrushFsh::intensity());
            // setTextures refuses an empty list, so with three tips, for example, the index is 0,
            // 1 or 2. The generator must be asked once per dab and in dab order; a further call in
            // this loop would shift the tips of a replayed stroke.
            const std::uint32_t tip = random()->randomUnsignedIntegerBelow(count);
            drawer()->setSourceTexture(textures_[tip]);
            drawer()->drawRotatedRectInFramebufferWithSize(targetRects[i], size, sourceRects[i]);
        }
    });
}
