/*
 * Writes an item's title under the middle of the cell and fits it to the width available. Binding
 * sets the text and colour, while wrapping and font size are settled in layoutSubviews, when the
 * cell's width is known. The colour is recomputed by updateTitleColor on each highlight update,
 * which subclasses can extend.
 */
#include "app/toolbars/cells/QVNamedItemCell.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/views/QVTextFitting.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVNamedItemCell::QVNamedItemCell(const pf::Rect& frame) : QVItemCell(frame) {
    setupTitleLabel();
}

void QVNamedItemCell::setupTitleLabel() {
    if (titleLabel_) return;
    titleLabel_ = pf::Label::make(pf::Rect::zero());
    titleLabel_->setFont(qv_itemTitleFont());
    titleLabel_->setTextColor(qv_inactiveColor());
    containerView()->addSubview(titleLabel_);
    pf::Status s = titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (s)
        s = pf::LayoutConstraint::activate({
            titleLabel_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor()),
            titleLabel_->topAnchor().constraintEqualTo(containerView()->centerYAnchor(), titleLabelOffset()),
        });
    if (!s) MVLogError("Named item cell layout: %s", s.error().description().c_str());
}

double QVNamedItemCell::titleLabelOffset() {
    // The table is built once, on the first call, while the screen is read every time. Its entry
    // for 667 places the title's top 13 below the centre.
    static const pf::Dictionary table = qv_heightTable(
        {{480, pf::Value(12.0)}, {568, pf::Value(12.0)}, {667, pf::Value(13.0)}, {736, pf::Value(15.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

void QVNamedItemCell::prepareForReuse() {
    QVItemCell::prepareForReuse();
    titleLabel_->setText({});
}

void QVNamedItemCell::setFeatureItem(const QVFeatureItemPtr& item) {
    QVItemCell::setFeatureItem(item);
    titleLabel_->setText(item ? item->localizedTitle() : std::string());
    // Needed even if the selection has not changed, as the new item's feature may belong to
    // another category.
    updateHighlighting();
}

void QVNamedItemCell::layoutSubviews() {
    QVItemCell::layoutSubviews();
    // Two words that do not fit side by side go on two lines, centred under each other.
    const double width = bounds().width() - 2 * kTitleInset;
    // A cell 60 wide leaves 56 for the title. At a width of 4 or less, as with the default zero
    // frame, nothing is left and the label keeps its settings.
    if (!(width > 0)) return;
    titleLabel_->setNumberOfLines(kTitleLines);
    titleLabel_->setTextAlignment(pf::TextAlignment::Center);
    titleLabel_->setPreferredMaxLayoutWidth(width);
    // Each pass starts from the full title font, not from the label's current one, so repeated
    // layouts do not shrink the text further and a wider cell lets it grow back.
    const pf::Font font = qv_itemTitleFont();
    pf::Font fitted = qv_fontFittingText(titleLabel_->text(), font, {width, 0}, kTitleLines, kTitleMinimumScale);
    // A result at the lower limit suggests that the title may still not fit. With a 10 point title
    // font the first limit is 7; a result of 7 leads to a second try that may go down to 5. The
    // tiny tolerance absorbs rounding in the product.
    if (fitted.pointSize() <= font.pointSize() * kTitleMinimumScale + 1e-9)
        fitted = qv_fontFittingText(titleLabel_->text(), font, {width, 0}, kTitleLines, kLongWordMinimumScale);
    titleLabel_->setFont(fitted);
}

void QVNamedItemCell::updateTitleColor() {
    std::optional<pf::Color> color;
    if (shouldHighlightCell() && featureItem()) {
        auto feature = featureItem()->feature();
        color = qv_colorForCategory(feature ? feature->featureCategory() : std::nullopt);
    }
    titleLabel_->setTextColor(color ? *color : qv_inactiveColor());
}

void QVNamedItemCell::updateHighlighting() {
    QVItemCell::updateHighlighting();
    updateTitleColor();
}
