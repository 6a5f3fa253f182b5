#pragma once

#include <memory>

#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"

// A multi-texture brush whose dabs hold back on an auxiliary edge image, when one is set: the
// tip's centre always paints, its rim only away from edges, more strictly the smaller sigma. A
// Gaussian of the tip's size (made with every new tip) says how far from the centre a texel is.
class MVEdgeAvoidingMultiTextureBrush : public MVMultiTextureBrush {
    PF_CLASS(MVEdgeAvoidingMultiTextureBrush, MVMultiTextureBrush)
public:
    static void describe(pf::ClassDescription<MVEdgeAvoidingMultiTextureBrush>& d) {
        d.factory([] { return make<MVEdgeAvoidingMultiTextureBrush>(); });
    }

    // Every change reaches the uniforms at once.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, sigma, Sigma, 0.01, 1.0, 1.0)

    std::shared_ptr<MVProgram> createProgram() override;
    std::shared_ptr<MVRectDrawer> createDrawer() override;
    void updateProgramForCurrentProperties() override;
    // The texture brush's check and installation, then a new Gaussian of the tip's size.
    void setTexture(std::shared_ptr<MVTexture> texture) override;
    // The multi-texture brush's drawing, into any framebuffer but the input image's (parameter
    // assertion).
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;
    std::vector<std::string> adjustableProperties() const override;

    const std::shared_ptr<MVTexture>& gaussianTexture() const { return gaussianTexture_; }
    // One channel (parameter assertion).
    void setGaussianTexture(std::shared_ptr<MVTexture> texture);

    // The auxiliary image, or none.
    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture);
    std::shared_ptr<MVTexture> inputOrDefaultTexture() const;
    const std::shared_ptr<MVTexture>& defaultInputTexture() const;
    void setDefaultInputTexture(std::shared_ptr<MVTexture> texture) { defaultInputTexture_ = std::move(texture); }

protected:
    MVEdgeAvoidingMultiTextureBrush() = default;

private:
    std::shared_ptr<MVTexture> gaussianTexture_;
    std::shared_ptr<MVTexture> inputTexture_;
    mutable std::shared_ptr<MVTexture> defaultInputTexture_;
};
