#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/feature/collections/QVCategory.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/ui/views/View.h"

namespace pf {
class Button;
class Image;
class LayoutConstraint;
}  // namespace pf
class QVStateBarView;

// What the owner of a state bar hears; each call names the bar and the item type. Presses come
// from ordinary buttons; touched-down and touched-up from buttons that capture touches (compare).
class QVStateBarViewDelegate {
public:
    virtual ~QVStateBarViewDelegate() = default;
    virtual void stateBarViewItemPressed(QVStateBarView& stateBar, std::uint64_t item) = 0;
    virtual void stateBarViewItemTouchedDown(QVStateBarView& stateBar, std::uint64_t item) = 0;
    virtual void stateBarViewItemTouchedUp(QVStateBarView& stateBar, std::uint64_t item) = 0;
};

// The strip of square buttons over the lower edge of the canvas. Screens never place buttons:
// they show, hide, enable and disable items by type, and the bar decides the slot. A button shown
// while the slots between its own slot and the bar's edge are empty slides to the edge; showing a
// button in its own slot sends such a temporary resident back to look for a place anew; of several
// buttons shown in one slot only the highest priority is visible and the others wait behind it.
// Hiding never moves other buttons.
//
// Buttons are never removed and their hidden flag is never used: a button is visible at alpha 1
// and invisible at alpha 0. Touches that miss every visible button pass through to the views
// below. Main thread only.
class QVStateBarView : public pf::View {
public:
    // The category picks the button colours (none gives no background images).
    static std::shared_ptr<QVStateBarView> make(const pf::Rect& frame, std::optional<QVCategory> category,
                                                std::uint64_t group);
    QVStateBarView(const pf::Rect& frame, std::optional<QVCategory> category, std::uint64_t group);

    // Showing a type outside the bar's group is a programming error (it raises); hiding, enabling
    // and disabling one do nothing.
    void showItem(std::uint64_t item);
    void hideItem(std::uint64_t item);
    void enableItem(std::uint64_t item) { setEnabled(true, item); }
    void disableItem(std::uint64_t item) { setEnabled(false, item); }
    // Changes the button's enabled flag only when it differs; the slot and visibility stay.
    void setEnabled(bool enabled, std::uint64_t item);
    bool isItemEnabled(std::uint64_t item) const;
    // Yes for an item that is not shown, also for a type outside the group.
    bool isItemHidden(std::uint64_t item) const;
    // The slot the item's button is laid out in; 0 when it never had one.
    std::uint64_t positionForItem(std::uint64_t item) const;
    std::uint64_t defaultPositionForItem(std::uint64_t item) const;
    // Every button invisible, nothing shown; the slots stay.
    void hideAllItems();
    // The inner view's button tagged with the type; none for a type outside the group.
    std::shared_ptr<pf::Button> buttonForItem(std::uint64_t item) const;
    std::shared_ptr<const QVStateBarButtonModel> modelForItem(std::uint64_t item) const;

    // Colours the bar and its inner view.
    void setBackgroundColor(std::optional<pf::Color> color) override;
    bool pointInside(pf::Point point, pf::Event* event) const override;

    const std::shared_ptr<pf::View>& innerView() const { return innerView_; }
    // The shown items' models, in type order.
    std::vector<std::shared_ptr<const QVStateBarButtonModel>> shownButtons() const;
    const std::map<std::uint64_t, std::uint64_t>& buttonsCurrentPosition() const { return buttonsCurrentPosition_; }
    const QVStateBarButtonTable& barButtons() const { return *barButtons_; }
    // Given at construction; changing it later does not recolour the buttons.
    const std::optional<QVCategory>& category() const { return category_; }
    void setCategory(std::optional<QVCategory> category) { category_ = category; }
    const std::shared_ptr<pf::Image>& normalButtonsBackgroundImage() const { return normalBackground_; }
    const std::shared_ptr<pf::Image>& disabledButtonsBackgroundImage() const { return disabledBackground_; }
    const std::shared_ptr<pf::Image>& highlightedButtonsBackgroundImage() const { return highlightedBackground_; }

    std::shared_ptr<QVStateBarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVStateBarViewDelegate>& delegate) { delegate_ = delegate; }

    // The slot toward the bar's edge: 2 to 1, 3 to 2, 4 to 5, 5 to 6; any other slot raises.
    static std::uint64_t positionPreviousTo(std::uint64_t position);

    // The buttons' actions.
    void buttonPressed(pf::Button& button);
    void buttonIn(pf::Button& button);
    void buttonOut(pf::Button& button);

private:
    // Built once the bar is owned, since the buttons' actions hold it weakly.
    void setup();
    std::weak_ptr<QVStateBarView> weakSelf();
    void createButtonWithModel(const std::shared_ptr<const QVStateBarButtonModel>& model);
    void setupConstraintsForButton(pf::Button& button, std::uint64_t position);
    std::uint64_t positionForButtonWithModel(const QVStateBarButtonModel& model) const;
    void setPosition(std::uint64_t position, const QVStateBarButtonModel& model);
    void resetPositionForButtonWithModel(const QVStateBarButtonModel& model);
    std::uint64_t positionForShowingItem(std::uint64_t item) const;
    void showButtonWithModel(const QVStateBarButtonModel& model, std::uint64_t position);
    void showButtonWithModelAtDefaultPosition(const QVStateBarButtonModel& model);
    std::vector<std::uint64_t> shownItemsInPosition(std::uint64_t position) const;
    std::vector<std::uint64_t> temporaryResidentsInPosition(std::uint64_t position) const;
    void hideItemsInPosition(std::uint64_t position, std::uint64_t priorityLowerThan);
    std::uint64_t maxPriorityShownInPosition(std::uint64_t position) const;
    std::optional<std::uint64_t> topPriorityItemShownInPosition(std::uint64_t position) const;
    void showTopPriorityItemInPosition(std::uint64_t position);
    void makeButtonVisible(std::uint64_t item, bool visible);
    std::shared_ptr<const QVStateBarButtonModel> modelForButton(const pf::Button& button) const;

    const QVStateBarButtonTable* barButtons_ = nullptr;
    std::shared_ptr<pf::View> innerView_;
    std::set<std::uint64_t> shownButtons_;
    std::map<std::uint64_t, std::uint64_t> buttonsCurrentPosition_;
    // The layout of each button, replaced whole when its slot changes.
    std::map<std::uint64_t, std::vector<std::shared_ptr<pf::LayoutConstraint>>> buttonConstraints_;
    std::optional<QVCategory> category_;
    std::shared_ptr<pf::Image> normalBackground_, disabledBackground_, highlightedBackground_;
    std::weak_ptr<QVStateBarViewDelegate> delegate_;
};
