#pragma once

#include <string>
#include <vector>

#include "MVEngine/painting/brushes/MVTextureBrush.h"

// A texture brush with several tips of one size, one picked at random for every dab with the
// brush's own generator (one number per dab, also for a single tip), so that a stroke replayed
// from its saved random state takes the same tips. Dabs are drawn one call each, the tip changing
// between them; a dab's colour from the colour dynamics reaches "intensity" and stays there for
// the following dabs until another colour or the next uniform refresh.
class MVMultiTextureBrush : public MVTextureBrush {
    PF_CLASS(MVMultiTextureBrush, MVTextureBrush)
public:
    static void describe(pf::ClassDescription<MVMultiTextureBrush>& d) {
        d.factory([] { return make<MVMultiTextureBrush>(); });
    }

    void initWithRandom(std::shared_ptr<MVRandom> random) override;
    void setMultiTextureBrushDefaults();

    const std::vector<std::shared_ptr<MVTexture>>& textures() const { return textures_; }
    // At least one tip, every one RGBA and of the first one's size (parameter assertions, all
    // checked before anything is stored); the first becomes the brush's texture.
    void setTextures(std::vector<std::shared_ptr<MVTexture>> textures);
    void setSingleTexture(std::shared_ptr<MVTexture> texture) override;
    // The names of the tip images the textures were made from, in texture order, for the stored
    // description of the brush (empty while none is known); the brush itself does not read them.
    PF_PROPERTY(std::vector<std::string>, tipNames, TipNames)
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;

protected:
    MVMultiTextureBrush() = default;

private:
    std::vector<std::shared_ptr<MVTexture>> textures_;
};
