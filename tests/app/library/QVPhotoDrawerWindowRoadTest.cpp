// The photo drawer in the application's desktop window, worked with the desktop's mouse: with the
// photo strip shown, a pull-up from the drawer's handle opens the drawer over the main screen, as
// the help's "Pull up the photo drawer" tells a user, and a pull-down from it closes it again. A
// pull-up from the photo strip itself opens it too.
#include <gtest/gtest.h>

#include "app/feature/views/QVViewObjectTag.h"
#include "app/library/drawer/QVDrawerHandleView.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

class QVPhotoDrawerWindowRoadTest : public WindowRoadTest {
protected:
    static std::shared_ptr<QVPhotoDrawerViewController> drawer() {
        auto behavior = main()->photoDrawerBehavior();
        return behavior ? behavior->photoDrawerViewController() : nullptr;
    }
    // Clicks the photo strip's category button, once the bars rest.
    static void showPhotoStrip() {
        auto& toolbars = *main()->toolbarsViewController();
        auto photos = main()->model()->itemForKeyPath(QVMainViewController::kPhotosKey);
        ASSERT_TRUE(photos);
        std::shared_ptr<pf::View> button;
        for (const auto& view : toolbars.categoryBar()->subviews())
            if (qv_objectTag(*view).objectAs<QVFeatureItemCollection>() == photos) button = view;
        ASSERT_TRUE(button) << "the photo strip has a button in the category bar";
        click(*button);
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress() && still(); }));
        ASSERT_EQ(toolbars.categoryBar()->selectedCategory(), photos);
    }
    // A pull from a point of the window straight up or down by a distance, at a finger's pace.
    static void pull(pf::Point from, double dy) { hands().drag({from, {from.x, from.y + dy}}, 16); }
};

TEST_F(QVPhotoDrawerWindowRoadTest, APullUpFromTheHandleOrTheStripOpensTheDrawer) {
    showPhotoStrip();
    if (HasFatalFailure()) return;
    auto photoDrawer = drawer();
    ASSERT_TRUE(photoDrawer);
    auto& drawerView = *photoDrawer->drawerView();
    auto handle = photoDrawer->handleView();
    ASSERT_TRUE(handle && !handle->isHidden()) << "the handle shows over the strip";
    ASSERT_FALSE(drawerView.isOpen());

    // From the handle.
    const pf::Point onHandle = centreOf(*handle);
    pull(onHandle, -350);
    EXPECT_TRUE(waitFor([&] { return drawerView.isOpen() && still(); })) << "a pull-up from the handle opens the drawer";
    saveScreenshot(shownOnScreen(), "window-photo-drawer-open");

    // Down again from the handle, where it now lies.
    pull(centreOf(*handle), 350);
    EXPECT_TRUE(waitFor([&] { return drawerView.state() == QVDrawerViewStateClosed && still(); }))
        << "a pull-down from the handle closes the drawer";

    // From the photo strip under it.
    auto bar = main()->toolbarsViewController()->visibleBar();
    ASSERT_TRUE(bar);
    pull(centreOf(*bar), -350);
    EXPECT_TRUE(waitFor([&] { return drawerView.isOpen() && still(); })) << "a pull-up from the strip opens the drawer";
    pull(centreOf(*handle), 350);
    EXPECT_TRUE(waitFor([&] { return drawerView.state() == QVDrawerViewStateClosed && still(); }));
}

}  // namespace qvtest
