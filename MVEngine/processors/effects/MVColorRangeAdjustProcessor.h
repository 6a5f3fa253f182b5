#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "MVEngine/processors/effects/MVDualMaskEffectProcessor.h"

// Hue, saturation, exposure and local contrast of the pixels whose colour is near a range colour,
// inside a dual mask (at a quarter of the output's resolution), in one pass. Setting the centre
// picks the range colour from the input pixel under it. The colour matrix of hue, saturation and
// exposure is rebuilt in preprocess only after one of them changed; the equalised details texture
// only when the input's content changed.
//
// An opaque RGBA8 input gets its details packed with its colour, (details, R, G, B) in one texture
// of the input's size bound as "detailsTexture": the full program reads its red channel as before,
// while the program specialised with MV_PACKED_DETAILS draws from it alone instead of from the
// input and the details, one texture read per pixel fewer. It costs three bytes per input pixel
// more than the details alone (36 MB for 12 megapixels), made once per input contents. The usual
// drawing, the effect (mode 0) attenuated by the range, is specialised too (MV_ADJUST_IN_RANGE):
// the variant computes that selection alone and draws what the full program draws; so is the mask
// overlay (mode 2, MV_MASK_OVERLAY), which leaves out the adjustment.
//
// Subclasses that mask the effect build the program through a factory of their own; the fragment
// program keeps the unchanged input colour in "color" for them.
class MVColorRangeAdjustProcessor : public MVDualMaskEffectProcessor {
    PF_CLASS(MVColorRangeAdjustProcessor, MVDualMaskEffectProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("maskType", "center", "diameter", "spread", "angle", kMVDeclaredBoundedKeys,
                                 "renderingMode", "disableRangeAttenuation")

public:
    static constexpr float kDualMaskScaleFactor = 0.25f;

    MVColorRangeAdjustProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    // In input pixels, inside the input (its far edges included), or (NaN, NaN), which is stored
    // and changes nothing else. A point inside sets the dual mask's centre and picks the range
    // colour of the pixel under it; every check runs before anything is stored.
    MVVector2 center() const override { return center_; }
    void setCenter(MVVector2 center) override;
    // A stored centre must lie on the input, as the setter demands (or be none).
    pf::Status checkStoredInputModel(const pf::Dictionary& model) const override;

    // The shader gets the square root of every component.
    PF_BOUNDED_PROPERTY(MVVector3, rangeColor, RangeColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{1, 0, 0}), writeRangeColor())
    PF_BOUNDED_PROPERTY(double, fuzziness, Fuzziness, -1.0, 1.0, 0.0, writeFuzziness())
    // A turn of the chroma plane by up to half a circle either way.
    PF_BOUNDED_PROPERTY(double, hue, Hue, -1.0, 1.0, 0.0, setNeedsTonalTransformUpdate())
    PF_BOUNDED_PROPERTY(double, saturation, Saturation, -1.0, 1.0, 0.0, setNeedsTonalTransformUpdate())
    PF_BOUNDED_PROPERTY(double, exposure, Exposure, -1.0, 1.0, 0.0, setNeedsTonalTransformUpdate())
    PF_BOUNDED_PROPERTY(double, contrast, Contrast, -1.0, 1.0, 0.0, writeContrast())
    PF_BOUNDED_PROPERTY(MVVector3, maskColor, MaskColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{1, 0, 0}), writeMaskColor())
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::uint64_t, renderingMode, RenderingMode, 0, writeRenderingMode())
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, disableRangeAttenuation, DisableRangeAttenuation, false,
                                          writeDisableRangeAttenuation())

    // 1 + x (x > 0) or 1 + 0.75 x: 0.25 to 2.
    static double remapFuzziness(double fuzziness);
    // 1 + x below 0, 1 + 2 x above: 0 to 3.
    static double remapSaturation(double saturation);
    // 7^x.
    static double remapExposure(double exposure);

    // Exposure x (YIQ to RGB) x hue rotation x saturation x (RGB to YIQ), in single precision.
    glm::mat4 tonalTransform() const;
    void updateTonalTransform();
    void setNeedsTonalTransformUpdate() { shouldUpdateTonalTransform_ = true; }
    bool shouldUpdateTonalTransform() const { return shouldUpdateTonalTransform_; }
    void setShouldUpdateTonalTransform(bool should) { shouldUpdateTonalTransform_ = should; }

    void updateDetailsTextureIfNecessary();
    // The equalised luminance of the processor's input, in a new one-byte texture of the given
    // texture's size.
    std::shared_ptr<MVTexture> createDetailsTexture(const std::shared_ptr<MVTexture>& texture) const;
    // (details, R, G, B) of an opaque RGBA8 input of the details' size, or none for any other input.
    std::shared_ptr<MVTexture> createPackedDetailsTexture(const std::shared_ptr<MVTexture>& details) const;
    // Whether the bound details texture carries the input's colour (see above).
    bool detailsArePacked() const { return detailsArePacked_; }
    const std::string& inputTextureGenerationID() const { return inputTextureGenerationID_; }

    // ceil(w / 4) x ceil(h / 4) of the output.
    static cv::Size2d dualMaskSizeForOutputSize(cv::Size2d outputSize);

    // Details, then the mask, then the colour matrix, then the program's variant.
    void preprocess() override;

protected:
    // The packed variant takes the packed texture as its source.
    std::shared_ptr<MVTextureDrawer> drawingDrawer() override;

private:
    void writeRangeColor();
    void writeFuzziness();
    void writeContrast();
    void writeMaskColor();
    void writeRenderingMode();
    void writeDisableRangeAttenuation();

    MVVector2 center_{0, 0};
    bool shouldUpdateTonalTransform_ = true;
    bool detailsArePacked_ = false;
    std::string inputTextureGenerationID_;
};
