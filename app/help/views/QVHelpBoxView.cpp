/*
 * Builds a box of two stacked areas by constraints and keeps its title styled for the screen's
 * size. `make` creates the view and then its subviews through `setup`, so a box has to come from
 * `make` before its title or content is used. `setTitle` rebuilds the attributed text, and each
 * layout pass refits the label to the box's width.
 */
#include "app/help/views/QVHelpBoxView.h"

#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"

std::shared_ptr<QVHelpBoxView> QVHelpBoxView::make(const pf::Rect& frame) {
    auto box = std::make_shared<QVHelpBoxView>(frame);
    box->setup();
    return box;
}

void QVHelpBoxView::setup() {
    setBackgroundColor(qv_backgroundColor());
    contentView_ = QVTransparentView::make();
    titleView_ = QVTransparentView::make();
    titleLabel_ = pf::Label::make();
    // Zero sets no limit on the number of lines, so a long title can wrap.
    titleLabel_->setNumberOfLines(0);
    addSubview(contentView_);
    addSubview(titleView_);
    titleView_->addSubview(titleLabel_);
    // Constraints alone place these views; frames translated from autoresizing masks would
    // conflict with them.
    for (pf::View* view : {static_cast<pf::View*>(contentView_.get()), static_cast<pf::View*>(titleView_.get()),
                           static_cast<pf::View*>(titleLabel_.get())})
        (void)view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // In a box 260 wide and 260 high the content is 260 × 10 / 13 = 200 high, which leaves a band
    // of 60 above it.
    pf::View& content = *contentView_;
    pf::View& band = *titleView_;
    pf::View& label = *titleLabel_;
    (void)pf::LayoutConstraint::activate({
        content.widthAnchor().constraintEqualTo(widthAnchor()),
        content.centerXAnchor().constraintEqualTo(centerXAnchor()),
        content.heightAnchor().constraintEqualTo(content.widthAnchor(), kContentAspectRatio, 0),
        content.bottomAnchor().constraintEqualTo(bottomAnchor()),
        band.widthAnchor().constraintEqualTo(widthAnchor()),
        band.centerXAnchor().constraintEqualTo(centerXAnchor()),
        band.topAnchor().constraintEqualTo(topAnchor()),
        band.bottomAnchor().constraintEqualTo(content.topAnchor()),
        label.centerYAnchor().constraintEqualTo(band.centerYAnchor()),
        label.leftAnchor().constraintEqualTo(band.leftAnchor(), titleMargin()),
    });
    setTitle(std::nullopt);
}

double QVHelpBoxView::titleMargin() {
    // The table is built once, while the screen is consulted on every call.
    static const pf::Dictionary table = qv_heightTable({{736, 15.0}, {1024, 20.0}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

double QVHelpBoxView::titleLineSpacing() {
    static const pf::Dictionary table = qv_heightTable({{736, 0.0}, {1024, 3.0}, {1366, 7.0}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

pf::ParagraphStyle QVHelpBoxView::titleParagraphStyle() const {
    pf::ParagraphStyle style;
    style.alignment = pf::TextAlignment::Natural;
    style.lineSpacing = titleLineSpacing();
    return style;
}

pf::TextAttributes QVHelpBoxView::titleTextAttributes() const {
    pf::TextAttributes attributes;
    attributes.font = qv_helpContentTitleFont();
    attributes.color = qv_inactiveColor();
    attributes.paragraphStyle = titleParagraphStyle();
    return attributes;
}

void QVHelpBoxView::setTitle(std::optional<std::string> title) {
    // The optional is kept as given, so `title()` still tells no title from an empty one although
    // the label shows the same for both.
    title_ = std::move(title);
    titleLabel_->setAttributedText(pf::AttributedString(title_.value_or(""), titleTextAttributes()));
}

void QVHelpBoxView::layoutSubviews() {
    // The label wraps within the band's width, known only once the box is laid out; then the label
    // is placed again for its new height.
    QVView::layoutSubviews();
    // A margin comes off on both sides: at 15 points a box 260 wide wraps its title at 230.
    titleLabel_->setPreferredMaxLayoutWidth(bounds().width() - 2 * titleMargin());
    QVView::layoutSubviews();
}
