/*
 * Builds a tool tip from its model, lays it out, and reports its button presses and its hiding on
 * the event bus. Setters mostly store a value and ask for a constraint update; the update then
 * rebuilds the bubble's and the buttons' constraints from all stored values together. The label's
 * line width is worked out during layout, because it depends on the view's final width. Presenting
 * attaches the view to a parent before tying it there, and hiding runs once, whichever of the
 * dismiss button or an outside caller asks first.
 */
#include "app/tutorials/QVToolTipView.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/utilities/QVUTF16.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "platform/runtime/Injector.h"

namespace {

constexpr double kToolTipMargin = 15;
constexpr double kToolTipIconMargin = 10;
// The weakest tie used here: centring yields to the edge ties of a top or full-width bubble, and
// to the icon spacing below.
constexpr pf::LayoutPriority kToolTipCentrePriority = 100;
constexpr pf::LayoutPriority kToolTipIconSpacingPriority = 249;

// Sets the priority while the constraint is still being made, before replace activates it, and
// returns it so that it can stand inline in a list.
std::shared_ptr<pf::LayoutConstraint> qvToolTipWithPriority(std::shared_ptr<pf::LayoutConstraint> constraint,
                                                   pf::LayoutPriority priority) {
    (void)constraint->setPriority(priority);
    return constraint;
}

// Attributed strings here are addressed in bytes while ranges count UTF-16 units: for "é Go", 2
// units are 3 bytes.
std::size_t qvToolTipByteOffset(const std::string& text, std::size_t units) {
    return qv_prefixWithUTF16Length(text, units).size();
}

std::string qvGotIt() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return tables->defaultTable()->localizedString("Got it").value_or("Got it");
}

}  // namespace

pf::AttributedString qv_toolTipAttributedText(const QVToolTipModel& model) {
    const std::string& text = model.parsedText();
    pf::TextAttributes regular;
    regular.font = qv_toolTipFont();
    pf::AttributedString attributed(text, regular);
    pf::TextAttributes bold = regular;
    bold.font = qv_toolTipBoldFont();
    for (const QVTextRange& range : model.boldRanges()) {
        const std::size_t start = qvToolTipByteOffset(text, range.location);
        // The end is converted from the start of the text as well, since a length in units says
        // nothing of its bytes by itself. For "é Go" the range {2, 2} becomes bytes 3 to 5.
        const std::size_t end = qvToolTipByteOffset(text, range.location + range.length);
        // An empty pair of markers yields a range of length 0, which has nothing to make bold.
        if (end > start) attributed.setAttributes(start, end - start, bold);
    }
    return attributed;
}

// --- The button.

std::shared_ptr<QVToolTipButton> QVToolTipButton::make(const pf::Rect& frame) {
    return std::make_shared<QVToolTipButton>(frame);
}

bool QVToolTipButton::pointInside(pf::Point point, pf::Event*) const {
    const pf::Rect b = bounds();
    // With a top inset of -10 and no others, a button 32 high accepts points from -10 up to 32, an
    // area 42 high.
    const pf::Rect area = pf::Rect::make(b.origin.x + hitTestInsets_.left, b.origin.y + hitTestInsets_.top,
                                         b.size.width - hitTestInsets_.left - hitTestInsets_.right,
                                         b.size.height - hitTestInsets_.top - hitTestInsets_.bottom);
    return area.contains(point);
}

// --- Building.

QVToolTipView::QVToolTipView() : QVTransparentView(pf::Rect::zero()) {}

std::shared_ptr<QVToolTipView> QVToolTipView::initWithModel(const QVToolTipModel& model) {
    auto view = std::make_shared<QVToolTipView>();
    // Must come before any setter, as they use the subviews made here. It is not part of the
    // constructor because it needs shared_from_this, which works only once a shared pointer owns
    // the view.
    view->build();
    view->setAttributedText(qv_toolTipAttributedText(model));
    view->setIcon(model.icon() ? MVImageLoader::sharedInstance()->imageNamed(*model.icon()) : nullptr);
    view->setPosition(model.position());
    view->setFullWidth(model.fullWidth());
    view->setDismissButtonText(model.dismissText());
    view->setFollowButtonText(model.followText());
    // setIcon has already made these once; replace takes the earlier set out first, so repeating
    // the call leaves a single set. The bubble's and the buttons' constraints wait for
    // updateConstraints.
    view->makeIconViewConstraints();
    view->makeLabelViewConstraints();
    return view;
}

std::shared_ptr<QVToolTipButton> QVToolTipView::makeButton() {
    auto button = QVToolTipButton::make();
    button->setTitleAlignment(pf::TextAlignment::Center);
    button->setTitleFont(qv_toolTipButtonFont());
    // The button's top edge lies on the bubble's bottom edge, so the extra 10 points reach over
    // the bubble and not into the other button.
    button->setHitTestInsets(pf::EdgeInsets{-10, 0, 0, 0});
    (void)button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

void QVToolTipView::build() {
    (void)setTranslatesAutoresizingMaskIntoConstraints(false);
    backgroundView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Dark);
    (void)backgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Subviews are stacked in the order they are added, so the bubble has to come first to lie
    // behind the label, the icon and the buttons.
    addSubview(backgroundView_);
    labelView_ = pf::Label::make();
    labelView_->setNumberOfLines(0);
    (void)labelView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(labelView_);
    iconView_ = pf::ImageView::make();
    (void)iconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(iconView_);
    // The view owns the buttons and they own their actions; a strong pointer in an action would
    // close a cycle and keep the view alive for good.
    std::weak_ptr<QVToolTipView> weak = std::static_pointer_cast<QVToolTipView>(shared_from_this());
    dismissButton_ = makeButton();
    dismissButton_->addAction(
        [weak](pf::Control&, pf::Event*) {
            if (auto view = weak.lock()) view->dismissPressed();
        },
        pf::ControlEventTouchUpInside);
    addSubview(dismissButton_);
    followButton_ = makeButton();
    followButton_->addAction(
        [weak](pf::Control&, pf::Event*) {
            if (auto view = weak.lock()) view->followPressed();
        },
        pf::ControlEventTouchUpInside);
    addSubview(followButton_);
}

// --- Properties.

void QVToolTipView::setAttributedText(std::optional<pf::AttributedString> text) {
    attributedText_ = std::move(text);
    labelView_->setAttributedText(attributedText_);
    setNeedsLayout();
}

void QVToolTipView::setTextColor(const pf::Color& color) {
    labelView_->setTextColor(color);
    if (!attributedText_) return;
    // The attributed text carries its own colour: recolour every run.
    pf::AttributedString recoloured;
    // Rebuilding run by run keeps each run's font, so bold stretches stay bold. Only the text
    // present now is recoloured: a text set later brings its own attributes.
    for (const auto& run : attributedText_->runs()) {
        pf::TextAttributes attributes = run.attributes;
        attributes.color = color;
        recoloured.append(std::string_view(attributedText_->string()).substr(run.start, run.length), attributes);
    }
    setAttributedText(std::move(recoloured));
}

void QVToolTipView::setIcon(std::shared_ptr<pf::Image> icon) {
    icon_ = std::move(icon);
    if (iconView_) iconView_->removeFromSuperview();
    // These constraints refer to the image view just removed; emptying the list keeps replace from
    // handling them again.
    iconConstraints_.clear();
    iconView_ = pf::ImageView::make(icon_);
    (void)iconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The image view is a new one, so a colour set earlier has to be applied again.
    if (iconBackgroundColor_) iconView_->setBackgroundColor(iconBackgroundColor_);
    // Above the bubble and the label, below the buttons.
    insertSubviewAbove(iconView_, labelView_.get());
    makeIconViewConstraints();
    // The bubble's right and top ties still name the old image view until
    // makeBackgroundConstraints builds them against the new one.
    setNeedsUpdateConstraints();
}

void QVToolTipView::setPosition(QVToolTipPosition position) {
    position_ = position;
    setNeedsUpdateConstraints();
}

void QVToolTipView::setFullWidth(bool fullWidth) {
    fullWidth_ = fullWidth;
    setNeedsUpdateConstraints();
}

void QVToolTipView::setDismissButtonText(std::optional<std::string> text) {
    // The title reaches its button only when makeButtonsConstraints runs, because titles and
    // widths depend on both texts: emptying one can change what the other button shows or how wide
    // it is.
    dismissButtonText_ = std::move(text);
    setNeedsUpdateConstraints();
}

void QVToolTipView::setFollowButtonText(std::optional<std::string> text) {
    followButtonText_ = std::move(text);
    setNeedsUpdateConstraints();
}

void QVToolTipView::setButtonTextColor(const std::optional<pf::Color>& color) {
    dismissButton_->setTitleColor(color);
    followButton_->setTitleColor(color);
}

void QVToolTipView::setButtonBackgroundColor(const std::optional<pf::Color>& color) {
    dismissButton_->setNormalBackgroundColor(color);
    followButton_->setNormalBackgroundColor(color);
}

void QVToolTipView::setButtonHighlightedBackgroundColor(const std::optional<pf::Color>& color) {
    dismissButton_->setHighlightedBackgroundColor(color);
    followButton_->setHighlightedBackgroundColor(color);
}

void QVToolTipView::setIconBackgroundColor(const std::optional<pf::Color>& color) {
    iconBackgroundColor_ = color;
    iconView_->setBackgroundColor(color);
}

std::pair<std::string, std::string> QVToolTipView::effectiveButtonTexts() const {
    std::string dismiss = dismissButtonText_.value_or(""), follow = followButtonText_.value_or("");
    // Absent and empty count alike. With only a follow text "More" the result is {"", "More"} and
    // the dismiss button stays untitled; with neither it is {"Got it", ""}, in the user's language
    // where the table has it.
    if (dismiss.empty() && follow.empty()) dismiss = qvGotIt();
    return {dismiss, follow};
}

// --- Presenting and hiding.

void QVToolTipView::presentIn(const std::shared_ptr<pf::View>& parent) {
    MVParameterAssert(parent != nullptr, "Parent view must be non-nil.");
    // The view must be in the parent before the next step, since constraints between two views
    // need a common ancestor.
    parent->addSubview(std::static_pointer_cast<pf::View>(shared_from_this()));
    makeSelfConstraintsInView(*parent);
    // Hiding with no duration first gives the fade a hidden state to start from.
    qv_hideViewWithDuration(*this, 0);
    qv_showViewWithDuration(*this, animationDuration_);
}

void QVToolTipView::hideAndRemoveWithReason(const std::string& reason) {
    // A dismiss press and an outside request can both arrive during the fade; the second must
    // neither start another fade nor post a second event. The flag is never cleared.
    if (hiding_) return;
    hiding_ = true;
    // The completion does not keep the view alive: if it is gone before the fade ends, there is
    // nothing left to remove.
    std::weak_ptr<pf::View> weak = std::static_pointer_cast<pf::View>(shared_from_this());
    qv_hideViewWithDuration(*this, animationDuration_, [weak](bool) {
        if (auto view = weak.lock()) view->removeFromSuperview();
    });
    // Posted after the flag is set, so a listener that answers by hiding the tip again returns at
    // once.
    QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::ToolTip, reason));
}

void QVToolTipView::dismissPressed() {
    // The press is posted before the hiding, so the bus gets the cause ahead of its effect.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Tooltip.Dismiss"));
    hideAndRemoveWithReason("Dismissed");
}

// Only reports the press: the tip stays up until something else hides it.
void QVToolTipView::followPressed() { QVEventBus::post(QVButtonPressedEvent::buttonSelected("Tooltip.Follow")); }

// --- Layout.

void QVToolTipView::replace(QVConstraintList& installed, QVConstraintList made) {
    // The old set goes first because old and new can contradict each other, such as equal button
    // widths against a width of 0. The new list is kept even if activation fails, so the next call
    // can still take it out.
    pf::LayoutConstraint::deactivate(installed);
    installed = std::move(made);
    if (auto status = pf::LayoutConstraint::activate(installed); !status)
        MVLogError("Tool tip constraints cannot be installed: %s", status.error().description().c_str());
}

void QVToolTipView::updateConstraints() {
    // Only these two sets depend on the position, the full width setting or the titles; the
    // label's and the icon's are made when the view is built or its icon changes.
    makeBackgroundConstraints();
    makeButtonsConstraints();
    QVTransparentView::updateConstraints();
}

void QVToolTipView::layoutSubviews() {
    QVTransparentView::layoutSubviews();
    // The bubble spans at most the view: the label, its margin on the left and the icon with its
    // margins on the right.
    const double iconSide = icon_ ? kIconSize : 0;
    // The 40 points taken without an icon are 15 left of the label, 15 between label and icon, and
    // 10 right of the icon. A view 320 wide gives the label 280, or 236 with an icon of 44.
    const double width = std::max(0.0, bounds().width() - 2 * kToolTipMargin - iconSide - kToolTipIconMargin);
    // An unchanged width ends here, so a repeated pass does not solve the layout again.
    if (width <= 0 || width == labelView_->preferredMaxLayoutWidth()) return;
    labelView_->setPreferredMaxLayoutWidth(width);
    // The lines' height at that width is laid out in this pass, before anything draws: the tree's
    // engine solves again and places the bubble, the label and the buttons.
    if (pf::LayoutEngine* engine = layoutEngine()) engine->applyToSubitems(*this);
}

void QVToolTipView::makeBackgroundConstraints() {
    pf::View& bubble = *backgroundView_;
    pf::View& label = *labelView_;
    pf::View& icon = *iconView_;
    constexpr pf::LayoutPriority low = pf::LayoutPriorityDefaultLow;
    QVConstraintList made;
    // Pins a top tip to the view's top edge. Any other position leaves the bubble free within the
    // view, where the weak vertical centring below places it.
    if (position_.value() == QVToolTipPositionTop) made.push_back(bubble.topAnchor().constraintEqualTo(topAnchor()));
    made.push_back(bubble.leftAnchor().constraintEqualTo(label.leftAnchor(), -kToolTipMargin));
    // The right edge follows the icon even when there is no image: the image view then has no size
    // but still marks where the content ends.
    made.push_back(bubble.rightAnchor().constraintEqualTo(icon.rightAnchor(), kToolTipIconMargin));
    made.push_back(bubble.topAnchor().constraintEqualTo(label.topAnchor(), -kToolTipMargin));
    // Holds exactly at the minimum height, where an icon of 44 leaves 10 above and below in 64. In
    // a taller bubble the icon stays centred and this tie gives way.
    made.push_back(qvToolTipWithPriority(bubble.topAnchor().constraintEqualTo(icon.topAnchor(), -kToolTipIconMargin), low));
    // A label 20 high would need only 15 + 20 + 15 = 50, so the minimum of 64 decides; one 100
    // high makes the bubble 130.
    made.push_back(bubble.heightAnchor().constraintGreaterThanOrEqualToConstant(kMinimumBubbleHeight));
    made.push_back(bubble.bottomAnchor().constraintGreaterThanOrEqualTo(label.bottomAnchor(), kToolTipMargin));
    made.push_back(qvToolTipWithPriority(bubble.bottomAnchor().constraintEqualTo(label.bottomAnchor(), kToolTipMargin), low));
    // These four limits keep the bubble inside the view, whatever its content asks for.
    made.push_back(bubble.leftAnchor().constraintGreaterThanOrEqualTo(leftAnchor()));
    made.push_back(bubble.topAnchor().constraintGreaterThanOrEqualTo(topAnchor()));
    made.push_back(bubble.rightAnchor().constraintLessThanOrEqualTo(rightAnchor()));
    made.push_back(bubble.bottomAnchor().constraintLessThanOrEqualTo(bottomAnchor()));
    // Otherwise the bubble is as wide as its label and icon need, and the horizontal centring
    // below places it.
    if (fullWidth_) {
        made.push_back(bubble.leftAnchor().constraintEqualTo(leftAnchor()));
        made.push_back(bubble.rightAnchor().constraintEqualTo(rightAnchor()));
    }
    made.push_back(qvToolTipWithPriority(bubble.centerXAnchor().constraintEqualTo(centerXAnchor()), kToolTipCentrePriority));
    made.push_back(qvToolTipWithPriority(bubble.centerYAnchor().constraintEqualTo(centerYAnchor()), kToolTipCentrePriority));
    replace(backgroundConstraints_, std::move(made));
}

void QVToolTipView::makeLabelViewConstraints() {
    // Together with the fixed 15 points above the label, equal centres also put 15 below it; at
    // the minimum height of 64 the label is therefore stretched to 34.
    replace(labelConstraints_, {labelView_->centerYAnchor().constraintEqualTo(backgroundView_->centerYAnchor())});
}

void QVToolTipView::makeIconViewConstraints() {
    pf::View& icon = *iconView_;
    // Without an image the view shrinks to nothing but still holds its margins, 15 on its left and
    // 10 on its right. The width in layoutSubviews counts on the same sums.
    const double side = icon_ ? kIconSize : 0;
    // The gap to the label is at least 15 and only weakly exactly 15, so in a full-width bubble
    // with a short text the gap can grow and the icon stays at the right edge.
    replace(iconConstraints_,
            {icon.leftAnchor().constraintGreaterThanOrEqualTo(labelView_->rightAnchor(), kToolTipMargin),
             qvToolTipWithPriority(icon.leftAnchor().constraintEqualTo(labelView_->rightAnchor(), kToolTipMargin), kToolTipIconSpacingPriority),
             icon.widthAnchor().constraintEqualToConstant(side), icon.heightAnchor().constraintEqualToConstant(side),
             icon.centerYAnchor().constraintEqualTo(backgroundView_->centerYAnchor())});
}

void QVToolTipView::makeButtonsConstraints() {
    const auto [dismissText, followText] = effectiveButtonTexts();
    // Tests the stored texts and not the effective ones, which always include a title, so that the
    // fallback is noticed in the log.
    if (dismissButtonText_.value_or("").empty() && followButtonText_.value_or("").empty())
        MVLogError("A tool tip has no button text; its dismiss button says \"%s\"", dismissText.c_str());
    dismissButton_->setTitle(dismissText);
    followButton_->setTitle(followText);
    pf::View& bubble = *backgroundView_;
    pf::View& dismiss = *dismissButton_;
    pf::View& follow = *followButton_;
    // Follow, then dismiss, fill the bubble's width edge to edge; one more width constraint is
    // needed to say where they meet.
    QVConstraintList made{
        dismiss.topAnchor().constraintEqualTo(bubble.bottomAnchor()),
        follow.topAnchor().constraintEqualTo(bubble.bottomAnchor()),
        dismiss.heightAnchor().constraintEqualToConstant(kButtonHeight),
        follow.heightAnchor().constraintEqualToConstant(kButtonHeight),
        dismiss.rightAnchor().constraintEqualTo(bubble.rightAnchor()),
        follow.leftAnchor().constraintEqualTo(bubble.leftAnchor()),
        follow.rightAnchor().constraintEqualTo(dismiss.leftAnchor()),
    };
    // In a bubble 320 wide two titles give 160 each, while a single title gives its button all 320
    // and the other 0. An untitled button stays in place without width, so the chain of edges
    // still holds.
    if (!dismissText.empty() && !followText.empty())
        made.push_back(dismiss.widthAnchor().constraintEqualTo(follow.widthAnchor()));
    else if (!dismissText.empty())
        made.push_back(follow.widthAnchor().constraintEqualToConstant(0));
    else
        made.push_back(dismiss.widthAnchor().constraintEqualToConstant(0));
    replace(buttonsConstraints_, std::move(made));
}

void QVToolTipView::makeSelfConstraintsInView(pf::View& parent) {
    pf::View* self = this;
    pf::View* root = &parent;
    // Measured once, when the tip is presented, and used only by the second layout below.
    const double toolbars = qv_toolbarsHeight(*pf::Screen::mainScreen());
    (void)qv_makeDefaultConstraints(
        *this,
        [self, root](QVConstraintMaker& make) {
            make.add(self->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(self->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(self->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            // In a parent 320 by 480 the view covers 320 by 436, leaving the top bar uncovered.
            make.add(self->topAnchor().constraintEqualTo(root->topAnchor(), kTopBarSpace));
        },
        [self, root, toolbars](QVConstraintMaker& make) {
            make.add(self->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(self->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(self->leftAnchor().constraintEqualTo(root->leftAnchor(), kTopBarSpace));
            // The offset is negative because the right edge has to move inwards, leaving the
            // toolbars' strip free.
            make.add(self->rightAnchor().constraintEqualTo(root->rightAnchor(), -toolbars));
        });
}
