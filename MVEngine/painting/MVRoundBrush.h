#pragma once

#include <cstdint>
#include <opencv2/core/mat.hpp>

#include "MVEngine/painting/MVBrush.h"

enum MVRoundBrushMode : unsigned {
    MVRoundBrushModePaint = 0,
    MVRoundBrushModeEraseDirect = 1,
    MVRoundBrushModeEraseIndirect = 2,
    MVRoundBrushModeBlend = 3,
};

// A brush whose dab is a round spot with an adjustable soft edge: a flat disc at hardness 1, a
// Gaussian falloff at hardness 0, a blend in between, always with a one-pixel anti-aliased rim.
// The dab is computed once at four sizes into a mipmapped half-float texture, and again only at a
// stroke start after the hardness changed. The mode goes to the fragment stage as "mode".
class MVRoundBrush : public MVBrush {
    PF_CLASS(MVRoundBrush, MVBrush)
public:
    // Edge of the dab: 1 a flat disc, 0 a Gaussian falloff.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, hardness, Hardness, 0.0, 1.0, 1.0)
    // Reaches the program and the dabs' blending at the next uniform refresh (stroke start,
    // opacity, flow or intensity).
    PF_PROPERTY(unsigned, mode, Mode, MVRoundBrushModePaint)
    // The dab texture is to be rebuilt at the next stroke start.
    PF_PROPERTY(bool, shouldUpdateBrush, ShouldUpdateBrush, false)

    static void describe(pf::ClassDescription<MVRoundBrush>& d) {
        d.factory([] { return make<MVRoundBrush>(); });
    }

    void initWithRandom(std::shared_ptr<MVRandom> random) override;
    std::shared_ptr<MVProgram> createProgram() override;
    void updateProgramForCurrentProperties() override;
    // Paint: premultiplied source-over; direct erasing takes the coverage away from the target;
    // indirect erasing multiplies the target by the amount to keep; blending lays the paint value,
    // straight, over the target.
    MVRenderState dabRenderState() const override;
    void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) override;
    std::vector<std::string> adjustableProperties() const override;

    // Rebuilds the dab texture from the current hardness: levels of 256, 128, 64 and 32 pixels.
    void updateBrushForCurrentProperties();
    // One dab image, diameter × diameter half floats (CV_16UC1); all zero up to a diameter of 3.
    cv::Mat createBrushMatForDiameter(std::uint32_t diameter);

    // Dabs at least twice the dab texture's size on both sides are drawn with the texture's
    // minification filter set to plain bilinear: GL samples them through the magnification filter
    // anyway, so the pixels are the same, and the sampler skips its level-of-detail work.
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;
    // The disc's reach, while the brush draws its own dab with its own program: how far from a
    // dab's centre its texture can sample above zero, widened to a circle around a stretched dab.
    std::optional<double> reachOfDabWithSize(pf::Size size) const override;

protected:
    MVRoundBrush() = default;
    // Whether the dab drawn is the brush's own disc through its own program, so that its reach
    // holds. A kind that answers false has its whole squares merged.
    virtual bool knowsItsDisc() const;

private:
    // The disc's reach in texture coordinates from the centre: at every level the disc ends half
    // a texel inside the edge and a bilinear sample reaches less than 1.5 texels further; two
    // texels of the coarsest level that can be sampled bound it.
    double reachInTexcoords(bool levelZeroOnly) const;
    // Dabs at least twice the size of what they show on both sides: sampled from level 0 alone.
    static bool magnifiedTwice(pf::Size from, pf::Size to);

    std::shared_ptr<MVProgram> ownProgram_;
    std::shared_ptr<MVTexture> ownDab_;
};
