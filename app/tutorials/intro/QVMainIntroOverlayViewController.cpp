/*
 * Builds the hint from stacked strips when its view loads, then waits for a tap or a one-shot
 * timer to close it. Each strip is pinned to the one above it: the message strip hangs from the
 * bar and the dimming view from the message strip, so the setup methods depend on views made by
 * the ones before them. Tap and timeout meet in dismiss(), where a flag lets the screen be
 * dismissed only once.
 */
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace {

// A failed activation is logged and not reported to the caller, so the rest of the setup still
// runs.
void qvOverlayActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Intro overlay layout: %s", s.error().description().c_str());
}

}  // namespace

// The controller must be owned by a shared_ptr before its view loads, because the gesture and
// timer setup call shared_from_this().
std::shared_ptr<QVMainIntroOverlayViewController> QVMainIntroOverlayViewController::make() {
    return std::make_shared<QVMainIntroOverlayViewController>();
}

void QVMainIntroOverlayViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The order matters: setupMessage() reads topBar_ and setupBackgroundDimmingView() reads
    // messageContainerView_, and either pointer would still be null if its maker had not run.
    setupTopBar();
    setupMessage();
    setupBackgroundDimmingView();
    setupTapGesture();
}

void QVMainIntroOverlayViewController::setupTopBar() {
    const auto& root = view();
    // Taken from the main screen and not from this view's bounds, so it does not depend on the
    // view having been laid out yet.
    const double height = qv_topBarHeight(*pf::Screen::mainScreen());
    topBar_ = QVMainTopBarView::make(pf::Rect::make(0, 0, height, height));
    // Otherwise the square start frame would be turned into constraints that compete with the four
    // below, which stretch the bar across the full width.
    static_cast<void>(topBar_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // A view has to be in the hierarchy before constraints that tie it to its parent are
    // activated; the other views here follow the same order.
    root->addSubview(topBar_);
    qvOverlayActivate({topBar_->leftAnchor().constraintEqualTo(root->leftAnchor()),
                       topBar_->topAnchor().constraintEqualTo(root->topAnchor()),
                       topBar_->rightAnchor().constraintEqualTo(root->rightAnchor()),
                       topBar_->heightAnchor().constraintEqualToConstant(height)});
    topBar_->highlightButton(QVMainTopBarButtonProduct);
    // With its own touches off, a tap on one of the bar's buttons goes to the root view's
    // recognizer and closes the hint like a tap elsewhere.
    topBar_->setUserInteractionEnabled(false);

    topBarBackground_ = pf::View::make();
    topBarBackground_->setBackgroundColor(qv_backgroundColor());
    static_cast<void>(topBarBackground_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // The bar is already a subview, so a plain addSubview would lay this opaque backing over its
    // buttons.
    root->insertSubviewBelow(topBarBackground_, topBar_.get());
    qvOverlayActivate({topBarBackground_->leftAnchor().constraintEqualTo(topBar_->leftAnchor()),
                       topBarBackground_->rightAnchor().constraintEqualTo(topBar_->rightAnchor()),
                       topBarBackground_->topAnchor().constraintEqualTo(topBar_->topAnchor()),
                       topBarBackground_->bottomAnchor().constraintEqualTo(topBar_->bottomAnchor())});
}

void QVMainIntroOverlayViewController::setupMessage() {
    const auto& root = view();
    messageContainerView_ = pf::View::make();
    // A category without a colour falls back to the general background colour.
    messageContainerView_->setBackgroundColor(
        qv_colorForCategory(QVCategory(QVCategoryMain)).value_or(qv_backgroundColor()));
    static_cast<void>(messageContainerView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    root->addSubview(messageContainerView_);
    // The strip takes its height from the bar and needs no number of its own: with a bar 64 points
    // high it would span 64 to 128, and the dimming view would start at 128.
    qvOverlayActivate({messageContainerView_->leftAnchor().constraintEqualTo(root->leftAnchor()),
                       messageContainerView_->rightAnchor().constraintEqualTo(root->rightAnchor()),
                       messageContainerView_->topAnchor().constraintEqualTo(topBar_->bottomAnchor()),
                       messageContainerView_->heightAnchor().constraintEqualTo(topBar_->heightAnchor())});

    messageIcon_ = pf::ImageView::make();
    messageIcon_->setImage(MVImageLoader::sharedInstance()->imageNamed("MainOverlayIconArrow"));
    static_cast<void>(messageIcon_->setTranslatesAutoresizingMaskIntoConstraints(false));
    messageContainerView_->addSubview(messageIcon_);

    messageLabel_ = pf::Label::make();
    messageLabel_->setFont(qv_lightFontWithSize(15));
    messageLabel_->setTextColor(pf::Color::white());
    // The injector, the tables or the default table may each be absent; the text is then Message
    // itself, which otherwise serves as the lookup key.
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    messageLabel_->setText(table ? (*table)[Message] : std::string(Message));
    static_cast<void>(messageLabel_->setTranslatesAutoresizingMaskIntoConstraints(false));
    messageContainerView_->addSubview(messageLabel_);
    // No right edge is set, so the label is as wide as its text. With an icon 20 points wide the
    // text would begin at 10 + 20 + 5 = 35.
    qvOverlayActivate({messageIcon_->leftAnchor().constraintEqualTo(messageContainerView_->leftAnchor(), 10),
                       messageIcon_->centerYAnchor().constraintEqualTo(messageContainerView_->centerYAnchor()),
                       messageLabel_->leftAnchor().constraintEqualTo(messageIcon_->rightAnchor(), 5),
                       messageLabel_->centerYAnchor().constraintEqualTo(messageContainerView_->centerYAnchor())});
}

void QVMainIntroOverlayViewController::setupBackgroundDimmingView() {
    const auto& root = view();
    backgroundDimmingView_ = pf::View::make();
    backgroundDimmingView_->setBackgroundColor(qv_backgroundColor());
    // At 0.7 about three tenths of what lies behind still shows through. The view starts under the
    // message strip, so the bar and the message keep their full strength.
    backgroundDimmingView_->setAlpha(DimmingAlpha);
    static_cast<void>(backgroundDimmingView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    root->addSubview(backgroundDimmingView_);
    qvOverlayActivate({backgroundDimmingView_->leftAnchor().constraintEqualTo(root->leftAnchor()),
                       backgroundDimmingView_->rightAnchor().constraintEqualTo(root->rightAnchor()),
                       backgroundDimmingView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
                       backgroundDimmingView_->topAnchor().constraintEqualTo(messageContainerView_->bottomAnchor())});
}

void QVMainIntroOverlayViewController::setupTapGesture() {
    // The view holds the recognizer and the recognizer holds the closure; a strong capture would
    // close a loop back to this controller and keep it alive.
    std::weak_ptr<QVMainIntroOverlayViewController> weakSelf =
        std::static_pointer_cast<QVMainIntroOverlayViewController>(shared_from_this());
    view()->addGestureRecognizer(pf::TapGestureRecognizer::make([weakSelf](pf::GestureRecognizer&) {
        if (auto strong = weakSelf.lock()) strong->didTap();
    }));
}

void QVMainIntroOverlayViewController::viewDidAppear(bool animated) {
    QVViewController::viewDidAppear(animated);
    // Appearing can happen more than once. A pending timer is not restarted, and a hint that was
    // already dismissed does not arm a new one.
    if (dismissed_ || dismissTimer_) return;
    std::weak_ptr<QVMainIntroOverlayViewController> weakSelf =
        std::static_pointer_cast<QVMainIntroOverlayViewController>(shared_from_this());
    // Started on appearance and not on load, so the timeout covers only time on screen. The timer
    // is kept in a member so that dismiss() can cancel it.
    dismissTimer_ = pf::Timer::scheduled(DismissTimeout, false, [weakSelf](pf::Timer&) {
        if (auto strong = weakSelf.lock()) strong->dismiss();
    });
}

// False before the first appearance and again after dismiss(), which drops the timer.
bool QVMainIntroOverlayViewController::isDismissScheduled() const {
    return dismissTimer_ && dismissTimer_->isValid();
}

void QVMainIntroOverlayViewController::didTap() {
    dismiss();
}

// Cancels the timer first, then acts once. For example, a tap at 1.5 seconds stops the timeout due
// at 2.0, and a second tap during the closing animation finds dismissed_ set and returns. The flag
// is never cleared, so an instance serves for one showing.
void QVMainIntroOverlayViewController::dismiss() {
    if (dismissTimer_) {
        dismissTimer_->invalidate();
        dismissTimer_.reset();
    }
    if (dismissed_) return;
    // Set before the call below, so that a dismiss() arriving while the screen is closing does
    // nothing.
    dismissed_ = true;
    dismissViewController(true);
}

unsigned QVMainIntroOverlayViewController::supportedInterfaceOrientations() const {
    const auto traits = traitCollection();
    // Both classes must be regular. A large phone on its side, regular in width but compact in
    // height, still gets the portrait orientations only.
    if (traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
        traits.verticalSizeClass == pf::UserInterfaceSizeClass::Regular)
        return QVInterfaceOrientationMaskAll;
    return QVInterfaceOrientationMaskPortrait | QVInterfaceOrientationMaskPortraitUpsideDown;
}
