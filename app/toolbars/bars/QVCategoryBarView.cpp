/*
 * Turns a list of feature collections into a strip of tab buttons and keeps their titles, colours,
 * sizes and selected state up to date. Setting the categories replaces the buttons, lays them out
 * and then starts the title observations, so the steps depend on their order. A tap goes from the
 * button's action through categoryPressed to setSelectedCategory, which moves the selected state
 * from one button to another and tells the delegate. The object tag on a button links it to its
 * category in both directions. Title and orientation changes end in a request for layout, and the
 * layout pass gives the titles their common size.
 */
#include "app/toolbars/bars/QVCategoryBarView.h"

#include <cmath>
#include <numbers>

#include "MVKit/MVAssert.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/bars/QVHighlightingButton.h"

std::shared_ptr<QVCategoryBarView> QVCategoryBarView::make() {
    return std::make_shared<QVCategoryBarView>();
}

std::weak_ptr<QVCategoryBarView> QVCategoryBarView::weakSelf() const {
    // In a const method shared_from_this() yields a pointer to a const base object, hence the two
    // casts. The bar must already be owned by a shared_ptr, so this cannot be used from a
    // constructor.
    return std::static_pointer_cast<QVCategoryBarView>(std::const_pointer_cast<pf::Object>(shared_from_this()));
}

void QVCategoryBarView::setCategories(const std::vector<QVFeatureItemPtr>& categories) {
    // The list is converted completely before categories_ is replaced, so the member never holds a
    // half-converted list.
    std::vector<QVFeatureItemCollectionPtr> collections;
    for (const auto& item : categories) {
        auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(item);
        MVParameterAssert(collection != nullptr);
        collections.push_back(std::move(collection));
    }
    categories_ = std::move(collections);
    // Buttons come before observations: a new button has no title, and the initial call of its
    // category's observation is what gives it one. In the opposite order that first call would
    // find no button.
    setupCategoryButtons();
    observeCategoriesTitles();
}

void QVCategoryBarView::setupCategoryButtons() {
    // A copy, because removing a view changes the bar's own list while the loop is running.
    const std::vector<std::shared_ptr<pf::View>> old = subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    // Each call adds its button to the bar, so the order of this loop becomes the order of the
    // tabs. Colouring and sizing both walk the subviews and therefore have to follow it.
    for (const auto& category : categories_) categoryButtonWithCategory(category);
    updateButtonsColor();
    equallySizeButtons();
}

void QVCategoryBarView::observeCategoriesTitles() {
    for (const auto& category : categories_) {
        // The bar stores the observation, so a callback that owned the bar would keep it alive for
        // good. The category is held weakly for the same reason: it is the observed object.
        std::weak_ptr<QVCategoryBarView> weak = weakSelf();
        std::weak_ptr<QVFeatureItemCollection> weakCategory = category;
        titleObservations_.push_back(qv_observeWithInitial(*category, "localizedTitle",
                                                           [weak, weakCategory](const pf::Value&, const pf::Value&) {
                                                               auto self = weak.lock();
                                                               auto observed = weakCategory.lock();
                                                               if (self && observed)
                                                                   self->updateTitleForCategory(observed);
                                                           }));
    }
}

void QVCategoryBarView::updateTitleForCategory(const QVFeatureItemCollectionPtr& category) {
    auto button = std::dynamic_pointer_cast<QVHighlightingButton>(qv_subviewWithObjectTag(*this, pf::Value(category)));
    if (!button) return;
    button->setTitle(qv_uppercaseStringWithLocale(category->localizedTitle()));
    // The shared title size follows the new title.
    setNeedsLayout();
}

std::shared_ptr<QVHighlightingButton> QVCategoryBarView::categoryButtonWithCategory(
    const QVFeatureItemCollectionPtr& category) {
    auto button = QVHighlightingButton::make(pf::Rect::zero());
    button->setTitleColor(qv_activeColor());
    button->setTitleFont(qv_categoryBarFont());
    button->setTitleAlignment(pf::TextAlignment::Center);
    // Nine tabs share a phone's width: a long title takes two lines, then a smaller font.
    button->setTitleFitting(kTitleLines, kTitleMinimumScale);
    std::weak_ptr<QVCategoryBarView> weak = weakSelf();
    button->addAction(
        [weak](pf::Control& sender, pf::Event*) {
            // The cast holds because this action is added only to the highlighting button made
            // above.
            if (auto self = weak.lock()) self->categoryPressed(static_cast<QVHighlightingButton&>(sender));
        },
        pf::ControlEventTouchUpInside);
    // categoryPressed reads this tag to get from button to category; title updates and setCategory
    // search by it to get from category to button.
    qv_setObjectTag(*button, pf::Value(category));
    addSubview(button);
    if (pf::Status s = button->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Category bar layout: %s", s.error().description().c_str());
    return button;
}

void QVCategoryBarView::equallySizeButtons() {
    // Each button's own placement and the rules tying it to its neighbours form one set per trait.
    const std::vector<std::shared_ptr<pf::View>>& buttons = subviews();
    const std::size_t n = buttons.size();
    for (std::size_t i = 0; i < n; ++i) {
        pf::View* button = buttons[i].get();
        pf::View* previous = i > 0 ? buttons[i - 1].get() : nullptr;
        pf::View* next = i + 1 < n ? buttons[i + 1].get() : nullptr;
        // Inside the loop n is at least 1, so an empty bar never divides by zero.
        const double share = 1.0 / double(n);
        auto row = [this, button, previous, next, share](QVConstraintMaker& make) {
            make.add(button->topAnchor().constraintEqualTo(topAnchor()));
            make.add(button->heightAnchor().constraintEqualTo(heightAnchor()));
            make.add(previous ? button->leftAnchor().constraintEqualTo(previous->rightAnchor())
                              : button->leftAnchor().constraintEqualTo(leftAnchor()));
            if (next) {
                make.add(button->rightAnchor().constraintEqualTo(next->leftAnchor()));
                // Only tabs with a successor get a fixed share. The last one is pinned to the
                // bar's edge and takes what is left, so a share that is not exact, such as 1/3,
                // cannot contradict the pin. With four tabs in a width of 400, the first three are
                // 100 wide and the last fills 300 to 400.
                make.add(button->widthAnchor().constraintEqualTo(widthAnchor(), share, 0));
            } else {
                make.add(button->rightAnchor().constraintEqualTo(rightAnchor()));
            }
        };
        // The same chain built upwards from the bottom edge: with four tabs in a height of 400,
        // the first lies at 300 to 400, the second at 200 to 300 and the last at 0 to 100.
        auto column = [this, button, previous, next, share](QVConstraintMaker& make) {
            make.add(button->leftAnchor().constraintEqualTo(leftAnchor()));
            make.add(button->widthAnchor().constraintEqualTo(widthAnchor()));
            make.add(previous ? button->bottomAnchor().constraintEqualTo(previous->topAnchor())
                              : button->bottomAnchor().constraintEqualTo(bottomAnchor()));
            if (next) {
                make.add(button->topAnchor().constraintEqualTo(next->bottomAnchor()));
                make.add(button->heightAnchor().constraintEqualTo(heightAnchor(), share, 0));
            } else {
                make.add(button->topAnchor().constraintEqualTo(topAnchor()));
            }
        };
        (void)qv_makeDefaultConstraints(*button, row, column);
    }
    // New buttons have not seen a trait change yet, so they get the current title direction here.
    updateButtonsOrientation();
}

void QVCategoryBarView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVView::traitCollectionDidChange(previous);
    updateButtonsOrientation();
}

void QVCategoryBarView::layoutSubviews() {
    QVView::layoutSubviews();
    shareTitleSize();
}

// The buttons are placed by now; each title's own fitted size is measured in its button, and the
// smallest is every button's limit, so that no tab's title reads smaller than its neighbours'.
void QVCategoryBarView::shareTitleSize() {
    // Stays empty when no button has an area yet; passing it on then sets no limit.
    std::optional<double> smallest;
    std::vector<std::shared_ptr<QVHighlightingButton>> buttons;
    for (const auto& subview : subviews()) {
        auto button = std::dynamic_pointer_cast<QVHighlightingButton>(subview);
        if (!button) continue;
        buttons.push_back(button);
        // A button without area has no meaningful fitted size and is left out of the minimum, but
        // it still receives the limit below. Fitted sizes of 12, 10 and 9 give every button a
        // limit of 9.
        if (button->bounds().isEmpty()) continue;
        const double size = button->fittedTitleFont().pointSize();
        if (!smallest || size < *smallest) smallest = size;
    }
    for (const auto& button : buttons) button->setFittedTitleSizeLimit(smallest);
}

void QVCategoryBarView::updateButtonsOrientation() {
    pf::AffineTransform transform = pf::AffineTransform::identity();
    qv_verticalRegular(
        traitCollection(), [&] { transform = pf::AffineTransform::identity(); },
        [&] { transform = pf::AffineTransform::makeRotation(-std::numbers::pi / 2); });
    // Only the title is turned, not the button, so the constraints keep working on upright frames.
    // A turned title has other room to fit into, hence the new layout pass.
    for (const auto& subview : subviews())
        if (auto button = std::dynamic_pointer_cast<QVHighlightingButton>(subview))
            button->setTitleTransform(transform);
    setNeedsLayout();
}

void QVCategoryBarView::setNormalCategoryColor(std::optional<pf::Color> color) {
    normalCategoryColor_ = color;
    updateButtonsColor();
}

void QVCategoryBarView::setHighlightedCategoryColor(std::optional<pf::Color> color) {
    highlightedCategoryColor_ = color;
    updateButtonsColor();
}

void QVCategoryBarView::updateButtonsColor() {
    // Where the selected tab has the others' background (the main screen's bar), its title marks
    // it: the other titles are dimmed. Otherwise every title is bright on its tab's colour.
    const bool markedByTitle = normalCategoryColor_ == highlightedCategoryColor_;
    for (const auto& subview : subviews()) {
        auto button = std::dynamic_pointer_cast<QVHighlightingButton>(subview);
        if (!button) continue;
        button->setBackgroundColor(normalCategoryColor_);
        button->setHighlightedBackgroundColor(highlightedCategoryColor_);
        button->setTitleColor(markedByTitle ? qv_inactiveColor() : qv_activeColor());
        // Selected and highlighted are separate bits, so both together form a third state;
        // covering it keeps a selected tab bright while it is pressed.
        for (std::uint32_t state : {std::uint32_t(pf::ControlStateSelected), std::uint32_t(pf::ControlStateHighlighted),
                                    std::uint32_t(pf::ControlStateSelected | pf::ControlStateHighlighted)})
            button->pf::Button::setTitleColor(qv_activeColor(), state);
    }
}

void QVCategoryBarView::categoryPressed(QVHighlightingButton& button) {
    // A button whose tag is not a collection gives null, and its press is ignored.
    auto category = qv_objectTag(button).objectAs<QVFeatureItemCollection>();
    if (category) setSelectedCategory(category, true);
}

void QVCategoryBarView::setSelectedCategory(const QVFeatureItemCollectionPtr& category, bool callDelegate) {
    if (!callDelegate) {
        // No button changes here, but the stored category counts as the old selection in the next
        // call that does report.
        selectedCategory_ = category;
        return;
    }
    auto delegate = delegate_.lock();
    // Compared with isEqual, so another object for an equal category also counts as the same tab.
    const bool same = selectedCategory_ && category && selectedCategory_->isEqual(*category);
    if (same || (!selectedCategory_ && !category)) {
        if (delegate) delegate->categoryBarViewDidSelectSelectedCategory(*this, category);
        return;
    }
    if (selectedCategory_) {
        // The delegate is told while the old category is still stored and its button still
        // selected. Going from A to B runs: will deselect A, A's button off, B stored, B's button
        // on, did select B, event with B's key path.
        if (delegate) delegate->categoryBarViewWillDeselectCategory(*this, selectedCategory_);
        setCategory(selectedCategory_, false);
    }
    // Stored before the delegate hears of the selection, so selectedCategory() already returns the
    // new one inside its callback.
    selectedCategory_ = category;
    setCategory(category, true);
    if (delegate && delegate->implementsDidSelectCategory()) {
        delegate->categoryBarViewDidSelectCategory(*this, category);
        QVEventBus::post(QVButtonPressedEvent::buttonSelected(category->keyPath()));
    }
}

void QVCategoryBarView::setCategory(const QVFeatureItemCollectionPtr& category, bool selected) {
    // A null category takes the same path as one without a button: the view is null and the
    // assertion below reports it.
    std::shared_ptr<pf::View> view = category ? qv_subviewWithObjectTag(*this, pf::Value(category)) : nullptr;
    MVParameterAssert(view != nullptr, "Cannot find a category for the category '%s'",
                      category ? category->description().c_str() : "(null)");
    auto button = std::dynamic_pointer_cast<QVHighlightingButton>(view);
    MVAssert(button != nullptr);
    button->setSelected(selected);
}
