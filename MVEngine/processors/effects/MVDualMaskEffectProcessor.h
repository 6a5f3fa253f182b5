#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

class MVDualMaskProcessor;

// The base of the effects confined to a parametric region (duo, colour range, tilt-shift): it owns
// a dual-mask processor that renders the region into a small one-byte texture, bound as the
// effect program's "dualMaskTexture", and offers the mask's parameters in input pixels, scaled
// down to the mask's resolution by the subclass's factor. A mask parameter only marks the mask
// stale; `renderDualMaskIfNeeded()` (a step of each subclass's preprocess) renders it once
// however many parameters changed.
//
// Every mask parameter is checked before anything is stored, so the program never sees a value
// it cannot draw: a type from 0 (radial) to 3 (constant), a finite angle, a finite diameter of at
// least 0, a centre with finite coordinates or both NaN (the dual mask's "no centre", stored and
// not applied). A refused value changes nothing.
class MVDualMaskEffectProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVDualMaskEffectProcessor, MVOneShotImageProcessor)

public:
    static constexpr std::uint64_t kMaxMaskType = 3;

    ~MVDualMaskEffectProcessor() override;

    std::uint64_t maskType() const;
    void setMaskType(std::uint64_t maskType);
    std::uint64_t defaultMaskType() const { return 0; }
    // The mask's keys, first in the input model of every subclass.
    MV_KEY_GROUP(mask)
    MV_STORED_KEY(maskType)

    // In input pixels. Subclasses with a centre of their own override both.
    virtual MVVector2 center() const;
    virtual void setCenter(MVVector2 center);
    MVVector2 defaultCenter() const { return {0, 0}; }
    MV_STORED_KEY(center)

    // In input pixels.
    double diameter() const;
    void setDiameter(double diameter);
    double defaultDiameter() const { return 0; }
    MV_STORED_KEY(diameter)

    // Width of the mask's soft edge: narrower (down) or wider (up); passed to the dual mask.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, spread, Spread, -1.0, 1.0, 0.0)

    // Radians.
    double angle() const;
    void setAngle(double angle);
    double defaultAngle() const { return 0; }
    MV_STORED_KEY(angle)

    void setNeedsDualMaskUpdate() { setNeedsDualMaskProcessing(true); }
    // Whether a parameter changed since the mask was last rendered whole.
    bool needsDualMaskProcessing() const { return needsDualMaskProcessing_; }
    void setNeedsDualMaskProcessing(bool needs) {
        needsDualMaskProcessing_ = needs;
        currentMaskRect_.reset();
    }
    // Renders the mask when a parameter changed since the last render. While a rectangle of the
    // output is drawn (processInRect, a screen draw), only the mask under it is rendered, with a
    // margin for filtering: a drag that moves the mask redraws the visible part alone. The rest
    // is rendered by the next draw that needs it.
    void renderDualMaskIfNeeded();
    // The mask pixels a draw of the output rectangle reads: the rectangle scaled to the mask,
    // grown by two pixels and held inside the mask.
    cv::Rect dualMaskRectForOutputRect(const cv::Rect2d& outputRect) const;

    void processInRect(const cv::Rect2d& rect) override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    const std::shared_ptr<MVDualMaskProcessor>& dualMaskProcessor() const { return dualMaskProcessor_; }
    void setDualMaskProcessor(std::shared_ptr<MVDualMaskProcessor> processor);
    const std::shared_ptr<MVTexture>& dualMaskTexture() const;
    // Mask pixels per input pixel.
    float dualMaskScaleFactor() const { return scaleFactor_; }

    // The checks of the mask parameters; each raises a parameter assertion for a refused value.
    static void verifyMaskType(std::uint64_t maskType);
    static void verifyCenter(MVVector2 center);
    static void verifyDiameter(double diameter);
    static void verifyAngle(double angle);

    // The largest difference between the mask's weight computed at a point and the weight read
    // there from the rendered mask, between its texels (`texelSpacing` in shorter sides) and
    // before their rounding to bytes: a bound of the interpolation error, from the steepest bend of
    // the shape's edge. Infinite where the tip of a disc or the middle of a band lies in the edge,
    // whose kink the texels blur. `extent` and `softness` are the mask program's, in shorter sides.
    static double shaderWeightDeviationBound(std::uint64_t maskType, double extent, double softness,
                                             double texelSpacing);
    static constexpr double kMaxShaderWeightDeviation = 0.25 / 255;
    // Whether the screen draw in progress computes the mask's weight in its program instead of
    // reading the rendered mask (see renderDualMaskOrComputeItInShader).
    bool computesDualMaskInShader() const { return maskInShader_; }

protected:
    // Makes the mask texture of `maskSize` and its processor, and adds the mask to the auxiliary
    // textures under "dualMaskTexture". The subclass resets its input model afterwards.
    MVDualMaskEffectProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                              std::shared_ptr<MVTexture> input, UniformToTexture auxiliaryTextures,
                              std::shared_ptr<MVTexture> output, cv::Size2d maskSize, float scaleFactor,
                              const MVProgramFactory& factory);

    // A step of each subclass's preprocess in place of renderDualMaskIfNeeded(): a screen draw (a
    // drag's frame) of a program specialised to its parameters computes the mask's weight where it
    // draws, when that weight stays within kMaxShaderWeightDeviation of the rendered mask's, and
    // the mask is neither rendered nor read (it stays stale for the next draw that reads it); every
    // other draw renders the mask as before. Returns the defines of the variant that computes it,
    // MV_DUAL_MASK_IN_SHADER and the shape's, to put first among the subclass's own; none otherwise.
    std::vector<std::string> renderDualMaskOrComputeItInShader();
    // The chosen program receives the mask's geometry when it computes the weight; a program that
    // does not (the full one) gets the rendered mask instead.
    std::shared_ptr<MVTextureDrawer> drawingDrawer() override;

    // Hands a checked centre (input pixels) to the dual mask and marks it stale.
    void applyCenterToDualMask(MVVector2 center);

private:
    std::shared_ptr<MVDualMaskProcessor> dualMaskProcessor_;
    float scaleFactor_;
    bool needsDualMaskProcessing_ = true;
    // The part of the mask rendered since the last change, when not the whole.
    std::optional<cv::Rect> currentMaskRect_;
    // The output rectangle the draw in progress covers; none for a whole-output draw.
    std::optional<cv::Rect2d> drawnRect_;
    // Whether the draw in progress is a screen draw, and whether it computes the mask itself.
    bool drawingOnScreen_ = false;
    bool maskInShader_ = false;

    // The mask's geometry as the uniforms of mvDualMaskWeightAt take it, and the define of its shape.
    struct ShaderMask {
        MVVector4 placement;
        MVVector2 ramp;
        const char* shapeDefine;
    };
    // None when the shader cannot compute the rendered mask closely enough (or the mask's
    // processor is another kind, or it has no centre).
    std::optional<ShaderMask> shaderMask() const;
    std::optional<ShaderMask> drawnShaderMask_;

    template <class Draw>
    void drawingRect(const cv::Rect2d& rect, bool onScreen, const Draw& draw);

    PF_DETAIL_MEMBER(maskParameters) {
        d.property("maskType", &pfSelf::maskType, &pfSelf::setMaskType)
            .template validator<std::uint64_t>("maskType",
                                               [](const pfSelf&, const std::uint64_t& v) {
                                                   return statusFor(v <= kMaxMaskType, "maskType <= self.maxMaskType");
                                               })
            .property("defaultMaskType", &pfSelf::defaultMaskType)
            .property("center", &pfSelf::center, &pfSelf::setCenter)
            .template validator<MVVector2>("center",
                                           [](const pfSelf&, const MVVector2& v) {
                                               return statusFor(isValidCenter(v),
                                                                "center has finite coordinates or none");
                                           })
            .property("defaultCenter", &pfSelf::defaultCenter)
            .property("diameter", &pfSelf::diameter, &pfSelf::setDiameter)
            .template validator<double>("diameter",
                                        [](const pfSelf&, const double& v) {
                                            return statusFor(std::isfinite(v) && v >= 0,
                                                             "diameter is finite and not negative");
                                        })
            .property("defaultDiameter", &pfSelf::defaultDiameter)
            .property("angle", &pfSelf::angle, &pfSelf::setAngle)
            .template validator<double>(
                "angle", [](const pfSelf&, const double& v) { return statusFor(std::isfinite(v), "angle is finite"); })
            .property("defaultAngle", &pfSelf::defaultAngle);
    }

public:
    static bool isValidCenter(MVVector2 center);
    static pf::Status statusFor(bool valid, const char* condition);
};
