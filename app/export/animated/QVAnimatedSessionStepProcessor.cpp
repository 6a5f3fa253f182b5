/*
 * Renders one square frame in two passes: a local vavezido processor places the picture on the
 * background, then the band is drawn through a bitmap context onto the resulting texture. The
 * setters only store values for process to read, so type, caption, index and background must be
 * set before it runs. captionsHeight feeds maxContentSize, which feeds contentRectForInputSize, so
 * the picture and the band agree on where one ends and the other begins.
 */
#include "app/export/animated/QVAnimatedSessionStepProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVQuad.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/interaction/objects/QVVavezidoProcessorObjectsHandler.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/runtime/Injector.h"

namespace {

// Lengths here are canvas pixels and do not scale with the dimension. The band height is also the
// side of the square badge.
constexpr double kBandHeight = 96;
// A total, not a margin for each side: without a band, a picture filling the width of a 640 canvas
// is 600 wide, with 20 left on either side.
constexpr double kMargin = 40;
constexpr double kIconSide = 50;
constexpr double kCaptionInset = 36;
constexpr double kLogoWidth = 48, kLogoHeight = 54, kLogoRight = 26, kLogoBottom = 19;

}  // namespace

void QVAnimatedSessionStepProcessor::describe(pf::ClassDescription<QVAnimatedSessionStepProcessor>& d) {
    d.inject("imageLoader", &QVAnimatedSessionStepProcessor::setImageLoader);
}

QVAnimatedSessionStepProcessor::QVAnimatedSessionStepProcessor(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture);
    // Injection comes before the first use of the loader, since the logo is fetched right here; a
    // loader set later serves the badge icons but does not change the logo.
    if (auto injector = pf::Injector::defaultInjector()) injector->injectDependencies(*this);
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    input_ = std::move(texture);
    // Taken once from this texture: setInput leaves the dimension as it is.
    dimension_ = static_cast<std::uint64_t>(std::max(input_->size().width, input_->size().height));
    backgroundType_ = QVAnimatedSessionBackgroundType(QVAnimatedSessionBackgroundTypeLightBlur);
    logo_ = imageLoader_->imageNamed("AnimatedSessionLogo");
}

QVAnimatedSessionStepProcessor::~QVAnimatedSessionStepProcessor() = default;

void QVAnimatedSessionStepProcessor::process() {
    // The frame is drawn whole: a scissor box, blending or colour mask left on by the caller must
    // not reach the clears and passes below, and comes back afterwards.
    MVRenderState::replace().executeInScope([&] {
        // Captions are drawn on the vavezido processor's result, and output_ changes only after
        // both passes are done.
        auto texture = vavezidoTextureFromTexture(input_);
        addCaptionsOverlayToTexture(texture);
        output_ = texture;
    });
}

double QVAnimatedSessionStepProcessor::captionsHeight() const {
    // A type outside the enum also gets a band, as the test is only against None.
    return type_ != QVAnimatedSessionStepTypeNone ? kBandHeight : 0;
}

pf::Size QVAnimatedSessionStepProcessor::maxContentSize() const {
    const double d = static_cast<double>(dimension_);
    // With a band the margin is kept above it as well as around the frame: the worked sizes (a
    // 1000-pixel square at 640 shows 464 pixels high, 40 from the top) come out of this.
    const double band = captionsHeight();
    // The dimension must exceed 40 without a band and 176 with one (40 + 96 + 40), or no positive
    // height is left.
    return {d - kMargin, d - kMargin - band - (band > 0 ? kMargin : 0)};
}

pf::Rect QVAnimatedSessionStepProcessor::contentRectForInputSize(pf::Size inputSize) const {
    const pf::Size bounds = maxContentSize();
    // The tighter side wins and the scale is not capped at 1, so small pictures are enlarged. An
    // 800 × 400 input on a 640 canvas with a band has bounds 600 × 464, scale 0.75, size 600 × 300
    // and origin (20, 122). Both input sides must be above zero, as they are divisors.
    const double scale = std::min(bounds.width / inputSize.width, bounds.height / inputSize.height);
    const double w = std::round(inputSize.width * scale);
    const double h = std::round(inputSize.height * scale);
    const double x = static_cast<double>(dimension_ / 2) - w / 2;
    const double y = (static_cast<double>(dimension_) - captionsHeight()) / 2 - h / 2;
    return pf::Rect::make(x, y, w, h);
}

void QVAnimatedSessionStepProcessor::configureVavezidoProcessorForBackgroundType(QVVavezidoProcessor& processor) const {
    // A solid colour is the pattern background with a colour set; the colour's alpha is not passed
    // on.
    auto solid = [&](const pf::Color& color) {
        processor.setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundPattern));
        processor.setColor(MVVector3{static_cast<float>(color.red), static_cast<float>(color.green),
                                     static_cast<float>(color.blue)});
    };
    switch (backgroundType_.value()) {
        case QVAnimatedSessionBackgroundTypeLightBlur:
            processor.setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundContent));
            break;
        case QVAnimatedSessionBackgroundTypeLightColor:
            solid(qv_animatedSessionLightSolidBackgroundColor());
            break;
        case QVAnimatedSessionBackgroundTypeDarkColor:
            solid(qv_animatedSessionDarkSolidBackgroundColor());
            break;
        // An unlisted value leaves the processor's own background setting untouched.
        default:
            break;
    }
}

std::shared_ptr<MVTexture> QVAnimatedSessionStepProcessor::vavezidoTextureFromTexture(
    const std::shared_ptr<MVTexture>& texture) {
    QVVavezidoProcessor vavezido(texture, dimension_);
    configureVavezidoProcessorForBackgroundType(vavezido);
    const cv::Size2d size = texture->size();
    const pf::Rect rect = contentRectForInputSize({size.width, size.height});
    // Exactly one quad is handed over, replacing whatever the handler held, and it must be in
    // place before process draws.
    vavezido.vavezidoObjectsHandler()->replaceObjectsWithObjects({MVQuad::quadFromRect(rect)});
    vavezido.process();
    return vavezido.output();
}

std::optional<pf::Color> QVAnimatedSessionStepProcessor::stepIndexBackgroundColorForCurrentType() const {
    switch (type_) {
        case QVAnimatedSessionStepTypeStep:
        case QVAnimatedSessionStepTypeOriginal:
            return qv_animatedSessionStepIndexBackgroundColor();
        case QVAnimatedSessionStepTypeEdited:
            return qv_animatedSessionStepIndexEditedBackgroundColor();
        default:
            return std::nullopt;
    }
}

void QVAnimatedSessionStepProcessor::addCaptionsOverlayToTexture(const std::shared_ptr<MVTexture>& texture) {
    if (type_ == QVAnimatedSessionStepTypeNone) return;
    texture->drawWithCoreGraphics([&](pf::BitmapContext& context) {
        // The logo goes last because it lies within the strip; drawn earlier, it would be covered
        // by the strip's blended fill.
        drawStepIndex(context);
        drawStepCaption(context);
        drawQuarvelLogo(context);
    });
}

void QVAnimatedSessionStepProcessor::drawStepIndex(pf::BitmapContext& context) {
    MVAssert(type_ != QVAnimatedSessionStepTypeNone, "Invalid animated session step type");
    const double d = static_cast<double>(dimension_);
    if (auto color = stepIndexBackgroundColorForCurrentType()) {
        context.saveGState();
        // Copy replaces the pixels, so the badge colour is stored as it is rather than mixed with
        // the frame below. Restoring the state brings the earlier blend mode back for the number
        // or icon.
        context.setBlendMode(pf::BlendMode::Copy);
        context.setFillColor(*color);
        context.fillRect(pf::Rect::make(0, d - kBandHeight, kBandHeight, kBandHeight));
        context.restoreGState();
    }
    const pf::Point center{kBandHeight / 2, d - kBandHeight / 2};
    switch (type_) {
        case QVAnimatedSessionStepTypeStep:
            drawStepIndexCenteredAt(context, center);
            break;
        case QVAnimatedSessionStepTypeOriginal:
            drawStepIconNamed(context, "AnimatedSessionOriginal", center);
            break;
        case QVAnimatedSessionStepTypeEdited:
            drawStepIconNamed(context, "AnimatedSessionEdited", center);
            break;
        default:
            // Kinds the sharer never makes show an empty badge.
            break;
    }
}

void QVAnimatedSessionStepProcessor::drawStepIndexCenteredAt(pf::BitmapContext& context, pf::Point center) {
    pf::TextAttributes attributes;
    attributes.font = qv_animatedSessionStepIndexFont();
    attributes.color = qv_animatedSessionTextColor();
    const pf::TextLayout layout(pf::AttributedString(std::to_string(index_), attributes));
    const pf::Size size = layout.size();
    // The text is centred by its measured size and then moved 2 pixels down, y growing towards the
    // bottom edge. A 20 × 40 layout centred at (48, 592) starts at (38, 574).
    layout.draw(context, {std::floor(center.x) - size.width / 2, std::floor(center.y) + 2 - size.height / 2});
}

void QVAnimatedSessionStepProcessor::drawStepIconNamed(pf::BitmapContext& context, const std::string& name,
                                                       pf::Point center) {
    // An icon that is missing or damaged is said by the loader, naming the file; the badge is then
    // drawn empty.
    auto icon = imageLoader_->imageNamed(name);
    if (!icon) return;
    context.drawImage(*icon, pf::Rect::make(center.x - kIconSide / 2, center.y - kIconSide / 2, kIconSide, kIconSide));
}

void QVAnimatedSessionStepProcessor::drawStepCaption(pf::BitmapContext& context) {
    const double d = static_cast<double>(dimension_);
    context.saveGState();
    context.setBlendMode(pf::BlendMode::Normal);
    context.setFillColor(qv_animatedSessionStepCaptionBackgroundColor());
    // Starts right of the badge, so the blended strip does not alter its colour. It is filled even
    // when the caption is empty.
    context.fillRect(pf::Rect::make(kBandHeight, d - kBandHeight, d - kBandHeight, kBandHeight));
    context.restoreGState();
    if (caption_.empty()) return;
    pf::TextAttributes attributes;
    attributes.font = qv_animatedSessionStepCaptionFont();
    attributes.color = qv_animatedSessionTextColor();
    const pf::TextLayout layout(pf::AttributedString(caption_, attributes));
    const double h = layout.size().height;
    // With a 640 canvas and a text 50 high, the origin is (132, 568): 96 + 36 across, 544 + 1 + 23
    // down. Flooring the half gap keeps y whole.
    layout.draw(context, {kBandHeight + kCaptionInset, d - kBandHeight + 1 + std::floor((kBandHeight - h) / 2)});
}

void QVAnimatedSessionStepProcessor::drawQuarvelLogo(pf::BitmapContext& context) {
    if (!logo_) return;
    const double d = static_cast<double>(dimension_);
    context.drawImage(*logo_, pf::Rect::make(d - kLogoRight - kLogoWidth, d - kLogoBottom - kLogoHeight, kLogoWidth,
                                             kLogoHeight));
}
