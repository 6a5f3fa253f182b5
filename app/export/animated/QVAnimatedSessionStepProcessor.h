#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "app/export/QVAnimatedSessionBackgroundType.h"
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class BitmapContext;
class Image;
}  // namespace pf
class MVImageLoader;
class MVTexture;
class QVVavezidoProcessor;

// Kinds of animated-session frame (the processor's `type`).
enum QVAnimatedSessionStepType : std::uint64_t {
    // The picture alone over the background.
    QVAnimatedSessionStepTypeNone = 0,
    // Caption band with the step's number in the badge.
    QVAnimatedSessionStepTypeStep = 1,
    // Caption band with the unedited picture's icon in the badge.
    QVAnimatedSessionStepTypeOriginal = 2,
    // Caption band with the finished picture's icon on a highlighted badge.
    QVAnimatedSessionStepTypeEdited = 3,
};

// One frame of the animated session: the step's picture placed by the vavezido processor on a
// square canvas of `dimension` pixels over the chosen background (its own blur, or the light or
// dark solid colour), and, for types other than 0, a caption band 96 pixels high along the bottom
// drawn with Cairo into the texture's memory: a 96 × 96 badge (the number, or the icon of the
// unedited or the finished picture), a translucent strip with the caption in the light italic face
// at 42 points, and the logo 48 × 54 at 26 from the right and 19 from the bottom edge.
//
// The picture keeps its proportions inside (D − 40) × (D − 40 − band − 40 when there is a band), centred horizontally on
// ⌊D / 2⌋ and vertically above the band. A processor serves one frame; `process` renders it again
// into a new texture each time. Main thread with the GL context current.
class QVAnimatedSessionStepProcessor : public MVImageProcessor {
    PF_CLASS(QVAnimatedSessionStepProcessor, MVImageProcessor)
public:
    // The texture is required (parameter assertion "texture"). `dimension` starts at the larger
    // side of the texture, the background at Light Blur, the logo "AnimatedSessionLogo".
    explicit QVAnimatedSessionStepProcessor(std::shared_ptr<MVTexture> texture);
    ~QVAnimatedSessionStepProcessor() override;

    void process() override;

    const std::shared_ptr<MVTexture>& input() const { return input_; }
    void setInput(std::shared_ptr<MVTexture> input) { input_ = std::move(input); }
    const std::shared_ptr<MVTexture>& output() const { return output_; }
    std::uint64_t dimension() const { return dimension_; }
    void setDimension(std::uint64_t dimension) { dimension_ = dimension; }
    std::uint64_t type() const { return type_; }
    void setType(std::uint64_t type) { type_ = type; }
    std::uint64_t index() const { return index_; }
    void setIndex(std::uint64_t index) { index_ = index; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const QVAnimatedSessionBackgroundType& backgroundType() const { return backgroundType_; }
    void setBackgroundType(const QVAnimatedSessionBackgroundType& backgroundType) { backgroundType_ = backgroundType; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    void setImageLoader(std::shared_ptr<MVImageLoader> imageLoader) { imageLoader_ = std::move(imageLoader); }
    const std::shared_ptr<pf::Image>& logo() const { return logo_; }

    // ---- the steps of `process` ----
    std::shared_ptr<MVTexture> vavezidoTextureFromTexture(const std::shared_ptr<MVTexture>& texture);
    void configureVavezidoProcessorForBackgroundType(QVVavezidoProcessor& processor) const;
    pf::Size maxContentSize() const;
    double captionsHeight() const;
    // Where the picture goes on the canvas for an input of `inputSize`.
    pf::Rect contentRectForInputSize(pf::Size inputSize) const;
    void addCaptionsOverlayToTexture(const std::shared_ptr<MVTexture>& texture);
    // Nothing for types without a badge colour.
    std::optional<pf::Color> stepIndexBackgroundColorForCurrentType() const;

    static void describe(pf::ClassDescription<QVAnimatedSessionStepProcessor>& d);

private:
    void drawStepIndex(pf::BitmapContext& context);
    void drawStepIndexCenteredAt(pf::BitmapContext& context, pf::Point center);
    void drawStepIconNamed(pf::BitmapContext& context, const std::string& name, pf::Point center);
    void drawStepCaption(pf::BitmapContext& context);
    void drawQuarvelLogo(pf::BitmapContext& context);

    std::shared_ptr<MVTexture> input_;
    std::shared_ptr<MVTexture> output_;
    std::uint64_t dimension_ = 0;
    std::uint64_t type_ = QVAnimatedSessionStepTypeNone;
    std::uint64_t index_ = 0;
    std::string caption_;
    QVAnimatedSessionBackgroundType backgroundType_{QVAnimatedSessionBackgroundTypeLightBlur};
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<pf::Image> logo_;
};
