// The features pane in the application's desktop window, worked with the desktop's mouse: a
// category opened and closed again leaves the list where every header can be clicked, a row
// clicked as soon as the main screen is back from a feature screen opens its feature, and clicks
// while a feature screen opens (its screen builds itself as the pane closes) change nothing.
#include <gtest/gtest.h>

#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/target/QVTargetViewController.h"
#include "platform/ui/views/Application.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"

namespace qvtest {

namespace {

class QVFeaturesPaneWindowRoadTest : public QVFeatureWindowRoadTest {
protected:
    static constexpr long kTextSection = 6;  // Type, Decals, Meme: the list scrolls to show them

    static std::shared_ptr<QVMainMenuTableView> table() { return main()->mainMenu()->containerView()->tableView(); }
    static bool tableStill() {
        return table()->sectionBeingToggled() == QVMainMenuTableView::kNotFound && still();
    }
    // Whenever touches are ignored, the screen is still moving (a user sees that it is not ready).
    void watchIgnoredTouches() {
        eachTurn() = [this] {
            if (pf::Application::shared().isIgnoringInteractionEvents() && still()) ignoredAtRest_ = true;
        };
    }
    bool ignoredAtRest_ = false;
};

}  // namespace

TEST_F(QVFeaturesPaneWindowRoadTest, ACategoryOpenedAndClosedLeavesEveryHeaderInReach) {
    openSection(kTextSection);
    ASSERT_GT(table()->contentOffset().y, 0) << "the list scrolls to show the category's last row";

    clickShownPart(*table(), table()->rectForHeaderInSection(kTextSection));
    ASSERT_TRUE(waitFor([] { return table()->openedSection() == QVMainMenuTableView::kNotFound && tableStill(); }))
        << "the category does not close";
    const pf::Point offset = table()->contentOffset();
    EXPECT_GE(offset.y, table()->minimumContentOffset().y);
    EXPECT_LE(offset.y, table()->maximumContentOffset().y) << "the list rests beyond its content's end";
    EXPECT_TRUE(table()->bounds().contains(table()->rectForHeaderInSection(kCanvasSection)))
        << "CANVAS stays above the top of the list";

    // The first header takes a click where it shows.
    click(*table(), table()->rectForHeaderInSection(kCanvasSection));
    EXPECT_TRUE(waitFor([] { return table()->openedSection() == kCanvasSection && tableStill(); }))
        << "CANVAS does not open";
}

TEST_F(QVFeaturesPaneWindowRoadTest, ARowClickedAsSoonAsTheMainScreenIsBackOpensItsFeature) {
    auto clarity = openFeature<QVClarityViewController>(kImageSection, 1);
    ASSERT_TRUE(clarity);
    clarity.reset();
    watchIgnoredTouches();
    click(*main()->featureViewController()->topBar()->rejectButton());
    // Back: the feature screen has gone; the pane slides in again.
    auto root = delegate()->rootViewController();
    ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
        << "the main screen does not come back";
    // At once, one click on Target's row.
    click(*table(), table()->rectForRowAtIndexPath({kImageSection, 2}));
    std::shared_ptr<QVTargetViewController> target;
    EXPECT_TRUE(waitFor([&] {
        target = featureScreenUp<QVTargetViewController>(*delegate());
        return target && still();
    })) << "the click on Target's row opens nothing";
    EXPECT_FALSE(ignoredAtRest_) << "touches were ignored while nothing on screen moved";
    if (!target) return;
    click(*target->topBar()->rejectButton());
    EXPECT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController() && still(); }));
}

// While the pane closes the Clarity screen builds itself; a click on Target's row then, and one on
// the Clarity screen's ✕ while it fades in, are dropped: Clarity comes up and stays until ✕ is
// clicked once it is up.
TEST_F(QVFeaturesPaneWindowRoadTest, ClicksWhileAFeatureOpensChangeNothing) {
    openSection(kImageSection);
    const pf::Point targetRow = centreOf(*table(), table()->rectForRowAtIndexPath({kImageSection, 2}));
    clickShownPart(*table(), table()->rectForRowAtIndexPath({kImageSection, 1}));
    auto clarity = std::dynamic_pointer_cast<QVClarityViewController>(main()->featureViewController());
    ASSERT_TRUE(clarity) << "the click on Clarity's row makes no Clarity screen";
    auto root = delegate()->rootViewController();
    ASSERT_FALSE(root->presentedViewController()) << "presented before the pane has closed";

    hands().click(targetRow);
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents()) << "the click came after the opening";
    EXPECT_EQ(main()->featureViewController(), clarity);

    ASSERT_TRUE(waitFor([&] { return root->presentedViewController() == clarity && clarity->isBeingPresented(); }))
        << "the Clarity screen's transition does not start";
    click(*clarity->topBar()->rejectButton());
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents()) << "the click came after the transition";

    EXPECT_TRUE(waitFor([&] { return featureScreenUp<QVClarityViewController>(*delegate()) == clarity && still(); }))
        << "the Clarity screen does not stay up";
    EXPECT_EQ(main()->featureViewController(), clarity);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    click(*clarity->topBar()->rejectButton());
    EXPECT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController() && still(); }))
        << "✕ on the Clarity screen once it is up does not close it";
}

}  // namespace qvtest
