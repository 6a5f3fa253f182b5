/*
 * Adds an icon above the title and marks a highlighted cell in one of two ways: by switching to a
 * highlighted icon, or, where there is none, by showing a coloured bar near the bottom. Binding
 * sets the normal icon first, then the highlighted one, then the colours that depend on it.
 * updateHighlighting brings icon, title and bar into line with the cell's state.
 */
#include "app/toolbars/cells/QVOptionCell.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/icons/QVFeatureIconsLoader.h"
#include "app/icons/QVItemPictures.h"
#include "app/icons/QVPaintCodeLoader.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVOptionCell::QVOptionCell(const pf::Rect& frame) : QVNamedItemCell(frame), highlightedTitleColor_(qv_activeColor()) {
    iconLoader_ = pf::Injector::defaultInjector()->get<QVFeatureIconsLoader>();
    setupImageView();
    setupHighlightingView();
}

void QVOptionCell::setupImageView() {
    if (imageView_) return;
    imageView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    imageView_->setClipsToBounds(true);
    containerView()->addSubview(imageView_);
    pf::Status s = imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (s)
        s = pf::LayoutConstraint::activate({
            imageView_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor()),
            imageView_->bottomAnchor().constraintEqualTo(containerView()->centerYAnchor(), imageOffset()),
        });
    if (!s) MVLogError("Option cell layout: %s", s.error().description().c_str());
}

double QVOptionCell::imageOffset() {
    static const pf::Dictionary table =
        qv_heightTable({{480, pf::Value(7.0)}, {568, pf::Value(7.0)}, {667, pf::Value(8.0)}, {736, pf::Value(9.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

void QVOptionCell::setupHighlightingView() {
    highlightingView_ = pf::View::make(pf::Rect::zero());
    highlightingView_->setHidden(true);
    containerView()->addSubview(highlightingView_);
    pf::Status s = highlightingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The bar is sized and placed against the cell itself rather than the container; the negated
    // inset lifts it above the bottom edge.
    if (s)
        s = pf::LayoutConstraint::activate({
            highlightingView_->widthAnchor().constraintEqualTo(widthAnchor()),
            highlightingView_->heightAnchor().constraintEqualToConstant(kHighlightingViewHeight),
            highlightingView_->bottomAnchor().constraintEqualTo(bottomAnchor(), -kHighlightingViewBottomInset),
            highlightingView_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        });
    if (!s) MVLogError("Option cell layout: %s", s.error().description().c_str());
}

void QVOptionCell::setImageName(std::optional<std::string> name) {
    imageName_ = std::move(name);
    // Without a name the image shown so far stays; setFeatureItem deals with that case by calling
    // showPictureOfItem.
    if (imageName_ && iconLoader_) imageView_->setImage(iconLoader_->iconNamed(*imageName_, false));
}

void QVOptionCell::setHighlightedImageName(std::optional<std::string> name) {
    // The highlighted state is dropped while the images are exchanged, and updateHighlighting
    // restores it at the end if it still applies.
    imageView_->setHighlighted(false);
    highlightedImageName_ = std::move(name);
    std::shared_ptr<pf::Image> highlighted;
    if (iconLoader_) {
        const QVFeatureItemPtr& item = featureItem();
        if (highlightedImageName_)
            highlighted = iconLoader_->iconNamed(*highlightedImageName_, true);
        else if (item && item->tintImages() && imageName_)
            highlighted = iconLoader_->iconNamed(*imageName_, true);
    }
    imageView_->setHighlightedImage(std::move(highlighted));
    updateHighlighting();
}

void QVOptionCell::showPictureOfItem(const QVFeatureItemPtr& item) {
    std::shared_ptr<pf::Image> picture;
    if (item && iconLoader_) picture = QVItemPictures::pictureForItem(*item, iconLoader_->paintCodeLoader()->size());
    // Also assigns null when there is no item or loader, which removes the previous picture.
    imageView_->setImage(std::move(picture));
}

void QVOptionCell::setFeatureItem(const QVFeatureItemPtr& item) {
    QVNamedItemCell::setFeatureItem(item);
    setImageName(item ? item->imageName() : std::nullopt);
    // An item without an icon shows what it gives, drawn from its value (and a reused cell never
    // keeps the icon of the item it showed before).
    if (!item || !item->imageName()) showPictureOfItem(item);
    setHighlightedImageName(item ? item->highlightedImageName() : std::nullopt);
    auto feature = item ? item->feature() : nullptr;
    const auto category = qv_colorForCategory(feature ? feature->featureCategory() : std::nullopt);
    highlightingView_->setBackgroundColor(category ? *category : pf::Color::clear());
    // The title takes the category colour only beside a highlighted icon. Otherwise the bar
    // carries that colour and the title uses the active one.
    highlightedTitleColor_ =
        imageView_->highlightedImage() ? (category ? *category : qv_activeColor()) : qv_activeColor();
    // setHighlightedImageName has already updated the highlight, but with the previous item's
    // title colour, so it is done again.
    updateHighlighting();
}

void QVOptionCell::updateHighlighting() {
    QVNamedItemCell::updateHighlighting();
    const bool highlight = shouldHighlightCell();
    // The label has no highlighted state of its own: the highlighted colour replaces the one the
    // named cell chose.
    if (highlight) titleLabel()->setTextColor(highlightedTitleColor_);
    imageView_->setHighlighted(highlight);
    // A highlighted icon keeps the bar hidden even while the cell is highlighted, so the two marks
    // never appear together.
    highlightingView_->setHidden(imageView_->highlightedImage() ? true : !highlight);
}
