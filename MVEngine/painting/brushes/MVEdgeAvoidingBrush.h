#pragma once

#include <memory>

#include "MVEngine/painting/MVRoundBrush.h"

// A round brush whose dabs hold back at the edges of an input image (the photo being edited, or an
// image made from it): before each dab the brush hands its fragment stage five sampling points,
// the dab's centre and four points 2 % of its size away along the framebuffer's axes, and the
// stage weakens the dab where the input image differs from what it holds there, by a tolerance
// from sigma. One draw call per dab, since the points change from dab to dab; colours from the
// colour dynamics are not applied.
class MVEdgeAvoidingBrush : public MVRoundBrush {
    PF_CLASS(MVEdgeAvoidingBrush, MVRoundBrush)
public:
    static void describe(pf::ClassDescription<MVEdgeAvoidingBrush>& d) {
        d.factory([] { return make<MVEdgeAvoidingBrush>(); });
    }

    // Every change reaches the uniforms at once, also within a stroke.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, sigma, Sigma, 0.01, 1.0, 0.5)
    double minScale() const override { return 0.5; }
    double maxScale() const override { return 3; }
    double defaultScale() const override { return 1; }
    double defaultHardness() const override { return 0.5; }

    std::shared_ptr<MVProgram> createProgram() override;
    std::shared_ptr<MVRectDrawer> createDrawer() override;
    void updateProgramForCurrentProperties() override;
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;
    // The five sampling points of the dab's unrotated rectangle in a framebuffer of the size.
    void updateSamplingPointsForRect(const MVRotatedRect& rect, cv::Size2d size);
    // 50 σ²; sigma must lie in 0 to 1 (parameter assertion).
    static double mappedSigma(double sigma);
    std::vector<std::string> adjustableProperties() const override;

    // The input image; the 1×1 transparent default while none is set.
    std::shared_ptr<MVTexture> inputTexture() const;
    void setInputTexture(std::shared_ptr<MVTexture> texture);
    const std::shared_ptr<MVTexture>& defaultInputTexture() const;
    void setDefaultInputTexture(std::shared_ptr<MVTexture> texture) { defaultInputTexture_ = std::move(texture); }

protected:
    MVEdgeAvoidingBrush() = default;

private:
    std::shared_ptr<MVTexture> inputTexture_;
    mutable std::shared_ptr<MVTexture> defaultInputTexture_;
};

// The 1×1 transparent black image an edge-avoiding brush compares against while it has none.
std::shared_ptr<MVTexture> MVCreateDefaultEdgeAvoidingInputTexture();
