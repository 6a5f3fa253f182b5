/*
 * Provides the top of a screen in one of two forms, chosen by whether the screen has a navigation
 * controller: a bar of its own, or the menu's back button. The bar builds its label and button in
 * the constructor, so its other methods use them without null checks. A press of the discard
 * button goes through discardPressed to a weakly held delegate.
 */
#include "app/tutorials/intro/QVIntroTopBarView.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<QVIntroTopBarView> QVIntroTopBarView::make(const pf::Rect& frame) {
    return std::make_shared<QVIntroTopBarView>(frame);
}

// The result also tells the caller where its content starts: QVIntroViewController hangs its pager
// below a returned bar, and from the top of its view when it gets null.
std::shared_ptr<QVIntroTopBarView> QVIntroTopBarView::setupTopOfScreen(
    pf::ViewController& screen, const std::shared_ptr<QVIntroTopBarViewDelegate>& delegate,
    const std::optional<std::string>& title, std::function<void()> back) {
    auto navigation = screen.navigationController();
    if (!navigation) {
        const auto& root = screen.view();
        auto bar = make();
        bar->setDelegate(delegate);
        bar->setTitle(title);
        // Must be off before the anchors are used, or constraints derived from the zero frame
        // would compete with them.
        static_cast<void>(bar->setTranslatesAutoresizingMaskIntoConstraints(false));
        // The bar has to be in the root view first, because a constraint between two views needs a
        // common ancestor.
        root->addSubview(bar);
        // No height is pinned here; it comes from intrinsicContentSize.
        if (pf::Status s = pf::LayoutConstraint::activate({bar->topAnchor().constraintEqualTo(root->topAnchor()),
                                                           bar->leftAnchor().constraintEqualTo(root->leftAnchor()),
                                                           bar->rightAnchor().constraintEqualTo(root->rightAnchor())});
            !s)
            MVLogError("Intro top bar layout: %s", s.error().description().c_str());
        return bar;
    }
    // A stack of one has nothing to go back to. The title and delegate are not used in this
    // branch, and `back` is used in no other.
    if (navigation->viewControllers().size() != 1) QVMenuBackButton::installOn(screen, std::move(back));
    return nullptr;
}

QVIntroTopBarView::QVIntroTopBarView(const pf::Rect& frame) : pf::View(frame) {
    setup();
}

void QVIntroTopBarView::setup() {
    setBackgroundColor(qv_backgroundColor());

    titleLabel_ = pf::Label::make();
    titleLabel_->setFont(qv_featureNameFont());
    titleLabel_->setTextColor(qv_inactiveColor());
    static_cast<void>(titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false));
    addSubview(titleLabel_);

    discardButton_ = pf::Button::make();
    // Without the image the button is still added and still reports presses.
    if (auto image = MVImageLoader::sharedInstance()->imageNamed("FeatureTopBarButtonReject"))
        discardButton_->setImage(qv_colorizeWithColor(*image, qv_inactiveColor()), pf::ControlStateNormal);
    // The bar lives as long as its button, which sends its presses only while it is in the bar.
    discardButton_->addAction([this](pf::Control&, pf::Event*) { discardPressed(); }, pf::ControlEventTouchUpInside);
    static_cast<void>(discardButton_->setTranslatesAutoresizingMaskIntoConstraints(false));
    addSubview(discardButton_);

    // The button takes the bar's height for both sides, so in a 44 point bar it is 44 by 44 and
    // spans 2 to 46 from the left edge.
    if (pf::Status s = pf::LayoutConstraint::activate(
            {titleLabel_->centerXAnchor().constraintEqualTo(centerXAnchor()),
             titleLabel_->centerYAnchor().constraintEqualTo(centerYAnchor(), 1),
             discardButton_->widthAnchor().constraintEqualTo(heightAnchor()),
             discardButton_->heightAnchor().constraintEqualTo(heightAnchor()),
             discardButton_->centerYAnchor().constraintEqualTo(centerYAnchor()),
             discardButton_->leftAnchor().constraintEqualTo(leftAnchor(), 2)});
        !s)
        MVLogError("Intro top bar layout: %s", s.error().description().c_str());
}

// The label is the only place the title is kept.
std::string QVIntroTopBarView::title() const {
    return titleLabel_->text();
}

void QVIntroTopBarView::setTitle(const std::optional<std::string>& title) {
    titleLabel_->setText(title.value_or(""));
}

bool QVIntroTopBarView::discardButtonHidden() const {
    return discardButton_->isHidden();
}

void QVIntroTopBarView::setDiscardButtonHidden(bool hidden) {
    discardButton_->setHidden(hidden);
}

// Leaves the width to the left and right constraints and supplies the height that setupTopOfScreen
// leaves open.
pf::Size QVIntroTopBarView::intrinsicContentSize() const {
    return {pf::NoIntrinsicMetric, Height};
}

void QVIntroTopBarView::discardPressed() {
    // Locking keeps the delegate alive during the call; if it is already gone, the press does
    // nothing.
    if (auto delegate = delegate_.lock()) delegate->introTopBarViewDiscardButtonPressed();
}
