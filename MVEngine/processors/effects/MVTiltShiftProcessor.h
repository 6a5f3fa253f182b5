#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/processors/effects/MVDualMaskEffectProcessor.h"

// The tilt-shift blur in one pass: the sharp input mixed with four progressively smoother copies
// (pyramid levels 2 to 5, each grown back to half the input's size one level at a time) by the
// intensity, outside the dual mask (the region in focus, at a quarter of the output's resolution)
// and where the user's mask allows. The smooth copies are made again only when the input's content
// changes; the mask only after a mask parameter or the inversion changed.
class MVProgramVariants;
class MVRectDrawer;

class MVTiltShiftProcessor : public MVDualMaskEffectProcessor {
    PF_CLASS(MVTiltShiftProcessor, MVDualMaskEffectProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("maskType", "center", "diameter", "spread", "angle", "invertMask",
                                 kMVDeclaredBoundedKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    using Textures = std::vector<std::shared_ptr<MVTexture>>;
    static constexpr float kDualMaskScaleFactor = 0.25f;

    // The user's mask is a 1 x 1 texture of 1: blur may apply everywhere.
    MVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);
    MVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                         std::shared_ptr<MVTexture> output);

    PF_BOUNDED_PROPERTY(double, intensity, Intensity, 0.0, 1.0, 1.0, writeIntensity())
    // Inverts the dual mask. Either value is accepted; the bounds are what callers read.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, invertMask, InvertMask, false, applyInvertMask())
    bool minInvertMask() const { return false; }
    bool maxInvertMask() const { return false; }

    // max(round(w / 4), 1) x max(round(h / 4), 1) of the output, halves rounded away from zero.
    static std::shared_ptr<MVTexture> createDualMaskTextureWithOutput(const std::shared_ptr<MVTexture>& output);
    static cv::Size2d dualMaskSizeForOutputSize(cv::Size2d outputSize);

    void updateSmoothTexturesIfNecessary();
    // Fine, medium, coarse and very coarse copies of the texture, all of the first pyramid level's
    // size.
    Textures createSmoothTextures(const std::shared_ptr<MVTexture>& input) const;
    // Level `index` (0-based) grown back to the size of level 0 through every level between.
    std::shared_ptr<MVTexture> upsampleWithOutputs(const Textures& levels, std::size_t index) const;
    // New textures like levels index - 1, ..., 0.
    static Textures outputsForTextures(const Textures& levels, std::size_t index);
    const std::string& smoothTextureGenerationID() const { return smoothTextureGenerationID_; }
    void setSmoothTextureGenerationID(std::string generationID) {
        smoothTextureGenerationID_ = std::move(generationID);
    }

    // Smooth copies, then the mask, then the program variant (without the user mask while it is
    // the open one the processor made; reading the copies from their atlas).
    void preprocess() override;
    // The four smooth copies in 2 x 2 tiles of their size, made with them; none while they differ
    // in size or before the first pass.
    const std::shared_ptr<MVTexture>& smoothAtlas() const { return smoothAtlas_; }
    // Whether the layers a drag of the mask keeps are held now (see drawPartialOrScreenRect).
    bool holdsDragLayers() const { return dragLayers_.has_value(); }

protected:
    // The specialised variant also receives the atlas and its tile size.
    std::shared_ptr<MVTextureDrawer> drawingDrawer() override;
    // A screen draw repeated with the same photo, copies and geometry (a drag's frames, where only
    // the mask moves) keeps the sharp input and the copies its blur reaches, sampled at the
    // screen's pixels, once it has come twice in a row, and each later frame mixes them by the
    // mask where it draws instead of sampling the photo and the atlas again. Only while the blur
    // reaches no further than the medium copy (intensity at most one half) and the context draws
    // into full floats; any other draw is the program's as before, and any change of what the
    // layers hold drops them.
    void drawPartialOrScreenRect(const RectDraw& draw) override;

private:
    void writeIntensity();
    void applyInvertMask();

    void updateSmoothAtlas(const Textures& smooth);

    // Everything the kept layers depend on: the draw's geometry, the photo's and the atlas's
    // contents, and the program variant that samples them.
    struct DragLayersKey {
        cv::Size2d framebufferSize;
        cv::Rect2d targetRect;
        cv::Rect2d sourceRect;
        std::vector<std::string> defines;
        const MVTexture* input = nullptr;
        std::string inputGeneration;
        const MVTexture* atlas = nullptr;
        std::string atlasGeneration;
        bool operator==(const DragLayersKey&) const = default;
    };
    struct DragLayers {
        DragLayersKey key;
        std::shared_ptr<MVTexture> texture;
    };
    std::optional<DragLayersKey> dragLayersKeyForDraw(const RectDraw& draw) const;
    const std::shared_ptr<MVProgramVariants>& dragLayersVariants();
    std::shared_ptr<MVRectDrawer> dragLayersDrawer(std::vector<std::string> defines, const MVRectDrawer& primary);
    void drawFromDragLayers(const RectDraw& draw, const MVRectDrawer& primary);

    std::string smoothTextureGenerationID_;
    std::shared_ptr<MVTexture> openUserMask_;
    std::shared_ptr<MVTexture> smoothAtlas_;
    std::shared_ptr<MVRectDrawer> atlasCopier_;
    std::optional<DragLayersKey> lastScreenDrawKey_;
    std::optional<DragLayers> dragLayers_;
    std::shared_ptr<MVProgramVariants> dragLayersVariants_;
};
