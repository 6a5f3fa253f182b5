#pragma once

#include <memory>
#include <string>

#include <opencv2/core/types.hpp>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVQuad.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/vg/control/QVVGObjectProvider.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVQuadCopyProcessor;
class MVTexture;
class QVMemeText;

// The holder of one caption for the meme processor. It can never be hit (containsPoint is always
// false) and opts out of automatic selection.
class QVMemeTextProvider : public pf::Object, public QVSelectableObject, public QVVGObjectProvider {
    PF_CLASS(QVMemeTextProvider, pf::Object)
public:
    explicit QVMemeTextProvider(std::shared_ptr<QVMemeText> memeText = nullptr);

    std::shared_ptr<QVVGObject> vgObject() const override;
    const std::shared_ptr<QVMemeText>& memeText() const { return memeText_; }
    void setMemeText(std::shared_ptr<QVMemeText> memeText) { memeText_ = std::move(memeText); }

    bool containsPoint(pf::Point) const override { return false; }
    bool noAutomaticSelectionUponInsertion() const override { return noAutomaticSelection_; }
    void setNoAutomaticSelectionUponInsertion(bool value) override { noAutomaticSelection_ = value; }

private:
    std::shared_ptr<QVMemeText> memeText_;
    bool noAutomaticSelection_ = true;
};

// The Meme feature's processor: a top and a bottom caption over the photo.
//
// Input model: "topTextString", "bottomTextString" (a new string builds a new caption; default the
// placeholder "LONG PRESS TO EDIT", the type features' default text upper-cased in the user's
// locale) and "memeTopTextHeightFactor", "memeBottomTextHeightFactor" in [0, 1] (default 1), which
// size a caption between at most 3 % and at most 25 % of the output height, never wider than the
// output less a margin of 5 % of its shorter side on either side. The top caption sits the margin
// below the top edge, the bottom one the margin above the bottom edge, both centred. Each caption's
// outline is 5 % of the height of one of its lines.
//
// The result (`process`) draws the vector captions afresh over a copy of the input at the output's
// resolution. The screen (`processToFramebufferWithSize`) draws the photo and composites two
// caption textures over it with premultiplied source-over inside one scope that restores the GL
// state. A caption texture is rasterised once per string, at the caption's largest size (factor 1)
// with a margin of a tenth for the outline, scaled down in proportion when that would exceed the
// context's maximal texture size; a size change only moves the caption and reuses its texture.
//
// The placeholder is an editing aid: while both captions hold it the processor counts as leaving
// the photo unchanged (`atPassthroughState`), whatever the sizes.
//
// The thread of the current GL context only (the feature screen's main thread).
class QVMemeProcessor : public MVImageProcessor, public MVScreenProcessing {
    PF_CLASS(QVMemeProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("topTextString", "bottomTextString", kMVDeclaredBoundedKeys)

public:
    static constexpr double kMarginFactor = 0.05;
    static constexpr double kMinimalHeightFactor = 0.03;
    static constexpr double kMaximalHeightFactor = 0.25;
    static constexpr double kTextureMarginFactor = 1.1;

    // Both textures are required (parameter assertions). Resets the input model, which builds both
    // placeholder captions and their textures.
    QVMemeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);
    ~QVMemeProcessor() override;

    // --- Processing.
    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // --- Input model.
    static std::string defaultMemeText();
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::string, topTextString, TopTextString, defaultMemeText(),
                                          installTopText())
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::string, bottomTextString, BottomTextString, defaultMemeText(),
                                          installBottomText())
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, memeTopTextHeightFactor, MemeTopTextHeightFactor, 0.0, 1.0, 1.0)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, memeBottomTextHeightFactor, MemeBottomTextHeightFactor, 0.0, 1.0, 1.0)
    // "%u" of the factor × 100, cut.
    std::string presentableMemeTopTextHeightFactor() const;
    std::string presentableMemeBottomTextHeightFactor() const;
    // Both captions hold the placeholder.
    bool atPassthroughState() const;

    // --- Captions.
    const std::shared_ptr<QVMemeTextProvider>& topTextProvider() const { return topTextProvider_; }
    const std::shared_ptr<QVMemeTextProvider>& bottomTextProvider() const { return bottomTextProvider_; }
    void setTopTextProvider(std::shared_ptr<QVMemeTextProvider> provider);
    void setBottomTextProvider(std::shared_ptr<QVMemeTextProvider> provider);
    // Places the caption and sets its stroke width; it must be one of the two (parameter assertion).
    void updateMemeText(const std::shared_ptr<QVMemeText>& memeText);
    std::shared_ptr<MVQuad> renderQuadForMemeText(const std::shared_ptr<QVMemeText>& memeText) const;

    // --- Geometry (output pixels, y down).
    pf::Rect renderQuadRectForHeightFactor(double factor, double aspectRatio) const;
    double heightForHeightFactor(double factor, double aspectRatio) const;
    static double convexCombinationBetweenValue(double a, double b, double factor) { return b * factor + (1 - factor) * a; }
    static pf::Size sizeOfRectangularQuad(const MVQuad& quad);
    // The caption at its largest (factor 1) for a quad of this size.
    pf::Size renderSizeFromQuadSize(pf::Size quadSize) const;
    // The caption texture's size for a render size: 1.1 times it, rounded up, scaled down in
    // proportion to fit the maximal texture size; `renderSize` becomes the size drawn inside it.
    static cv::Size2d textureSizeForRenderSize(pf::Size& renderSize, int maxTextureSize);

    // --- Screen resources.
    void setupForScreenProcessing();
    std::shared_ptr<MVTexture> textureForMemeText(const QVMemeText& memeText) const;
    const std::shared_ptr<MVTexture>& topTextTexture() const { return topTextTexture_; }
    const std::shared_ptr<MVTexture>& bottomTextTexture() const { return bottomTextTexture_; }
    const std::shared_ptr<MVQuadCopyProcessor>& topTextCopyProcessor() const { return topTextCopyProcessor_; }
    const std::shared_ptr<MVQuadCopyProcessor>& bottomTextCopyProcessor() const { return bottomTextCopyProcessor_; }
    const std::shared_ptr<MVQuadCopyProcessor>& inputCopyProcessor() const { return inputCopyProcessor_; }
    // Where a caption texture lands on the output: the caption's quad grown about its centre by the
    // texture's size over the size drawn inside it (1.1 unless rounded or capped).
    static std::shared_ptr<MVQuad> outputQuadForTextureOfMemeText(const QVMemeText& memeText, const MVTexture& texture);

    const std::shared_ptr<MVTexture>& input() const { return input_; }
    const std::shared_ptr<MVTexture>& output() const { return output_; }

    static void describe(pf::ClassDescription<QVMemeProcessor>& d);

private:
    void installTopText();
    void installBottomText();
    void dropScreenResourcesOfTop();
    void dropScreenResourcesOfBottom();

    std::shared_ptr<MVTexture> input_, output_;
    std::shared_ptr<QVMemeTextProvider> topTextProvider_, bottomTextProvider_;
    std::shared_ptr<MVQuadCopyProcessor> inputCopyProcessor_, topTextCopyProcessor_, bottomTextCopyProcessor_;
    std::shared_ptr<MVTexture> topTextTexture_, bottomTextTexture_;
};
