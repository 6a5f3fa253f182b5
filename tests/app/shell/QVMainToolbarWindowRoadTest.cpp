// The main screen's bottom toolbar in the application's desktop window, worked with the desktop's
// mouse: every tile of its feature categories opens the feature it shows, as the features pane's
// row of that feature does, and is not left selected when the feature screen goes.
#include <gtest/gtest.h>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/ui/widgets/Button.h"

#include <vector>
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

class QVMainToolbarWindowRoadTest : public WindowRoadTest {
protected:
    // Clicks a category's button in the main screen's category bar and runs until the bars rest.
    static void clickCategory(const QVFeatureItemCollectionPtr& category) {
        auto& toolbars = *main()->toolbarsViewController();
        auto bar = toolbars.categoryBar();
        ASSERT_TRUE(bar);
        std::shared_ptr<pf::View> button;
        for (const auto& view : bar->subviews())
            if (qv_objectTag(*view).objectAs<QVFeatureItemCollection>() == category) button = view;
        ASSERT_TRUE(button) << category->key() << " has no button in the category bar";
        click(*button);
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress() && still(); }));
        ASSERT_EQ(bar->selectedCategory(), category);
    }
    // The category bar marks the category whose tiles the toolbar shows, and that one only.
    static void expectShownCategoryMarked() {
        auto& toolbars = *main()->toolbarsViewController();
        const auto shown = toolbars.visibleCollection();
        ASSERT_TRUE(shown) << "the toolbar shows no category";
        EXPECT_EQ(toolbars.categoryBar()->selectedCategory(), shown);
        std::vector<std::shared_ptr<pf::Button>> marked, others;
        for (const auto& view : toolbars.categoryBar()->subviews())
            if (auto button = std::dynamic_pointer_cast<pf::Button>(view))
                (button->isSelected() ? marked : others).push_back(button);
        ASSERT_EQ(marked.size(), 1u) << "the bar marks " << marked.size() << " categories with " << shown->key() << " shown";
        EXPECT_EQ(qv_objectTag(*marked[0]).objectAs<QVFeatureItemCollection>(), shown)
            << "the bar marks another category than the one shown";
        // Marked as a user sees it: by its title's colour or its tab's background.
        for (const auto& other : others)
            EXPECT_TRUE(other->currentTitleColor() != marked[0]->currentTitleColor() ||
                        other->backgroundColor() != marked[0]->backgroundColor())
                << "the marked category looks like the others";
    }
};

TEST_F(QVMainToolbarWindowRoadTest, EveryFeatureTileOpensItsFeature) {
    auto root = delegate()->rootViewController();
    int tiles = 0;
    for (const auto& category : main()->model()->categories()) {
        if (std::dynamic_pointer_cast<QVFeaturePhotosCategory>(category)) continue;
        SCOPED_TRACE(category->key());
        for (const auto& item : category->items()) {
            SCOPED_TRACE(item->key());
            ++tiles;
            // The main screen comes back from a feature on its first category: the tile's own is
            // clicked first where it is not the one shown.
            if (main()->toolbarsViewController()->categoryBar()->selectedCategory() != category) clickCategory(category);
            if (HasFatalFailure()) return;
            auto& toolbars = *main()->toolbarsViewController();
            auto cell = toolbarCellOnScreen(toolbars, item, item->key());
            ASSERT_TRUE(cell);
            click(*cell);
            std::shared_ptr<QVFeatureViewController> screen;
            ASSERT_TRUE(waitFor([&] {
                screen = main()->featureViewController();
                return screen && root->presentedViewController() == screen && !screen->isBeingPresented() &&
                       !screen->transitionCoordinator() && still();
            })) << "the tile brings no feature screen up";
            EXPECT_EQ(screen->className(), "QV" + item->key() + "ViewController") << "the tile opens its own feature";

            click(*screen->topBar()->rejectButton());
            ASSERT_TRUE(waitFor([&] {
                return !root->presentedViewController() && !main()->featureViewController() && still();
            })) << "the feature screen goes";
            auto bar = main()->toolbarsViewController()->visibleBar();
            ASSERT_TRUE(bar);
            EXPECT_TRUE(bar->indexPathsForSelectedItems().empty()) << "the tile is not left selected";
            expectShownCategoryMarked();
        }
    }
    EXPECT_GE(tiles, 6);
}

}  // namespace qvtest
