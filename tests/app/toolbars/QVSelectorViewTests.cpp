#include "app/toolbars/selector/QVSelectorView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/toolbars/cells/QVDeletableCell.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace selector_view_tests {

using pf::IndexPath;
using pf::Point;
using pf::Rect;
using pf::Size;

// A cell with a number; its bottom strip is the deletion target, and a small interactive view
// inside the strip stands for a subview that takes touches of its own.
class NumberedCell : public pf::CollectionViewCell, public QVDeletableCell {
    PF_CLASS(NumberedCell, pf::CollectionViewCell)

public:
    NumberedCell() {
        label = pf::Label::make();
        label->setTextAlignment(pf::TextAlignment::Center);
        label->setTextColor(pf::Color::white());
        contentView()->addSubview(label);
        target = pf::View::make();
        target->setBackgroundColor(pf::Color::rgba(0.8, 0.2, 0.2));
        contentView()->addSubview(target);
        knob = pf::View::make();
        knob->setBackgroundColor(pf::Color::rgba(0.2, 0.2, 0.8));
        target->addSubview(knob);
    }
    void layoutSubviews() override {
        pf::CollectionViewCell::layoutSubviews();
        const Rect b = contentView()->bounds();
        label->setFrame(b);
        target->setFrame(Rect::make(0, b.size.height - 16, b.size.width, 16));
        knob->setFrame(Rect::make(0, 0, 8, 16));
    }
    void show(int number) {
        value = number;
        label->setText(std::to_string(number));
        setBackgroundColor(pf::Color::fromHSB((number % 12) / 12.0, 0.6, 0.7));
    }
    void prepareForReuse() override {
        pf::CollectionViewCell::prepareForReuse();
        // A reused cell drops its edit state itself.
        inEditMode = false;
        value = -1;
    }
    void enterEditMode() override {
        inEditMode = true;
        enteredWithAnimations = pf::View::areAnimationsEnabled();
        log.push_back("enter");
    }
    void leaveEditMode() override {
        inEditMode = false;
        log.push_back("leave");
    }
    std::shared_ptr<pf::View> targetViewForDeletion() override { return deletable ? target : nullptr; }
    void deletionStarted() override { log.push_back("deletionStarted"); }
    void deletionCancelled() override { log.push_back("deletionCancelled"); }

    std::shared_ptr<pf::Label> label;
    std::shared_ptr<pf::View> target, knob;
    int value = -1;
    bool inEditMode = false, enteredWithAnimations = true, deletable = true;
    std::vector<std::string> log;
};

class OtherCell : public pf::CollectionViewCell {
    PF_CLASS(OtherCell, pf::CollectionViewCell)
};

class NotACell : public pf::CollectionReusableView {
    PF_CLASS(NotACell, pf::CollectionReusableView)
};

class TitleHeader : public pf::CollectionReusableView {
    PF_CLASS(TitleHeader, pf::CollectionReusableView)

public:
    TitleHeader() { setBackgroundColor(pf::Color::grey(0.3)); }
    long section = -1;
};

// Sections of numbers. Headers are offered per the three switches.
class NumbersSource : public QVSelectorViewDataSource {
public:
    std::size_t numberOfSections() override { return sections.size(); }
    std::size_t numberOfItemsInSection(long s) override { return sections.at(std::size_t(s)).size(); }
    std::vector<const pf::Class*> cellClassesForSelectorView() override { return cellClasses; }
    const pf::Class& cellClassForIndexPath(IndexPath) override { return NumberedCell::staticClass(); }
    void prepareCellForDisplay(pf::CollectionViewCell& cell, IndexPath p) override {
        ++prepared;
        static_cast<NumberedCell&>(cell).show(sections[std::size_t(p.section)][std::size_t(p.item)]);
    }
    const pf::Class* sectionHeaderClassForSelectorView() override {
        return offersHeaderClass ? &TitleHeader::staticClass() : nullptr;
    }
    bool implementsPrepareSectionHeaderForDisplay() const override { return offersPrepareHeader; }
    void prepareSectionHeaderForDisplay(pf::CollectionReusableView& header, long section) override {
        static_cast<TitleHeader&>(header).section = section;
    }
    std::optional<bool> shouldDisplayHeaderForSection(long section) override {
        if (!answersDisplayHeader) return std::nullopt;
        return section != hiddenHeaderSection;
    }

    void fill(const std::vector<int>& counts) {
        sections.clear();
        int next = 0;
        for (int c : counts) {
            sections.emplace_back();
            for (int i = 0; i < c; ++i) sections.back().push_back(next++);
        }
    }

    std::vector<std::vector<int>> sections;
    std::vector<const pf::Class*> cellClasses{&NumberedCell::staticClass()};
    bool offersHeaderClass = false, offersPrepareHeader = false, answersDisplayHeader = false;
    long hiddenHeaderSection = -1;
    int prepared = 0;
};

class Recorder : public QVSelectorViewDelegate, public QVSelectorViewEditModeDelegate {
public:
    std::optional<bool> selectorViewShouldSelectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        if (vetoSelect.count(p)) return false;
        return std::nullopt;
    }
    void selectorViewWillSelectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("will " + p.description());
    }
    void selectorViewDidSelectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("did " + p.description());
    }
    void selectorViewDidDeselectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("deselect " + p.description());
    }
    bool implementsDidLongPressItemAtIndexPath() const override { return takesLongPress; }
    void selectorViewDidLongPressItemAtIndexPath(QVSelectorView&, std::optional<IndexPath> p) override {
        events.push_back("long " + (p ? p->description() : "none"));
    }
    void selectorViewDidTapHeaderAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("header " + p.description());
    }
    std::optional<bool> selectorViewShouldAnimateChangeOfKindToSectionsAtIndexes(QVSelectorView&,
                                                                                 QVSelectorViewChangeKind kind,
                                                                                 const pf::IndexSet&) override {
        sectionKinds.push_back(kind);
        return animateSections;
    }
    void selectorViewContentDidChange(QVSelectorView&) override { ++contentChanges; }

    void selectorViewDidEnterEditMode(QVSelectorView&) override { events.push_back("entered"); }
    void selectorViewDidLeaveEditMode(QVSelectorView&) override { events.push_back("left"); }
    void selectorViewHandleEditTapOnItemAtIndexPath(QVSelectorView&, std::optional<IndexPath> p) override {
        events.push_back("edit tap " + (p ? p->description() : "none"));
    }
    std::optional<bool> selectorViewShouldDeleteItemAtIndexPath(QVSelectorView&, IndexPath) override {
        return allowDeletion;
    }
    bool implementsDeleteItemAtIndexPath() const override { return deletes; }
    void selectorViewDeleteItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("delete " + p.description());
        if (onDelete) onDelete(p);
    }

    std::vector<std::string> events;
    std::set<IndexPath> vetoSelect;
    bool takesLongPress = true, deletes = true;
    std::optional<bool> allowDeletion;
    std::optional<bool> animateSections;
    std::vector<QVSelectorViewChangeKind> sectionKinds;
    int contentChanges = 0;
    std::function<void(IndexPath)> onDelete;
};

class SelectorViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        root->setBackgroundColor(pf::Color::black());
        selector = QVSelectorView::make(Rect::make(0, 100, 400, 60));
        selector->setItemSize({60, 60});
        selector->setBackgroundColor(pf::Color::grey(0.15));
        root->addSubview(selector);
        source->fill({4});
    }
    void attach() {
        selector->setDataSource(source);
        selector->setDelegate(recorder);
        selector->setEditModeDelegate(recorder);
        layOut();
    }
    void layOut() {
        root->layoutIfNeeded();
        selector->layoutIfNeeded();
        selector->collectionView()->layoutIfNeeded();
    }
    Rect cellFrame(IndexPath p) {
        auto attributes = selector->collectionView()->layoutAttributesForItemAtIndexPath(p);
        EXPECT_TRUE(attributes.has_value()) << p.description();
        return attributes ? attributes->frame : Rect{};
    }
    std::shared_ptr<NumberedCell> cell(IndexPath p) {
        return std::dynamic_pointer_cast<NumberedCell>(selector->cellForItemAtIndexPath(p));
    }
    // Window coordinates of a point in an item's cell, given as fractions of the cell.
    Point pointIn(IndexPath p, double fx = 0.5, double fy = 0.3) {
        auto c = selector->cellForItemAtIndexPath(p);
        EXPECT_NE(c, nullptr) << p.description();
        if (!c) return {};
        const Rect r = c->convertRectToView(c->bounds(), nullptr);
        return {r.minX() + r.size.width * fx, r.minY() + r.size.height * fy};
    }
    void tapAt(Point windowPoint) {
        touches.tap(windowPoint);
        advance(0.5);
    }
    void longPressAt(Point windowPoint) {
        touches.touchDown(1, windowPoint);
        advance(0.7);
        touches.touchUp(1);
        advance(0.5);
    }
    // A horizontally scrolling bar too short for its items: no even spacing, items back to back.
    void makeLongBar(int count = 20) {
        source->fill({count});
        selector->setFrame(Rect::make(0, 100, 330, 60));
        attach();
    }
    double offsetX() const { return selector->contentOffset().x; }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<QVSelectorView> selector;
    std::shared_ptr<NumbersSource> source = std::make_shared<NumbersSource>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    pf::TouchSynthesizer touches{window};
};

// MARK: Creation and data source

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
    selector->setScrollsVertically(false);
    EXPECT_EQ(selector->flowLayout()->scrollDirection(), pf::CollectionViewScrollDirection::Horizontal);
    layOut();
    EXPECT_EQ(selector->collectionView()->frame(), Rect::make(0, 0, 400, 60));
    selector->setFrame(Rect::make(0, 0, 250, 80));
    layOut();
    EXPECT_EQ(selector->collectionView()->frame(), Rect::make(0, 0, 250, 80));
    // The recognizer is on exactly while the delegate takes long presses.
    selector->setDelegate(recorder);
    EXPECT_TRUE(selector->longPressGestureRecognizer()->isEnabled());
    recorder->takesLongPress = false;
    selector->setDelegate(recorder);
    EXPECT_FALSE(selector->longPressGestureRecognizer()->isEnabled());
}

TEST_F(SelectorViewTest, AttachingChecksHeaderSupportAndCellClassesAndDetachesTheOldSource) {
    // Half the header support is refused, and the source is not attached.
    source->offersHeaderClass = true;
    try {
        selector->setDataSource(source);
        FAIL() << "attached a source with half the header support";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(std::string(e.reason()).find("Data source should completely support section-headers or not at all!"),
                  std::string::npos);
    }
    EXPECT_EQ(selector->dataSource(), nullptr);
    EXPECT_EQ(source->delegate(), nullptr);

    source->offersHeaderClass = false;
    source->offersPrepareHeader = true;
    EXPECT_THROW(selector->setDataSource(source), MVInvalidArgumentException);
    source->offersPrepareHeader = false;

    // A class that is not a cell.
    source->cellClasses = {&NumberedCell::staticClass(), &NotACell::staticClass()};
    try {
        selector->setDataSource(source);
        FAIL() << "registered a class that is not a cell";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.reason()).find("Given cell class must be a subclass of QVSelectorViewItemCell"),
                  std::string::npos);
    }

    source->cellClasses = {&NumberedCell::staticClass(), &OtherCell::staticClass()};
    attach();
    EXPECT_EQ(source->delegate().get(), static_cast<QVSelectorViewDataSourceDelegate*>(selector.get()));
    EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(0), 4);
    ASSERT_NE(cell({0, 2}), nullptr);
    EXPECT_EQ(cell({0, 2})->value, 2);

    // Another source detaches the first; null leaves an empty view.
    auto second = std::make_shared<NumbersSource>();
    second->fill({2, 3});
    selector->setDataSource(second);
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
    const std::vector<Case> cases = {
        {{4}, 60, true, 32},        // (400 - 240) / 5
        {{7}, 60, false, 0},        // 420 does not fit
        {{4}, 100, false, 0},       // exactly the bar's length: the comparison is strict
        {{2, 2}, 60, true, 32},     // a second section starts with one more gap
        {{3, 0, 2}, 50, true, 25},  // empty sections count no items: (400 - 250) / 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counts.size() << " sections, width " << c.itemWidth);
        source->fill(c.counts);
        selector->setItemSize({c.itemWidth, 60});
        attach();
        EXPECT_EQ(selector->equallySpaceCellsInView(), c.spaced);
        EXPECT_DOUBLE_EQ(selector->lineSpacing(), c.gap);
        EXPECT_DOUBLE_EQ(selector->flowLayout()->minimumLineSpacing(), c.gap);
        EXPECT_DOUBLE_EQ(selector->flowLayout()->minimumInteritemSpacing(), 0);
        // Each cell's left edge, computed directly: a gap before every cell, and one more at the
        // start of every section after the first (the left inset of that section).
        double x = 0;
        bool firstSection = true;
        for (std::size_t s = 0; s < c.counts.size(); ++s) {
            if (c.counts[s] == 0) continue;
            x += (c.spaced || !firstSection) ? c.gap : 0;
            for (int i = 0; i < c.counts[s]; ++i) {
                if (i > 0) x += c.gap;
                EXPECT_NEAR(cellFrame({long(s), i}).minX(), x, 1e-6) << s << "," << i;
                x += c.itemWidth;
            }
            firstSection = false;
        }
        if (c.spaced) {
            EXPECT_NEAR(x + c.gap, 400, 1e-6);
        }
    }
}

TEST_F(SelectorViewTest, EvenSpacingFollowsTheBoundsMinimumSpacingAndTheSwitch) {
    selector->setScrollsVertically(false);
    attach();
    ASSERT_TRUE(selector->equallySpaceCellsInView());
    selector->setFrame(Rect::make(0, 100, 300, 60));
    layOut();
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 12);  // (300 - 240) / 5
    EXPECT_NEAR(cellFrame({0, 0}).minX(), 12, 1e-6);

    // The flow layout never goes below the minimum, even while the gaps are smaller.
    selector->setMinimumLineSpacing(20);
    layOut();
    EXPECT_DOUBLE_EQ(selector->flowLayout()->minimumLineSpacing(), 20);

    selector->setSpaceItemsEvenlyInBounds(false);
    layOut();
    EXPECT_FALSE(selector->equallySpaceCellsInView());
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 20);
    EXPECT_NEAR(cellFrame({0, 0}).minX(), 0, 1e-6);
    EXPECT_NEAR(cellFrame({0, 1}).minX(), 80, 1e-6);
}

TEST_F(SelectorViewTest, InACompactVerticalSizeClassTheSpacingRunsAlongTheHeight) {
    pf::DeviceProfile profile;
    profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    window->setScreen(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
    selector->setFrame(Rect::make(0, 0, 60, 400));
    selector->setScrollsVertically(true);
    attach();
    EXPECT_TRUE(selector->equallySpaceCellsInView());
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 32);
    auto insets = selector->insetForSectionAtIndex(*selector->collectionView(), 0);
    ASSERT_TRUE(insets.has_value());
    EXPECT_DOUBLE_EQ(insets->top, 32);
    EXPECT_DOUBLE_EQ(insets->bottom, 32);
    EXPECT_DOUBLE_EQ(insets->left, 0);
    EXPECT_DOUBLE_EQ(insets->right, 0);
    EXPECT_NEAR(cellFrame({0, 0}).minY(), 32, 1e-6);
    EXPECT_NEAR(cellFrame({0, 3}).maxY(), 400 - 32, 1e-6);
}

TEST_F(SelectorViewTest, HeadersShowOnlyWithAllThreeAnswersAndCountInTheOccupiedLength) {
    selector->setScrollsVertically(false);
    selector->setSectionHeaderSize({40, 60});
    source->fill({2, 2});
    source->offersHeaderClass = source->offersPrepareHeader = true;
    attach();
    // Without the display answer there are no headers: zero size, nothing occupied.
    EXPECT_FALSE(selector->shouldDisplayHeaderForSection(0));
    EXPECT_EQ(*selector->referenceSizeForHeaderInSection(*selector->collectionView(), 0), Size{});
    EXPECT_EQ(selector->numberOfSectionHeadersToDisplay(), 0u);
    EXPECT_DOUBLE_EQ(selector->totalOccupiedWidth(), 240);

    source->answersDisplayHeader = true;
    source->hiddenHeaderSection = 1;
    selector->setSectionHeaderSize({40, 60});
    layOut();
    EXPECT_EQ(selector->numberOfSectionHeadersToDisplay(), 1u);
    EXPECT_DOUBLE_EQ(selector->totalOccupiedWidth(), 280);
    EXPECT_DOUBLE_EQ(selector->lineSpacing(), 24);  // (400 - 280) / 5
    EXPECT_EQ(*selector->referenceSizeForHeaderInSection(*selector->collectionView(), 0), (Size{40, 60}));
    EXPECT_EQ(*selector->referenceSizeForHeaderInSection(*selector->collectionView(), 1), Size{});
    auto header = std::dynamic_pointer_cast<TitleHeader>(
        selector->collectionView()->supplementaryViewForElementKind(pf::CollectionElementKindSectionHeader, {0, 0}));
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
    auto report = [&](const std::function<void()>& change) {
        const int before = recorder->contentChanges;
        change();
        layOut();
        EXPECT_EQ(recorder->contentChanges, before + 1);
        for (long s = 0; s < long(source->sections.size()); ++s)
            EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(s),
                      long(source->sections[std::size_t(s)].size()));
    };
    report([&] {
        source->sections[0].push_back(10);
        source->delegate()->selectorViewDataSourceItemsInsertedAtIndexPaths(*source, {{0, 4}});
    });
    EXPECT_EQ(cell({0, 4})->value, 10);
    report([&] {
        source->sections[0].erase(source->sections[0].begin());
        source->delegate()->selectorViewDataSourceItemsDeletedAtIndexPaths(*source, {{0, 0}});
    });
    EXPECT_EQ(cell({0, 0})->value, 1);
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
    report([&] {
        source->sections[1] = {9};
        source->delegate()->selectorViewDataSourceSectionsUpdated(*source, pf::IndexSet(1));
    });
    report([&] {
        source->sections.erase(source->sections.begin());
        source->delegate()->selectorViewDataSourceSectionsDeleted(*source, pf::IndexSet(0));
    });
    EXPECT_EQ(cell({0, 0})->value, 9);
    report([&] {
        source->sections.clear();
        source->delegate()->selectorViewDataSourceSectionsDeleted(*source, pf::IndexSet(0));
    });
    EXPECT_EQ(selector->collectionView()->numberOfSections(), 0);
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
    source->sections[0].push_back(20);
    source->delegate()->selectorViewDataSourceItemsInsertedAtIndexPaths(*source, {{0, 2}});
    layOut();
    EXPECT_EQ(source->prepared, 1);
    // Into the empty section: a full reload prepares every visible cell again.
    source->prepared = 0;
    source->sections[1].push_back(21);
    source->delegate()->selectorViewDataSourceItemsInsertedAtIndexPaths(*source, {{1, 0}});
    layOut();
    EXPECT_EQ(source->prepared, 4);
    ASSERT_NE(cell({1, 0}), nullptr);
    EXPECT_EQ(cell({1, 0})->value, 21);
}

TEST_F(SelectorViewTest, AnimatedDeletionFadesTheCellOnTheClockAndUnanimatedDeletionIsImmediate) {
    selector->setScrollsVertically(false);
    attach();
    auto gone = cell({0, 1});
    ASSERT_NE(gone, nullptr);

    // Unanimated by default: the cell has left at once.
    source->sections[0].erase(source->sections[0].begin() + 1);
    source->delegate()->selectorViewDataSourceItemsDeletedAtIndexPaths(*source, {{0, 1}});
    layOut();
    runLoop();
    EXPECT_EQ(gone->superview(), nullptr);
    const double movedX = cellFrame({0, 1}).minX();
    EXPECT_NEAR(cell({0, 1})->frame().minX(), movedX, 1e-6);

    // Animated: the deleted cell stays while the clock has not moved, and is gone after the
    // batch's animation.
    selector->setAnimateItemsUpdating(true);
    auto fading = cell({0, 0});
    source->sections[0].erase(source->sections[0].begin());
    source->delegate()->selectorViewDataSourceItemsDeletedAtIndexPaths(*source, {{0, 0}});
    layOut();
    EXPECT_NE(fading->superview(), nullptr);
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
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));

    // Requests go straight to the collection view; null paths are ignored.
    selector->selectItemAtIndexPath(IndexPath{0, 3}, false);
    selector->selectItemAtIndexPath(std::nullopt, false);
    selector->deselectItemAtIndexPath(std::nullopt, false);
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
    EXPECT_TRUE(recorder->events.empty());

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
    selector->setScrollsVertically(false);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionCenter), 16u);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionStart), 8u);
    EXPECT_EQ(selector->translateScrollPoistion(QVSelectorViewScrollPositionEnd), 32u);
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
    ASSERT_FALSE(selector->equallySpaceCellsInView());
    const double width = selector->bounds().size.width;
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
    EXPECT_NEAR(offsetX() + width, cellFrame({0, last.item + 1}).maxX(), 1e-6);

    // An invisible item is centred.
    selector->selectItemAtIndexPath(IndexPath{0, 12}, false, QVSelectorViewScrollPositionAuto);
    layOut();
    EXPECT_NEAR(offsetX() + width / 2, cellFrame({0, 12}).midX(), 1e-6);

    // The first visible item: the one before it comes in at the start edge.
    const IndexPath first = visible().front();
    ASSERT_GT(first.item, 0);
    selector->selectItemAtIndexPath(first, false, QVSelectorViewScrollPositionAuto);
    layOut();
    EXPECT_NEAR(offsetX(), cellFrame({0, first.item - 1}).minX(), 1e-6);
    EXPECT_EQ(selector->indexPathsForSelectedItems(), (std::vector<IndexPath>{first}));

    // The last item of all, last visible: nothing after it, no scroll.
    selector->scrollItemAtIndexPath(IndexPath{0, 19}, false, QVSelectorViewScrollPositionEnd);
    layOut();
    const double atEnd = offsetX();
    EXPECT_NEAR(atEnd + width, cellFrame({0, 19}).maxX(), 1e-6);
    selector->scrollItemAtIndexPath(IndexPath{0, 19}, false, QVSelectorViewScrollPositionAuto);
    EXPECT_DOUBLE_EQ(offsetX(), atEnd);
}

TEST_F(SelectorViewTest, SteppingOverADataSourceSkipsEmptySections) {
    source->fill({3, 0, 2});
    EXPECT_EQ(qv_nextIndexPathOnDataSource({0, 1}, *source), (IndexPath{0, 2}));
    EXPECT_EQ(qv_nextIndexPathOnDataSource({0, 2}, *source), (IndexPath{2, 0}));
    EXPECT_EQ(qv_nextIndexPathOnDataSource({2, 1}, *source), std::nullopt);
    EXPECT_EQ(qv_previousIndexPathOnDataSource({0, 0}, *source), std::nullopt);
    EXPECT_EQ(qv_previousIndexPathOnDataSource({2, 0}, *source), (IndexPath{0, 2}));
    EXPECT_EQ(qv_previousIndexPathOnDataSource({2, 1}, *source), (IndexPath{2, 0}));
    EXPECT_EQ(qv_sortedIndexPathsArray({{2, 0}, {0, 3}, {0, 1}, {1, 0}}),
              (std::vector<IndexPath>{{0, 1}, {0, 3}, {1, 0}, {2, 0}}));
}

TEST_F(SelectorViewTest, ATraitChangeKeepsTheBeginningTheEndOrTheMiddleInView) {
    selector->setScrollsVertically(false);
    makeLongBar();
    const double width = selector->bounds().size.width;
    auto changeTraits = [&](pf::UserInterfaceSizeClass vertical) {
        pf::DeviceProfile profile;
        profile.verticalSizeClass = vertical;
        window->setScreen(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
        layOut();
    };

    // The beginning stays the beginning.
    changeTraits(pf::UserInterfaceSizeClass::Compact);
    EXPECT_EQ(selector->indexPathToScrollToOnLayout(), std::nullopt);
    EXPECT_EQ(selector->scrollingPositionOnLayout(), QVSelectorViewScrollPositionStart);
    EXPECT_NEAR(offsetX(), 0, 1e-6);

    // The end stays the end.
    changeTraits(pf::UserInterfaceSizeClass::Regular);
    selector->scrollItemAtIndexPath(IndexPath{0, 19}, false, QVSelectorViewScrollPositionEnd);
    layOut();
    changeTraits(pf::UserInterfaceSizeClass::Compact);
    EXPECT_EQ(selector->scrollingPositionOnLayout(), QVSelectorViewScrollPositionEnd);
    EXPECT_NEAR(offsetX() + width, cellFrame({0, 19}).maxX(), 1e-6);

    // Otherwise the middle visible item is centred.
    changeTraits(pf::UserInterfaceSizeClass::Regular);
    selector->scrollItemAtIndexPath(IndexPath{0, 10}, false, QVSelectorViewScrollPositionCenter);
    layOut();
    const auto before = selector->indexPathsForVisibleItems();
    const IndexPath middle = before[before.size() / 2];
    changeTraits(pf::UserInterfaceSizeClass::Compact);
    EXPECT_EQ(selector->scrollingPositionOnLayout(), QVSelectorViewScrollPositionCenter);
    EXPECT_NEAR(offsetX() + width / 2, cellFrame(middle).midX(), 1e-6);
}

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

}  // namespace selector_view_tests
}  // namespace
