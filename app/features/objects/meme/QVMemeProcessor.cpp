/*
 * Draws a top and a bottom caption over a photo, along two paths. Full processing copies the photo
 * to the output and renders the text objects into it directly. Screen processing draws the photo
 * and then two cached caption textures, which are stretched to each caption's current quad.
 * Installing a text places it, drops its old texture and builds a new one; changing a height
 * factor only updates the text's quad and stroke width and leaves the cached texture alone. That
 * works because textures are sized for a height factor of 1, whatever the current factor is.
 */
#include "app/features/objects/meme/QVMemeProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "MVEngine/drawers/MVQuadDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVQuadCopyProcessor.h"
#include "MVKit/MVAssert.h"
#include "app/features/objects/meme/QVMemeText.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/vg/text/QVTypeFeaturesText.h"

// --- QVMemeTextProvider

QVMemeTextProvider::QVMemeTextProvider(std::shared_ptr<QVMemeText> memeText) : memeText_(std::move(memeText)) {}

std::shared_ptr<QVVGObject> QVMemeTextProvider::vgObject() const {
    return memeText_;
}

// --- QVMemeProcessor

QVMemeProcessor::QVMemeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : input_(std::move(input)), output_(std::move(output)) {
    MVParameterAssert(input_, "input");
    MVParameterAssert(output_, "output");
    inputCopyProcessor_ = std::make_shared<MVQuadCopyProcessor>(input_, output_);
    resetInputModel();
}

QVMemeProcessor::~QVMemeProcessor() = default;

std::string QVMemeProcessor::defaultMemeText() {
    return qv_uppercaseStringWithLocale(qv_typeFeaturesDefaultText());
}

bool QVMemeProcessor::atPassthroughState() const {
    // Both captions must equal the upper-cased placeholder exactly; editing either one ends the
    // passthrough state.
    const std::string placeholder = defaultMemeText();
    return topTextString() == placeholder && bottomTextString() == placeholder;
}

// --- Input model

void QVMemeProcessor::installTopText() {
    // Goes through the setter, so the new text is also placed and given a texture.
    setTopTextProvider(std::make_shared<QVMemeTextProvider>(QVMemeText::memeWithText(topTextString())));
}

void QVMemeProcessor::installBottomText() {
    setBottomTextProvider(std::make_shared<QVMemeTextProvider>(QVMemeText::memeWithText(bottomTextString())));
}

void QVMemeProcessor::setTopTextProvider(std::shared_ptr<QVMemeTextProvider> provider) {
    topTextProvider_ = std::move(provider);
    // The order matters: the text needs its quad before a texture can be made, and the old texture
    // must be gone because setupForScreenProcessing fills only empty slots. Without the drop, the
    // previous caption would stay on screen.
    if (topTextProvider_ && topTextProvider_->memeText()) updateMemeText(topTextProvider_->memeText());
    dropScreenResourcesOfTop();
    setupForScreenProcessing();
}

void QVMemeProcessor::setBottomTextProvider(std::shared_ptr<QVMemeTextProvider> provider) {
    bottomTextProvider_ = std::move(provider);
    if (bottomTextProvider_ && bottomTextProvider_->memeText()) updateMemeText(bottomTextProvider_->memeText());
    dropScreenResourcesOfBottom();
    setupForScreenProcessing();
}

void QVMemeProcessor::dropScreenResourcesOfTop() {
    // The copy processor was built around this texture, so both are released together.
    topTextTexture_.reset();
    topTextCopyProcessor_.reset();
}

void QVMemeProcessor::dropScreenResourcesOfBottom() {
    bottomTextTexture_.reset();
    bottomTextCopyProcessor_.reset();
}

void QVMemeProcessor::setMemeTopTextHeightFactor(double value) {
    // Without a text there is nothing to place, and the value is then not stored either.
    if (!topTextProvider_ || !topTextProvider_->memeText()) return;
    changeValue("memeTopTextHeightFactor", [&] { _verifyAndSetMemeTopTextHeightFactor(value); });
    // Placement reads the stored factor, so this has to follow the change.
    updateMemeText(topTextProvider_->memeText());
}

void QVMemeProcessor::setMemeBottomTextHeightFactor(double value) {
    if (!bottomTextProvider_ || !bottomTextProvider_->memeText()) return;
    changeValue("memeBottomTextHeightFactor", [&] { _verifyAndSetMemeBottomTextHeightFactor(value); });
    updateMemeText(bottomTextProvider_->memeText());
}

namespace {
std::string memePresentableFactor(double factor) {
    // The cast cuts the fraction off and does not round: 0.559 becomes "55". The factor must not
    // be negative, since converting such a value to unsigned is undefined.
    return std::to_string(static_cast<unsigned>(factor * 100));
}
}  // namespace

std::string QVMemeProcessor::presentableMemeTopTextHeightFactor() const {
    return memePresentableFactor(memeTopTextHeightFactor());
}

std::string QVMemeProcessor::presentableMemeBottomTextHeightFactor() const {
    return memePresentableFactor(memeBottomTextHeightFactor());
}

// --- Placement

double QVMemeProcessor::heightForHeightFactor(double factor, double aspectRatio) const {
    const cv::Size2d size = output_->size();
    const double margin = kMarginFactor * std::min(size.width, size.height);
    // The factor is a share of the output height, capped so that the width fits between the
    // margins. For a 1000 x 800 output with a margin of 20 and an aspect ratio of 4, the cap is
    // 960 / 4 = 240: a factor of 0.1 gives 80, and 0.5 would give 400 but is cut to 240.
    return std::min((size.width - 2 * margin) / aspectRatio, factor * size.height);
}

pf::Rect QVMemeProcessor::renderQuadRectForHeightFactor(double factor, double aspectRatio) const {
    const cv::Size2d size = output_->size();
    const double margin = kMarginFactor * std::min(size.width, size.height);
    // Here the factor is a blend weight between the smallest and largest allowed heights, not a
    // share of the output. Between 80 and 240, a factor of 0.5 gives 160; with an aspect ratio of
    // 4 the width is 640 and, in an output 1000 wide, x is 180. The rectangle lies at the top
    // margin.
    const double height =
        std::min((size.width - 2 * margin) / aspectRatio,
                 convexCombinationBetweenValue(heightForHeightFactor(kMinimalHeightFactor, aspectRatio),
                                               heightForHeightFactor(kMaximalHeightFactor, aspectRatio), factor));
    const double width = aspectRatio * height;
    return pf::Rect::make((size.width - width) / 2, margin, width, height);
}

std::shared_ptr<MVQuad> QVMemeProcessor::renderQuadForMemeText(const std::shared_ptr<QVMemeText>& memeText) const {
    // Texts are matched by identity, not content, so a text must already sit in a provider when it
    // is placed; the provider setters store it first for this reason.
    const bool isTop = memeText && topTextProvider_ && memeText == topTextProvider_->memeText();
    const bool isBottom = memeText && bottomTextProvider_ && memeText == bottomTextProvider_->memeText();
    MVParameterAssert(isTop || isBottom,
                      "memeText && (memeText == self.topTextProvider.vgObject || memeText == "
                      "self.bottomTextProvider.vgObject)");
    if (isTop) return MVQuad::quadFromRect(renderQuadRectForHeightFactor(memeTopTextHeightFactor(), memeText->aspectRatio()));
    pf::Rect rect = renderQuadRectForHeightFactor(memeBottomTextHeightFactor(), memeText->aspectRatio());
    const double margin = kMarginFactor * std::min(output_->size().width, output_->size().height);
    // The shared calculation places the rectangle at the top, so the bottom caption is moved down:
    // 800 - 20 - 160 = 620 for an output 800 high.
    rect.origin.y = output_->size().height - margin - rect.size.height;
    return MVQuad::quadFromRect(rect);
}

void QVMemeProcessor::updateMemeText(const std::shared_ptr<QVMemeText>& memeText) {
    auto quad = renderQuadForMemeText(memeText);
    memeText->setQuad(quad);
    const std::size_t lines = QVVGText::numberOfLinesInString(memeText->lines()->attributedString().string());
    // Avoids dividing by zero lines and reading a missing quad; the stroke width then stays as it
    // was.
    if (lines == 0 || !quad) return;
    const pf::Point v0 = quad->v0(), v3 = quad->v3();
    // The length of the edge from v0 to v3 is the caption's height even if the quad is rotated. A
    // height of 160 over two lines gives a line height of 80, which sets the stroke width.
    const double height = std::hypot(v3.x - v0.x, v3.y - v0.y);
    memeText->setStrokeWidth(QVMemeText::strokeWidthForLineHeight(height / static_cast<double>(lines)));
}

pf::Size QVMemeProcessor::sizeOfRectangularQuad(const MVQuad& quad) {
    // Measures two adjacent edges, so the result is right for rectangles only, turned or not: an
    // edge of (3, 4) has length 5.
    const pf::Point v0 = quad.v0(), v1 = quad.v1(), v2 = quad.v2();
    return {std::hypot(v1.x - v0.x, v1.y - v0.y), std::hypot(v2.x - v1.x, v2.y - v1.y)};
}

pf::Size QVMemeProcessor::renderSizeFromQuadSize(pf::Size quadSize) const {
    // Only the aspect ratio of the given size matters, so a small and a large quad of the same
    // shape get the same render size.
    return renderQuadRectForHeightFactor(1, quadSize.width / quadSize.height).size;
}

cv::Size2d QVMemeProcessor::textureSizeForRenderSize(pf::Size& renderSize, int maxTextureSize) {
    // Zero or less means that no limit applies. The render size is changed in place when the
    // texture has to shrink, so callers must use it only after this call. With a margin factor of
    // 1.1 and a limit of 550, a 1000 x 250 render size wants 1100 x 275; the scale of 0.5 makes it
    // 500 x 125 in a 550 x 138 texture.
    const double limit = maxTextureSize > 0 ? maxTextureSize : 0;
    double width = kTextureMarginFactor * renderSize.width, height = kTextureMarginFactor * renderSize.height;
    if (limit > 0 && (std::ceil(width) > limit || std::ceil(height) > limit)) {
        // Down to the limit in proportion: the caption and its margin shrink together.
        const double scale = std::min(limit / width, limit / height);
        renderSize = {renderSize.width * scale, renderSize.height * scale};
        // Rounding could leave the scaled side a hair above the limit, hence the second cap.
        width = std::min(limit, width * scale);
        height = std::min(limit, height * scale);
    }
    // The small subtraction keeps a product such as 550.0000000001 from growing to 551, and each
    // side is at least one pixel.
    return {std::max(1.0, std::ceil(width - 1e-9)), std::max(1.0, std::ceil(height - 1e-9))};
}

// --- Screen resources

std::shared_ptr<MVTexture> QVMemeProcessor::textureForMemeText(const QVMemeText& memeText) const {
    MVParameterAssert(memeText.quad(), "memeText.quad");
    const pf::Size quadSize = sizeOfRectangularQuad(*memeText.quad());
    pf::Size renderSize = renderSizeFromQuadSize(quadSize);
    auto context = MVGLContext::currentContext();
    // May shrink renderSize, which is why the rectangle below is computed afterwards. Without a
    // current context the limit is 0, meaning none.
    const cv::Size2d textureSize = textureSizeForRenderSize(renderSize, context ? context->maxTextureSize() : 0);
    auto texture = MVTexture::byteRGBATextureWithSize(textureSize);
    // Fully transparent, so the margin around the caption does not cover the photo.
    texture->clearWithColor(MVVector4{0, 0, 0, 0});
    // Centres the caption within the margin. The last argument below is the ratio of render width
    // to quad width: 960 against 320 gives 3, whereas process() draws at 1.
    const pf::Rect rect = pf::Rect::make((textureSize.width - renderSize.width) / 2,
                                         (textureSize.height - renderSize.height) / 2, renderSize.width,
                                         renderSize.height);
    // The caption draws into the texture with its own object; its place on the photo stays.
    const_cast<QVMemeText&>(memeText).renderIntoTexture(*texture, MVQuad::quadFromRect(rect),
                                                        renderSize.width / quadSize.width);
    return texture;
}

std::shared_ptr<MVQuad> QVMemeProcessor::outputQuadForTextureOfMemeText(const QVMemeText& memeText,
                                                                       const MVTexture& texture) {
    if (!memeText.quad()) return nullptr;
    const pf::Size quadSize = sizeOfRectangularQuad(*memeText.quad());
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(quadSize.width > 0) || !(quadSize.height > 0)) return nullptr;
    // The render rectangle is the texture less its margin, with the caption's aspect ratio.
    const double rw = texture.size().width / kTextureMarginFactor;
    const double rh = texture.size().height / kTextureMarginFactor;
    // Sizes were rounded up to whole pixels, so the two ratios can differ slightly; the smaller
    // one is nearer the true scale. A 550 x 138 texture with a margin factor of 1.1 and a 200 x 50
    // quad gives 2.5 and about 2.51, so the quad drawn is 220 x 55.2, margin included, around the
    // caption's centre.
    const double renderScale = std::min(rw / quadSize.width, rh / quadSize.height);
    const double w = texture.size().width / renderScale, h = texture.size().height / renderScale;
    const pf::Point c = memeText.quad()->center();
    return MVQuad::quadFromRect(pf::Rect::make(c.x - w / 2, c.y - h / 2, w, h));
}

void QVMemeProcessor::setupForScreenProcessing() {
    // Existing textures are kept, so replacing one caption does not render the other again.
    if (topTextProvider_ && topTextProvider_->memeText() && topTextProvider_->memeText()->quad() && !topTextTexture_)
        topTextTexture_ = textureForMemeText(*topTextProvider_->memeText());
    if (bottomTextProvider_ && bottomTextProvider_->memeText() && bottomTextProvider_->memeText()->quad() &&
        !bottomTextTexture_)
        bottomTextTexture_ = textureForMemeText(*bottomTextProvider_->memeText());
    // Copy processors are created only when both textures exist; after installing just the first
    // caption the method stops here.
    if (!topTextTexture_ || !bottomTextTexture_) return;
    topTextCopyProcessor_ = std::make_shared<MVQuadCopyProcessor>(topTextTexture_, output_);
    bottomTextCopyProcessor_ = std::make_shared<MVQuadCopyProcessor>(bottomTextTexture_, output_);
    for (const auto& copy : {topTextCopyProcessor_, bottomTextCopyProcessor_})
        copy->quadDrawer()->setRenderState(MVRenderState::sourceOver());
}

// --- Processing

void QVMemeProcessor::process() {
    // Overwrites the whole output, so it must come before the captions. These are rendered from
    // the text objects at their own quads, not from the screen textures.
    input_->cloneTo(output_);
    for (const auto& provider : {topTextProvider_, bottomTextProvider_})
        if (provider && provider->memeText() && provider->memeText()->quad())
            provider->memeText()->renderIntoTexture(*output_, provider->memeText()->quad(), 1);
}

void QVMemeProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    inputCopyProcessor_->processToFramebufferWithSize(size, outputRect);
    // Holds pointers to the members, which avoids copying the shared pointers; a slot may still be
    // empty and is tested before use.
    const std::pair<const std::shared_ptr<MVQuadCopyProcessor>*, const std::shared_ptr<QVMemeTextProvider>*> captions[] = {
        {&topTextCopyProcessor_, &topTextProvider_}, {&bottomTextCopyProcessor_, &bottomTextProvider_}};
    // Recomputed for every frame because the height factor setters change a text's quad without
    // telling its copy processor.
    for (const auto& [copy, provider] : captions)
        if (*copy && *provider && (*provider)->memeText())
            (*copy)->setOutputQuad(outputQuadForTextureOfMemeText(*(*provider)->memeText(), *(*copy)->inputTexture()));
    // Premultiplied caption pixels over the photo; the context's state comes back afterwards.
    MVRenderState::sourceOver().executeInScope([&] {
        // Top is drawn before Bottom, so Bottom covers it where the two overlap.
        for (const auto& [copy, provider] : captions)
            if (*copy) (*copy)->processToFramebufferWithSize(size, outputRect);
    });
}

void QVMemeProcessor::describe(pf::ClassDescription<QVMemeProcessor>& d) {
    using P = QVMemeProcessor;
    d.property("presentableMemeTopTextHeightFactor", &P::presentableMemeTopTextHeightFactor)
        .property("presentableMemeBottomTextHeightFactor", &P::presentableMemeBottomTextHeightFactor);
}
