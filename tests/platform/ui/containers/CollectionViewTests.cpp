/*
 * Runs a collection view with its flow layout inside a real window and checks frames, cell reuse,
 * selection, scrolling, batch updates and self-sizing. Two fixtures build the scene: one with
 * numbered cells of fixed size in several sections, one with text notes whose cells measure
 * themselves. In both, the data source is changed first and the view told afterwards; a layout
 * pass or advancing the clock then settles the result before anything is read. Item numbers are
 * never handed out twice by a fixture, so an item can be followed while its index path changes.
 * Expected frames are worked out by hand or measured by a separate label, not read back from the
 * layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/platform/ui/containers/StickyHeaderLayout.h"

namespace {

using pf::CollectionView;
using pf::CollectionViewFlowLayout;
using pf::IndexPath;
using pf::Point;
using pf::Rect;
using pf::Size;

// A cell that shows the number of its item.
class NumberCell : public pf::CollectionViewCell {
    // The data source dequeues this cell under the identifier "NumberCell", which `registerCell`
    // provides without being given a name, and a test also registers it by that string.
    PF_CLASS(NumberCell, pf::CollectionViewCell)

public:
    // Runs only when a cell is really built. A dequeued cell that is used again skips it, so the
    // growth of `made` tells new cells from recycled ones.
    NumberCell() {
        label = pf::Label::make();
        label->setTextAlignment(pf::TextAlignment::Center);
        label->setFont(pf::Font::defaultFont(22));
        label->setTextColor(pf::Color::white());
        label->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
        contentView()->addSubview(label);
        ++made;
    }
    // Called by the data source after each dequeue. The colour depends on the number alone and
    // repeats every 12 items: item 30 gets hue 6 / 12 = 0.5. Selection is read only here for the
    // background, so a cell selected later shows just the border until it is filled again.
    void show(const std::string& text, int hue) {
        shown = text;
        label->setText(text);
        // A recycled cell may last have had another size, so the label is fitted to the content
        // view on every use.
        label->setFrame(contentView()->bounds());
        setBackgroundColor(pf::Color::fromHSB((hue % 12) / 12.0, 0.6, isSelected() ? 0.45 : 0.8));
    }
    void setSelected(bool selected) override {
        CollectionViewCell::setSelected(selected);
        layer()->setBorderWidth(selected ? 4 : 0);
    }
    void prepareForReuse() override {
        CollectionViewCell::prepareForReuse();
        // Without this, a recycled cell that nobody filled again would still report its previous
        // number, and a comparison of texts could match by accident.
        shown.clear();
    }
    std::shared_ptr<pf::Label> label;
    std::string shown;
    // Shared by all tests of the process and never reset, so only the difference between two
    // readings means something.
    static inline int made = 0;
};

class TitleHeader : public pf::CollectionReusableView {
    PF_CLASS(TitleHeader, pf::CollectionReusableView)

public:
    TitleHeader() {
        label = pf::Label::make();
        label->setFont(pf::Font::defaultFont(17));
        addSubview(label);
        setBackgroundColor(pf::Color::grey(0.25));
        label->setTextColor(pf::Color::white());
    }
    // The title starts 12 points from the left and ends 12 from the right. The width follows the
    // header, which the layout may resize after construction.
    void layoutSubviews() override { label->setFrame(bounds().insetBy(12, 0)); }
    std::shared_ptr<pf::Label> label;
};

// A known class that is a view but not a cell, for checking that registration refuses it.
class NotACell : public pf::View {
    PF_CLASS(NotACell, pf::View)
};

// Items are numbers; a reload bumps an item's version, which its cell shows.
class Model : public pf::CollectionViewDataSource, public pf::CollectionViewDelegate {
public:
    // All answers come straight from `sections`, so a test has to change the vectors before it
    // tells the view about the change. Until then the view and the model disagree on the counts.
    long numberOfSections(CollectionView&) override { return long(sections.size()); }
    long numberOfItemsInSection(CollectionView&, long s) override { return long(sections[std::size_t(s)].size()); }
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, IndexPath p) override {
        // The cast is unchecked: it holds because every collection view given this model registers
        // `NumberCell` under that identifier.
        auto cell = std::static_pointer_cast<NumberCell>(view.dequeueReusableCell("NumberCell", p));
        const int id = sections[std::size_t(p.section)][std::size_t(p.item)];
        // Version 0 adds nothing, later versions add a mark: item 7 shows "7", and after two
        // reloads "7'2". The lookup with `[]` creates a zero entry for an item that was never
        // reloaded, which leaves the text the same.
        cell->show(std::to_string(id) + (versions[id] ? "'" + std::to_string(versions[id]) : ""), id);
        return cell;
    }
    std::shared_ptr<pf::CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& view,
                                                                                  const std::string& kind,
                                                                                  IndexPath p) override {
        auto header =
            std::static_pointer_cast<TitleHeader>(view.dequeueReusableSupplementaryView(kind, "TitleHeader", p));
        header->label->setText("Section " + std::to_string(p.section));
        return header;
    }
    // Vetoes are kept by item number rather than index path, so they stay with an item when it
    // moves.
    bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath p) override { return !vetoSelect.count(itemAt(p)); }
    bool shouldDeselectItemAtIndexPath(CollectionView&, IndexPath p) override { return !vetoDeselect.count(itemAt(p)); }
    bool shouldHighlightItemAtIndexPath(CollectionView&, IndexPath p) override {
        return !vetoHighlight.count(itemAt(p));
    }
    // The log keeps the order of the calls, which lets a test check that the old item is
    // deselected before the new one is selected.
    void didSelectItemAtIndexPath(CollectionView&, IndexPath p) override {
        events.push_back("select " + std::to_string(itemAt(p)));
    }
    void didDeselectItemAtIndexPath(CollectionView&, IndexPath p) override {
        events.push_back("deselect " + std::to_string(itemAt(p)));
    }
    // There is no range check: the path must exist in `sections` as they are now, not as they were
    // before a change still to be reported.
    int itemAt(IndexPath p) const { return sections[std::size_t(p.section)][std::size_t(p.item)]; }
    // Searches section by section and returns the first match, which is the only one because
    // numbers are unique. An item that was deleted gives `nullopt`.
    std::optional<IndexPath> pathOf(int id) const {
        for (std::size_t s = 0; s < sections.size(); ++s)
            for (std::size_t i = 0; i < sections[s].size(); ++i)
                if (sections[s][i] == id) return IndexPath{long(s), long(i)};
        return std::nullopt;
    }

    std::vector<std::vector<int>> sections;
    std::map<int, int> versions;
    std::set<int> vetoSelect, vetoDeselect, vetoHighlight;
    std::vector<std::string> events;
};

class CollectionViewTest : public qvtest::UITest {
protected:
    // The sections are filled before the data source is set, and the closing layout pass puts
    // cells on the screen, so a test can ask for cells and frames at once.
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        collection = makeCollection(layout);
        root->addSubview(collection);
        fill({30, 5, 20});
        collection->setDataSource(model);
        collection->setDelegate(model);
        collection->layoutIfNeeded();
    }
    // Changes the layout it is given and binds it to the new view. With none given it makes a
    // fresh one, because a layout already in use by one collection view is refused by another.
    std::shared_ptr<CollectionView> makeCollection(std::shared_ptr<CollectionViewFlowLayout> flow = nullptr) {
        if (!flow) flow = CollectionViewFlowLayout::make();
        flow->setItemSize({100, 100});
        flow->setSectionInset({10, 10, 10, 10});
        // Only the 40 counts while scrolling vertically: the tests find the headers 375 wide, the
        // full width of the view. Horizontal scrolling uses the other component.
        flow->setHeaderReferenceSize({0, 40});
        auto view = CollectionView::make(window->bounds(), flow);
        view->registerCell<NumberCell>();
        view->registerSupplementaryViewClass(TitleHeader::staticClass(), pf::CollectionElementKindSectionHeader,
                                             "TitleHeader");
        view->setBackgroundColor(pf::Color::white());
        return view;
    }
    // Replaces all sections but goes on counting from `next`, so numbers don't come back. The
    // first fill with 30, 5 and 20 gives the sections 0 to 29, 30 to 34 and 35 to 54. The view
    // isn't told; a caller that fills again has to reload.
    void fill(const std::vector<int>& counts) {
        model->sections.clear();
        for (int c : counts) {
            model->sections.emplace_back();
            for (int i = 0; i < c; ++i) model->sections.back().push_back(next++);
        }
    }
    // Works only for an item that has a cell at the moment. Otherwise the expectation fails and a
    // default point comes back, so the test goes on rather than dereferencing null.
    Point windowPointOf(IndexPath p) {
        auto cell = collection->cellForItemAtIndexPath(p);
        EXPECT_NE(cell, nullptr) << p.description();
        if (!cell) return {};
        const Rect r = cell->convertRectToView(cell->bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
    void tap(IndexPath p) {
        touches.tap(windowPointOf(p));
        // Gives the touch time to be handled before the test reads the selection.
        advance(0.2);
    }
    // What shows: each visible cell's index path with its text.
    std::map<IndexPath, std::string> shown(const CollectionView& view) {
        // A map of path to text makes two collection views comparable with one equality: a missing
        // cell, an extra one or a wrong text all make it fail.
        std::map<IndexPath, std::string> out;
        for (auto& p : view.indexPathsForVisibleItems())
            out[p] = std::static_pointer_cast<NumberCell>(view.cellForItemAtIndexPath(p))->shown;
        return out;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<CollectionViewFlowLayout> layout = CollectionViewFlowLayout::make();
    std::shared_ptr<CollectionView> collection;
    std::shared_ptr<Model> model = std::make_shared<Model>();
    // Built from `window`, so `window` has to stay declared above it; members are initialized in
    // the order of their declaration.
    pf::TouchSynthesizer touches{window};
    int next = 0;
};

TEST_F(CollectionViewTest, TheFlowLayoutFillsLinesAndSpreadsWhatIsLeftExceptOnTheLastLine) {
    // 355 points across: three items of 100 fit with 10 between; the 35 left spread over two gaps.
    auto at = [&](long s, long i) { return collection->layoutAttributesForItemAtIndexPath({s, i})->frame; };
    // The header takes 40 points and the top inset 10, hence y = 50. Across, 375 - 20 = 355 holds
    // 3 × 100 + 2 × 10 = 320; the remaining 35 add 17.5 to each gap, so items start 127.5 apart.
    EXPECT_EQ(at(0, 0), Rect::make(10, 50, 100, 100));
    EXPECT_EQ(at(0, 1), Rect::make(137.5, 50, 100, 100));
    EXPECT_EQ(at(0, 2), Rect::make(265, 50, 100, 100));
    EXPECT_EQ(at(0, 3), Rect::make(10, 160, 100, 100));
    // Thirty items fill ten lines exactly, yet the last line still keeps the plain gap of 10: its
    // third item is at 10 + 2 × 110 = 230, not at 265.
    EXPECT_EQ(at(0, 29), Rect::make(230, 50 + 9 * 110, 100, 100)) << "the last line packs to the left";
    // Section 1 (5 items: a full line, then a last line of two packed to the left).
    const double s1 = 50 + 10 * 110 - 10 + 10;  // after section 0's lines and its bottom inset
    auto header = collection->collectionViewLayout()->layoutAttributesForSupplementaryViewOfKind(
        pf::CollectionElementKindSectionHeader, {1, 0});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame, Rect::make(0, s1, 375, 40));
    EXPECT_EQ(at(1, 3), Rect::make(10, s1 + 50 + 110, 100, 100));
    EXPECT_EQ(at(1, 4), Rect::make(120, s1 + 50 + 110, 100, 100));
    // There are five items, so index 5 has no attributes. It is asked for directly because `at`
    // would dereference the missing result.
    EXPECT_FALSE(collection->layoutAttributesForItemAtIndexPath({1, 5}));
    // Section 1 is 40 + 10 + 210 + 10 = 270 deep. Section 2 needs seven lines for its 20 items.
    // With `s1` = 1150 the sum is 2240, which leaves a largest offset of 2240 - 667 = 1573.
    EXPECT_EQ(collection->contentSize().height, s1 + 270 + 40 + 10 + 7 * 110 - 10 + 10);

    // Sideways: lines are columns; headers run down the section's start.
    layout->setScrollDirection(pf::CollectionViewScrollDirection::Horizontal);
    // Sideways the header's width is what counts: 30 for the header plus the inset of 10 puts the
    // first column at x = 40.
    layout->setHeaderReferenceSize({30, 0});
    collection->layoutIfNeeded();
    EXPECT_EQ(at(0, 0), Rect::make(40, 10, 100, 100));
    // Down a column, 667 - 20 = 647 holds 5 × 100 + 4 × 10 = 540, and the other 107 are shared by
    // four gaps. The fifth item then ends at 657, right at the bottom inset. The sixth opens the
    // next column, 110 further right.
    EXPECT_EQ(at(0, 4), Rect::make(40, 10 + 4 * (100 + 10 + (647 - 540) / 4.0), 100, 100));
    EXPECT_EQ(at(0, 5), Rect::make(150, 10, 100, 100));
}

// A narrower collection view flows its items onto more lines; scrolling alone prepares nothing anew.
TEST_F(CollectionViewTest, AResizeLaysTheItemsOutAgain) {
    auto at = [&](long s, long i) { return collection->layoutAttributesForItemAtIndexPath({s, i})->frame; };
    ASSERT_EQ(at(0, 2).minY(), 50) << "three items to a line at first";
    // 250 - 20 = 230 holds two items and a gap (210) but not three (320), so the third item drops
    // one line, from y = 50 to 160.
    collection->setFrame(Rect::make(0, 0, 250, 667));
    collection->layoutIfNeeded();
    EXPECT_EQ(at(0, 2).minY(), 160) << "two items to a line in 250 points";
    auto cell = collection->cellForItemAtIndexPath({0, 2});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame(), at(0, 2));
    // The question is asked against the present size of 250 × 667: another origin alone needs no
    // new layout, another width does.
    EXPECT_FALSE(
        collection->collectionViewLayout()->shouldInvalidateLayoutForBoundsChange(Rect::make(0, 300, 250, 667)))
        << "a scroll keeps the size";
    EXPECT_TRUE(collection->collectionViewLayout()->shouldInvalidateLayoutForBoundsChange(Rect::make(0, 0, 300, 667)));
}

TEST_F(CollectionViewTest, CellsAreRegisteredByClassNameAndReusedWhileScrolling) {
    auto view = makeCollection();
    // An unknown class name is reported through the returned result, while a class of the wrong
    // kind and an unregistered identifier throw. The tests below rely on that difference.
    EXPECT_TRUE(view->registerCellClass("NumberCell", "ByName").ok());
    EXPECT_FALSE(view->registerCellClass("NoSuchCell", "X").ok());
    EXPECT_THROW(view->registerCellClass(NotACell::staticClass(), "X"), std::invalid_argument);
    EXPECT_THROW(collection->dequeueReusableCell("Unregistered", {0, 0}), std::invalid_argument);
    EXPECT_THROW(CollectionView::make(Rect::make(0, 0, 10, 10), layout), std::invalid_argument)
        << "a layout serves one collection view";

    const auto first = collection->indexPathsForVisibleItems();
    EXPECT_EQ(first.front(), (IndexPath{0, 0}));
    // Lines start at 50, 160 and so on up to 600; the next one would start at 710, below the
    // visible 667.
    EXPECT_EQ(first.size(), 18u) << "six lines of three show in 667 points";
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    // Read after the first layout pass, so the 18 cells already on the screen don't count. The
    // limit of 6 allows two more lines, as a partly visible line can show at both edges while
    // scrolling.
    const int madeBefore = NumberCell::made;
    std::set<pf::CollectionViewCell*> seen;
    // The last step stops at 1554 of 1573. The view then reaches down to 2221, and the last line
    // lies from 2130 to 2230, so item 19 of section 2 is already showing.
    for (double y = 0; y <= collection->maximumContentOffset().y; y += 37) {
        collection->setContentOffset({0, y});
        for (auto& cell : collection->visibleCells()) seen.insert(cell.get());
    }
    EXPECT_LE(NumberCell::made - madeBefore, 6) << "scrolled-out cells come back for the new items";
    EXPECT_LE(seen.size(), 30u);
    // Every visible cell shows its own item.
    for (auto& [path, text] : shown(*collection)) EXPECT_EQ(text, std::to_string(model->itemAt(path)));
    EXPECT_EQ(collection->indexPathsForVisibleItems().back(), (IndexPath{2, 19}));
}

TEST_F(CollectionViewTest, RandomBatchUpdatesShowTheSameCellsAsAFullReload) {
    // The fixed seed repeats the same rounds in every run with the same standard library, so a
    // round number in a failure message can be reproduced.
    std::mt19937 rng(1234);
    // Gives an index from 0 to n - 1, and 0 also for n = 0. Callers therefore have to check for an
    // empty container before they use the result.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, std::max(0, n - 1))(rng)); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    // A second view with its own layout and model. It never sees a batch, only full reloads, so
    // what it shows is the expected result.
    auto reference = makeCollection();
    reference->setFrame(window->bounds());
    auto refModel = std::make_shared<Model>();
    reference->setDataSource(refModel);

    for (int round = 0; round < 40; ++round) {
        // A copy of the state before the batch. Old index paths are looked up in it after the new
        // sections have been built.
        const auto old = model->sections;
        // Some selected items, to follow through the batch.
        collection->selectItem(std::nullopt, false, 0);
        collection->setAllowsMultipleSelection(true);
        std::set<int> selectedIds;
        for (int k = 0; k < 4; ++k) {
            int s = pick(int(old.size()));
            if (old.empty() || old[std::size_t(s)].empty()) continue;
            const IndexPath p{s, pick(int(old[std::size_t(s)].size()))};
            collection->selectItem(p, false, 0);
            selectedIds.insert(model->itemAt(p));
        }

        // Sections: delete some, keep the rest in order, insert new ones.
        std::vector<std::vector<int>> sections;
        pf::IndexSet deletedSections, insertedSections;
        // Runs parallel to `sections`: the old index of each section, or -1 for a new one. With
        // three sections, the middle one deleted and a new one put in its place, it holds 0, -1,
        // 2, giving deleted {1} and inserted {1}.
        std::vector<int> survivors;
        for (std::size_t s = 0; s < old.size(); ++s) {
            // A lone section is spared, but when there are several, all of them can go in one
            // round. That is why the later loops check whether `kept` is empty.
            if (old.size() > 1 && chance(0.1)) {
                deletedSections.add(s);
            } else {
                sections.push_back(old[s]);
                survivors.push_back(int(s));
            }
        }
        std::set<int> newSectionIds;
        while (chance(0.25) && sections.size() < 6) {
            const int at = pick(int(sections.size()) + 1);
            std::vector<int> fresh;
            for (int n = pick(6); n > 0; --n) fresh.push_back(next++);
            sections.insert(sections.begin() + at, fresh);
            // Has to go in at the same position as the section itself, or old and new sections no
            // longer line up.
            survivors.insert(survivors.begin() + at, -1);
        }
        // New indexes are collected only now, since each insertion may have shifted the sections
        // inserted before it.
        for (std::size_t t = 0; t < survivors.size(); ++t)
            if (survivors[t] < 0) insertedSections.add(t);
        // Items of surviving sections: delete, move, insert, reload.
        std::vector<IndexPath> deleted, inserted, reloaded;
        std::vector<std::pair<IndexPath, IndexPath>> moved;
        std::set<int> freshIds, movedIds;
        // Finds an item's place before the batch. The fallback of -1 isn't reached: it is called
        // only for items that were in `old`.
        auto oldPath = [&](int id) {
            for (std::size_t s = 0; s < old.size(); ++s)
                for (std::size_t i = 0; i < old[s].size(); ++i)
                    if (old[s][i] == id) return IndexPath{long(s), long(i)};
            return IndexPath{-1, -1};
        };
        // Item changes are confined to these sections. Items of a deleted or inserted section go
        // with the section and must not be listed a second time.
        std::vector<std::size_t> kept;
        for (std::size_t t = 0; t < sections.size(); ++t)
            if (survivors[t] >= 0) kept.push_back(t);
        for (std::size_t t : kept) {
            auto& items = sections[t];
            // Runs backwards so that an erase shifts only items already visited.
            for (std::size_t i = items.size(); i-- > 0;)
                if (chance(0.1)) {
                    deleted.push_back(oldPath(items[i]));
                    items.erase(items.begin() + long(i));
                }
        }
        for (int n = pick(4); n > 0 && !kept.empty(); --n) {
            auto& from = sections[kept[std::size_t(pick(int(kept.size())))]];
            if (from.empty()) continue;
            const std::size_t i = std::size_t(pick(int(from.size())));
            const int id = from[i];
            if (movedIds.count(id)) continue;
            from.erase(from.begin() + long(i));
            auto& to = sections[kept[std::size_t(pick(int(kept.size())))]];
            // The position is chosen after the item was taken out. Source and target may be the
            // same section, whose size is then one smaller; the extra 1 allows appending.
            to.insert(to.begin() + pick(int(to.size()) + 1), id);
            movedIds.insert(id);
        }
        for (int n = pick(5); n > 0 && !kept.empty(); --n) {
            auto& to = sections[kept[std::size_t(pick(int(kept.size())))]];
            const int id = next++;
            to.insert(to.begin() + pick(int(to.size()) + 1), id);
            freshIds.insert(id);
        }
        // The model is complete before the batch runs, because the view checks the reported
        // changes against the data source's counts.
        model->sections = sections;
        // Target paths are read off the finished sections, since earlier positions shift with
        // every later change. An item that merely slides because of its neighbours is not reported
        // at all; the view has to work that out itself.
        for (std::size_t t : kept)
            for (std::size_t i = 0; i < sections[t].size(); ++i) {
                const int id = sections[t][i];
                if (freshIds.count(id))
                    inserted.push_back({long(t), long(i)});
                else if (movedIds.count(id))
                    moved.push_back({oldPath(id), {long(t), long(i)}});
                else if (chance(0.05)) {
                    // A reload is given by the path before the batch, like a deletion, and the
                    // version is raised so that a cell that wasn't filled again shows the old
                    // text.
                    reloaded.push_back(oldPath(id));
                    ++model->versions[id];
                }
            }

        const bool animated = round % 2 == 0;
        auto batch = [&] {
            // Two sets of indexes meet here: deletions, reloads and the sources of moves count in
            // the old state, insertions and the targets of moves in the new one.
            collection->performBatchUpdates([&] {
                collection->deleteSections(deletedSections);
                collection->insertSections(insertedSections);
                collection->deleteItems(deleted);
                collection->insertItems(inserted);
                collection->reloadItems(reloaded);
                for (auto& [from, to] : moved) collection->moveItem(from, to);
            });
        };
        if (animated)
            batch();
        else
            pf::View::performWithoutAnimation(batch);
        // Scrolls by 0 to 720 points while an animated batch is still running, so cells also come
        // and go in the middle of an update. The offset is cut to the end of the content.
        collection->setContentOffset({0, std::min(collection->maximumContentOffset().y, 120.0 * (round % 7))});
        // Waits a little past the animation, so that cells on their way out have gone before the
        // subviews are examined.
        advance(CollectionView::UpdateAnimationDuration + 0.05);

        refModel->sections = model->sections;
        refModel->versions = model->versions;
        reference->reloadData();
        reference->setContentOffset(collection->contentOffset());
        ASSERT_EQ(shown(*collection), shown(*reference)) << "round " << round;
        std::set<int> selectedNow;
        for (auto& p : collection->indexPathsForSelectedItems()) selectedNow.insert(model->itemAt(p));
        // A selection should survive moves, reloads and shifts, and end only when its item was
        // deleted, alone or with its section.
        std::set<int> expected;
        for (int id : selectedIds)
            if (model->pathOf(id)) expected.insert(id);
        ASSERT_EQ(selectedNow, expected) << "round " << round;
        for (auto& cell : collection->visibleCells())
            EXPECT_EQ(cell->isSelected(), selectedNow.count(model->itemAt(*collection->indexPathForCell(*cell))) > 0);
        // A cell that left must give up its layer as well as its place among the subviews; equal
        // counts show that neither stayed behind.
        EXPECT_EQ(collection->layer()->sublayers().size(), collection->subviews().size());
        // No cell that left is still in the view.
        for (auto& sub : collection->subviews()) {
            if (auto cell = std::dynamic_pointer_cast<NumberCell>(sub)) {
                EXPECT_TRUE(collection->indexPathForCell(*cell));
            }
        }
    }
}

TEST_F(CollectionViewTest, ABatchThatDoesNotMatchTheDataSourceIsRefusedAndEverythingReloads) {
    model->sections[0].push_back(next++);
    model->sections[0].push_back(next++);
    // The model grew by two but one insertion is reported: 30 + 1 is not 32, so the batch is
    // refused. The view then takes over the 32 items, as the next line shows.
    EXPECT_THROW(collection->insertItems({{0, 30}}), std::invalid_argument);
    EXPECT_EQ(collection->numberOfItemsInSection(0), 32) << "the view reloaded from the data source";
    EXPECT_THROW(collection->deleteItems({{0, 99}}), std::invalid_argument) << "an old index out of range";
    model->sections.erase(model->sections.begin());
    // Works only because the refused batches left the view in step with the model: three sections
    // less the one deleted match the two that remain.
    EXPECT_NO_THROW(collection->deleteSections(pf::IndexSet(0)));
    EXPECT_EQ(collection->numberOfSections(), 2);
}

TEST_F(CollectionViewTest, SelectionRulesFollowTheModeAndTheVetoes) {
    tap({0, 0});
    tap({0, 1});
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
    // In single mode the delegate hears of the old item's end before the new item's start.
    EXPECT_EQ(model->events, (std::vector<std::string>{"select 0", "deselect 0", "select 1"}));
    // Two ways for a tap to come to nothing: the selection itself is refused, or the highlight
    // that precedes it. In both cases item 1 stays selected, so the old selection isn't given up
    // before the new one is allowed.
    model->vetoSelect.insert(model->itemAt({0, 2}));
    model->vetoHighlight.insert(model->itemAt({0, 3}));
    tap({0, 2});
    tap({0, 3});
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
    EXPECT_TRUE(collection->cellForItemAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(collection->cellForItemAtIndexPath({0, 2})->isSelected());

    model->events.clear();
    // Item 1 is still selected from single mode, so the tap on it below deselects it. The veto on
    // item 4 comes after its selection, to stop only the way back.
    collection->setAllowsMultipleSelection(true);
    tap({0, 4});
    tap({0, 5});
    tap({0, 1});  // a second tap deselects
    model->vetoDeselect.insert(model->itemAt({0, 4}));
    tap({0, 4});  // vetoed
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}, {0, 5}}));
    EXPECT_EQ(model->events, (std::vector<std::string>{"select 4", "select 5", "deselect 1"}));

    // Code selects without telling the delegate; switching to single keeps one.
    model->events.clear();
    collection->selectItem(IndexPath{2, 19}, false, pf::CollectionViewScrollPositionBottom);
    EXPECT_TRUE(model->events.empty());
    EXPECT_TRUE(collection->cellForItemAtIndexPath({2, 19})) << "scrolled into view";
    collection->setAllowsMultipleSelection(false);
    // Three items were selected at this point: 4 and 5 of section 0 and the last of section 2.
    // Only the count is checked, not which one is kept.
    EXPECT_EQ(collection->indexPathsForSelectedItems().size(), 1u);
    collection->setAllowsSelection(false);
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
    // With selection switched off, selecting from code does nothing either.
    collection->selectItem(IndexPath{0, 0}, false, 0);
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
}

TEST_F(CollectionViewTest, PinnedHeadersStayAtTheTopUntilTheEndOfTheirSectionPushesThem) {
    layout->setSectionHeadersPinToVisibleBounds(true);
    collection->layoutIfNeeded();
    // Copies the frame of the header view that is there now, or gives `nullopt` when the section
    // has none on the screen, so a header that has gone can be tested too.
    auto headerFrame = [&](long s) {
        auto h = collection->supplementaryViewForElementKind(pf::CollectionElementKindSectionHeader, {s, 0});
        return h ? std::optional<Rect>(h->frame()) : std::nullopt;
    };
    EXPECT_EQ(headerFrame(0), Rect::make(0, 0, 375, 40));
    // Scrolled into section 0: its header sits at the visible top, drawn above the cells.
    collection->setContentOffset({0, 300});
    collection->layoutIfNeeded();
    EXPECT_EQ(headerFrame(0), Rect::make(0, 300, 375, 40));
    auto header = collection->supplementaryViewForElementKind(pf::CollectionElementKindSectionHeader, {0, 0});
    // The last subview is drawn on top; otherwise cells scrolling underneath would cover the
    // pinned header.
    EXPECT_EQ(collection->subviews().back(), header);
    // Section 0's items end (with its bottom inset) at 1150: the header is pushed up from 1110.
    collection->setContentOffset({0, 1130});
    collection->layoutIfNeeded();
    EXPECT_EQ(headerFrame(0), Rect::make(0, 1110, 375, 40));
    EXPECT_EQ(headerFrame(1), Rect::make(0, 1150, 375, 40)) << "the next header at its own place";
    collection->setContentOffset({0, 1200});
    collection->layoutIfNeeded();
    EXPECT_FALSE(headerFrame(0)) << "gone with its section";
    EXPECT_EQ(headerFrame(1), Rect::make(0, 1200, 375, 40));

    // Scrolling with a finger moves it along frame by frame.
    collection->setContentOffset({0, 300});
    // The finger goes up 100 points in ten frames. The test asks for more than 330 rather than
    // exactly 400, as a drag may use up some distance before it starts to scroll.
    touches.touchDown(1, {200, 500});
    for (int k = 1; k <= 10; ++k) {
        advance(1.0 / 60);
        touches.touchMove(1, {200, 500 - 10.0 * k});
    }
    advance(1.0 / 60);
    collection->layoutIfNeeded();
    EXPECT_GT(collection->contentOffset().y, 330);
    EXPECT_EQ(headerFrame(0)->minY(), collection->contentOffset().y);
    touches.touchUp(1);
    advance(3);
    // Also holds after the content has coasted to rest, as long as the offset stays below 1110,
    // where the section's end would begin to push the header.
    EXPECT_EQ(headerFrame(0)->minY(), collection->contentOffset().y);
}

TEST_F(CollectionViewTest, ScrollingToAnItemAndFindingItemsByPoint) {
    auto offsetFor = [&](IndexPath p, unsigned position) {
        collection->scrollToItem(p, position, false);
        return collection->contentOffset().y;
    };
    // Item 15 opens the sixth line, at y = 50 + 5 × 110 = 600. The three positions thus ask for
    // offsets of 600, 650 - 333.5 = 316.5 and 700 - 667 = 33.
    const Rect f = collection->layoutAttributesForItemAtIndexPath({0, 15})->frame;
    EXPECT_EQ(offsetFor({0, 15}, pf::CollectionViewScrollPositionTop), f.minY());
    EXPECT_EQ(offsetFor({0, 15}, pf::CollectionViewScrollPositionCenteredVertically), f.midY() - 667 / 2.0);
    EXPECT_EQ(offsetFor({0, 15}, pf::CollectionViewScrollPositionBottom), f.maxY() - 667);
    // Offsets are held within the content at both ends: this item's top at 2130 lies beyond the
    // largest offset 1573, and aligning the first item's bottom would need 150 - 667, which is
    // below 0.
    EXPECT_EQ(offsetFor({2, 19}, pf::CollectionViewScrollPositionTop), collection->maximumContentOffset().y)
        << "no further than the end";
    EXPECT_EQ(offsetFor({0, 0}, pf::CollectionViewScrollPositionBottom), 0);
    collection->scrollToItem({0, 15}, pf::CollectionViewScrollPositionTop, true);
    advance(0.5);
    EXPECT_EQ(collection->contentOffset().y, f.minY());
    EXPECT_EQ(collection->indexPathsForVisibleItems().front(), (IndexPath{0, 15}));

    EXPECT_EQ(collection->indexPathForItemAtPoint({f.midX(), f.midY()}), (IndexPath{0, 15}));
    // The item ends at x = 110 and its neighbour starts at 137.5, so 115 falls into the gap.
    EXPECT_EQ(collection->indexPathForItemAtPoint({f.maxX() + 5, f.midY()}), std::nullopt) << "between items";
    EXPECT_EQ(collection->indexPathForItemAtPoint({20, 20}), std::nullopt) << "on the header";
    EXPECT_EQ(collection->indexPathForItemAtPoint({-5, f.midY()}), std::nullopt);
}

TEST_F(CollectionViewTest, Screenshot) {
    layout->setSectionHeadersPinToVisibleBounds(true);
    collection->selectItem(IndexPath{0, 13}, false, 0);
    collection->setContentOffset({0, 1000});
    auto image = window->renderImage();
    ASSERT_TRUE(image) << image.error().localizedDescription();
    qvtest::saveScreenshot((*image)->mat(), "collection_view");
    // The pinned header of section 0 covers the top of the screen.
    EXPECT_LT(qvtest::pixel(**image, 700, 20)[0], 80);
    // Content coordinates become screen coordinates by taking off the offset: 1200 - 1000 = 200.
    // The pixel lies 10 points inside the cell's corner, away from the number in the centre.
    const Rect cell = collection->cellForItemAtIndexPath({1, 0})->frame().offsetBy(0, -1000);
    const auto c = qvtest::pixel(**image, int(cell.minX() * 2 + 20), int(cell.minY() * 2 + 20));
    // An unselected cell has brightness 0.8 and saturation 0.6, so its channels differ by about
    // 0.8 × 0.6 × 255 = 122, while white or grey would give almost 0.
    EXPECT_GT(std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}), 40) << "a coloured cell";
}

// A layout that invalidates on every scroll names only its header in its invalidation context:
// its rows are prepared once, the header follows the visible edge, and the cells shown are those
// of a layout that prepares everything again.
TEST_F(CollectionViewTest, AnInvalidationContextUpdatesOnlyWhatItNames) {
    fill({10000});
    // `fill` changes only the model, so the fixture's own view, which uses the same model, has to
    // be told.
    collection->reloadData();
    std::map<IndexPath, std::string> shownBy[2];
    for (bool headerOnly : {true, false}) {
        SCOPED_TRACE(headerOnly);
        // A new layout and view for each turn, so the counters start at zero and no cells carry
        // over.
        auto sticky = std::make_shared<qvtest::StickyHeaderLayout>(headerOnly);
        auto view = CollectionView::make(window->bounds(), sticky);
        view->registerCell<NumberCell>();
        view->registerSupplementaryViewClass(TitleHeader::staticClass(), pf::CollectionElementKindSectionHeader,
                                             "TitleHeader");
        view->setDataSource(model);
        root->addSubview(view);
        view->layoutIfNeeded();
        EXPECT_EQ(sticky->prepares, 1);
        for (int step = 1; step <= 30; ++step) {
            view->setContentOffset({0, 37.0 * step});
            view->layoutIfNeeded();
            auto header =
                view->supplementaryViewForElementKind(pf::CollectionElementKindSectionHeader, IndexPath::make(0, 0));
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->frame().minY(), 37.0 * step) << "the header stays at the top";
        }
        // One pass at the start and 30 scroll steps: naming just the header keeps the count at 1,
        // while invalidating everything prepares again each time, 31 in all. The header is updated
        // in both cases.
        EXPECT_EQ(sticky->prepares, headerOnly ? 1 : 31);
        EXPECT_GE(sticky->headerUpdates, 31);
        shownBy[headerOnly ? 0 : 1] = shown(*view);
        view->removeFromSuperview();
    }
    EXPECT_FALSE(shownBy[0].empty());
    EXPECT_EQ(shownBy[0], shownBy[1]);

    // A fresh context stands for everything; naming a single item narrows it to that item.
    auto context = pf::CollectionViewLayoutInvalidationContext::make();
    EXPECT_TRUE(context->invalidateEverything());
    context->invalidateItemsAtIndexPaths({IndexPath::make(3, 0)});
    EXPECT_FALSE(context->invalidateEverything());
    EXPECT_EQ(context->invalidatedItemIndexPaths(), std::vector<IndexPath>{IndexPath::make(3, 0)});
}

// Self-sizing items ------------------------------------------------------------------------------

// A note of wrapping text 144 points wide, inset 8 points in its cell; it counts its measurings.
class NoteCell : public pf::CollectionViewCell {
    // The cell's size follows from its constraints: 8 + 144 + 8 = 160 across, and the wrapped text
    // plus 16 down.
    PF_CLASS(NoteCell, pf::CollectionViewCell)

public:
    NoteCell() {
        text = pf::Label::make();
        text->setNumberOfLines(0);
        text->setFont(pf::Font::defaultFont(15));
        contentView()->addSubview(text);
        // A failed setup throws, since a note without its constraints would yield wrong sizes that
        // look like layout errors in the tests.
        if (!text->setTranslatesAutoresizingMaskIntoConstraints(false)) throw std::logic_error("untranslated note");
        pf::View& content = *contentView();
        // The note decides the cell's width, short of a width the cell is given.
        auto trailing = content.trailingAnchor().constraintEqualTo(text->trailingAnchor(), 8);
        // Just below required: when the cell is given a width other than 160, this constraint
        // yields, rather than clashing with the fixed text width and the leading inset.
        if (!trailing->setPriority(999)) throw std::logic_error("trailing priority");
        if (!pf::LayoutConstraint::activate({
                text->topAnchor().constraintEqualTo(content.topAnchor(), 8),
                text->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 8),
                trailing,
                content.bottomAnchor().constraintEqualTo(text->bottomAnchor(), 8),
                text->widthAnchor().constraintEqualToConstant(144),
            })) {
            throw std::logic_error("constraints of the note");
        }
    }
    pf::CollectionViewLayoutAttributes preferredLayoutAttributesFittingAttributes(
        const pf::CollectionViewLayoutAttributes& attributes) override {
        // Counts calls from all cells together. Tests set it to zero right before the pass they
        // want to observe.
        ++measured;
        return CollectionViewCell::preferredLayoutAttributesFittingAttributes(attributes);
    }
    std::shared_ptr<pf::Label> text;
    static inline int measured = 0;
};

// One section of notes. A test edits `texts` directly and then reports the change to the view.
class Notes : public pf::CollectionViewDataSource {
public:
    long numberOfItemsInSection(CollectionView&, long) override { return long(texts.size()); }
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, IndexPath p) override {
        auto cell = std::static_pointer_cast<NoteCell>(view.dequeueReusableCell("NoteCell", p));
        cell->text->setText(texts[std::size_t(p.item)]);
        return cell;
    }
    std::vector<std::string> texts;
};

// Two notes to a line in 375 points (160 + 10 + 160), estimated at 160 × 50.
class SelfSizingCollectionTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        // The word counts run from 1 to 23 and, as 7 and 23 share no factor, take every value once
        // in 23 notes. Neighbours therefore differ in length: notes 0, 1 and 2 have 1, 8 and 15
        // words.
        for (int i = 0; i < 200; ++i) notes->texts.push_back(words(1 + (i * 7) % 23));
        flow->setEstimatedItemSize({160, 50});
        collection->registerCell<NoteCell>();
        collection->setDataSource(notes);
        root->addSubview(collection);
        collection->layoutIfNeeded();
    }
    static std::string words(int count) {
        // Every third added word differs: a count of 4 gives "Note with with words". A count of 1
        // or less gives just "Note".
        std::string out = "Note";
        for (int i = 1; i < count; ++i) out += i % 3 ? " with" : " words";
        return out;
    }
    // The size a note of the text has, measured independently of the collection.
    static Size noteSize(const std::string& text) {
        auto probe = pf::Label::make();
        probe->setNumberOfLines(0);
        probe->setFont(pf::Font::defaultFont(15));
        probe->setText(text);
        return {160, 8 + probe->sizeThatFits({144, 0}).height + 8};
    }
    Rect frameOf(long item) { return collection->layoutAttributesForItemAtIndexPath({0, item})->frame; }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<CollectionViewFlowLayout> flow = CollectionViewFlowLayout::make();
    // Built from `flow`, which therefore has to be declared first.
    std::shared_ptr<CollectionView> collection = CollectionView::make(Rect::make(0, 0, 375, 600), flow);
    std::shared_ptr<Notes> notes = std::make_shared<Notes>();
};

TEST_F(SelfSizingCollectionTest, ItemsTakeTheSizesTheirCellsMeasureAndTheLinesFollow) {
    ASSERT_TRUE(flow->hasSelfSizingItems());
    // The first lines show at once, each item at its measured size and each line as deep as its
    // deepest item, the next line 10 points below it.
    double lineTop = 0;
    for (long item = 0; item < 6; item += 2) {
        const Size a = noteSize(notes->texts[std::size_t(item)]), b = noteSize(notes->texts[std::size_t(item + 1)]);
        const double depth = std::max(a.height, b.height);
        // The shorter note of a line is centred in the line's depth. Across, 375 - 330 leaves 45,
        // all for the single gap, so the second note starts at 160 + 10 + 45 = 215.
        EXPECT_EQ(frameOf(item), Rect::make(0, lineTop + (depth - a.height) / 2, 160, a.height)) << "item " << item;
        EXPECT_EQ(frameOf(item + 1), Rect::make(215, lineTop + (depth - b.height) / 2, 160, b.height))
            << "item " << item + 1;
        EXPECT_EQ(flow->measuredSizeForItem({0, item}), a);
        auto cell = collection->cellForItemAtIndexPath({0, item});
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->frame(), frameOf(item)) << "the cell sits where the layout has the item";
        lineTop += depth + 10;
    }
    EXPECT_GT(noteSize(notes->texts[13]).height, 3 * noteSize(notes->texts[0]).height) << "long notes wrap";
    // Items not shown yet count with the estimate.
    EXPECT_EQ(frameOf(150).size, (Size{160, 50}));
    EXPECT_FALSE(flow->measuredSizeForItem({0, 150}));
    const double estimatedHeight = collection->contentSize().height;
    // Puts note 150 about 300 points below the top, well inside the visible 600, so that its cell
    // is made and measured.
    collection->setContentOffset({0, frameOf(150).minY() - 300});
    collection->layoutIfNeeded();
    EXPECT_EQ(frameOf(150).size, noteSize(notes->texts[150]));
    EXPECT_NE(collection->contentSize().height, estimatedHeight) << "the content grows with what was measured";

    // Without an estimate the layout's own item size applies again.
    flow->setEstimatedItemSize({0, 0});
    flow->setItemSize({100, 100});
    collection->layoutIfNeeded();
    EXPECT_FALSE(flow->hasSelfSizingItems());
    EXPECT_EQ(frameOf(0).size, (Size{100, 100}));
}

TEST_F(SelfSizingCollectionTest, MeasuredSizesStayWhileScrollingAndTheContentOnScreenKeepsStill) {
    std::vector<Rect> first;
    for (long item = 0; item < 6; ++item) first.push_back(frameOf(item));
    // Far down and back: the notes at the top come back where they were, measured once more
    // as fresh cells, and take no further pass.
    collection->setContentOffset({0, 4000});
    collection->layoutIfNeeded();
    NoteCell::measured = 0;
    collection->setContentOffset({0, 0});
    collection->layoutIfNeeded();
    for (long item = 0; item < 6; ++item) EXPECT_EQ(frameOf(item), first[std::size_t(item)]) << "item " << item;
    // One measuring for each visible cell: sizes already known put every note in its place at
    // once, so no second pass is needed.
    EXPECT_EQ(std::size_t(NoteCell::measured), collection->indexPathsForVisibleItems().size());
    // A pass that places nothing new measures nothing.
    NoteCell::measured = 0;
    collection->setContentOffset({0, 1});
    collection->layoutIfNeeded();
    collection->setContentOffset({0, 0});
    collection->layoutIfNeeded();
    EXPECT_EQ(NoteCell::measured, 0);

    // Scrolling up into notes measured for the first time: they grow above the visible top and
    // the notes on the screen stay where they were.
    collection->scrollToItem({0, 170}, pf::CollectionViewScrollPositionTop, false);
    // Notes 168 and 169 share the line right above 170. Both must still have the estimated height
    // of 50, otherwise nothing would grow in the step below.
    ASSERT_FALSE(flow->measuredSizeForItem({0, 168})) << "never shown before";
    const double before = frameOf(170).minY() - collection->contentOffset().y;
    const Size above = noteSize(notes->texts[168]), aside = noteSize(notes->texts[169]);
    ASSERT_NE(std::max(above.height, aside.height), 50) << "the line above differs from its estimate";
    // Brings the line above into view by 30 points. Once measured, its depth D replaces 50 and
    // everything below moves by D - 50 in the content; the offset has to move by as much, so that
    // note 170 ends up just 30 points lower on the screen.
    collection->setContentOffset({0, collection->contentOffset().y - 30});
    collection->layoutIfNeeded();
    EXPECT_EQ(flow->measuredSizeForItem({0, 168}), above);
    EXPECT_NEAR(frameOf(170).minY() - collection->contentOffset().y, before + 30, 1e-9)
        << "the notes on the screen moved only by the scroll";
    // Note 170 starts below its line's top by half of what the line is deeper than the note, so
    // that share is expected on top of the spacing of 10.
    EXPECT_NEAR(frameOf(170).minY() - (std::max(frameOf(168).maxY(), frameOf(169).maxY()) + 10),
                (std::max(noteSize(notes->texts[170]).height, noteSize(notes->texts[171]).height) -
                 noteSize(notes->texts[170]).height) /
                    2,
                1e-9)
        << "the measured line above sits 10 points above";
}

// A flick back up through notes never shown: each measured note above the top moves the offset,
// and the deceleration goes on from there rather than stopping.
TEST_F(SelfSizingCollectionTest, AFlickThroughNotesMeasuredOnTheWayKeepsDecelerating) {
    collection->scrollToItem({0, 190}, pf::CollectionViewScrollPositionTop, false);
    ASSERT_FALSE(flow->measuredSizeForItem({0, 150}));
    pf::TouchSynthesizer touches{window};
    // The finger goes down 60 points a frame, about 3600 a second, which carries the content back
    // towards the earlier notes.
    touches.touchDown(1, {187, 100});
    for (int i = 1; i <= 6; ++i) {
        advance(1.0 / 60);
        touches.touchMove(1, {187, 100 + 60.0 * i});
    }
    touches.touchUp(1);
    ASSERT_TRUE(collection->isDecelerating());
    bool movingAfterMeasuring = false;
    // The limit of 900 frames, 15 seconds, only keeps a scroll that never ends from hanging the
    // test; the last expectation makes sure the loop ended because the content came to rest.
    for (int frame = 0; frame < 900 && collection->isDecelerating(); ++frame) {
        advance(1.0 / 60);
        collection->layoutIfNeeded();
        // Checks both in the same frame: note 160, 15 lines above the start, has been measured and
        // the content is still moving. A scroll stopped by the change of offset would never set
        // the flag.
        if (flow->measuredSizeForItem({0, 160}) && collection->isDecelerating()) movingAfterMeasuring = true;
    }
    EXPECT_TRUE(flow->measuredSizeForItem({0, 160}).has_value()) << "the flick went past it";
    EXPECT_TRUE(movingAfterMeasuring) << "the content went on moving after the notes above grew";
    EXPECT_FALSE(collection->isDecelerating()) << "it came to rest by itself";
}

TEST_F(SelfSizingCollectionTest, BatchUpdatesKeepTheMeasuredSizesOfTheItemsThatStay) {
    std::vector<Size> sizes;
    // The first notes are on the screen after `SetUp`, so each has a measured size to dereference.
    for (long item = 0; item < 6; ++item) sizes.push_back(*flow->measuredSizeForItem({0, item}));
    // An insertion at the top: the others move down one index with their sizes; the new note is
    // measured as it shows.
    notes->texts.insert(notes->texts.begin(), words(30));
    pf::View::performWithoutAnimation([&] { collection->insertItems({{0, 0}}); });
    collection->layoutIfNeeded();
    EXPECT_EQ(frameOf(0).size, noteSize(notes->texts[0]));
    for (long item = 0; item < 6; ++item) {
        EXPECT_EQ(flow->measuredSizeForItem({0, item + 1}), sizes[std::size_t(item)]) << "item " << item;
        EXPECT_EQ(frameOf(item + 1).size, sizes[std::size_t(item)]) << "item " << item;
    }
    // A deletion moves them back; a reloaded item is measured again with its new text.
    notes->texts.erase(notes->texts.begin());
    // Index 2 after the deletion is index 3 before it, which is the one the reload below has to
    // name. The new text of 40 words replaces one of 15, so the size must change.
    notes->texts[2] = words(40);
    bool called = false, done = false;
    collection->performBatchUpdates(
        [&] {
            collection->deleteItems({{0, 0}});
            collection->reloadItems({{0, 3}});  // by its index before the batch
        },
        [&](bool finished) {
            called = true;
            done = finished;
        });
    // The completion handler is expected only after the animation, so the flags are read once its
    // duration has passed.
    advance(CollectionView::UpdateAnimationDuration + 0.1);
    EXPECT_TRUE(called);
    EXPECT_TRUE(done);
    EXPECT_EQ(frameOf(0).size, sizes[0]);
    EXPECT_EQ(frameOf(2).size, noteSize(notes->texts[2]));
    EXPECT_NE(frameOf(2).size, sizes[2]);
    for (long item = 0; item < 6; ++item) {
        auto cell = collection->cellForItemAtIndexPath({0, item});
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->frame(), frameOf(item)) << "item " << item << ": the animation ends at the measured place";
    }
    // A reload forgets what was measured; what shows is measured again.
    collection->setContentOffset({0, 3000});
    collection->layoutIfNeeded();
    const auto far = collection->indexPathsForVisibleItems();
    ASSERT_FALSE(far.empty());
    ASSERT_TRUE(flow->measuredSizeForItem(far.front()));
    // Back to the top before reloading: if the far notes were still visible, the layout pass would
    // measure them again and hide that their sizes had been forgotten.
    collection->setContentOffset({0, 0});
    collection->reloadData();
    collection->layoutIfNeeded();
    EXPECT_FALSE(flow->measuredSizeForItem(far.front()));
    EXPECT_EQ(flow->measuredSizeForItem({0, 0}), sizes[0]);
}

}  // namespace
