/*
 * Builds a spinner and, if a delegate is alive at construction, a cancel button, then places both
 * over a dimmed background once the view loads. Both controls are created in the constructor, so
 * an indication can begin before the view exists. The spinner's animation doubles as the record of
 * running work: beginning starts it, ending stops it, and a cancel request is ignored while it is
 * stopped. A tap on the button takes the same path as a direct cancel request, which tells the
 * delegate and then ends the indication.
 */
#include "app/toolbars/bars/QVActivityIndicatorViewController.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<QVActivityIndicatorViewController> QVActivityIndicatorViewController::make() {
    // Without a delegate no cancel button is built, and requestActivityCancellation must not be
    // called on the result.
    return withDelegate(nullptr, std::nullopt);
}

std::shared_ptr<QVActivityIndicatorViewController> QVActivityIndicatorViewController::withDelegate(
    const std::shared_ptr<QVActivityIndicatorViewControllerDelegate>& delegate,
    std::optional<pf::Color> activityIndicatorColor) {
    return std::make_shared<QVActivityIndicatorViewController>(delegate, activityIndicatorColor);
}

QVActivityIndicatorViewController::QVActivityIndicatorViewController(
    const std::shared_ptr<QVActivityIndicatorViewControllerDelegate>& delegate,
    std::optional<pf::Color> activityIndicatorColor)
    : delegate_(delegate) {
    // The delegate is stored before this runs, because setup asks isCancellationAllowed whether to
    // build the button. Only a weak reference is kept, so the caller has to keep the delegate
    // alive.
    setupWithActivityIndicatorColor(activityIndicatorColor);
}

void QVActivityIndicatorViewController::setupWithActivityIndicatorColor(std::optional<pf::Color> color) {
    setupActivityIndicatorWithColor(color);
    // Decided once: a button is not added or removed later, and the other methods test the pointer
    // for null instead of asking again.
    if (isCancellationAllowed()) setupCancellationButton();
}

void QVActivityIndicatorViewController::setupActivityIndicatorWithColor(std::optional<pf::Color> color) {
    activityIndicatorView_ = pf::ActivityIndicatorView::make(pf::ActivityIndicatorViewStyle::WhiteLarge);
    // An idle overlay shows only the dimming. Without a colour argument the indicator keeps the
    // colour that comes with its style.
    activityIndicatorView_->setHidesWhenStopped(true);
    if (color) activityIndicatorView_->setColor(*color);
}

void QVActivityIndicatorViewController::setupCancellationButton() {
    cancellationButton_ = pf::Button::make(pf::ButtonType::Custom, pf::Rect::zero());
    cancellationButton_->setBackgroundColor(qv_mvViewBackgroundColor());
    cancellationButton_->titleLabel()->setFont(qv_lightItalicFontWithSize(cancellationButtonFontSize()));
    cancellationButton_->setTitleColor(qv_inactiveColor(), pf::ControlStateNormal);
    // Registered for a state the button never enters (nothing selects it); kept so that a
    // selected look, should one be added, is already dark.
    cancellationButton_->setTitleColor(qv_inactiveDarkColor(), pf::ControlStateHighlighted | pf::ControlStateSelected);
    // The title is looked up once, so the localization tables must be reachable through the
    // injector before the overlay is made; otherwise the fallback text stays on the button.
    cancellationButton_->setTitle(cancellationButtonTitle(), pf::ControlStateNormal);
    // Stays hidden until beginActivityIndication, as there is nothing to cancel yet.
    cancellationButton_->setHidden(true);
}

void QVActivityIndicatorViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(qv_dimmingViewBackgroundColor());
    addActivityIndicatorSubview();
    addCancellationButtonSubview();
}

void QVActivityIndicatorViewController::addActivityIndicatorSubview() {
    const auto& root = view();
    root->addSubview(activityIndicatorView_);
    if (pf::Status s = activityIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Activity overlay layout: %s", s.error().description().c_str());
    pf::Status layout = pf::LayoutConstraint::activate({
        activityIndicatorView_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        activityIndicatorView_->centerYAnchor().constraintEqualTo(root->centerYAnchor()),
    });
    if (!layout) MVLogError("Activity overlay layout: %s", layout.error().description().c_str());
}

void QVActivityIndicatorViewController::addCancellationButtonSubview() {
    if (!cancellationButton_) return;
    const auto& root = view();
    root->addSubview(cancellationButton_);
    // The target is held weakly: a tap after the controller is gone does nothing.
    cancellationButton_->addTarget(
        shared_from_this(), [this](pf::Control&, pf::Event*) { cancellationButtonTapped(); },
        pf::ControlEventTouchUpInside);
    if (pf::Status s = cancellationButton_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Activity overlay layout: %s", s.error().description().c_str());
    pf::Status layout = pf::LayoutConstraint::activate({
        cancellationButton_->widthAnchor().constraintEqualTo(root->widthAnchor()),
        cancellationButton_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        cancellationButton_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        cancellationButton_->heightAnchor().constraintEqualToConstant(cancellationButtonHeight()),
    });
    if (!layout) MVLogError("Activity overlay layout: %s", layout.error().description().c_str());
}

pf::Color QVActivityIndicatorViewController::activityIndicatorColor() const {
    return activityIndicatorView_->color();
}

void QVActivityIndicatorViewController::cancellationButtonTapped() {
    requestActivityCancellation();
}

// A null injector, table collection or default table each ends the lookup, and the literal English
// word is used instead.
std::string QVActivityIndicatorViewController::cancellationButtonTitle() const {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    return table ? (*table)["Cancel"] : std::string("Cancel");
}

// The table pairs screen heights with button heights, for example 44 at 480 and 55 at 667. The
// main screen is consulted, not the overlay's own view, and the result becomes a constant of the
// height constraint, so it is not read again after the view has loaded.
double QVActivityIndicatorViewController::cancellationButtonHeight() {
    return qv_floatForHeight(*pf::Screen::mainScreen(),
                             qv_heightTable({{480, 44.0}, {568, 50.0}, {667, 55.0}, {736, 55.0}}));
}

double QVActivityIndicatorViewController::cancellationButtonFontSize() {
    return qv_floatForHeight(*pf::Screen::mainScreen(),
                             qv_heightTable({{480, 16.0}, {568, 16.0}, {667, 17.0}, {736, 17.0}}));
}

void QVActivityIndicatorViewController::beginActivityIndication() {
    activityIndicatorView_->startAnimating();
    if (cancellationButton_) {
        // Needed because a cancel request leaves the button disabled; without it the next activity
        // could not be cancelled by a tap.
        cancellationButton_->setEnabled(true);
        cancellationButton_->setHidden(false);
    }
}

// Begins are not counted: one call ends the indication however many begins came before it.
void QVActivityIndicatorViewController::endActivityIndication() {
    activityIndicatorView_->stopAnimating();
    if (cancellationButton_) cancellationButton_->setHidden(true);
}

void QVActivityIndicatorViewController::requestActivityCancellation() {
    MVAssert(isCancellationAllowed(),
             "Cancellation is not allowed, make sure to provide a delegate on initialization to handle cancellation");
    // A request that arrives after the work has ended does not reach the delegate.
    if (!isActivityInProgress()) return;
    // Disabled before the delegate is called, so the button takes no further taps while this
    // request is handled.
    if (cancellationButton_) cancellationButton_->setEnabled(false);
    if (auto delegate = delegate_.lock()) delegate->activityIndicatorViewControllerCancelActivity(*this);
    // Comes after the callback, so the delegate still sees isActivityInProgress as true. An
    // indication begun again inside the callback is stopped here as well.
    endActivityIndication();
}

bool QVActivityIndicatorViewController::isActivityInProgress() const {
    return activityIndicatorView_->isAnimating();
}
