// The selector view's gestures and edit mode: long presses, entering and leaving edit mode, taps in
// it, cells coming into view during it and header taps; and a screenshot of the view.

#include "tests/app/toolbars/SelectorViewTestSupport.h"

namespace {
namespace selector_view_edit_mode_tests {

using namespace selector_view_test_support;

// MARK: Gestures and edit mode

TEST_F(SelectorViewTest, LongPressesReportTheItemOrNone) {
    selector->setScrollsVertically(false);
    attach();
    auto longPresses = [&] {
        std::vector<std::string> out;
        for (const auto& e : recorder->events)
            if (e.rfind("long", 0) == 0) out.push_back(e);
        return out;
    };
    longPressAt(pointIn({0, 2}));
    // Between two cells (the first gap of the evenly spaced bar).
    longPressAt(selector->convertPointToView({10, 30}, nullptr));
    EXPECT_EQ(longPresses(), (std::vector<std::string>{"long (0, 2)", "long none"}));

    recorder->events.clear();
    recorder->takesLongPress = false;
    selector->setDelegate(recorder);
    longPressAt(pointIn({0, 2}));
    EXPECT_TRUE(longPresses().empty());
}

TEST_F(SelectorViewTest, EnteringAndLeavingEditModeAreIdempotentAndNeedTheDelegate) {
    selector->setScrollsVertically(false);
    selector->setDataSource(source);
    layOut();
    try {
        selector->enterEditMode();
        FAIL() << "entered edit mode without a delegate";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.reason()).find("Edit mode delegate must be set before entering edit mode"),
                  std::string::npos);
    }
    EXPECT_EQ(selector->currentOperationMode(), 0u);

    selector->setEditModeDelegate(recorder);
    selector->leaveEditMode();
    selector->enterEditMode();
    selector->enterEditMode();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"entered"}));
    EXPECT_TRUE(selector->isInEditMode());
    for (long i = 0; i < 4; ++i) EXPECT_TRUE(cell({0, i})->inEditMode) << i;
    const auto& recognizers = selector->collectionView()->gestureRecognizers();
    EXPECT_NE(std::find(recognizers.begin(), recognizers.end(), selector->tapGestureRecognizer()), recognizers.end());

    selector->leaveEditMode();
    selector->leaveEditMode();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"entered", "left"}));
    for (long i = 0; i < 4; ++i) EXPECT_FALSE(cell({0, i})->inEditMode) << i;
    const auto& after = selector->collectionView()->gestureRecognizers();
    EXPECT_EQ(std::find(after.begin(), after.end(), selector->tapGestureRecognizer()), after.end());
    // The recognizer is kept for the next entry.
    auto kept = selector->tapGestureRecognizer();
    selector->enterEditMode();
    EXPECT_EQ(selector->tapGestureRecognizer(), kept);
}

TEST_F(SelectorViewTest, InEditModeTouchesDoNotSelectButRequestsDo) {
    selector->setScrollsVertically(false);
    attach();
    selector->selectItemAtIndexPath(IndexPath{0, 0}, false);
    selector->enterEditMode();
    recorder->events.clear();
    tapAt(pointIn({0, 1}));
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 0}}));
    EXPECT_FALSE(cell({0, 1})->isHighlighted());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"edit tap (0, 1)"}));
    EXPECT_FALSE(selector->shouldHighlightItemAtIndexPath(*selector->collectionView(), {0, 1}));
    EXPECT_FALSE(selector->shouldDeselectItemAtIndexPath(*selector->collectionView(), {0, 0}));

    selector->selectItemAtIndexPath(IndexPath{0, 2}, false);
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}}));
    selector->deselectItemAtIndexPath(IndexPath{0, 2}, false);
    EXPECT_TRUE(selector->indexPathsForSelectedItems().empty());
}

TEST_F(SelectorViewTest, EditTapsDeleteThroughTheTargetOnlyAndOtherwiseReachTheDelegate) {
    selector->setScrollsVertically(false);
    attach();
    recorder->onDelete = [&](IndexPath p) {
        source->sections[std::size_t(p.section)].erase(source->sections[std::size_t(p.section)].begin() + p.item);
        source->delegate()->selectorViewDataSourceItemsDeletedAtIndexPaths(*source, {p});
    };
    selector->enterEditMode();
    recorder->events.clear();
    // Points in the cell: the strip at the bottom is the target; its left 8 points are a subview.
    const auto onTarget = [&](long item) { return pointIn({0, item}, 0.7, 50.0 / 60); };
    const auto onKnob = [&](long item) { return pointIn({0, item}, 2.0 / 60, 50.0 / 60); };

    // Empty space between the cells: no item.
    tapAt(selector->convertPointToView({10, 30}, nullptr));
    // Elsewhere on the cell, and on a hit-testable subview of the target: ordinary edit taps.
    tapAt(pointIn({0, 1}, 0.5, 0.3));
    tapAt(onKnob(1));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"edit tap none", "edit tap (0, 1)", "edit tap (0, 1)"}));
    EXPECT_TRUE(cell({0, 1})->log.empty() || cell({0, 1})->log.back() == "enter");

    // A vetoed deletion: started, then cancelled, nothing deleted.
    recorder->events.clear();
    recorder->allowDeletion = false;
    auto vetoed = cell({0, 1});
    tapAt(onTarget(1));
    EXPECT_EQ(recorder->events, std::vector<std::string>{});
    EXPECT_EQ(std::vector<std::string>(vetoed->log.end() - 2, vetoed->log.end()),
              (std::vector<std::string>{"deletionStarted", "deletionCancelled"}));
    EXPECT_EQ(source->sections[0].size(), 4u);

    // An allowed one: started, then the delegate deletes, and the cell leaves.
    recorder->allowDeletion = std::nullopt;
    auto deleted = cell({0, 1});
    tapAt(onTarget(1));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"delete (0, 1)"}));
    EXPECT_EQ(deleted->log.back(), "deletionStarted");
    EXPECT_EQ(source->sections[0], (std::vector<int>{0, 2, 3}));
    layOut();
    EXPECT_EQ(cell({0, 1})->value, 2);

    // A cell whose item cannot be deleted, and a delegate that does not delete: edit taps.
    recorder->events.clear();
    cell({0, 0})->deletable = false;
    tapAt(onTarget(0));
    recorder->deletes = false;
    tapAt(onTarget(1));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"edit tap (0, 0)", "edit tap (0, 1)"}));
    EXPECT_EQ(source->sections[0].size(), 3u);
}

TEST_F(SelectorViewTest, CellsComingIntoViewDuringEditModeAreInEditModeAtOnceWithoutAnimation) {
    selector->setScrollsVertically(false);
    makeLongBar();
    selector->enterEditMode();
    ASSERT_EQ(selector->cellForItemAtIndexPath({0, 15}), nullptr);
    selector->scrollItemAtIndexPath(IndexPath{0, 15}, false, QVSelectorViewScrollPositionCenter);
    layOut();
    auto arrived = cell({0, 15});
    ASSERT_NE(arrived, nullptr);
    EXPECT_TRUE(arrived->inEditMode);
    EXPECT_FALSE(arrived->enteredWithAnimations);

    // Out of edit mode the view leaves reused cells to themselves: they arrive as they reset.
    selector->leaveEditMode();
    selector->scrollItemAtIndexPath(IndexPath{0, 2}, false, QVSelectorViewScrollPositionCenter);
    layOut();
    ASSERT_NE(cell({0, 2}), nullptr);
    EXPECT_FALSE(cell({0, 2})->inEditMode);
}

TEST_F(SelectorViewTest, HeaderTapsReportTheLastPathAndReusedHeadersKeepOneRecognizer) {
    selector->setScrollsVertically(false);
    selector->setFrame(Rect::make(0, 100, 330, 60));
    selector->setSectionHeaderSize({30, 60});
    source->fill({6, 6, 6, 6});
    source->offersHeaderClass = source->offersPrepareHeader = source->answersDisplayHeader = true;
    attach();
    auto headerOf = [&](long section) {
        return selector->collectionView()->supplementaryViewForElementKind(pf::CollectionElementKindSectionHeader,
                                                                           {section, 0});
    };
    auto tapHeader = [&](long section) {
        auto header = headerOf(section);
        ASSERT_NE(header, nullptr) << section;
        // The middle of the part of the header that shows.
        const Rect r = header->convertRectToView(header->bounds(), nullptr);
        const Rect bar = selector->convertRectToView(selector->bounds(), nullptr);
        const double left = std::max(r.minX(), bar.minX()), right = std::min(r.maxX(), bar.maxX());
        ASSERT_LT(left, right) << section;
        tapAt({(left + right) / 2, r.midY()});
    };
    tapHeader(0);
    EXPECT_EQ(recorder->events.back(), "header (0, 0)");

    // Scroll so that section 0's header is reused for a later section.
    selector->scrollItemAtIndexPath(IndexPath{3, 5}, false, QVSelectorViewScrollPositionEnd);
    layOut();
    selector->scrollItemAtIndexPath(IndexPath{1, 2}, false, QVSelectorViewScrollPositionCenter);
    layOut();
    auto header = headerOf(2);
    if (!header) header = headerOf(1);
    ASSERT_NE(header, nullptr);
    const auto taps = std::count_if(header->gestureRecognizers().begin(), header->gestureRecognizers().end(),
                                    [](const auto& r) { return dynamic_cast<pf::TapGestureRecognizer*>(r.get()); });
    EXPECT_EQ(taps, 1);
    const long shown = std::static_pointer_cast<TitleHeader>(header)->section;
    tapHeader(shown);
    EXPECT_EQ(recorder->events.back(), "header (" + std::to_string(shown) + ", 0)");
}

TEST_F(SelectorViewTest, Screenshot) {
    selector->setScrollsVertically(false);
    source->fill({3, 2});
    attach();
    selector->selectItemAtIndexPath(IndexPath{0, 1}, false);
    layOut();
    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "selector-view-even-spacing");
    // The first gap, (400 - 300) / 6 points, shows the bar's background; the first cell starts
    // after it.
    const double scale = (*image)->scale();
    const double gap = selector->lineSpacing();
    const int y = int((100 + 30) * scale);
    const cv::Vec4b background = qvtest::pixel(**image, int(gap / 2 * scale), y);
    const cv::Vec4b firstCell = qvtest::pixel(**image, int((gap + 30) * scale), y - int(20 * scale));
    EXPECT_LT(qvtest::channelDistance(background, cv::Vec4b(38, 38, 38, 255)), 4);
    EXPECT_GT(qvtest::channelDistance(background, firstCell), 30);
    // The second section starts one gap after the end of the first.
    const double secondStart = cellFrame({1, 0}).minX();
    EXPECT_NEAR(secondStart, 3 * gap + 3 * 60 + gap, 1e-6);
    const cv::Vec4b beforeSecond = qvtest::pixel(**image, int((secondStart - gap / 2) * scale), y);
    EXPECT_LT(qvtest::channelDistance(beforeSecond, background), 4);
}

}  // namespace selector_view_edit_mode_tests
}  // namespace
