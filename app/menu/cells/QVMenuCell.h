#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/menu/cells/QVMenuCellDelegate.h"
#include "app/menu/model/QVMenuItem.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/runtime/Observation.h"
#include "platform/ui/containers/TableViewCell.h"
#include "platform/ui/layout/LayoutPriority.h"

namespace pf {
class Label;
class LayoutConstraint;
}

// The row of every settings-menu item, and the base of the rows that show more. It gives each row
// the same frame: a container view inset from the content view by the device's side paddings, a
// fixed height when the item asks for one (height 0 lets the row size itself), the item's
// background colour, and a dimmed look that takes no touches while the item is disabled. Alone it
// is the row of separators: nothing but the item's colour at the item's height.
//
// Subclasses build their views into the container view in setupCell (calling this one first; it
// builds only what is missing, so a subclass that runs it again changes nothing) and refresh them
// in setItem after this one, on every call, also when the item did not change. Observations of the
// item live in Observation members, so replacing or dropping the item ends them; prepareForReuse
// drops the delegate and the item through setItem, so a reused cell never follows its former item.
class QVMenuCell : public pf::TableViewCell {
    PF_CLASS(QVMenuCell, pf::TableViewCell)
public:
    // The row's height constraints hold against everything but the frame the table gives the
    // cell, which is itself a required constraint here: a required height would be refused
    // whenever the cell is shown at another height before the table measured it.
    static constexpr pf::LayoutPriority QVMenuCellHeightPriority = 999;

    explicit QVMenuCell(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVMenuCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMenuCellDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<pf::View>& containerView() const { return containerView_; }
    const std::shared_ptr<QVMenuItem>& item() const { return item_; }
    // A null item clears the cell.
    virtual void setItem(const std::shared_ptr<QVMenuItem>& item);

    // The constraint holding the content view at the item's height; none for a self-sizing row.
    const std::shared_ptr<pf::LayoutConstraint>& cellHeightConstraint() const { return cellHeightConstraint_; }
    bool observesEnabled() const { return enabledObservation_.isActive(); }

    // Paddings of the container view in the content view: left and right by device and split-screen
    // mode, read once when the cell is built.
    virtual pf::EdgeInsets contentInsets() const;
    // The container view's alpha while the item is disabled.
    virtual double disabledCellOpacity() const { return 0.5; }

    void prepareForReuse() override;

protected:
    virtual void setupCell();

    // Layout steps of the cells' views; a failure is a fault of the cell's own constraints and is
    // logged.
    static void activate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints);
    static void useConstraints(pf::View& view);
    // Replaces the height constraint of the row: the content view held at `height`, or none.
    void setFixedHeight(std::optional<double> height);
    // The item's menu face at the item's size; the standard face without an item.
    static pf::Font fontForItem(const QVMenuItem* item);

    // The layout the rows share. `view` added to `parent` and held at all four of its edges.
    static void addFilling(pf::View& parent, const std::shared_ptr<pf::View>& view);
    // A label added to `parent` and held at the middle of its height (the row places it along the
    // row), with the alignment and colour when given.
    static std::shared_ptr<pf::Label> addRowLabel(pf::View& parent,
                                                  std::optional<pf::TextAlignment> alignment = std::nullopt,
                                                  std::optional<pf::Color> color = std::nullopt);
    // Shows `text` in the label in the item's face and size, in the item's colour when it has one.
    static void showItemText(pf::Label& label, const QVMenuItem* item, const std::string& text);

private:
    void applyEnabled(bool enabled);

    std::weak_ptr<QVMenuCellDelegate> delegate_;
    std::shared_ptr<pf::View> containerView_;
    std::shared_ptr<QVMenuItem> item_;
    std::shared_ptr<pf::LayoutConstraint> cellHeightConstraint_;
    pf::Observation enabledObservation_;
};

// The side paddings of menu rows on the current screen in the key window's split-screen mode:
// 15/15 on phones; on pads 20/19, or 16/15 when the window is nearest to 40% of the screen.
pf::EdgeInsets qv_menuCellContentInsets();
