#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"

// Brings out detail and local contrast. The input is split into bands by three derived images: a
// half-size bicubic copy ("downsampledTexture"), that copy smoothed edge-preservingly by ten
// bilateral iterations ("bilateralTexture"), and the smoothed copy stretched to a longer side of
// 64 and blurred by a 25 × 25 Gaussian of sigma 5 ("smoothTexture"). One pass rebuilds the input
// from them, each band weighed by its parameter: the finest detail by `sharpen`, fine structures
// by `fineContrast`, medium ones by `mediumContrast`, and the large-scale tones pulled towards mid
// grey by `flatten`. What the bands change is rolled off towards white and black, so boosted
// bands bend into highlights and shadows instead of clipping them; then `gain` brightens large
// dark regions by a curve that keeps white at white, `blackPointShift` moves the black point and
// `saturation` scales the colour. The output is dithered below half a level before it is stored.
// At the defaults the output is the input.
//
// The derived images are made in preprocess() and only again once the input's contents change
// (its generation identifier); parameters only write uniforms. Auxiliary textures that others add
// (a mask and the input for a masking program factory) are kept.
//
// A screen pass that shows the output at half size or less draws from a decomposition of its own:
// the same three images made from the input reduced by halvings to the power of two at or above
// the screen's scale, so that the bands are those of the photo as the screen shows it. It is made
// once per input contents and scale; the full-size decomposition waits until a full-size pass, a
// rectangle of the output or a screen at more than half size asks for it.
//
// A drag's frames read what they sample from layers kept at the screen's pixels (see
// drawPartialOrScreenRect).
class MVProgramVariants;
class MVRectDrawer;

class MVClarityProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVClarityProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)

public:
    // A subclass hands in its own program factory; the program's result is in gl_FragColor.
    MVClarityProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                       const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    // Fine-detail sharpening: 1 + s below 0 (none at -1), 1 + 2 s above.
    PF_BOUNDED_PROPERTY(double, sharpen, Sharpen, -1.0, 1.0, 0.0, writeSharpen())
    // Contrast of small detail: 1 + c below 0, 1 + 1.5 c above.
    PF_BOUNDED_PROPERTY(double, fineContrast, FineContrast, -1.0, 1.0, 0.0, writeFineContrast())
    // Contrast of medium-sized detail: 1 + c below 0, 1 + 1.5 c above.
    PF_BOUNDED_PROPERTY(double, mediumContrast, MediumContrast, -1.0, 1.0, 0.0, writeMediumContrast())
    // Moves the black point by 0.8 of the value: up deepens the darks.
    PF_BOUNDED_PROPERTY(double, blackPointShift, BlackPointShift, -1.0, 1.0, 0.0, writeBlackPointShift())
    // Evens out the large tones (their weight falls to 0.1 at 1), blending in over the first tenth.
    PF_BOUNDED_PROPERTY(double, flatten, Flatten, 0.0, 1.0, 0.0, writeFlatten())
    // Brightens the darker tones of the flattened image, the more the darker (0 none).
    PF_BOUNDED_PROPERTY(double, gain, Gain, 0.0, 1.0, 0.0, writeGain())
    // Chroma times 1 + s: grey at -1, double at 1.
    PF_BOUNDED_PROPERTY(double, saturation, Saturation, -1.0, 1.0, 0.0, writeSaturation())

    // A band factor from a parameter: 1 + x below 0 (down to 0 at -1), 1 + scale x above.
    static double remap(double x, double scale);
    // 0 up to edge0, 1 from edge1, the cubic t² (3 - 2t) between.
    static double smoothstepWithEdge0(double edge0, double edge1, double value);

    // The derived images, then the program: a band factor equal to the fine one merges the two
    // bands, and the program leaves out the image between them (MV_FINE_AS_SHARPEN,
    // MV_FINE_AS_MEDIUM), as the clarity feature's pass does with its fine factors at rest; a gain
    // of 0 leaves out the gain (MV_NO_GAIN), black point and saturation at rest both (MV_NO_LEVELS).
    void preprocess() override;
    // The screen pass, from the decomposition at the screen's scale (see above).
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    // A screen pass at half size or less needs its own decomposition when none was made from the
    // input's current contents at that scale; prepareScreenPass makes it (and the program).
    bool screenPassNeedsPreparation(cv::Size2d size, const cv::Rect2d& outputRect) const override;
    void prepareScreenPass(cv::Size2d size, const cv::Rect2d& outputRect) override;
    // The scale of the decomposition a screen pass of `size` pixels showing `outputRect` draws
    // from: the smallest power of two at or above the screen's scale, at most 1 (the full-size
    // decomposition).
    static double decompositionScaleForScreen(cv::Size2d size, const cv::Rect2d& outputRect);
    // The defines of the program the parameters call for.
    std::vector<std::string> programDefinesForParameters() const;
    // Makes the derived images unless they were made from the input's current contents.
    void updateSmoothTextureIfNecessary();
    void createImageDecomposition();
    std::shared_ptr<MVTexture> createDownsampledTexture(const std::shared_ptr<MVTexture>& input) const;
    std::shared_ptr<MVTexture> createBilateralTexture(const std::shared_ptr<MVTexture>& downsampled) const;
    std::shared_ptr<MVTexture> createSmoothTexture(const std::shared_ptr<MVTexture>& bilateral) const;

    // ceil(W / 2) × ceil(H / 2).
    static cv::Size2d downsampledSizeForInputSize(cv::Size2d size);
    // The output size scaled to a longer side of 64, rounded, at least one pixel each way.
    static cv::Size2d smoothSizeForOutputSize(cv::Size2d size);

    // The input's generation identifier when the derived images were made; none before.
    const std::optional<std::string>& inputTextureGenerationID() const { return inputTextureGenerationID_; }
    void setInputTextureGenerationID(std::optional<std::string> generationID) {
        inputTextureGenerationID_ = std::move(generationID);
    }

    // The full-size pass ends a drag: the next screen draw starts afresh.
    void process() override;
    // Whether the layers a drag keeps are held now (see drawPartialOrScreenRect).
    bool holdsDragLayers() const { return dragLayers_.has_value(); }

protected:
    // A screen draw repeated with the same input, derived images, mask and geometry (a drag's
    // frames, where only parameters move) keeps every sample the program reads at the screen's
    // pixels once it has come twice in a row, and each later frame reads them from there instead
    // of filtering the input, two derived images and the mask again. Only for the specialised
    // program on contexts that draw into full floats; any other draw is the program's as before,
    // and any change of what the layers hold drops them.
    void drawPartialOrScreenRect(const RectDraw& draw) override;

private:
    void writeSharpen();
    void writeFineContrast();
    void writeMediumContrast();
    void writeFlatten();
    void writeBlackPointShift();
    void writeGain();
    void writeSaturation();

    // The three derived images of one scale, and the input contents they were made from.
    struct Decomposition {
        std::shared_ptr<MVTexture> downsampled, bilateral, smooth;
        std::optional<std::string> generationID;
        double scale = 1;
    };
    // The input reduced by `halvings` halvings, then the decomposition's images from it.
    Decomposition createReducedDecomposition(int halvings) const;
    void bindDecomposition(const Decomposition& decomposition);

    // Everything the kept layers depend on: the draw's geometry and each sampled texture, with its
    // contents and filters.
    struct DragLayersKey {
        cv::Size2d framebufferSize;
        cv::Rect2d targetRect;
        cv::Rect2d sourceRect;
        bool masked = false;
        std::vector<std::pair<const MVTexture*, std::string>> textures;
        bool operator==(const DragLayersKey&) const = default;
    };
    struct DragLayers {
        DragLayersKey key;
        // The downsampled image's layer once a variant that reads it draws.
        std::shared_ptr<MVTexture> samples, bilateral, downsampled;
    };
    std::optional<DragLayersKey> dragLayersKeyForDraw(const RectDraw& draw, const MVRectDrawer& primary) const;
    const std::shared_ptr<MVProgramVariants>& dragLayersVariants();
    // A kept layer of the framebuffer's size drawn by the fill variant `fill`.
    std::shared_ptr<MVTexture> filledDragLayer(const char* fill, const DragLayersKey& key, const RectDraw& draw,
                                               const MVRectDrawer& primary);
    void drawFromDragLayers(const RectDraw& draw, const MVRectDrawer& primary);

    std::optional<std::string> inputTextureGenerationID_;
    // The decomposition the current screen pass draws from, when it is not the full-size one.
    std::optional<double> screenScale_;
    Decomposition screenDecomposition_;
    // The full-size images while the screen's are bound.
    std::optional<Decomposition> unboundFullDecomposition_;
    std::optional<DragLayersKey> lastScreenDrawKey_;
    std::optional<DragLayers> dragLayers_;
    std::shared_ptr<MVProgramVariants> dragLayersVariants_;
};
