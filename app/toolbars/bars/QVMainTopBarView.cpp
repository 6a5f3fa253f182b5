/*
 * Builds the four buttons of a bar, places three of them as a group at one end and the fourth
 * alone at the other, and turns presses into delegate calls that carry a key. make creates the bar
 * and then runs setup, which fills buttons_ before the layout step reads it. That map is the
 * shared state: the owner's calls go through it from key to button, and a press goes back through
 * it from button to key.
 */
#include "app/toolbars/bars/QVMainTopBarView.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVTopBarView.h"
#include "platform/graphics/Screen.h"

namespace {
constexpr double kQVMainTopBarProductButtonSide = 44;

// The product button's side across the bar: the button is pinned to both long edges of the bar,
// which is as thick as the button, so this size holds at rest. It is not required, because a turn
// swaps the bar's own constraints (in its superview) before the button's: for that moment the bar
// already has its new shape while the button still has the old set, and a required size across
// the bar would be refused and stay out for good, leaving the bar's length unset.
std::shared_ptr<pf::LayoutConstraint> qvMainTopBarSideAcrossBar(std::shared_ptr<pf::LayoutConstraint> constraint) {
    (void)constraint->setPriority(pf::LayoutPriorityRequired - 1);
    return constraint;
}
}  // namespace

std::shared_ptr<QVMainTopBarView> QVMainTopBarView::make(const pf::Rect& frame) {
    auto bar = std::make_shared<QVMainTopBarView>(frame);
    // Setup can't move into the constructor: configureButton calls shared_from_this, which works
    // only once a shared pointer owns the bar. A bar constructed directly has no buttons.
    bar->setup();
    return bar;
}

void QVMainTopBarView::setup() {
    // The buttons must exist first, since createTopBarView reads the map with [], which would
    // quietly insert null pointers for missing keys.
    createButtons();
    createTopBarView();
}

void QVMainTopBarView::createButtons() {
    const std::pair<QVMainTopBarButton, const char*> table[] = {
        {QVMainTopBarButtonProduct, "MainTopbarIconQuarvel"},
        {QVMainTopBarButtonCamera, "MainTopbarIconCamera"},
        {QVMainTopBarButtonShare, "MainTopbarIconShare"},
        {QVMainTopBarButtonMenu, "MainTopbarIconMenu"},
    };
    for (const auto& [key, imageName] : table) buttons_[key] = buttonWithImageName(imageName, true);
}

std::shared_ptr<QVBadgedTopBarButton> QVMainTopBarView::buttonWithImageName(const std::string& imageName,
                                                                            bool tintImages) {
    auto button = QVBadgedTopBarButton::make(buttonFrame());
    configureButton(*button, imageName, tintImages);
    return button;
}

pf::Rect QVMainTopBarView::buttonFrame() {
    return pf::Rect{pf::Point{0, 0}, qv_topBarItemSize(*pf::Screen::mainScreen())};
}

void QVMainTopBarView::configureButton(pf::Button& button, const std::string& imageName, bool tintImages) {
    auto image = MVImageLoader::sharedInstance()->imageNamed(imageName);
    // A missing image isn't an error here: the button stays without one but still gets its content
    // mode and its press action.
    if (image && tintImages) {
        button.setImage(qv_colorizeWithColor(*image, qv_inactiveColor()), pf::ControlStateNormal);
        const auto highlighted = qv_colorForCategory(QVCategory(QVCategoryMain));
        if (highlighted) button.setImage(qv_colorizeWithColor(*image, *highlighted), pf::ControlStateHighlighted);
    } else if (image) {
        button.setImage(image, pf::ControlStateNormal);
    }
    button.imageView()->setContentMode(pf::ContentMode::Center);
    // The bar owns the button and the button owns its action, so a strong pointer in the action
    // would close a cycle and the bar would not be freed.
    std::weak_ptr<QVMainTopBarView> weakSelf = std::static_pointer_cast<QVMainTopBarView>(shared_from_this());
    button.addAction(
        [weakSelf](pf::Control& sender, pf::Event*) {
            if (auto self = weakSelf.lock()) self->buttonPressed(sender);
        },
        pf::ControlEventTouchUpInside);
}

void QVMainTopBarView::createTopBarView() {
    // The group shares these button objects with buttons_, so highlighting, enabling or badging by
    // key also reaches the buttons inside the group.
    topBarView_ = QVTopBarView::initWithButtons(
        {buttons_[QVMainTopBarButtonCamera], buttons_[QVMainTopBarButtonShare], buttons_[QVMainTopBarButtonMenu]});
    addSubview(topBarView_);
    auto product = buttons_[QVMainTopBarButtonProduct];
    addSubview(product);
    const double groupLength = subTopBarWidth();

    // The makers below capture this and a raw view pointer, neither of which keeps anything alive,
    // so they must not run once the bar or that view is gone.
    pf::View* group = topBarView_.get();
    // The first maker describes the row and the second the column. The group touches three edges
    // of the bar and has a fixed length along it: at the right end in a row, at the top in a
    // column. With its fourth edge free, it doesn't stretch towards the product button.
    static_cast<void>(qv_makeDefaultConstraints(
        *topBarView_,
        [this, group, groupLength](QVConstraintMaker& make) {
            make.add(group->topAnchor().constraintEqualTo(topAnchor()));
            make.add(group->rightAnchor().constraintEqualTo(rightAnchor()));
            make.add(group->bottomAnchor().constraintEqualTo(bottomAnchor()));
            make.add(group->widthAnchor().constraintEqualToConstant(groupLength));
        },
        [this, group, groupLength](QVConstraintMaker& make) {
            make.add(group->leftAnchor().constraintEqualTo(leftAnchor()));
            make.add(group->topAnchor().constraintEqualTo(topAnchor()));
            make.add(group->rightAnchor().constraintEqualTo(rightAnchor()));
            make.add(group->heightAnchor().constraintEqualToConstant(groupLength));
        }));
    pf::View* button = product.get();
    static_cast<void>(qv_makeDefaultConstraints(
        *product,
        [this, button](QVConstraintMaker& make) {
            make.add(button->topAnchor().constraintEqualTo(topAnchor()));
            make.add(button->leftAnchor().constraintEqualTo(leftAnchor()));
            make.add(button->bottomAnchor().constraintEqualTo(bottomAnchor()));
            // The length along the bar stays required, unlike the side across it, because no
            // second edge pins the button in this direction.
            make.add(button->widthAnchor().constraintEqualToConstant(kQVMainTopBarProductButtonSide));
            make.add(qvMainTopBarSideAcrossBar(
                button->heightAnchor().constraintEqualToConstant(kQVMainTopBarProductButtonSide)));
        },
        [this, button](QVConstraintMaker& make) {
            make.add(button->leftAnchor().constraintEqualTo(leftAnchor()));
            make.add(button->bottomAnchor().constraintEqualTo(bottomAnchor()));
            make.add(button->rightAnchor().constraintEqualTo(rightAnchor()));
            make.add(qvMainTopBarSideAcrossBar(
                button->widthAnchor().constraintEqualToConstant(kQVMainTopBarProductButtonSide)));
            make.add(button->heightAnchor().constraintEqualToConstant(kQVMainTopBarProductButtonSide));
        }));
}

double QVMainTopBarView::subTopBarWidth() {
    // The table is built on the first call and kept. Its values don't simply grow with height: the
    // entry for 736 is 291, but the one for 1024 is only 251, so don't assume that a taller screen
    // has a longer group.
    static const pf::Dictionary table = qv_heightTable(
        {{568, pf::Value(228.0)}, {667, pf::Value(265.0)}, {736, pf::Value(291.0)}, {1024, pf::Value(251.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

QVBadgedTopBarButton* QVMainTopBarView::buttonForKey(QVMainTopBarButton key) const {
    // Looks the key up with find, as [] would add a null button for an unknown key and the loops
    // over the map would then dereference it.
    auto found = buttons_.find(key);
    return found != buttons_.end() ? found->second.get() : nullptr;
}

void QVMainTopBarView::highlightButton(QVMainTopBarButton key) {
    // Share leaves its own button at 1 and the other three at 0.3. A key outside the table, such
    // as 7, matches none, so all four are dimmed.
    for (const auto& [buttonKey, button] : buttons_) button->setAlpha(buttonKey == key ? 1.0 : 0.3);
}

void QVMainTopBarView::disableButton(QVMainTopBarButton key) {
    if (auto* button = buttonForKey(key)) button->setEnabled(false);
}

void QVMainTopBarView::enableButton(QVMainTopBarButton key) {
    if (auto* button = buttonForKey(key)) button->setEnabled(true);
}

void QVMainTopBarView::badgeButton(QVMainTopBarButton key, std::uint64_t badgeCount) {
    if (auto* button = buttonForKey(key)) button->setBadgeCount(badgeCount);
}

QVMainTopBarButton QVMainTopBarView::keyForButton(const pf::View& button) const {
    std::size_t found = 0;
    // 0 is also the product button's key, so the returned key alone can't tell a match from no
    // match; the count checked below does that.
    QVMainTopBarButton key = 0;
    for (const auto& [buttonKey, candidate] : buttons_)
        if (candidate.get() == &button) {
            ++found;
            key = buttonKey;
        }
    MVAssert(found == 1, "Button should be owned by this view.");
    return key;
}

void QVMainTopBarView::buttonPressed(const pf::View& sender) {
    // The key is looked up before the delegate, so a foreign sender fails the assertion even when
    // no delegate is set. Locking the delegate keeps it alive during the call; without one the
    // press is dropped.
    const QVMainTopBarButton key = keyForButton(sender);
    if (auto delegate = delegate_.lock()) delegate->mainTopBarView(*this, key);
}
