#pragma once

// Reaching a feature screen's toolbar items where a user's finger reaches them: through the cell
// that shows the item in the bar on screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/feature/items/QVFeatureItem.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "platform/ui/input/TouchSynthesizer.h"

namespace qvtest {

// The cell that shows `item` in the bar on screen, or null after a test failure that says why:
// the item is in no bar, its bar is not the one shown, or its cell is scrolled out of sight.
inline std::shared_ptr<pf::CollectionViewCell> toolbarCellOnScreen(const QVToolbarsViewController& toolbars,
                                                                   const QVFeatureItemPtr& item,
                                                                   const std::string& name) {
    if (!item) {
        ADD_FAILURE() << name << " is not an item of the screen";
        return nullptr;
    }
    auto bar = toolbars.barContainingItem(*item);
    if (!bar) {
        ADD_FAILURE() << name << " is in no bar";
        return nullptr;
    }
    if (toolbars.visibleBar() != bar) {
        ADD_FAILURE() << name << "'s bar is not the one on screen";
        return nullptr;
    }
    const auto path = qv_indexPathForItem(*bar, item);
    if (!path) {
        ADD_FAILURE() << name << " has no place in its bar";
        return nullptr;
    }
    auto cell = bar->cellForItemAtIndexPath(*path);
    if (!cell) ADD_FAILURE() << name << "'s cell is not on screen";
    return cell;
}

// A tap at the centre of the cell that shows `item` in the bar on screen; nothing is tapped (and
// the test fails) when the cell is not there.
inline void tapToolbarItem(const QVToolbarsViewController& toolbars, pf::TouchSynthesizer& touches,
                           const QVFeatureItemPtr& item, const std::string& name) {
    auto cell = toolbarCellOnScreen(toolbars, item, name);
    if (!cell) return;
    const pf::Rect r = cell->convertRectToView(cell->bounds(), nullptr);
    touches.tap({r.midX(), r.midY()});
}

}  // namespace qvtest
