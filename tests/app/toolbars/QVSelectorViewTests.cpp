// The selector view: its state, its data source, even spacing, change reports, selection and
// scrolling.

#include "tests/app/toolbars/SelectorViewTestSupport.h"

namespace {
namespace selector_view_tests {

using namespace selector_view_test_support;

// The defaults are read before any setter runs, because the later steps change the direction,
// frame and delegate of this same view.
TEST_F(SelectorViewTest, ANewViewHasItsDocumentedStateAndTheCollectionViewFillsIt) {
    EXPECT_EQ(selector->currentOperationMode(), 0u);
    EXPECT_FALSE(selector->isInEditMode());
    EXPECT_TRUE(selector->spaceItemsEvenlyInBounds());
    EXPECT_FALSE(selector->showsScrollingIndicators());
    EXPECT_FALSE(selector->collectionView()->showsHorizontalScrollIndicator());
    EXPECT_FALSE(selector->collectionView()->showsVerticalScrollIndicator());
    EXPECT_EQ(selector->collectionView()->numberOfSections(), 0);
    // Creation leaves the layout's direction as it came.
    EXPECT_EQ(selector->flowLayout()->scrollDirection(), pf::CollectionViewScrollDirection::Vertical);
    // Horizontal is the direction that shows the setter reaching the flow layout: the layout
    // already starts out vertical, so setting vertical here would prove nothing.
    selector->setScrollsVertically(false);
    EXPECT_EQ(selector->flowLayout()->scrollDirection(), pf::CollectionViewScrollDirection::Horizontal);
    layOut();
    EXPECT_EQ(selector->collectionView()->frame(), Rect::make(0, 0, 400, 60));
    // Both width and height change, so a collection view that followed the bounds along one axis
    // would still fail the next comparison.
    selector->setFrame(Rect::make(0, 0, 250, 80));
    layOut();
    EXPECT_EQ(selector->collectionView()->frame(), Rect::make(0, 0, 250, 80));
    // The recognizer is on exactly while the delegate takes long presses.
    selector->setDelegate(recorder);
    EXPECT_TRUE(selector->longPressGestureRecognizer()->isEnabled());
    recorder->takesLongPress = false;
    // The same delegate is set a second time on purpose: its answer changed in between, so the
    // setter has to ask again. An early return for an unchanged pointer would leave the recognizer
    // on.
    selector->setDelegate(recorder);
    EXPECT_FALSE(selector->longPressGestureRecognizer()->isEnabled());
}

TEST_F(SelectorViewTest, AttachingChecksHeaderSupportAndCellClassesAndDetachesTheOldSource) {
    // Half the header support is refused, and the source is not attached.
    source->offersHeaderClass = true;
    // A try block replaces EXPECT_THROW because the reason text is checked too. FAIL() returns
    // from the test, so nothing below runs on a source that was wrongly accepted.
    try {
        selector->setDataSource(source);
        FAIL() << "attached a source with half the header support";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(std::string(e.reason()).find("Data source should completely support section-headers or not at all!"),
                  std::string::npos);
    }
    // Both ends of the link are checked: a refused source must not be held by the view, nor be
    // left reporting its changes to it.
    EXPECT_EQ(selector->dataSource(), nullptr);
    EXPECT_EQ(source->delegate(), nullptr);

    // Now the other half: preparing headers without offering a class. Either flag alone is
    // refused; neither flag, as further down, or both, as in the header test, is accepted.
    source->offersHeaderClass = false;
    source->offersPrepareHeader = true;
    EXPECT_THROW(selector->setDataSource(source), MVInvalidArgumentException);
    source->offersPrepareHeader = false;

    // A class that is not a cell.
    source->cellClasses = {&NumberedCell::staticClass(), &NotACell::staticClass()};
    // The valid class stands first in the list, so the refusal has to come from checking the
    // second entry. This failure has its own exception type, unlike the header check.
    try {
        selector->setDataSource(source);
        FAIL() << "registered a class that is not a cell";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.reason()).find("Given cell class must be a subclass of QVSelectorViewItemCell"),
                  std::string::npos);
    }

    // The same source object is used again after three refusals, so a failed attach must leave
    // nothing behind that blocks a later good one.
    source->cellClasses = {&NumberedCell::staticClass(), &OtherCell::staticClass()};
    attach();
    // The source knows the view through its delegate base class. The cast brings both sides to
    // that pointer type before they are compared.
    EXPECT_EQ(source->delegate().get(), static_cast<QVSelectorViewDataSourceDelegate*>(selector.get()));
    EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(0), 4);
    ASSERT_NE(cell({0, 2}), nullptr);
    EXPECT_EQ(cell({0, 2})->value, 2);

    // Another source detaches the first; null leaves an empty view.
    auto second = std::make_shared<NumbersSource>();
    second->fill({2, 3});
    selector->setDataSource(second);
    // A replaced source that kept its delegate could still report changes to a view that now shows
    // another source's items.
    EXPECT_EQ(source->delegate(), nullptr);
    EXPECT_NE(second->delegate(), nullptr);
    EXPECT_EQ(selector->collectionView()->numberOfSections(), 2);
    selector->setDataSource(nullptr);
    EXPECT_EQ(second->delegate(), nullptr);
    EXPECT_EQ(selector->collectionView()->numberOfSections(), 0);
}

// MARK: Even spacing

TEST_F(SelectorViewTest, EvenSpacingSharesTheFreeLengthInEqualGapsWhileTheCellsFit) {
    selector->setScrollsVertically(false);
    struct Case {
        std::vector<int> counts;
        double itemWidth;
        bool spaced;
        double gap;  // expected line spacing
    };
    // The gap is the free length divided by the number of items plus one, whatever the number of
    // sections: a gap before each cell and one after the last. For {2, 2} at width 60 that is (400
    // - 240) / (4 + 1) = 32.
    const std::vector<Case> cases = {
        {{4}, 60, true, 32},        // (400 - 240) / 5
        {{7}, 60, false, 0},        // 420 does not fit
        {{4}, 100, false, 0},       // exactly the bar's length: the comparison is strict
        {{2, 2}, 60, true, 32},     // a second section starts with one more gap
        {{3, 0, 2}, 50, true, 25},  // empty sections count no items: (400 - 250) / 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counts.size() << " sections, width " << c.itemWidth);
        // All rows share one view, so counts and item size are set before attaching and the
        // spacing has to be worked out afresh. A gap of 32 left over from the first row would fail
        // the second, which expects 0.
        source->fill(c.counts);
        selector->setItemSize({c.itemWidth, 60});
        attach();
        EXPECT_EQ(selector->equallySpaceCellsInView(), c.spaced);
        EXPECT_DOUBLE_EQ(selector->lineSpacing(), c.gap);
        EXPECT_DOUBLE_EQ(selector->flowLayout()->minimumLineSpacing(), c.gap);
        // The whole gap is carried by the line spacing; the interitem spacing stays 0 in spaced
        // and unspaced rows alike.
        EXPECT_DOUBLE_EQ(selector->flowLayout()->minimumInteritemSpacing(), 0);
        // Each cell's left edge, computed directly: a gap before every cell, and one more at the
        // start of every section after the first (the left inset of that section).
        double x = 0;
        bool firstSection = true;
        for (std::size_t s = 0; s < c.counts.size(); ++s) {
            // An empty section adds neither a gap nor a width. In {3, 0, 2} the fourth cell
            // follows the third at the usual 25 points, as if section 1 were not there.
            if (c.counts[s] == 0) continue;
            // This is the gap before a section's first cell; the inner loop adds the gaps before
            // its other cells. In the unspaced rows the gap is 0, so their cells stand edge to
            // edge from 0.
            x += (c.spaced || !firstSection) ? c.gap : 0;
            for (int i = 0; i < c.counts[s]; ++i) {
                if (i > 0) x += c.gap;
                EXPECT_NEAR(cellFrame({long(s), i}).minX(), x, 1e-6) << s << "," << i;
                x += c.itemWidth;
            }
            firstSection = false;
        }
        // Closes the sum: for {2, 2} the left edges are 32, 124, 216 and 308, the last cell ends
        // at 368, and one more gap of 32 reaches 400.
        if (c.spaced) {
            EXPECT_NEAR(x + c.gap, 400, 1e-6);
        }
    }
}

TEST_F(SelectorViewTest, EvenSpacingFollowsTheBoundsMinimumSpacingAndTheSwitch) {
    selector->setScrollsVertically(false);
    attach();
    // A fatal check, since the steps below are about how an existing even spacing changes.
    ASSERT_TRUE(selector->equallySpaceCellsInView());
    // The frame moves down as well as getting narrower; the gap depends on the new width, not on
    // the origin.
    selector->setFrame(Rect::make(0, 100, 300, 60));
    layOut();
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 12);  // (300 - 240) / 5
    EXPECT_NEAR(cellFrame({0, 0}).minX(), 12, 1e-6);

    // The flow layout never goes below the minimum, even while the gaps are smaller.
    selector->setMinimumLineSpacing(20);
    layOut();
    // The larger of the two values wins: the even gap at this width is 12, the minimum is 20, so
    // the layout gets 20.
    EXPECT_DOUBLE_EQ(selector->flowLayout()->minimumLineSpacing(), 20);

    selector->setSpaceItemsEvenlyInBounds(false);
    layOut();
    // The cells would still fit, 240 in 300, so this answer comes from the switch and not from a
    // lack of room.
    EXPECT_FALSE(selector->equallySpaceCellsInView());
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 20);
    EXPECT_NEAR(cellFrame({0, 0}).minX(), 0, 1e-6);
    // With even spacing off there is no leading gap: the second cell starts after one width and
    // one minimum spacing, 60 + 20.
    EXPECT_NEAR(cellFrame({0, 1}).minX(), 80, 1e-6);
}

// The horizontal case turned on its side: four cells of 60 along a height of 400 give the same
// gap, (400 - 240) / 5 = 32.
TEST_F(SelectorViewTest, InACompactVerticalSizeClassTheSpacingRunsAlongTheHeight) {
    pf::DeviceProfile profile;
    profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    // The size class reaches the view through its window's screen, so the screen is replaced
    // before the frame is set and the source attached.
    window->setScreen(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
    selector->setFrame(Rect::make(0, 0, 60, 400));
    selector->setScrollsVertically(true);
    attach();
    EXPECT_TRUE(selector->equallySpaceCellsInView());
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 32);
    // The view answers as the flow layout's delegate, and the answer is optional, hence the fatal
    // check before it is dereferenced.
    auto insets = selector->insetForSectionAtIndex(*selector->collectionView(), 0);
    ASSERT_TRUE(insets.has_value());
    // The outer gaps are section insets along the scrolling axis; the insets across it stay 0.
    EXPECT_DOUBLE_EQ(insets->top, 32);
    EXPECT_DOUBLE_EQ(insets->bottom, 32);
    EXPECT_DOUBLE_EQ(insets->left, 0);
    EXPECT_DOUBLE_EQ(insets->right, 0);
    EXPECT_NEAR(cellFrame({0, 0}).minY(), 32, 1e-6);
    // Leading gap, four cells and three inner gaps: 32 + 240 + 96 = 368, which leaves 32 below the
    // last cell.
    EXPECT_NEAR(cellFrame({0, 3}).maxY(), 400 - 32, 1e-6);
}

TEST_F(SelectorViewTest, HeadersShowOnlyWithAllThreeAnswersAndCountInTheOccupiedLength) {
    selector->setScrollsVertically(false);
    selector->setSectionHeaderSize({40, 60});
    source->fill({2, 2});
    // Class and preparation are offered together, since attaching refuses one without the other.
    // The third answer, whether to display a header, is left out at first.
    source->offersHeaderClass = source->offersPrepareHeader = true;
    attach();
    // Without the display answer there are no headers: zero size, nothing occupied.
    EXPECT_FALSE(selector->shouldDisplayHeaderForSection(0));
    // No header is expressed as a zero size, not as an empty optional, so the result can be
    // dereferenced here.
    EXPECT_EQ(*selector->referenceSizeForHeaderInSection(*selector->collectionView(), 0), Size{});
    EXPECT_EQ(selector->numberOfSectionHeadersToDisplay(), 0u);
    EXPECT_DOUBLE_EQ(selector->totalOccupiedWidth(), 240);

    // The source now answers for display but withholds the header of section 1, so one of the two
    // sections has a header.
    source->answersDisplayHeader = true;
    source->hiddenHeaderSection = 1;
    // The size itself is unchanged; what differs since the last layout is the source's answers,
    // and the values below are read after this call and a new layout pass.
    selector->setSectionHeaderSize({40, 60});
    layOut();
    EXPECT_EQ(selector->numberOfSectionHeadersToDisplay(), 1u);
    EXPECT_DOUBLE_EQ(selector->totalOccupiedWidth(), 280);
    // The header takes its 40 points out of the free length but adds no gap of its own: the
    // divisor is still four items plus one.
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 24);  // (400 - 280) / 5
    EXPECT_EQ(*selector->referenceSizeForHeaderInSection(*selector->collectionView(), 0), (Size{40, 60}));
    EXPECT_EQ(*selector->referenceSizeForHeaderInSection(*selector->collectionView(), 1), Size{});
    auto header = std::dynamic_pointer_cast<TitleHeader>(
        selector->collectionView()->supplementaryViewForElementKind(pf::CollectionElementKindSectionHeader, {0, 0}));
    // The cast gives null both when no header exists and when it has another type, so this one
    // check covers both before the dereference.
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->section, 0);

    // A kind other than the header kind is refused.
    EXPECT_THROW((void)selector->viewForSupplementaryElementOfKind(*selector->collectionView(), "Footer", {0, 0}),
                 MVInvalidArgumentException);
}

// MARK: Change reports

TEST_F(SelectorViewTest, ChangeReportsReachTheCollectionViewAndTheDelegateHearsOfEach) {
    selector->setScrollsVertically(false);
    attach();
    // Runs one change, lays out, then expects exactly one more delegate call, which catches a
    // doubled report as well as a lost one, and the same item count as the source in each section.
    auto report = [&](const std::function<void()>& change) {
        const int before = recorder->contentChanges;
        change();
        layOut();
        EXPECT_EQ(recorder->contentChanges, before + 1);
        for (long s = 0; s < long(source->sections.size()); ++s)
            EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(s),
                      long(source->sections[std::size_t(s)].size()));
    };
    // The source is changed before it reports, because the collection view reads the new counts
    // while it handles the report. An inserted path names the item's place after the insertion.
    report([&] {
        source->sections[0].push_back(10);
        source->delegate()->selectorViewDataSourceItemsInsertedAtIndexPaths(*source, {{0, 4}});
    });
    EXPECT_EQ(cell({0, 4})->value, 10);
    // A deleted path names the item's place before the deletion. The values 0, 1, 2, 3, 10 lose
    // their first, so 1 moves to index 0.
    report([&] {
        source->sections[0].erase(source->sections[0].begin());
        source->delegate()->selectorViewDataSourceItemsDeletedAtIndexPaths(*source, {{0, 0}});
    });
    EXPECT_EQ(cell({0, 0})->value, 1);
    // An update leaves the counts as they were, so the helper's count check cannot show it worked;
    // the new value 42 in the cell does.
    report([&] {
        source->sections[0][0] = 42;
        source->delegate()->selectorViewDataSourceItemsUpdatedAtIndexPaths(*source, {{0, 0}});
    });
    EXPECT_EQ(cell({0, 0})->value, 42);
    report([&] {
        source->sections.push_back({7, 8});
        source->delegate()->selectorViewDataSourceSectionsInserted(*source, pf::IndexSet(1));
    });
    EXPECT_EQ(selector->collectionView()->numberOfSections(), 2);
    // The updated section also shrinks from two items to one, so its count has to be read again
    // along with its cells.
    report([&] {
        source->sections[1] = {9};
        source->delegate()->selectorViewDataSourceSectionsUpdated(*source, pf::IndexSet(1));
    });
    // Deleting section 0 moves the remaining section down, which is why the 9 is looked up at {0,
    // 0} afterwards.
    report([&] {
        source->sections.erase(source->sections.begin());
        source->delegate()->selectorViewDataSourceSectionsDeleted(*source, pf::IndexSet(0));
    });
    EXPECT_EQ(cell({0, 0})->value, 9);
    report([&] {
        source->sections.clear();
        source->delegate()->selectorViewDataSourceSectionsDeleted(*source, pf::IndexSet(0));
    });
    // Checked separately because the helper's loop has no sections to visit once the source is
    // empty.
    EXPECT_EQ(selector->collectionView()->numberOfSections(), 0);
    // Replacing the content names no sections, so it asks for no section animation: the kinds
    // recorded below come from the one insertion, one update and two deletions of sections.
    report([&] {
        source->fill({3});
        source->delegate()->selectorViewDataSourceContentReplaced(*source);
    });
    EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(0), 3);
    // The delegate's answer decides the section animations, per kind.
    EXPECT_EQ(recorder->sectionKinds,
              (std::vector<QVSelectorViewChangeKind>{QVSelectorViewChangeKindInsert, QVSelectorViewChangeKindUpdate,
                                                     QVSelectorViewChangeKindDelete, QVSelectorViewChangeKindDelete}));
}

TEST_F(SelectorViewTest, InsertionsIntoAnEmptySectionReloadEverythingOtherInsertionsOnlyMakeTheNewCell) {
    selector->setScrollsVertically(false);
    source->fill({2, 0});
    attach();
    // Into a section that shows items: only the new cell is prepared.
    source->prepared = 0;
    // The counter was reset after attaching, so the two cells made then are not counted, and the
    // expected 1 is the new cell alone.
    source->sections[0].push_back(20);
    source->delegate()->selectorViewDataSourceItemsInsertedAtIndexPaths(*source, {{0, 2}});
    layOut();
    EXPECT_EQ(source->prepared, 1);
    // Into the empty section: a full reload prepares every visible cell again.
    source->prepared = 0;
    source->sections[1].push_back(21);
    source->delegate()->selectorViewDataSourceItemsInsertedAtIndexPaths(*source, {{1, 0}});
    layOut();
    // Three cells in section 0 and one in section 1. All four fit the bar, so a full reload
    // prepares each of them once.
    EXPECT_EQ(source->prepared, 4);
    ASSERT_NE(cell({1, 0}), nullptr);
    EXPECT_EQ(cell({1, 0})->value, 21);
}

TEST_F(SelectorViewTest, AnimatedDeletionFadesTheCellOnTheClockAndUnanimatedDeletionIsImmediate) {
    selector->setScrollsVertically(false);
    attach();
    // The test holds its own pointer to the cell, so it can still ask for the superview after the
    // view has let the cell go.
    auto gone = cell({0, 1});
    ASSERT_NE(gone, nullptr);

    // Unanimated by default: the cell has left at once.
    source->sections[0].erase(source->sections[0].begin() + 1);
    source->delegate()->selectorViewDataSourceItemsDeletedAtIndexPaths(*source, {{0, 1}});
    layOut();
    // The run loop turns but the clock is not advanced, so a fade that needed time would still
    // show the cell here.
    runLoop();
    EXPECT_EQ(gone->superview(), nullptr);
    const double movedX = cellFrame({0, 1}).minX();
    // The cell that moved up into index 1 already stands at its final place, so the neighbours do
    // not slide either.
    EXPECT_NEAR(cell({0, 1})->frame().minX(), movedX, 1e-6);

    // Animated: the deleted cell stays while the clock has not moved, and is gone after the
    // batch's animation.
    selector->setAnimateItemsUpdating(true);
    auto fading = cell({0, 0});
    source->sections[0].erase(source->sections[0].begin());
    source->delegate()->selectorViewDataSourceItemsDeletedAtIndexPaths(*source, {{0, 0}});
    layOut();
    EXPECT_NE(fading->superview(), nullptr);
    // A little more than the full duration, so the result does not hang on the exact moment the
    // animation ends.
    advance(pf::CollectionView::UpdateAnimationDuration + 0.1);
    EXPECT_EQ(fading->superview(), nullptr);
    EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(0), 2);
}

// MARK: Selection and scrolling

TEST_F(SelectorViewTest, TouchesSelectWithTheDelegatesConsentAndRequestsTellItNothing) {
    selector->setScrollsVertically(false);
    attach();
    tapAt(pointIn({0, 1}));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will (0, 1)", "did (0, 1)"}));
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));

    // A veto: the delegate is not told it will select.
    recorder->events.clear();
    recorder->vetoSelect.insert({0, 2});
    tapAt(pointIn({0, 2}));
    // Nothing at all is recorded, so the refused tap has not deselected {0, 1} either; the old
    // selection survives a veto.
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));

    // Requests go straight to the collection view; null paths are ignored.
    selector->selectItemAtIndexPath(IndexPath{0, 3}, false);
    selector->selectItemAtIndexPath(std::nullopt, false);
    selector->deselectItemAtIndexPath(std::nullopt, false);
    // The request replaced {0, 1}, as single selection demands, and the null requests after it
    // neither cleared nor changed the result.
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
    EXPECT_TRUE(recorder->events.empty());

    // The item selected by request carries over. The first tap adds {0, 0} to it, and the second,
    // on the already selected {0, 3}, takes that one away and is reported as a deselection.
    selector->setAllowsMultipleSelection(true);
    tapAt(pointIn({0, 0}));
    tapAt(pointIn({0, 3}));
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(recorder->events.back(), "deselect (0, 3)");
}

TEST_F(SelectorViewTest, ScrollPositionsTranslateByDirectionAndAutoOrLargerFails) {
    selector->setScrollsVertically(true);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionNone), 0u);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionCenter), 2u);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionStart), 1u);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionEnd), 4u);
    // The numbers are the platform's scroll position bits, which differ per axis: Start is top, 1,
    // when scrolling vertically and left, 8, when scrolling horizontally.
    selector->setScrollsVertically(false);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionCenter), 16u);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionStart), 8u);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionEnd), 32u);
    // Auto depends on what is visible, so it has no fixed counterpart. It and the value above it
    // must throw instead of passing on a bit with another meaning; 4, for instance, is also the
    // platform's bottom.
    for (unsigned bad : {4u, 5u}) {
        try {
            (void)selector->translateScrollPoistion(bad);
            FAIL() << bad << " translated";
        } catch (const MVInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.reason())
                          .find("QVSelectorViewScrollPosition " + std::to_string(bad) +
                                " can not be translated to UICollectionViewScrollPosition"),
                      std::string::npos)
                << e.reason();
        }
    }
}

TEST_F(SelectorViewTest, AutoScrollRevealsNeighboursAtTheEdgesCentresHiddenItemsAndLeavesTheRest) {
    selector->setScrollsVertically(false);
    makeLongBar();
    // If the cells fitted there would be nothing to scroll, and the checks for an unchanged offset
    // would pass without testing anything.
    ASSERT_FALSE(selector->equallySpaceCellsInView());
    const double width = selector->bounds().size.width;
    // Asks anew at each call, because each scroll changes which items are visible.
    auto visible = [&] { return selector->indexPathsForVisibleItems(); };

    // None selects without scrolling; Auto on the very first item, first visible, does not scroll.
    selector->selectItemAtIndexPath(IndexPath{0, 2}, false, QVSelectorViewScrollPositionNone);
    EXPECT_DOUBLE_EQ(offsetX(), 0);
    selector->selectItemAtIndexPath(IndexPath{0, 0}, false, QVSelectorViewScrollPositionAuto);
    EXPECT_DOUBLE_EQ(offsetX(), 0);
    // Auto on an item visible away from the edges does not scroll.
    selector->selectItemAtIndexPath(IndexPath{0, 2}, false, QVSelectorViewScrollPositionAuto);
    EXPECT_DOUBLE_EQ(offsetX(), 0);

    // The last visible item: the one after it comes in at the end edge.
    const IndexPath last = visible().back();
    selector->selectItemAtIndexPath(last, false, QVSelectorViewScrollPositionAuto);
    layOut();
    // The neighbour's far edge meets the view's far edge, so the item after the selected one is
    // shown in full and no further.
    EXPECT_NEAR(offsetX() + width, cellFrame({0, last.item + 1}).maxX(), 1e-6);

    // An invisible item is centred.
    selector->selectItemAtIndexPath(IndexPath{0, 12}, false, QVSelectorViewScrollPositionAuto);
    layOut();
    EXPECT_NEAR(offsetX() + width / 2, cellFrame({0, 12}).midX(), 1e-6);

    // The first visible item: the one before it comes in at the start edge.
    const IndexPath first = visible().front();
    // The first visible item needs a predecessor; at item 0 the path below would be {0, -1}.
    ASSERT_GT(first.item, 0);
    selector->selectItemAtIndexPath(first, false, QVSelectorViewScrollPositionAuto);
    layOut();
    EXPECT_NEAR(offsetX(), cellFrame({0, first.item - 1}).minX(), 1e-6);
    // The earlier selections, including the one made without scrolling, have each been replaced by
    // the next.
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{first}));

    // The last item of all, last visible: nothing after it, no scroll.
    selector->scrollItemAtIndexPath(IndexPath{0, 19}, false, QVSelectorViewScrollPositionEnd);
    layOut();
    const double atEnd = offsetX();
    EXPECT_NEAR(atEnd + width, cellFrame({0, 19}).maxX(), 1e-6);
    // Scrolling without selecting follows the same Auto rule. The offset is compared with the
    // value saved before the call, not with a computed one.
    selector->scrollItemAtIndexPath(IndexPath{0, 19}, false, QVSelectorViewScrollPositionAuto);
    EXPECT_DOUBLE_EQ(offsetX(), atEnd);
}

TEST_F(SelectorViewTest, SteppingOverADataSourceSkipsEmptySections) {
    // These functions read the counts straight from the source, which is not attached to the view
    // here.
    source->fill({3, 0, 2});
    EXPECT_EQ(qv_nextIndexPathOnDataSource({0, 1}, *source), (IndexPath{0, 2}));
    // Section 0 ends at item 2 and section 1 has no items, so the next path is the first of
    // section 2. Stepping back from {2, 0} makes the same jump in reverse.
    EXPECT_EQ(qv_nextIndexPathOnDataSource({0, 2}, *source), (IndexPath{2, 0}));
    EXPECT_EQ(qv_nextIndexPathOnDataSource({2, 1}, *source), std::nullopt);
    EXPECT_EQ(qv_previousIndexPathOnDataSource({0, 0}, *source), std::nullopt);
    EXPECT_EQ(qv_previousIndexPathOnDataSource({2, 0}, *source), (IndexPath{0, 2}));
    EXPECT_EQ(qv_previousIndexPathOnDataSource({2, 1}, *source), (IndexPath{2, 0}));
    // Sorted by section first, then by item. The path {1, 0} is kept although section 1 is empty,
    // since sorting does not consult the source.
    EXPECT_EQ(qv_sortedIndexPathsArray({{2, 0}, {0, 3}, {0, 1}, {1, 0}}),
              (std::vector<IndexPath>{{0, 1}, {0, 3}, {1, 0}, {2, 0}}));
}

TEST_F(SelectorViewTest, ATraitChangeKeepsTheBeginningTheEndOrTheMiddleInView) {
    selector->setScrollsVertically(false);
    makeLongBar();
    const double width = selector->bounds().size.width;
    // Swaps in a screen with the given size class and lays out, so the offsets read afterwards
    // already include any scroll made to keep the position.
    auto changeTraits = [&](pf::UserInterfaceSizeClass vertical) {
        pf::DeviceProfile profile;
        profile.verticalSizeClass = vertical;
        window->setScreen(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
        layOut();
    };

    // The beginning stays the beginning.
    changeTraits(pf::UserInterfaceSizeClass::Compact);
    // At the beginning there is no item to bring back into view, so no path is set and the
    // position alone says Start.
    EXPECT_EQ(selector->indexPathToScrollToOnLayout(), std::nullopt);
    EXPECT_EQ(selector->scrollingPositionOnLayout(), QVSelectorViewScrollPositionStart);
    EXPECT_NEAR(offsetX(), 0, 1e-6);

    // The end stays the end.
    changeTraits(pf::UserInterfaceSizeClass::Regular);
    selector->scrollItemAtIndexPath(IndexPath{0, 19}, false, QVSelectorViewScrollPositionEnd);
    layOut();
    // The size class was set back to Regular above, so this is a real change; going from Compact
    // to Compact would alter no trait.
    changeTraits(pf::UserInterfaceSizeClass::Compact);
    EXPECT_EQ(selector->scrollingPositionOnLayout(), QVSelectorViewScrollPositionEnd);
    EXPECT_NEAR(offsetX() + width, cellFrame({0, 19}).maxX(), 1e-6);

    // Otherwise the middle visible item is centred.
    changeTraits(pf::UserInterfaceSizeClass::Regular);
    selector->scrollItemAtIndexPath(IndexPath{0, 10}, false, QVSelectorViewScrollPositionCenter);
    layOut();
    const auto before = selector->indexPathsForVisibleItems();
    // Taken before the change, since the visible items may differ after it. With an even count
    // this is the later of the two middle ones: index 3 of 6.
    const IndexPath middle = before[before.size() / 2];
    changeTraits(pf::UserInterfaceSizeClass::Compact);
    EXPECT_EQ(selector->scrollingPositionOnLayout(), QVSelectorViewScrollPositionCenter);
    EXPECT_NEAR(offsetX() + width / 2, cellFrame(middle).midX(), 1e-6);
}

}  // namespace selector_view_tests
}  // namespace
