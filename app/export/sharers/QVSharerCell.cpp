/*
 * Builds one sharer cell in code: an icon hung from the container's vertical centre and a label
 * placed from the icon's bottom edge. The constructor makes both views, so the setters use them
 * without null checks. The icon is held as two images tinted in advance, and the highlight state
 * picks the image and the text colour together. The label's font is worked out during layout,
 * which is why a new name asks for a layout pass.
 */
#include "app/export/sharers/QVSharerCell.h"

#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/views/QVTextFitting.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace {

// Each metric is a pair of values, for screen heights 736 and 1024; qv_floatForHeight picks the
// result for the main screen. The label's font size, for example, is listed as 12 at 736 and 14 at
// 1024.
double sharerCellMetric(double at736, double at1024) {
    return qv_floatForHeight(*pf::Screen::mainScreen(),
                             qv_heightTable({{736, pf::Value(at736)}, {1024, pf::Value(at1024)}}));
}

}  // namespace

QVSharerCell::QVSharerCell(const pf::Rect& frame) : QVCell(frame) {
    setup();
}

// Added to the container's centre line, so a value of 5 puts the icon's bottom edge 5 below the
// middle.
double QVSharerCell::iconVerticalOffset() {
    return sharerCellMetric(5, 3);
}

double QVSharerCell::labelVerticalOffset() {
    return sharerCellMetric(17, 21);
}

double QVSharerCell::labelFontSize() {
    return sharerCellMetric(12, 14);
}

pf::Color QVSharerCell::sharerColor() {
    return qv_inactiveColor();
}

pf::Color QVSharerCell::highlightedSharerColor() {
    // When the category has no colour the inactive one stands in, and a pressed cell then looks
    // the same as an unpressed one.
    return qv_colorForCategory(QVCategory(QVCategoryMain)).value_or(qv_inactiveColor());
}

void QVSharerCell::setup() {
    // The icon view must exist before the label is set up, because the label's constraints are
    // tied to it.
    setupIconView();
    setupNameLabel();
    setEnabled(true);
}

void QVSharerCell::setupIconView() {
    sharerIconView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    sharerIconView_->setContentMode(pf::ContentMode::ScaleAspectFill);
    sharerIconView_->setClipsToBounds(true);
    containerView()->addSubview(sharerIconView_);
    pf::Status s = sharerIconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Either step can fail; both leave their error in the same status, so the single log line
    // below covers them and the cell goes on without these constraints.
    if (s)
        s = pf::LayoutConstraint::activate({
            sharerIconView_->bottomAnchor().constraintEqualTo(containerView()->centerYAnchor(), iconVerticalOffset()),
            sharerIconView_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor()),
        });
    if (!s) MVLogError("Sharer cell layout: %s", s.error().description().c_str());
}

void QVSharerCell::setupNameLabel() {
    sharerNameLabel_ = pf::Label::make(pf::Rect::zero());
    sharerNameLabel_->setFont(qv_lightFontWithSize(labelFontSize()));
    sharerNameLabel_->setTextAlignment(pf::TextAlignment::Center);
    sharerNameLabel_->setTextColor(sharerColor());
    sharerNameLabel_->setNumberOfLines(kNameLines);
    containerView()->addSubview(sharerNameLabel_);
    // The first line ends the offset below the icon, where a name of one line always stood; a
    // second goes under it.
    auto oneLine = pf::Label::make(pf::Rect::zero());
    oneLine->setFont(sharerNameLabel_->font());
    oneLine->setText("Ag");
    // The huge size keeps the sample on one line. With a line height of 15 and an offset of 17,
    // the label's top sits 2 below the icon: the first line ends at 17 and a second one runs from
    // 17 to 32.
    const double lineHeight = oneLine->sizeThatFits({1e6, 1e6}).height;
    pf::Status s = sharerNameLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (s)
        s = pf::LayoutConstraint::activate({
            sharerNameLabel_->topAnchor().constraintEqualTo(sharerIconView_->bottomAnchor(),
                                                            labelVerticalOffset() - lineHeight),
            sharerNameLabel_->centerXAnchor().constraintEqualTo(sharerIconView_->centerXAnchor()),
        });
    if (!s) MVLogError("Sharer cell layout: %s", s.error().description().c_str());
}

void QVSharerCell::setSharerName(const std::string& name) {
    sharerName_ = name;
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    // Without an injector or its tables the key itself is shown, so the label still has a text.
    sharerNameLabel_->setText(tables ? (*tables->menusTable())[name] : name);
    setNeedsLayout();
}

void QVSharerCell::layoutSubviews() {
    QVCell::layoutSubviews();
    const double width = bounds().width() - 2 * kNameInset;
    // Bounds of width 4 or less leave no room between the insets, so the font stays as it was. The
    // negated test also stops a width that is not a number.
    if (!(width > 0)) return;
    sharerNameLabel_->setPreferredMaxLayoutWidth(width);
    // Fitting starts from the full size, not from the label's current font. Otherwise repeated
    // layouts could shrink the name again and again, and a shorter name could not grow back.
    const pf::Font font = qv_lightFontWithSize(labelFontSize());
    sharerNameLabel_->setFont(
        qv_fontFittingText(sharerNameLabel_->text(), font, {width, 0}, kNameLines, kNameMinimumScale));
}

void QVSharerCell::setSharerIcon(const std::shared_ptr<pf::Image>& icon) {
    // A null icon clears both copies. The colours are baked in here, so a different tint needs the
    // icon to be set again.
    highlightedSharerIcon_ = icon ? qv_colorizeWithColor(*icon, highlightedSharerColor()) : nullptr;
    sharerIcon_ = icon ? qv_colorizeWithColor(*icon, sharerColor()) : nullptr;
    updateSelectionViewDisplay();
}

void QVSharerCell::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Fading the container dims icon and label together, since both are its subviews.
    containerView()->setAlpha(enabled ? 1.0 : 0.4);
}

void QVSharerCell::setHighlighted(bool highlighted) {
    if (!enabled_) return;
    // The base call comes first because the refresh reads isHighlighted() and not the argument.
    QVCell::setHighlighted(highlighted);
    updateSelectionViewDisplay();
}

void QVSharerCell::updateSelectionViewDisplay() {
    const bool highlighted = isHighlighted();
    sharerIconView_->setImage(highlighted ? highlightedSharerIcon_ : sharerIcon_);
    sharerNameLabel_->setTextColor(highlighted ? highlightedSharerColor() : sharerColor());
}
