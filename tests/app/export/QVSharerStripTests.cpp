/*
 * Exercises the strip of share destinations, from the list of available kinds up to drawn cells.
 * The fixture builds view models from the bundled list, a collection over their classes and a data
 * source over both; updating the collection makes the data source report item changes to its
 * delegate. One test records those reports as text, another connects a real selector in a window,
 * and the others check the cell and the multiple-image button on their own. The current device
 * profile is shared state that some tests replace, so the fixture saves it and puts it back.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MVKit/MVException.h"
#include "app/export/sharers/QVAvailableSharerClassesCollection.h"
#include "app/export/sharers/QVMultipleImageSharingButton.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/export/sharers/QVSharerProvider.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/app/export/SharerTestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace {
namespace QVSharerStripTests {

// The change reports a selector would receive.
class RecordingSelector : public QVSelectorViewDataSourceDelegate {
public:
    // Reports in order of arrival: the kind of change, then section:item for each path, such as
    // "insert 0:1" or "update 0:2 0:0".
    std::vector<std::string> reports;
    void record(const char* kind, const std::vector<pf::IndexPath>& paths) {
        std::string text = kind;
        for (const auto& p : paths) text += " " + std::to_string(p.section) + ":" + std::to_string(p.item);
        reports.push_back(text);
    }
    void selectorViewDataSourceContentReplaced(QVSelectorViewDataSource&) override { reports.push_back("reload"); }
    // Section changes are not recorded; reports holds item changes and whole reloads.
    void selectorViewDataSourceSectionsInserted(QVSelectorViewDataSource&, const pf::IndexSet&) override {}
    void selectorViewDataSourceSectionsDeleted(QVSelectorViewDataSource&, const pf::IndexSet&) override {}
    void selectorViewDataSourceSectionsUpdated(QVSelectorViewDataSource&, const pf::IndexSet&) override {}
    void selectorViewDataSourceItemsInsertedAtIndexPaths(QVSelectorViewDataSource&,
                                                         const std::vector<pf::IndexPath>& p) override {
        record("insert", p);
    }
    void selectorViewDataSourceItemsDeletedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<pf::IndexPath>& p) override {
        record("delete", p);
    }
    void selectorViewDataSourceItemsUpdatedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<pf::IndexPath>& p) override {
        record("update", p);
    }
};

class QVSharerStripTest : public sharertest::SharerTest {
protected:
    void SetUp() override {
        SharerTest::SetUp();
        // A copy by value, so that later calls of setCurrent cannot change what TearDown restores.
        saved = *pf::DeviceProfile::current();
        viewModels = QVSharerViewModels::bundleSharerViewModels();
        classes = viewModels->sharerClasses();
        collection = std::make_shared<QVAvailableSharerClassesCollection>(classes);
        // Built while the collection is still empty, so the first update a test makes reaches the
        // data source as insertions.
        dataSource = QVSharersDataSource::initWithAvailableSharerClassesCollection(collection, viewModels);
    }
    void TearDown() override {
        pf::DeviceProfile::setCurrent(saved);
        SharerTest::TearDown();
    }
    // Changes just the screen size of the current profile and keeps its other values. The width is
    // 9/16 of the height: 736 gives 414.
    static void useScreenHeight(double height) {
        pf::DeviceProfile p = *pf::DeviceProfile::current();
        p.screenSize = {height * 0.5625, height};
        pf::DeviceProfile::setCurrent(p);
    }
    pf::DeviceProfile saved;
    std::shared_ptr<QVSharerViewModels> viewModels;
    std::vector<const QVSharerClass*> classes;
    std::shared_ptr<QVAvailableSharerClassesCollection> collection;
    std::shared_ptr<QVSharersDataSource> dataSource;
};

TEST_F(QVSharerStripTest, TheStripFollowsTheAvailableKindsItemByItem) {
    // The test picks kinds up to index 3, so the bundled list must name at least four.
    ASSERT_GE(classes.size(), 4u);
    auto selector = std::make_shared<RecordingSelector>();
    // The delegate is set before the first update, otherwise the three insertions would go
    // unrecorded.
    dataSource->setDelegate(selector);
    collection->updateAvailableSharerClasses({classes[0], classes[1], classes[3]});
    EXPECT_EQ(selector->reports, (std::vector<std::string>{"insert 0:0", "insert 0:1", "insert 0:2"}));
    selector->reports.clear();
    // The first kind goes, the third comes at position 1.
    collection->updateAvailableSharerClasses({classes[1], classes[2], classes[3]});
    // The strip holds kinds 0, 1, 3. Deleting item 0 leaves 1, 3, and kind 2 then goes in at item
    // 1 to give 1, 2, 3, so the insertion index already allows for the deletion.
    EXPECT_EQ(selector->reports, (std::vector<std::string>{"delete 0:0", "insert 0:1"}));
    EXPECT_EQ(dataSource->numberOfItemsInSection(0), 3u);
    // IndexPath::make takes the item first and the section second, while the recorded reports
    // print the section first.
    EXPECT_EQ(dataSource->sharerClassAtIndexPath(pf::IndexPath::make(1, 0)), classes[2]);
    EXPECT_FALSE(dataSource->indexPathForSharerClass(classes[0]).has_value());
    EXPECT_EQ(dataSource->indexPathForSharerClass(classes[3])->item, 2);
    // Three items are numbered 0 to 2, so item 3 is the first one past the end and is refused.
    EXPECT_THROW(dataSource->sharerClassAtIndexPath(pf::IndexPath::make(3, 0)), MVInvalidArgumentException);

    selector->reports.clear();
    dataSource->reloadDataForSharerViewModels({dataSource->sharerViewModelForClass(classes[3]),
                                               dataSource->sharerViewModelForClass(classes[1])});
    // The paths follow the order of the models passed in, unsorted: kind 3 sits at item 2 and kind
    // 1 at item 0.
    EXPECT_EQ(selector->reports, (std::vector<std::string>{"update 0:2 0:0"}));
    // Kind 0 has left the strip, so its view model has no index path and cannot be reloaded.
    EXPECT_THROW(dataSource->reloadDataForSharerViewModels({dataSource->sharerViewModelForClass(classes[0])}),
                 MVInvalidArgumentException);
}

TEST_F(QVSharerStripTest, ACellDimsWhenDisabledAndTakesTheCategoryColourWhilePressed) {
    auto cell = std::make_shared<QVSharerCell>(pf::Rect{{0, 0}, {80, 80}});
    auto icon = *pf::Image::withMat(cv::Mat(24, 24, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    cell->setSharerName("Camera roll");
    cell->setSharerIcon(icon);
    EXPECT_FALSE(cell->sharerNameLabel()->text().empty());
    EXPECT_EQ(cell->sharerIconView()->image(), cell->sharerIcon());
    EXPECT_EQ(cell->containerView()->alpha(), 1.0);

    // Highlighting swaps the icon and the name's colour together, and ending it has to bring back
    // both.
    cell->setHighlighted(true);
    EXPECT_EQ(cell->sharerIconView()->image(), cell->highlightedSharerIcon());
    EXPECT_EQ(cell->sharerNameLabel()->textColor(), QVSharerCell::highlightedSharerColor());
    EXPECT_EQ(QVSharerCell::highlightedSharerColor(), *qv_colorForCategory(QVCategory(QVCategoryMain)));
    cell->setHighlighted(false);
    EXPECT_EQ(cell->sharerIconView()->image(), cell->sharerIcon());
    EXPECT_EQ(cell->sharerNameLabel()->textColor(), qv_inactiveColor());

    cell->setEnabled(false);
    EXPECT_DOUBLE_EQ(cell->containerView()->alpha(), 0.4);
    // A disabled cell refuses the highlight altogether: the flag stays false, and the icon and
    // name keep their inactive look.
    cell->setHighlighted(true);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_EQ(cell->sharerIconView()->image(), cell->sharerIcon());
    EXPECT_EQ(cell->sharerNameLabel()->textColor(), qv_inactiveColor());
}

TEST_F(QVSharerStripTest, CellAndButtonMetricsFollowTheScreenHeightTables) {
    struct Case {
        double height, icon, label, font, title;
    };
    // Heights 667 and 736 share one row of values, 1024 and 1366 the other, so the metrics change
    // somewhere between 736 and 1024.
    for (const Case& c : {Case{736, 5, 17, 12, 17}, Case{1024, 3, 21, 14, 18}, Case{667, 5, 17, 12, 17},
                          Case{1366, 3, 21, 14, 18}}) {
        SCOPED_TRACE(c.height);
        // The metrics are static functions with no cell or window to ask; they follow the current
        // profile, which must be set before they are read.
        useScreenHeight(c.height);
        EXPECT_EQ(QVSharerCell::iconVerticalOffset(), c.icon);
        EXPECT_EQ(QVSharerCell::labelVerticalOffset(), c.label);
        EXPECT_EQ(QVSharerCell::labelFontSize(), c.font);
        EXPECT_EQ(QVMultipleImageSharingButton::titleFontSize(), c.title);
    }
}

TEST_F(QVSharerStripTest, TheStripShowsTheAvailableSharersInAWindow) {
    useScreenHeight(736);
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    // 414 is the full width at a screen height of 736. With items 80 wide, five fit whole and a
    // sixth would show in part.
    auto selector = QVSelectorView::make(pf::Rect{{0, 200}, {414, 100}});
    selector->setItemSize(pf::Size{80, 100});
    window->addSubview(selector);
    selector->setDataSource(dataSource);
    // The strip is on screen, empty, when the share screen's first update arrives.
    window->layoutIfNeeded();
    collection->updateAvailableSharerClasses(QVSharerProvider(classes).availableSharerClasses());
    // Enables the first kind and disables the others, so both cell states take part in the update
    // that is drawn.
    for (const auto& model : viewModels->models()) model->setEnabled(model->sharerClass() == classes[0]);
    window->layoutIfNeeded();
    // The strip's update and the cells' states are drawn.
    ASSERT_TRUE(qvtest::waitForStillScreen(10)) << "the strip comes to rest";
    // Lays out once more after the strip has come to rest, so that the visible items and cells are
    // read from a finished layout.
    window->layoutIfNeeded();
    const auto visible = selector->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.empty());
    auto first = std::dynamic_pointer_cast<QVSharerCell>(selector->cellForItemAtIndexPath(pf::IndexPath::make(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sharerName(), "Camera roll");
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    EXPECT_GT((*shot)->pixelWidth(), 0);
}

TEST_F(QVSharerStripTest, TheButtonDropsItsTitleInCompactLayouts) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "regular");
        pf::DeviceProfile profile;
        profile.verticalSizeClass = compact ? pf::UserInterfaceSizeClass::Compact : pf::UserInterfaceSizeClass::Regular;
        // The profile is given to this window's screen and the current device profile stays as it
        // is, so the button has to learn its size class through the window that holds it.
        auto window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
        window->makeKeyAndVisible();
        auto button = QVMultipleImageSharingButton::make(pf::Rect{{0, 0}, {300, 60}});
        window->addSubview(button);
        button->setName("Share multiple photos");
        // The title is checked after a layout pass that follows both adding the button to the
        // window and naming it.
        window->layoutIfNeeded();
        EXPECT_EQ(button->titleLabel()->text(), compact ? "" : "Share multiple photos");
        button->setHighlighted(true);
        // While pressed the background takes the category's main colour; on release it returns to
        // the secondary one.
        EXPECT_EQ(button->backgroundColor(), qv_colorForCategory(QVCategory(QVCategoryMain)));
        button->setHighlighted(false);
        EXPECT_EQ(button->backgroundColor(), qv_secondaryColorForCategory(QVCategory(QVCategoryMain)));
    }
}

}  // namespace QVSharerStripTests
}  // namespace
