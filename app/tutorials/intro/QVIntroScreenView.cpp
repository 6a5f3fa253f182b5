/*
 * Lays out one page from a style: media on top, title and body below. The subviews are built once;
 * after that a new style changes the fonts, rebuilds the body text and replaces the whole set of
 * constraints. Body text depends on both the text and the style, so both setters end in the same
 * update. Layout then feeds the text area's width back to the body label, which may take a second
 * pass.
 */
#include "app/tutorials/intro/QVIntroScreenView.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<QVIntroScreenView> QVIntroScreenView::make(const pf::Rect& frame,
                                                           std::shared_ptr<QVIntroScreenViewStyleModel> style) {
    return std::make_shared<QVIntroScreenView>(frame, std::move(style));
}

// setup() has to come first, because setStyle() writes to the labels and constrains the views it
// creates. No style is held yet, so the first one is applied without a comparison.
QVIntroScreenView::QVIntroScreenView(const pf::Rect& frame, std::shared_ptr<QVIntroScreenViewStyleModel> style)
    : pf::View(frame) {
    setup();
    setStyle(style);
}

void QVIntroScreenView::setup() {
    contentContainerView_ = pf::View::make();
    textContainerView_ = pf::View::make();
    titleLabel_ = pf::Label::make();
    titleLabel_->setTextColor(qv_activeColor());
    titleLabel_->setNumberOfLines(1);
    bodyLabel_ = pf::Label::make();
    bodyLabel_->setNumberOfLines(0);
    contentView_ = pf::View::make();
    addSubview(contentContainerView_);
    addSubview(textContainerView_);
    textContainerView_->addSubview(titleLabel_);
    textContainerView_->addSubview(bodyLabel_);
    contentContainerView_->addSubview(contentView_);
    // Constraints derived from the views' frames would compete with the ones made in
    // remakeConstraints(). The page itself is left out: placing it is up to its owner.
    for (const auto& view : std::initializer_list<std::shared_ptr<pf::View>>{
             contentContainerView_, textContainerView_, titleLabel_, bodyLabel_, contentView_})
        static_cast<void>(view->setTranslatesAutoresizingMaskIntoConstraints(false));
}

void QVIntroScreenView::setStyle(const std::shared_ptr<QVIntroScreenViewStyleModel>& style) {
    MVParameterAssert(style != nullptr, "style");
    // Styles are compared by content, so a new object with equal values stops here. This also ends
    // the layout cycle: remakeConstraints() asks for another pass, and an owner that sets the
    // style before each pass would otherwise keep it going forever.
    if (style_ && style_->isEqualToStyle(*style)) return;
    // The two updates below read style_, so it must be replaced before they run. The body's font
    // and spacing live in its attributed text, which is why that text is rebuilt and not just
    // given a font.
    style_ = style;
    titleLabel_->setFont(qv_lightFontWithSize(style_->introTitleFontSize()));
    updateBodyText();
    remakeConstraints();
}

void QVIntroScreenView::setTitle(std::string title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
}

void QVIntroScreenView::setBody(std::optional<std::string> body) {
    body_ = std::move(body);
    updateBodyText();
}

// No body clears the label, while an empty one still sets an attributed text. With a body present,
// style_ must already be set.
void QVIntroScreenView::updateBodyText() {
    if (!body_) {
        bodyLabel_->setAttributedText(std::nullopt);
        return;
    }
    pf::TextAttributes attributes;
    attributes.font = qv_lightFontWithSize(style_->introBodyFontSize());
    attributes.color = qv_inactiveColor();
    attributes.paragraphStyle.alignment = pf::TextAlignment::Center;
    attributes.paragraphStyle.lineSpacing = style_->bodyTextLineSpacing();
    bodyLabel_->setAttributedText(pf::AttributedString(*body_, attributes));
}

void QVIntroScreenView::remakeConstraints() {
    // The old set must go first; left active, its offsets would contradict the new ones.
    pf::LayoutConstraint::deactivate(constraints_);
    constraints_.clear();
    const auto& s = *style_;
    auto& c = constraints_;
    // The media area, and the text area below it.
    c.push_back(contentContainerView_->topAnchor().constraintEqualTo(topAnchor(), s.videoTopOffset()));
    c.push_back(contentContainerView_->leftAnchor().constraintEqualTo(leftAnchor()));
    c.push_back(contentContainerView_->rightAnchor().constraintEqualTo(rightAnchor()));
    // Without a constant height the media area is as high as the page is wide. On a 320 by 568
    // page with a top offset of 20 it ends at 340, which leaves 228 for the text area, pinned to
    // the bottom.
    c.push_back(s.isVideoHeightConstant()
                    ? contentContainerView_->heightAnchor().constraintEqualToConstant(s.videoHeight())
                    : contentContainerView_->heightAnchor().constraintEqualTo(widthAnchor()));
    c.push_back(textContainerView_->topAnchor().constraintEqualTo(contentContainerView_->bottomAnchor()));
    c.push_back(textContainerView_->leftAnchor().constraintEqualTo(leftAnchor()));
    c.push_back(textContainerView_->rightAnchor().constraintEqualTo(rightAnchor()));
    c.push_back(textContainerView_->bottomAnchor().constraintEqualTo(bottomAnchor()));
    // The title's baseline and the body below it.
    c.push_back(titleLabel_->firstBaselineAnchor().constraintEqualTo(textContainerView_->topAnchor(),
                                                                     s.titleBaselineOffset()));
    c.push_back(titleLabel_->centerXAnchor().constraintEqualTo(textContainerView_->centerXAnchor()));
    // Measured from the title's baseline and not from its label's bottom edge, so the gap does not
    // vary with the label's height.
    c.push_back(bodyLabel_->topAnchor().constraintEqualTo(titleLabel_->firstBaselineAnchor(),
                                                          s.bodyTopToTitleBaselineOffset()));
    c.push_back(bodyLabel_->leftAnchor().constraintEqualTo(textContainerView_->leftAnchor(), s.bodyMargin()));
    // The right offset is negative to move inwards: with a margin of 20 on a 320 wide page the
    // body runs from 20 to 300.
    c.push_back(bodyLabel_->rightAnchor().constraintEqualTo(textContainerView_->rightAnchor(), -s.bodyMargin()));
    // The largest square that fits the media area, centred in it.
    c.push_back(contentView_->widthAnchor().constraintEqualTo(contentView_->heightAnchor()));
    c.push_back(contentView_->centerXAnchor().constraintEqualTo(contentContainerView_->centerXAnchor()));
    c.push_back(contentView_->centerYAnchor().constraintEqualTo(contentContainerView_->centerYAnchor()));
    c.push_back(contentView_->widthAnchor().constraintLessThanOrEqualTo(contentContainerView_->widthAnchor()));
    c.push_back(contentView_->heightAnchor().constraintLessThanOrEqualTo(contentContainerView_->heightAnchor()));
    // The limits above would also accept a tiny square, so these two pull it up to full size.
    // Unless the area is square, one has to give way, hence the low priority: in a 320 by 200 area
    // the height is met, the width is not, and the square is 200.
    for (auto fill : {contentView_->widthAnchor().constraintEqualTo(contentContainerView_->widthAnchor()),
                      contentView_->heightAnchor().constraintEqualTo(contentContainerView_->heightAnchor())}) {
        static_cast<void>(fill->setPriority(pf::LayoutPriorityDefaultLow));
        c.push_back(fill);
    }
    // A failed activation is logged and no more; the rebuild is still counted and layout still
    // requested.
    if (pf::Status s2 = pf::LayoutConstraint::activate(c); !s2)
        MVLogError("Intro screen layout: %s", s2.error().description().c_str());
    ++rebuilds_;
    setNeedsLayout();
}

void QVIntroScreenView::layoutSubviews() {
    pf::View::layoutSubviews();
    // Read after the base class's layout. A 320 wide text area with a margin of 20 gives 280;
    // before it has a width the difference would be -40, so it is held at 0. Another pass is
    // requested only when the width changed, which lets the passes settle.
    const double width = std::max(0.0, textContainerView_->bounds().width() - 2 * style_->bodyMargin());
    if (width != bodyLabel_->preferredMaxLayoutWidth()) {
        // The body's height follows the new width in the next pass.
        bodyLabel_->setPreferredMaxLayoutWidth(width);
        setNeedsLayout();
    }
}
