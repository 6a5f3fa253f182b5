/*
 * Builds a row of three icon buttons and turns a press into an opened address and one posted
 * event. The constructor runs setupCell, which finds the opener and the image loader and lays the
 * buttons out around the Facebook one. A press handler takes its two addresses from the row's item
 * at that moment and hands them to pressed, which names the event after the outcome.
 */
#include "app/menu/social/QVMenuSocialIconsCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/cells/QVMenuTableViewButton.h"
#include "app/menu/social/QVMenuSocialIconsItem.h"
#include "platform/foundation/URLOpener.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVMenuSocialIconsCell::QVMenuSocialIconsCell(const pf::Rect& frame) : QVMenuCell(frame) {
    // A virtual call made by the base constructor cannot reach this override, so the buttons are
    // built by this call.
    QVMenuSocialIconsCell::setupCell();
}

double QVMenuSocialIconsCell::buttonSpacingForScreen(const pf::Screen& screen) {
    return qv_floatForHeight(screen, qv_heightTable({{736, pf::Value(25.0)}, {1024, pf::Value(31.0)}}));
}

double QVMenuSocialIconsCell::buttonSpacing() {
    static const double spacing = buttonSpacingForScreen(*pf::Screen::mainScreen());
    return spacing;
}

double QVMenuSocialIconsCell::verticalInsets() {
    return qv_floatForHeight(*pf::Screen::mainScreen(),
                             qv_heightTable({{480, pf::Value(15.0)},
                                             {568, pf::Value(15.0)},
                                             {667, pf::Value(15.0)},
                                             {736, pf::Value(24.0)},
                                             {1024, pf::Value(40.0)}}));
}

void QVMenuSocialIconsCell::setupCell() {
    if (!application_) application_ = &pf::URLOpener::shared();
    if (!imageLoader_) {
        if (auto injector = pf::Injector::defaultInjector()) imageLoader_ = injector->get<MVImageLoader>();
        if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    }
    QVMenuCell::setupCell();
    // The Facebook button doubles as the mark that the row is built, so a repeated call adds no
    // second set.
    if (facebookButton_) return;
    const double spacing = buttonSpacing();
    facebookButton_ = buttonWithImageNamed("QuarvelMenuSocialIconFacebook", &QVMenuSocialIconsCell::facebookPressed);
    activate({facebookButton_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor())});
    // The neighbours hang on the Facebook button's edges, so it has to exist first: with a spacing
    // of 25 and that button spanning 100 to 140, Instagram ends at 75 and Twitter starts at 165.
    instagramButton_ = buttonWithImageNamed("QuarvelMenuSocialIconInstagram", &QVMenuSocialIconsCell::instagramPressed);
    activate({instagramButton_->rightAnchor().constraintEqualTo(facebookButton_->leftAnchor(), -spacing)});
    twitterButton_ = buttonWithImageNamed("QuarvelMenuSocialIconTwitter", &QVMenuSocialIconsCell::twitterPressed);
    activate({twitterButton_->leftAnchor().constraintEqualTo(facebookButton_->rightAnchor(), spacing)});
}

std::shared_ptr<QVMenuTableViewButton> QVMenuSocialIconsCell::buttonWithImageNamed(
    const std::string& name, void (QVMenuSocialIconsCell::*action)()) {
    auto button = QVMenuTableViewButton::make();
    // Without a loader or a picture the button is still made and still reacts, only without an
    // image.
    if (auto icon = imageLoader_ ? imageLoader_->imageNamed(name) : nullptr) {
        button->setImage(qv_colorizeWithAlpha(*icon, 0.7), pf::ControlStateNormal);
        button->setImage(icon, pf::ControlStateHighlighted);
    }
    // The button lives in this cell's own view tree, so the cell outlives every event it sends.
    button->addAction([this, action](pf::Control&, pf::Event*) { (this->*action)(); }, pf::ControlEventTouchUpInside);
    containerView()->addSubview(button);
    useConstraints(*button);
    // The content must be at least as tall as the button plus the inset twice: a 40 point button
    // with insets of 15 asks for 70. Each of the three buttons adds such a minimum, so the tallest
    // decides.
    auto minimum = contentView()->heightAnchor().constraintGreaterThanOrEqualTo(button->heightAnchor(), 1,
                                                                               2 * verticalInsets());
    static_cast<void>(minimum->setPriority(QVMenuCellHeightPriority));
    activate({button->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor()), minimum});
    return button;
}

std::shared_ptr<QVMenuSocialIconsItem> QVMenuSocialIconsCell::socialItem() const {
    return std::dynamic_pointer_cast<QVMenuSocialIconsItem>(item());
}

bool QVMenuSocialIconsCell::openAppURL(const std::string& url) const {
    if (url.empty() || !application_->canOpenURL(url)) return false;
    return application_->openURL(url);
}

bool QVMenuSocialIconsCell::openWebURL(const std::string& url) const {
    return !url.empty() && application_->openURL(url);
}

void QVMenuSocialIconsCell::pressed(const std::string& service, const std::string& appURL, const std::string& webURL) {
    const std::string prefix = "QuarvelMenu." + service;
    if (openAppURL(appURL)) {
        QVEventBus::post(QVButtonPressedEvent::buttonSelected(prefix + ".App"));
        return;
    }
    // The web address is tried only after the application's did not open, so a press posts one
    // event: "QuarvelMenu.Twitter.Web" means that the first failed and the second opened.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(prefix + (openWebURL(webURL) ? ".Web" : ".Fail")));
}

void QVMenuSocialIconsCell::facebookPressed() {
    // Stands in when the cell has no item or one of another class. It serves as well as the row's
    // own, since the addresses come from the configuration, and it is a local of the method
    // because the reference below may bind to it.
    QVMenuSocialIconsItem fallback;
    auto item = socialItem();
    const QVMenuSocialIconsItem& addresses = item ? *item : fallback;
    pressed("Facebook", addresses.facebookAppURL(), addresses.facebookWebURL());
}

void QVMenuSocialIconsCell::instagramPressed() {
    QVMenuSocialIconsItem fallback;
    auto item = socialItem();
    const QVMenuSocialIconsItem& addresses = item ? *item : fallback;
    pressed("Instagram", addresses.instagramAppURL(), addresses.instagramWebURL());
}

void QVMenuSocialIconsCell::twitterPressed() {
    QVMenuSocialIconsItem fallback;
    auto item = socialItem();
    const QVMenuSocialIconsItem& addresses = item ? *item : fallback;
    pressed("Twitter", addresses.twitterAppURL(), addresses.twitterWebURL());
}
