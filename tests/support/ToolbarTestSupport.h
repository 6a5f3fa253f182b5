#pragma once

// Reaching a feature screen's toolbar items where a user's finger reaches them: through the cell
// that shows the item in the bar on screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureActionItem.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/TouchTestSupport.h"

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

// The bars at rest: no collection sliding in or out, nothing on screen moving.
inline bool toolbarsAtRest(const QVToolbarsViewController& toolbars) {
    return !toolbars.collectionTransitionAnimationInProgress() && screenStill();
}

// The category bar's button that shows `item`; none when `item` is no category.
inline std::shared_ptr<pf::View> categoryButtonOnScreen(const QVToolbarsViewController& toolbars,
                                                         const QVFeatureItemPtr& item) {
    auto categories = toolbars.categoryBar();
    if (!categories || !item) return nullptr;
    const auto& all = categories->categories();
    if (std::find(all.begin(), all.end(), item) == all.end()) return nullptr;
    for (const auto& button : categories->subviews())
        if (qv_objectTag(*button).objectAs<QVFeatureItemCollection>() == item) return button;
    return nullptr;
}

// Brings the cell of `item` fully into sight in its bar on screen, as a finger does: drags along
// the bar (each drag at most most of the bar's length, held still before it lifts so that the bar
// does not fling on) until the cell's place lies inside the bar. Nothing is dragged when it is in
// sight already. False, after a test failure, when the item is in no bar on screen.
inline bool scrollToolbarItemIntoSight(const QVToolbarsViewController& toolbars, pf::TouchSynthesizer& touches,
                                       const QVFeatureItemPtr& item, const std::string& name, double timeout = 30) {
    auto bar = item ? toolbars.barContainingItem(*item) : nullptr;
    if (!bar || toolbars.visibleBar() != bar) {
        ADD_FAILURE() << name << " is in no bar on screen";
        return false;
    }
    auto& strip = *bar->collectionView();
    const auto path = qv_indexPathForItem(*bar, item);
    const auto place = path ? strip.layoutAttributesForItemAtIndexPath(*path) : std::nullopt;
    if (!place) {
        ADD_FAILURE() << name << " has no place in its bar";
        return false;
    }
    // The drags needed are known from the start: the bar's length at most per drag.
    for (int drags = 0;; ++drags) {
        const pf::Rect shown = strip.bounds();
        const pf::Rect cell = place->frame;
        const double dx = cell.midX() - shown.midX(), dy = cell.midY() - shown.midY();
        const bool inSight = cell.minX() >= shown.minX() - 0.5 && cell.maxX() <= shown.maxX() + 0.5 &&
                             cell.minY() >= shown.minY() - 0.5 && cell.maxY() <= shown.maxY() + 0.5;
        if (inSight) return true;
        if (drags >= 8) {
            ADD_FAILURE() << name << " does not come into sight after " << drags << " drags along its bar";
            return false;
        }
        const double reach = 0.6;
        const double mx = std::clamp(dx, -reach * shown.width(), reach * shown.width());
        const double my = std::clamp(dy, -reach * shown.height(), reach * shown.height());
        // The finger goes down on the side it pulls from and moves against the way the cell lies.
        const pf::Point centre = windowCentreOf(strip);
        const pf::Point from{centre.x + mx / 2, centre.y + my / 2}, to{centre.x - mx / 2, centre.y - my / 2};
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return toolbarsAtRest(toolbars); }, timeout))
            << "the bars stay in motion before the drag to " << name;
        constexpr int steps = 10;
        touches.touchDown(0, from);
        touches.endInputFrame();
        runFor(1.0 / 30);
        for (int i = 1; i <= steps; ++i) {
            touches.touchMove(0, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
            touches.endInputFrame();
            runFor(1.0 / 30);
        }
        runFor(0.1);
        touches.touchUp(0);
        touches.endInputFrame();
        EXPECT_TRUE(pf::RunLoop::main()->runUntil(
            [&] { return !strip.isDragging() && !strip.isDecelerating() && toolbarsAtRest(toolbars); }, timeout))
            << "the bar stays in motion after the drag to " << name;
    }
}

// A finger's tap on a toolbar item where a user finds it: a category's button in the category bar,
// or an item's cell in the bar on screen (the bar dragged first when the cell is out of sight);
// the tap waits for the bars to rest, and so does the return.
inline void tapToolbarItem(QVFeatureViewController& screen, pf::TouchSynthesizer& touches, const QVFeatureItemPtr& item,
                           const std::string& name, double timeout = 30) {
    auto& toolbars = *screen.toolbarsViewController();
    auto atRest = [&] { return toolbarsAtRest(toolbars); };
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(atRest, timeout)) << "the bars stay in motion before " << name;
    ASSERT_TRUE(item) << name << " is not an item of the screen";
    std::shared_ptr<pf::View> view = categoryButtonOnScreen(toolbars, item);
    if (!view) {
        ASSERT_TRUE(scrollToolbarItemIntoSight(toolbars, touches, item, name, timeout));
        view = toolbarCellOnScreen(toolbars, item, name);
    }
    ASSERT_TRUE(view) << name << " is not on screen";
    ASSERT_TRUE(waitUntilTakesTheFinger(*view, std::nullopt, timeout)) << name << " is not at rest under the finger";
    touches.tap(windowCentreOf(*view));
    touches.endInputFrame();
    EXPECT_TRUE(pf::RunLoop::main()->runUntil(atRest, timeout)) << "the bars stay in motion after " << name;
}
inline void tapToolbarItem(QVFeatureViewController& screen, pf::TouchSynthesizer& touches, const std::string& keyPath,
                           double timeout = 30) {
    tapToolbarItem(screen, touches, screen.model()->itemForKeyPath(keyPath), keyPath, timeout);
}

// Whether the screen shows `item` chosen: a collection of items as the bar on screen, a colour
// item as the one its picker edits, any other item as the selected item.
inline bool toolbarItemChosen(const QVFeatureViewController& screen, const QVFeatureItemPtr& item) {
    if (!item) return false;
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item))
        return std::static_pointer_cast<QVFeatureItem>(screen.activeColorItem()) == item;
    if (std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
        return std::static_pointer_cast<QVFeatureItem>(screen.toolbarsViewController()->visibleCollection()) == item;
    return screen.selectedItem() == item;
}

// Chooses a toolbar item as a finger does: by a tap where it shows, unless it is chosen already
// (a finger does not tap what is chosen: a second tap on an item toggles it); an action is tapped
// each time. An item whose bar is
// not on screen has its collection chosen first, which opens that bar. A category is chosen by a
// tap on its button, and tapped once more when one of its collections still covers its bar (that
// tap slides the collection away). Each tap is followed by a wait until the screen shows the item
// chosen and the bars rest.
inline void chooseToolbarItem(QVFeatureViewController& screen, pf::TouchSynthesizer& touches,
                              const QVFeatureItemPtr& item, const std::string& name, double timeout = 30) {
    ASSERT_TRUE(item) << name << " is not an item of the screen";
    auto& toolbars = *screen.toolbarsViewController();
    auto tapUntil = [&](const std::function<bool()>& chosen, const char* what) {
        tapToolbarItem(screen, touches, item, name, timeout);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return chosen() && toolbarsAtRest(toolbars); }, timeout))
            << "the tap on " << name << " does not " << what;
    };
    if (categoryButtonOnScreen(toolbars, item)) {
        auto selected = [&] { return std::static_pointer_cast<QVFeatureItem>(screen.selectedCategory()) == item; };
        auto shown = [&] { return std::static_pointer_cast<QVFeatureItem>(toolbars.visibleCollection()) == item; };
        if (!selected()) tapUntil(selected, "select the category");
        if (::testing::Test::HasFatalFailure()) return;
        if (!shown()) tapUntil([&] { return selected() && shown(); }, "bring back the category's bar");
        return;
    }
    if (toolbarItemChosen(screen, item)) return;
    auto bar = toolbars.barContainingItem(*item);
    if ((!bar || toolbars.visibleBar() != bar) && item->visualContainerItem()) {
        const QVFeatureItemPtr container = item->visualContainerItem();
        chooseToolbarItem(screen, touches, container, container->keyPath(), timeout);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // An action (Clear, Apply) does its work and stays unselected: the caller waits for the work.
    if (dynamic_cast<const QVFeatureActionItem*>(item.get()) && !dynamic_cast<const QVFeatureColorItem*>(item.get())) {
        tapToolbarItem(screen, touches, item, name, timeout);
        return;
    }
    tapUntil([&] { return toolbarItemChosen(screen, item); }, "choose it");
}

// Chooses toolbar items in turn, each as chooseToolbarItem does.
inline void chooseToolbarItems(QVFeatureViewController& screen, pf::TouchSynthesizer& touches,
                               const std::vector<std::string>& keyPaths, double timeout = 30) {
    for (const auto& keyPath : keyPaths) {
        chooseToolbarItem(screen, touches, screen.model()->itemForKeyPath(keyPath), keyPath, timeout);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A finger's tap on a button of a state bar (undo, redo, ...) once it shows, enabled and at rest
// under the finger. The caller waits for what the button brings.
inline void tapStateBarButton(pf::TouchSynthesizer& touches, const QVStateBarView& bar, std::uint64_t item,
                              double timeout = 30) {
    auto button = bar.buttonForItem(item);
    ASSERT_TRUE(button) << "state bar item " << item;
    if (!pf::RunLoop::main()->runUntil(
            [&] { return button->isEnabled() && button->alpha() > 0.99 && takesTheFinger(*button); }, timeout)) {
        auto window = button->window();
        auto hit = window ? window->hitTest(windowCentreOf(*button), nullptr) : nullptr;
        const pf::View* under = hit.get();
        FAIL() << "state bar item " << item << " is not there to tap: enabled " << button->isEnabled() << ", alpha "
               << button->alpha() << ", hidden " << bar.isItemHidden(item) << ", under the finger "
               << (under ? typeid(*under).name() : "nothing");
    }
    touches.tap(windowCentreOf(*button));
    touches.endInputFrame();
}

}  // namespace qvtest
