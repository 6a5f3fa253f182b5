#pragma once

#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

class MVColorGradient;
class MVGPUQueue;
class MVLocalContrastDetailsBuild;
class MVProceduralVignetting;

// The machinery that the film looks (black and white, analog) share around their one GPU pass:
//  - a tone table built on the CPU from brightness, contrast, exposure and offset with the
//    built-in curves, packed with a 256-entry colour ramp into one 256 x 1 RGBA texture (colour in
//    red, green and blue, tone in alpha), written alternately into two textures so that an update
//    never writes the texture the previous pass sampled;
//  - a details texture, the smoothed local-contrast difference of the input (half floats, see
//    MVLocalContrastDetails), rebuilt only when the input's generation identifier changed;
//  - a grain texture that tiles (power-of-two sides, repeat wrapping) or has the output's size,
//    with the scale that lays one grain texel on one output pixel;
//  - a vignette mask rendered by a vignetting processor of its own into a one-byte texture of at
//    most 256 pixels on its longer side, only after a vignette parameter changed;
//  - a frame width remapped to the photo's aspect ratio.
//
// Setters only check, store and either write their uniform or mark derived data stale;
// preprocess() brings the derived data up to date in a fixed order (details, vignette, tables)
// before every whole, partial or on-screen pass. A subclass gives the shaders, the name of the
// gradient-and-tone sampler, a third texture of its own, and the colour ramp of each tone update
// (colorMatrix()); its constructor finishes with resetInputModel().
class MVFilmProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVFilmProcessor, MVOneShotImageProcessor)

public:
    static constexpr unsigned kLookUpTableSize = 256;
    static constexpr double kMaxVignettingTextureSide = 256;
    static constexpr unsigned kRepeatWrap = 0x2901;  // GL_REPEAT
    static constexpr float kFrameWidthScale = 0.07f;

    ~MVFilmProcessor() override;

    // --- Tone table.
    PF_BOUNDED_PROPERTY(double, brightness, Brightness, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())
    PF_BOUNDED_PROPERTY(double, contrast, Contrast, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())
    // Tone x 2^exposure.
    PF_BOUNDED_PROPERTY(double, exposure, Exposure, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())
    // Tone + 255 x offset.
    PF_BOUNDED_PROPERTY(double, offset, Offset, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())

    // --- Straight to the fragment shader.
    // Weight of the local-contrast difference: positive adds local contrast, negative takes it away.
    PF_BOUNDED_PROPERTY(double, structure, Structure, -1.0, 1.0, 0.0, writeUniform("structure", structure()))
    PF_BOUNDED_PROPERTY(double, colorGradientFade, ColorGradientFade, 0.0, 1.0, 0.0,
                        writeUniform("colorGradientFade", colorGradientFade()))
    PF_BOUNDED_PROPERTY(double, grainAmplitude, GrainAmplitude, 0.0, 1.0, 1.0,
                        writeUniform("grainAmplitude", grainAmplitude()))
    // The shader receives (value + 1) / 2: 0.5 leaves the photo without vignette.
    PF_BOUNDED_PROPERTY(double, vignetteIntensity, VignetteIntensity, -1.0, 1.0, 0.0,
                        writeUniform("vignetteIntensity", (vignetteIntensity() + 1) * 0.5))
    PF_BOUNDED_PROPERTY(double, frameWidth, FrameWidth, -1.0, 1.0, 0.0, writeFrameWidth())
    // Weights of the grain texture's red, green and blue. Stored divided by their sum, so it reads
    // back normalised; all zero (the one mixer without a sum) is kept as it is and means no grain.
    // A one-channel grain texture is grey: every weight applies to its one channel.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, grainChannelMixer, GrainChannelMixer, (MVVector3{0, 0, 0}),
                                      (MVVector3{1, 1, 1}), (MVVector3{1, 0, 0}))

    // --- Grain texture: tiling, or of the output's size exactly (parameter assertion otherwise;
    // none is no exception). While none was ever set the getter stores a new grey texture.
    const std::shared_ptr<MVTexture>& grainTexture() const;
    void setGrainTexture(std::shared_ptr<MVTexture> grainTexture);
    // A new 1 x 1 RGBA texture of grey (128 in every channel) with repeat wrapping.
    virtual std::shared_ptr<MVTexture> defaultGrainTexture() const;
    bool isValidGrainTexture(const std::shared_ptr<MVTexture>& grainTexture) const;
    // A stored grain texture must be one the setter takes.
    pf::Status checkStoredInputModel(const pf::Dictionary& model) const override;
    // "grainScaling" = output size / grain size, so that a grain texel covers an output pixel.
    void setupGrainTextureScalingWithOutputSize(cv::Size2d outputSize, const std::shared_ptr<MVTexture>& grain);

    // --- Vignette shape: forwarded to the vignetting processor, which checks the ranges and keeps
    // the values; a change renders the mask again at the next pass.
    double vignetteSpread() const;
    void setVignetteSpread(double spread);
    double minVignetteSpread() const;
    double maxVignetteSpread() const;
    double defaultVignetteSpread() const;
    double vignetteCorner() const;
    void setVignetteCorner(double corner);
    double minVignetteCorner() const;
    double maxVignetteCorner() const;
    double defaultVignetteCorner() const;
    double vignetteTransition() const;
    void setVignetteTransition(double transition);
    double minVignetteTransition() const;
    double maxVignetteTransition() const;
    double defaultVignetteTransition() const;

    // --- The pass.
    // Details texture, then the vignette, then the tables, then the program variant that leaves
    // out the stages at their identity.
    void preprocess() override;
    // A pass to the screen while the details are built in the background draws without them
    // (the same as a structure of zero) and leaves them to a later pass.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    void updateDetailsTextureIfNecessary();
    // Starts building the details texture of the current input on `queue` (see
    // MVLocalContrastDetailsBuild) unless it is made or under way; `ready` is called on the main
    // queue once it can be drawn. Every pass after that uses it; a whole or partial pass before
    // then waits for it, or builds what is left on its own thread.
    void prepareDetailsInBackground(const std::shared_ptr<MVGPUQueue>& queue, std::function<void()> ready);
    // Whether a pass to the screen now would draw without the details, which are still being built.
    bool isWaitingForDetails() const;
    // The local-contrast difference of the given texture (the processor's input), in a new
    // one-channel half-float texture of its size (MVLocalContrastDetails).
    std::shared_ptr<MVTexture> createDetailsTexture(const std::shared_ptr<MVTexture>& texture) const;
    // Renders the vignette when one of its parameters changed.
    void runSubProcessors();
    void setNeedsVignetteProcessing() { vignetteProcessorInputChanged_ = true; }
    void setNeedsToneLUTUpdate() { shouldUpdateToneLUT_ = true; }
    // Rebuilds the tone table when it is marked.
    virtual void updateLUT();
    // Writes the tone table and colorMatrix() into the texture whose turn it is and binds it.
    void updateToneLUT();

    // --- Pure helpers, public for their callers' tests.
    // The input size scaled to at most 256 pixels on its longer side, at least 1 x 1.
    static cv::Size2d vignettingTextureSizeForInputSize(cv::Size2d inputSize);
    // The tone table of the current parameters: contrast first, then brightness, each the identity
    // blended with the curve of its sign by its magnitude; then x 2^exposure + 255 x offset,
    // saturated to bytes.
    cv::Mat_<uchar> toneTable() const;
    // 0.07 x width x the shorter side, as fractions of the width (x) and the height (y).
    MVVector2 remapFrameWidth(double frameWidth) const;

    std::shared_ptr<MVTexture> createVignettingTextureWithInput(const std::shared_ptr<MVTexture>& texture) const;
    void createColorGradientTextures();
    static std::shared_ptr<MVColorGradient> defaultColorGradient();
    // A new 1 x 1 one-byte texture of mid grey.
    static std::shared_ptr<MVTexture> greyTexture();
    // Input width / input height.
    double aspectRatio() const;

    // --- State.
    const std::shared_ptr<MVProceduralVignetting>& vignetteProcessor() const { return vignetteProcessor_; }
    bool vignetteProcessorInputChanged() const { return vignetteProcessorInputChanged_; }
    const std::shared_ptr<MVTexture>& colorGradientTextureA() const { return colorGradientTextureA_; }
    const std::shared_ptr<MVTexture>& colorGradientTextureB() const { return colorGradientTextureB_; }
    bool shouldUseColorGradientTextureB() const { return shouldUseColorGradientTextureB_; }
    bool shouldUpdateToneLUT() const { return shouldUpdateToneLUT_; }
    // Whether the colour ramp of the bound table gives every level its own grey (entry i is
    // (i, i, i)), so that looking a level up in it changes nothing.
    bool colorRampIsGreyIdentity() const { return colorRampIsGreyIdentity_; }
    const std::string& detailsTextureGenerationID() const { return detailsTextureGenerationID_; }
    const std::string& colorGradientTextureName() const { return colorGradientTextureName_; }

protected:
    // The auxiliary textures are the vignetting texture, a default grain texture and the
    // subclass's third texture under its name; the gradient-and-tone textures are bound under
    // `colorGradientTextureName`, which the fragment shader must declare.
    MVFilmProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                    std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                    const std::string& colorGradientTextureName, const std::string& thirdTextureName,
                    std::shared_ptr<MVTexture> thirdTexture, const MVProgramFactory& factory);

    // The 1 x 256 RGBA8 colour ramp of a tone update; its alpha is dropped.
    virtual cv::Mat colorMatrix() const = 0;

    void writeUniform(const char* name, double value);
    // The stages the current parameters leave at their identity, as defines of the fragment
    // shader: MV_NO_STRUCTURE and MV_NO_VIGNETTE here, a subclass adds its own.
    virtual std::vector<std::string> programDefinesForParameters() const;
    // Whether the grain sampled is still the neutral grey the processor was made with.
    bool hasDefaultGrainTexture() const;

private:
    void writeFrameWidth();
    // The stored mixer, or for a one-channel grain texture its sum on the one channel.
    void writeGrainChannelMixer();

    std::shared_ptr<MVProceduralVignetting> vignetteProcessor_;
    bool vignetteProcessorInputChanged_ = false;
    std::shared_ptr<MVTexture> colorGradientTextureA_;
    std::shared_ptr<MVTexture> colorGradientTextureB_;
    bool shouldUseColorGradientTextureB_ = false;
    bool shouldUpdateToneLUT_ = false;
    bool colorRampIsGreyIdentity_ = true;
    std::string detailsTextureGenerationID_;
    std::shared_ptr<MVLocalContrastDetailsBuild> detailsBuild_;
    bool inScreenPass_ = false;
    std::shared_ptr<MVTexture> noDetailsTexture_;
    std::string colorGradientTextureName_;
    mutable std::shared_ptr<MVTexture> grainTexture_;
    std::shared_ptr<MVTexture> defaultGrainAuxiliaryTexture_;

    static void describe(pf::ClassDescription<MVFilmProcessor>& d);
};
