#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/model/QVMenuItemWithValue.h"
#include "app/menu/model/QVMenuNavigationItem.h"
#include "app/tutorials/screens/QVTutorialsCatalogViewController.h"
#include "platform/runtime/Observation.h"

class QVBadgeView;

// The settings menu's row that opens the tutorials catalog. Its value, bound through the menu
// model (targetObjectKeyPath, targetValueKeyPath), is the number shown on the row's badge: the top
// menu binds it to its unseen-tutorials provider's count. The row is enabled whatever its file says.
// A value that is no number is refused.
class QVMenuTutorialsItem : public QVMenuCategoryItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuTutorialsItem, QVMenuCategoryItem)
public:
    PF_PROPERTY(std::uint64_t, badgeCount, BadgeCount, 0)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    QVMenuTutorialsItem() { setEnabled(true); }
    std::string cellClassName() const override { return "QVMenuTutorialsCell"; }
    pf::Status didLoad() override;

    pf::Value itemValue() const override { return pf::Value(badgeCount()); }
    pf::Status setItemValue(const pf::Value& value) override;

    static void describe(pf::ClassDescription<QVMenuTutorialsItem>& d);
};

// The tutorials row: a category row with a round badge 24 points right of its title showing the
// item's value in the row's colours inverted (0 shows nothing). A change of the shown count posts
// "Backstage.Tutorials.BadgeCount". A press selects the row, posts its button event and hands a new
// catalog screen, with this cell as its delegate, to the menu; when the catalog asks to be closed,
// the cell asks the menu to dismiss what it presents.
class QVMenuTutorialsCell : public QVMenuCategoryCell, public QVTutorialsCatalogViewControllerDelegate {
    PF_CLASS(QVMenuTutorialsCell, QVMenuCategoryCell)
public:
    static constexpr double BadgeLeftMargin = 24;
    static constexpr const char* BadgeCountKeyPath = "Backstage.Tutorials.BadgeCount";

    explicit QVMenuTutorialsCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVBadgeView>& badgeView() const { return badgeView_; }
    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    void buttonPressed() override;
    void setupBadgeViewWithBadgeCount(const pf::Value& count);

    // QVTutorialsCatalogViewControllerDelegate.
    void tutorialsCatalogViewControllerDismiss(QVTutorialsCatalogViewController& controller) override;

protected:
    void setupCell() override;

private:
    void setupBadgeView();
    void updateBadgeViewWithItem();

    std::shared_ptr<QVBadgeView> badgeView_;
    pf::Observation valueObservation_;
};
