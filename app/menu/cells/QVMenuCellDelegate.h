#pragma once

#include <memory>

namespace pf {
class ViewController;
}
class QVMenuCell;

// What a settings-menu row asks of the menu screen that shows it. The screen is the delegate of
// each of its cells while the cell is on screen, and of none otherwise.
class QVMenuCellDelegate {
public:
    virtual ~QVMenuCellDelegate() = default;

    // Shows `controller`: another menu screen inside the menu's navigation, anything else modally.
    virtual void menuCellShouldPresentViewController(QVMenuCell& cell,
                                                     const std::shared_ptr<pf::ViewController>& controller) = 0;
    // Dismisses what the screen presents.
    virtual void menuCellShouldDismissViewController(QVMenuCell& cell) = 0;
    // The cell's content changed its height: the screen reloads the cell's row, without animation.
    virtual void menuCellDidInvalidateLayout(QVMenuCell& cell) = 0;
    // Makes the cell's row the only selected one.
    virtual void menuCellShouldBeSelected(QVMenuCell& cell, bool animated) = 0;
};
