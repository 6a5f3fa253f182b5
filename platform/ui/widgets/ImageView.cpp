/*
 * Picks which image to show, tints it if asked, and hands it to the layer with its scale and
 * stretchable centre. Changes of image, highlight or tint all go through updateShownImage, which
 * touches the layer only when the resulting image differs from the last. Cap insets are in the
 * image's points and become fractions of its size, so the centre is worked out again whenever the
 * shown image changes.
 */
#include "platform/ui/widgets/ImageView.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <utility>

namespace pf {

std::shared_ptr<ImageView> ImageView::make(std::shared_ptr<Image> image) {
    auto view = std::make_shared<ImageView>(image ? Rect{{0, 0}, image->size()} : Rect::zero());
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    if (image == image_) return;
    image_ = std::move(image);
    updateShownImage();
    logLayoutFailure(invalidateIntrinsicContentSize(), "an image view's image changed");
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> image) {
    if (image == highlightedImage_) return;
    highlightedImage_ = std::move(image);
    updateShownImage();
}

void ImageView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    updateShownImage();
}

void ImageView::setTintColor(std::optional<Color> color) {
    if (color == tint_) return;
    tint_ = color;
    // The cached copy is matched by its source image alone, so a new colour must drop it or the
    // old tint would stay.
    tinted_.reset();
    tintSource_.reset();
    updateShownImage();
}

void ImageView::setCapInsets(const EdgeInsets& insets) {
    // Negative, infinite and NaN insets become 0, so the divisions and comparisons that follow get
    // finite numbers.
    const auto usable = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    const EdgeInsets clean{usable(insets.top), usable(insets.left), usable(insets.bottom), usable(insets.right)};
    if (clean == capInsets_) return;
    capInsets_ = clean;
    updateContentsCenter();
}

void ImageView::updateContentsCenter() {
    // The whole image as centre means that all of it stretches; this stays when there is no image,
    // no caps or an empty size.
    Rect center = Rect::make(0, 0, 1, 1);
    if (shown_ && capInsets_ != EdgeInsets::zero()) {
        const Size size = shown_->size();
        if (size.width > 0 && size.height > 0) {
            // Caps that together are longer than the image shrink together, keeping their
            // proportions, as the renderer shrinks caps longer than the view.
            const auto shares = [](double before, double after, double length) {
                // On a length of 100, caps of 20 and 20 give 0.2 and 0.2, leaving 0.6 to stretch.
                // Caps of 30 and 90 make f 100 / 120, giving 0.25 and 0.75 and no centre. The min
                // calls keep rounding from making the centre negative.
                const double f = before + after > length ? length / (before + after) : 1.0;
                const double first = std::min(before * f / length, 1.0);
                return std::pair{first, std::min(after * f / length, 1.0 - first)};
            };
            const auto [left, right] = shares(capInsets_.left, capInsets_.right, size.width);
            const auto [top, bottom] = shares(capInsets_.top, capInsets_.bottom, size.height);
            center = Rect::make(left, top, 1 - left - right, 1 - top - bottom);
        }
    }
    layer()->setContentsCenter(center);
}

namespace {

// The image's alpha (or grey level) filled with the colour, as straight RGBA.
std::shared_ptr<Image> tintedImage(const Image& source, const Color& tint) {
    const cv::Mat& m = source.mat();
    cv::Mat alpha;
    if (m.channels() == 4)
        cv::extractChannel(m, alpha, 3);
    else
        alpha = m;
    cv::Mat scaledAlpha;
    // Scales coverage by the tint's own opacity: 200 under a tint of alpha 0.5 becomes 100. The
    // result goes to a separate matrix, so the source's pixels are not changed.
    alpha.convertTo(scaledAlpha, CV_8U, std::clamp(tint.alpha, 0.0, 1.0));
    const auto channel = [](double c) { return cv::saturate_cast<uchar>(255 * c); };
    cv::Mat colour(m.size(), CV_8UC3, cv::Scalar(channel(tint.red), channel(tint.green), channel(tint.blue)));
    cv::Mat rgba;
    cv::Mat parts[] = {colour, scaledAlpha};
    // Pairs of source and destination channels, with the sources numbered across both matrices: 0
    // to 2 are the colour, 3 is the alpha.
    int from[] = {0, 0, 1, 1, 2, 2, 3, 3};
    rgba.create(m.size(), CV_8UC4);
    cv::mixChannels(parts, 2, &rgba, 1, from, 4);
    auto made = Image::withMat(rgba, source.scale(), source.orientation());
    return made ? *made : nullptr;
}

}  // namespace

void ImageView::updateShownImage() {
    std::shared_ptr<Image> shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (shown && tint_) {
        // Reuses the tinted copy while the source is the same. A failed tint leaves tinted_ null,
        // so the plain image shows and the next update tries again.
        if (tintSource_ != shown || !tinted_) {
            tintSource_ = shown;
            tinted_ = tintedImage(*shown, *tint_);
        }
        if (tinted_) shown = tinted_;
    }
    if (shown == shown_) return;
    shown_ = std::move(shown);
    if (shown_) layer()->setContentsScale(shown_->scale());
    layer()->setContents(shown_);
    updateContentsCenter();
}

Size ImageView::sizeThatFits(Size) const {
    // Measures the normal image even while the highlighted one shows, so highlighting does not
    // change the layout.
    return image_ ? image_->size() : Size{0, 0};
}

Size ImageView::intrinsicContentSize() const {
    if (!image_) return {NoIntrinsicMetric, NoIntrinsicMetric};
    return image_->size();
}

}  // namespace pf
