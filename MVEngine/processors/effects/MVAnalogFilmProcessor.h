#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat2x2.hpp>

#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVFilmProcessor.h"
#include "MVKit/MVBoundedProperty.h"

class MVFbo;
class MVProgramFactory;
class MVProgramVariants;
class MVRectDrawer;

// The look of analog colour film in one GPU pass: the film machinery (tone table, details texture,
// grain, vignette, frame width) plus saturation, a colour gradient that tints by luminance with its
// intensity applied in the shader, and one square RGBA "asset" texture whose colour is a light leak
// (strength `lightLeakIntensity`, turned by `lightLeakRotation` quarter turns) and whose alpha is a
// frame mask (128/255 where there is no frame).
//
// A screen draw whose position-only layers (grain texture, mixer and amplitude; vignette texture
// and intensity; asset, light-leak intensity and turn, and frame width; the mask, when the program
// factory masks), details texture and geometry are those of the screen draw before it keeps them
// in a full-float texture of the framebuffer's size, two with a light leak under a mask (one
// without, its values packed in pairs; see the shader's MV_POSITION_CACHE), with the mask's weight
// rounded to 255ths (none without a mask, whose drag frames then mix nothing back over the photo),
// the output's dither with the offsets where the screen is drawn from the framebuffer's corner,
// and the input as the draw filters it in bytes: a drag of a tone, structure, saturation or tint
// value then reads those and its tone table at the pixel's own texel. A context that draws into
// half floats only keeps the layers without the details and the input, which the drag then reads
// as the full program does. Any change of them (new input pixels give new details), a draw into a
// texture (the full-size render at a drag's end) or the full program drops it.
//
// Every parameter at its default leaves the photo as it is: the tone table is the identity, the
// gradient's weight, the light leak and the frame width are zero, and the default grain, vignette
// and frame mask sit at the shader's neutral levels.
class MVAnalogFilmProcessor : public MVFilmProcessor {
    PF_CLASS(MVAnalogFilmProcessor, MVFilmProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("brightness", "contrast", "exposure", "offset", "structure", "saturation",
                                 "colorGradient", "colorGradientIntensity", "colorGradientFade", "grainTexture",
                                 "grainChannelMixer", "grainAmplitude", "vignetteIntensity", "vignetteSpread",
                                 "vignetteCorner", "vignetteTransition", "assetTexture", "lightLeakIntensity",
                                 "lightLeakRotation", "frameWidth")

public:
    // A subclass with a program factory of its own (one that masks the result) passes it on.
    MVAnalogFilmProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                          const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    // The shader receives 1 + s below the default and 1 + 1.5 s above it: 0 (grey) to 2.5.
    PF_BOUNDED_PROPERTY(double, saturation, Saturation, -1.0, 1.0, 0.0,
                        writeUniform("saturation", saturationUniformForSaturation(saturation())))
    // Sampled afresh at every tone update; none samples the black-to-white ramp. The default is a
    // new black-to-white ramp.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::shared_ptr<MVColorGradient>, colorGradient, ColorGradient,
                                          MVColorGradient::identityGradient(), setNeedsToneLUTUpdate())
    // Weight of the gradient's tint, applied in the shader: the tone table stays as it is.
    PF_BOUNDED_PROPERTY(double, colorGradientIntensity, ColorGradientIntensity, 0.0, 1.0, 0.0,
                        writeUniform("colorGradientIntensity", colorGradientIntensity()))
    PF_BOUNDED_PROPERTY(double, lightLeakIntensity, LightLeakIntensity, 0.0, 1.0, 0.0,
                        writeUniform("lightLeakIntensity", lightLeakIntensity()))
    // Quarter turns of the light leak, clockwise on screen; counts past 3 wrap around.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::uint64_t, lightLeakRotation, LightLeakRotation, 0,
                                          writeLightLeakRotation())

    // Square and RGBA8 (parameter assertion otherwise, and the previous asset stays); none installs
    // a new default asset.
    const std::shared_ptr<MVTexture>& assetTexture() const { return assetTexture_; }
    void setAssetTexture(std::shared_ptr<MVTexture> assetTexture);
    virtual std::shared_ptr<MVTexture> defaultAssetTexture() const;
    static bool isValidTexture(const std::shared_ptr<MVTexture>& texture);
    // A stored light-leak picture must be one the setter takes (none stands for the default).
    pf::Status checkStoredInputModel(const pf::Dictionary& model) const override;
    // What the owner of the asset knows of its contents, which only a one-texel asset can be read
    // for cheaply: a colour that is black everywhere (no light leak), an alpha that is 128 everywhere
    // (a neutral frame mask). The stages they make neutral are left out of the pass. Holds until the
    // next call or the next asset set; whoever writes into the asset in place calls it again.
    void setAssetContents(bool leakIsBlack, bool frameIsNeutral);
    bool assetLeakIsBlack() const { return assetLeakIsBlack_; }
    bool assetFrameIsNeutral() const { return assetFrameIsNeutral_; }

    // A new 1 x 1 RGBA8 texture of (0, 0, 0, 0.5): no light leak, a neutral frame mask.
    static std::shared_ptr<MVTexture> newDefaultAssetTexture();
    static double saturationUniformForSaturation(double saturation);
    // The 2 x 2 turn by `quarterTurns` x pi/2 that the vertex shader applies to the light leak's
    // coordinates: (cos t, -sin t, sin t, cos t) in column-major order.
    static glm::mat2 lightLeakRotationMatrix(std::uint64_t quarterTurns);

    void process() override;
    // Whether screen draws read the position-only layers from the cache now.
    bool holdsPositionCache() const { return positionCache_.has_value(); }
    const std::shared_ptr<MVTexture>& positionCacheTexture() const;

    // Rebuilds the tone table when it is marked.
    void updateLUTs() { updateLUT(); }
    // Also notes whether the rebuilt table is the identity.
    void updateLUT() override;

protected:
    cv::Mat colorMatrix() const override;
    // Adds MV_NO_TONE, MV_GREY_RAMP, MV_NO_TINT, MV_NO_GRAIN, MV_NO_LIGHT_LEAK and MV_NO_FRAME.
    std::vector<std::string> programDefinesForParameters() const override;
    void drawPartialOrScreenRect(const RectDraw& draw) override;

private:
    // Everything the position cache depends on: the draw's geometry, the fill's defines, the
    // uniforms it reads and the textures it samples (each with its generation, the input's with
    // its filters too).
    struct PositionCacheKey {
        cv::Size2d framebufferSize;
        cv::Rect2d targetRect;
        cv::Rect2d sourceRect;
        std::vector<std::string> fillDefines;
        std::vector<pf::Value> uniforms;
        std::vector<std::pair<const MVTexture*, std::string>> textures;
        bool operator==(const PositionCacheKey&) const = default;
    };
    struct PositionCache {
        PositionCacheKey key;
        std::shared_ptr<MVTexture> texture;
        std::shared_ptr<MVFbo> fbo;
        // With a light leak: the offsets per channel and the mask's weight.
        std::shared_ptr<MVTexture> offsetTexture;
        std::shared_ptr<MVFbo> offsetFbo;
        // The input as the draw samples it, in bytes: the drag reads it at the pixel's own texel
        // instead of filtering the full-size input.
        std::shared_ptr<MVTexture> inputTexture;
        std::shared_ptr<MVFbo> inputFbo;
    };
    // None when the cache cannot serve the draw.
    std::optional<PositionCacheKey> positionCacheKeyForDraw(const RectDraw& draw, const MVRectDrawer& primary) const;
    const std::shared_ptr<MVProgramVariants>& positionCacheVariants();
    void drawFromPositionCache(const RectDraw& draw, const MVRectDrawer& primary);

    void writeLightLeakRotation();
    // Notes what a one-texel asset leaves out: a black leak, a neutral frame mask.
    void inspectAssetTexture();

    // The tone curve of the last update as pairs of neighbouring entries (red the entry, green the
    // next), without filtering, for the shader's toneTexture; written in turn like the tables, so
    // an update never writes the texture the previous pass read.
    void updateToneTexture(const cv::Mat_<uchar>& tone);
    std::shared_ptr<MVTexture> toneTextures_[2];
    bool writesSecondToneTexture_ = false;

    std::shared_ptr<MVTexture> assetTexture_;
    bool assetLeakIsBlack_ = false;
    bool assetFrameIsNeutral_ = false;
    // Whether the tone table of the last update gives every level itself; false before the first.
    bool toneIsIdentity_ = false;
    bool toneWasInspected_ = false;
    std::optional<PositionCacheKey> lastScreenDrawKey_;
    std::optional<PositionCache> positionCache_;
    std::shared_ptr<MVProgramVariants> positionCacheVariants_;

    static void describe(pf::ClassDescription<MVAnalogFilmProcessor>& d);
};
