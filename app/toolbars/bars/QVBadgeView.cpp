/*
 * Shows a count as a label over an image drawn at run time from a ring colour and a fill colour.
 * Setting the background colours together renders a square image for each look; these are reused
 * when the width fits, and their absence means there is nothing to show yet. A change of look or a
 * layout pass picks the image again and draws a wider or narrower badge afresh at its real width.
 * The count itself sets only text and visibility. The subviews must exist before the count, the
 * look or the combined colours are set, which the factory method ensures.
 */
#include "app/toolbars/bars/QVBadgeView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVFonts.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Screen.h"

QVBadgeView::QVBadgeView(const pf::Rect& frame) : pf::View(frame) {}

std::shared_ptr<QVBadgeView> QVBadgeView::make(const pf::Rect& frame) {
    auto badge = std::make_shared<QVBadgeView>(frame);
    badge->setUp();
    return badge;
}

void QVBadgeView::setUp() {
    backgroundView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    addSubview(backgroundView_);
    badgeCountLabel_ = std::make_shared<pf::Label>(pf::Rect::zero());
    badgeCountLabel_->setBackgroundColor(pf::Color::clear());
    badgeCountLabel_->setTextAlignment(pf::TextAlignment::Center);
    badgeCountLabel_->setFont(qv_badgeCountFont());
    // Added after the background view so that the digits lie on top of the badge image.
    addSubview(badgeCountLabel_);

    // The label sits in the middle; the badge image is centred on it, 11 points wider than the
    // text and as high as the image itself.
    for (pf::View* v : {static_cast<pf::View*>(backgroundView_.get()), static_cast<pf::View*>(badgeCountLabel_.get())})
        if (pf::Status s = v->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
            MVLogError("Badge layout: %s", s.error().description().c_str());
    // A label 19 points wide, for example, gives a badge 19 + 11 = 30 wide and 22 high. These
    // constraints give the enclosing view no size of its own, so whoever places it has to supply
    // one.
    pf::Status layout = pf::LayoutConstraint::activate({
        badgeCountLabel_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        badgeCountLabel_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        backgroundView_->centerXAnchor().constraintEqualTo(badgeCountLabel_->centerXAnchor()),
        backgroundView_->centerYAnchor().constraintEqualTo(badgeCountLabel_->centerYAnchor()),
        backgroundView_->widthAnchor().constraintEqualTo(badgeCountLabel_->widthAnchor(), kCapInset),
        backgroundView_->heightAnchor().constraintEqualToConstant(kBadgeSide),
    });
    if (!layout) MVLogError("Badge layout: %s", layout.error().description().c_str());
    // Brings text and visibility in line with the initial count, so a new badge starts hidden.
    setBadgeCount(0);
}

void QVBadgeView::setBadgeCount(std::uint64_t count) {
    badgeCount_ = count;
    // New text can change the badge's width, but the image is not redrawn here; layoutSubviews
    // does that once the new width is known.
    badgeCountLabel_->setText(std::to_string(count));
    updateContentVisibility();
}

void QVBadgeView::updateContentVisibility() {
    const bool hidden = badgeCount_ == 0;
    badgeCountLabel_->setHidden(hidden);
    backgroundView_->setHidden(hidden);
}

void QVBadgeView::setHighlighted(bool highlighted) {
    // Stored first, because both calls below choose their image or colour by this flag.
    highlighted_ = highlighted;
    showImageOfLook();
    updateBadgeCountLabelTextColor();
}

void QVBadgeView::updateBadgeCountLabelTextColor() {
    const auto& color = highlighted_ ? highlightedTextColor_ : textColor_;
    // An unset colour leaves the label with the colour it had, even if that belongs to the other
    // look.
    if (color) badgeCountLabel_->setTextColor(*color);
}

void QVBadgeView::setTextColor(const pf::Color& textColor, const pf::Color& highlightedTextColor) {
    textColor_ = textColor;
    highlightedTextColor_ = highlightedTextColor;
    updateBadgeCountLabelTextColor();
}

void QVBadgeView::setBackgroundColors(const pf::Color& backgroundColor, const pf::Color& highlightedBackgroundColor,
                                      const pf::Color& backgroundStrokeColor,
                                      const pf::Color& highlightedBackgroundStrokeColor) {
    backgroundColor_ = backgroundColor;
    highlightedBackgroundColor_ = highlightedBackgroundColor;
    strokeColor_ = backgroundStrokeColor;
    highlightedStrokeColor_ = highlightedBackgroundStrokeColor;
    // Runs after all four colours are stored, since it draws both looks at once.
    setupBackgroundViewImages();
}

void QVBadgeView::setupBackgroundViewImages() {
    const pf::Rect rect = pf::Rect::make(0, 0, kBadgeSide, kBadgeSide);
    normalImage_ = backgroundImageWithRect(rect, false);
    highlightedImage_ = backgroundImageWithRect(rect, true);
    showImageOfLook();
}

void QVBadgeView::layoutSubviews() {
    pf::View::layoutSubviews();
    // Follows the base layout, because the choice of image depends on the background view's
    // current width.
    showImageOfLook();
}

const std::shared_ptr<pf::Image>& QVBadgeView::currentBackgroundImage() const {
    return highlighted_ ? highlightedImage_ : normalImage_;
}

void QVBadgeView::showImageOfLook() {
    // The image view scales its image to its bounds; the disc's caps stay round because the badge
    // is drawn again at the width it is shown at.
    const std::shared_ptr<pf::Image>& image = currentBackgroundImage();
    if (!image) return;
    const pf::Size shown = backgroundView_->bounds().size;
    // A width of 4 or less, such as zero before layout, cannot hold the ring on both sides and
    // would trip the assertion in backgroundImageWithRect, so the stored square image is used. A
    // width of 22 uses it too, while 30 is drawn anew on each call and not kept.
    if (shown.width > 2 * kBackgroundStrokeWidth && shown.width != image->size().width)
        backgroundView_->setImage(backgroundImageWithRect(pf::Rect::make(0, 0, shown.width, kBadgeSide), highlighted_));
    else
        backgroundView_->setImage(image);
}

std::shared_ptr<pf::Image> QVBadgeView::backgroundImageWithRect(const pf::Rect& rect, bool highlighted) const {
    MVParameterAssert(rect.size.width > kBackgroundStrokeWidth * 2,
                      "Inner background rect width must be of positive size");
    MVParameterAssert(rect.size.height > kBackgroundStrokeWidth * 2,
                      "Inner background rect height must be of positive size");
    const double scale = pf::Screen::mainScreen()->scale();
    // Pixel sizes are rounded up so that a fractional edge is not cut off: 22.3 points at scale 2
    // are 44.6 pixels and become 45.
    auto context =
        pf::BitmapContext::make(static_cast<int>(std::ceil(rect.size.width * scale)),
                                static_cast<int>(std::ceil(rect.size.height * scale)), pf::BitmapFormat::RGBA8);
    if (!context) return nullptr;
    pf::BitmapContext& c = **context;
    // From here on coordinates are in points.
    c.scaleCTM(scale, scale);
    // Corner radius half the width in both directions: a disc for the square badge. The smaller
    // of the half width and half height is used so that a wide badge keeps round caps.
    const double radius = std::min(rect.size.width, rect.size.height) / 2;
    const auto& ring = highlighted ? highlightedStrokeColor_ : strokeColor_;
    const auto& fill = highlighted ? highlightedBackgroundColor_ : backgroundColor_;
    if (ring) c.setFillColor(*ring);
    c.fillPath(pf::Path::withRoundedRect(rect, radius, radius));
    // Painted over the ring shape, leaving a border 2 points wide. Without a fill colour the
    // context keeps the ring's, and the badge comes out in one colour.
    if (fill) c.setFillColor(*fill);
    const pf::Rect inner =
        pf::Rect::make(rect.origin.x + kBackgroundStrokeWidth, rect.origin.y + kBackgroundStrokeWidth,
                       rect.size.width - 2 * kBackgroundStrokeWidth, rect.size.height - 2 * kBackgroundStrokeWidth);
    // The radius shrinks with the inset so that the ring keeps an even width around the caps: a 30
    // by 22 badge has outer radius 11, and its inner shape is 26 by 18 with radius 9.
    c.fillPath(pf::Path::withRoundedRect(inner, radius - kBackgroundStrokeWidth, radius - kBackgroundStrokeWidth));
    c.flush();
    auto unscaled = c.makeImage();
    // Attaching the scale turns the image's size back into points, which the width comparison in
    // showImageOfLook relies on. If this fails, the image without the scale is returned.
    auto image = pf::Image::withMat(unscaled->mat(), scale);
    return image ? *image : unscaled;
}
