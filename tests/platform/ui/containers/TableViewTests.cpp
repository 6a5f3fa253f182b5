/*
 * Exercises a table's row geometry, batch updates, scrolling, selection and self-sizing cells. The
 * fixture fills a 375 by 667 table with sixty rows from a shared source that is also the delegate;
 * tests edit that source, tell the table what changed, and read back rectangles, offsets and
 * cells. Animated changes are checked by stepping time with advance and reading the presentation
 * layer, which holds the values in flight, while frames and offsets already hold the final ones.
 * Two cell classes with constraints of their own, each with its data source, cover heights that
 * come from layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/containers/TableView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::IndexPath;
using pf::Rect;
using pf::TableView;
using pf::TableViewRowAnimation;
using pf::TableViewScrollPosition;

// Data source and delegate in one object, with its state open to the tests. A change to the number
// of texts has to be followed by the matching insertRows, deleteRows or reloadData, since the
// table learns of it no other way here.
class Rows : public pf::TableViewDataSource, public pf::TableViewDelegate {
public:
    long numberOfRowsInSection(TableView&, long) override { return long(texts.size()); }
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("TableViewCell", p);
        cell->textLabel()->setText(texts[std::size_t(p.row())]);
        cell->textLabel()->setFont(pf::Font::defaultFont(17));
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath p) override {
        // The count is tested first because operator[] on the map would insert a height of 0 for a
        // row that has none, and the next call would then return that 0.
        if (fixed.count(p.row())) return fixed[p.row()];
        return std::nullopt;
    }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath p) override {
        // The default of -1 matches no row, so each selection is allowed until a test sets a row
        // to refuse.
        if (p.row() == refused) return std::nullopt;
        return p;
    }
    void didSelectRowAtIndexPath(TableView&, IndexPath p) override { selected.push_back(p.row()); }
    std::vector<std::string> texts;
    std::map<long, double> fixed;
    long refused = -1;
    std::vector<long> selected;
};

class TableViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        table->registerCell<pf::TableViewCell>();
        // Rows 3, 8, 13 and so on up to 58 get the long text, the others a single line. The tests
        // rely on this pattern: row 58 is expected to be as high as row 3.
        for (int i = 0; i < 60; ++i)
            rows->texts.push_back(i % 5 == 3 ? "Row " + std::to_string(i) +
                                                   ": a longer text that wraps onto a second and even a third line "
                                                   "in a phone's width"
                                             : "Row " + std::to_string(i));
        table->setDataSource(rows);
        table->setDelegate(rows);
        root->addSubview(table);
        table->layoutIfNeeded();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<TableView> table = TableView::make(Rect::make(0, 0, 375, 667));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    pf::TouchSynthesizer touches{window};
};

TEST_F(TableViewTest, AutomaticRowHeightsFitTheTextAndRowsFollowOneAnother) {
    const Rect r0 = table->rectForRowAtIndexPath({0, 0});
    const Rect r3 = table->rectForRowAtIndexPath({0, 3});
    EXPECT_EQ(r0, Rect::make(0, 0, 375, pf::TableViewCell::MinimumHeight)) << "one line: the minimum";
    // The long row is as high as its wrapped text, measured like the label measures it.
    auto probe = pf::Label::make();
    // Zero lines means no limit. Font and text must match what Rows gives the cell, or the two
    // heights could not be compared.
    probe->setNumberOfLines(0);
    probe->setFont(pf::Font::defaultFont(17));
    probe->setText(rows->texts[3]);
    // The width is what the cell leaves its text between the insets; the height of 1e6 is large
    // enough not to cut anything off.
    const double text = probe->sizeThatFits({375 - 2 * pf::TableViewCell::TextInset, 1e6}).height;
    EXPECT_GT(text, 2 * 17);
    // Row heights are rounded up to whole points, so text 61.2 high with a padding of 8 on each
    // side, for instance, would give a row of 78.
    EXPECT_EQ(r3.height(), std::ceil(text + 2 * pf::TableViewCell::VerticalPadding));
    EXPECT_EQ(r3.minY(), 3 * 44);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 4}).minY(), r3.maxY());
    auto cell = table->cellForRowAtIndexPath({0, 3});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame(), r3);
    // Rows not shown yet count with the estimate until they show.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 58}).height(), table->estimatedRowHeight());
    // Scrolling to a row still on its estimate has to measure it on the way. The offset checked
    // below is taken from the measured bottom edge, less the table's height of 667.
    table->scrollToRow({0, 58}, TableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 58}).height(), r3.height());
    EXPECT_EQ(table->contentOffset().y, table->rectForRowAtIndexPath({0, 58}).maxY() - 667);
    // A height from the delegate wins; a fixed row height applies to the others.
    rows->fixed[1] = 80;
    table->setRowHeight(50);
    table->setContentOffset({0, 0});
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), Rect::make(0, 50, 375, 80));
    // Row 3 has the long text, yet the fixed row height replaces measuring; only row 1, with its
    // entry in the map, differs.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}).height(), 50);
}

TEST_F(TableViewTest, InsertedRowsFadeInAndDeletedOnesFadeOutWhileTheOthersMove) {
    // The source changes before the table is told, so that the cells it asks for during the update
    // match the new indexes. The old row 1 is now row 2.
    rows->texts.insert(rows->texts.begin() + 1, "Inserted");
    table->insertRows({{0, 1}}, TableViewRowAnimation::Fade);
    auto fresh = table->cellForRowAtIndexPath({0, 1});
    auto moved = table->cellForRowAtIndexPath({0, 2});
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->textLabel()->text(), "Row 1");
    advance(TableView::UpdateAnimationDuration / 2);
    const double alpha = fresh->layer()->presentationLayer()->opacity();
    EXPECT_GT(alpha, 0.1);
    EXPECT_LT(alpha, 0.9);
    // The row travels from 44 to 88. Its model frame is of no use for this check, as the values in
    // between exist only on the presentation layer.
    const double y = moved->layer()->presentationLayer()->frame().minY();
    EXPECT_GT(y, 44);
    EXPECT_LT(y, 88) << "the row below slides down";
    // Together with the half above this makes one and a half durations, so the animation has
    // surely ended.
    advance(TableView::UpdateAnimationDuration);
    EXPECT_EQ(fresh->layer()->presentationLayer()->opacity(), 1);
    EXPECT_EQ(moved->frame().minY(), 88);

    rows->texts.erase(rows->texts.begin() + 1);
    table->deleteRows({{0, 1}}, TableViewRowAnimation::Fade);
    // The index now leads to the very cell object that stood below, not to a newly made one, while
    // the deleted cell stays a subview of the table until its fade is over.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), moved);
    EXPECT_EQ(fresh->superview(), table) << "still fading out";
    advance(TableView::UpdateAnimationDuration / 2);
    EXPECT_LT(fresh->layer()->presentationLayer()->opacity(), 0.9);
    advance(TableView::UpdateAnimationDuration);
    EXPECT_EQ(fresh->superview(), nullptr);
    EXPECT_EQ(moved->frame().minY(), 44);

    // Without animation the rows are where they go at once.
    rows->texts.erase(rows->texts.begin());
    table->deleteRows({{0, 0}}, TableViewRowAnimation::None);
    // Two rows are gone by now, the inserted one and the old first row, so the cell that started
    // as row 1 ends at the top.
    EXPECT_EQ(moved->frame().minY(), 0);
    EXPECT_EQ(moved->layer()->animationKeys().size(), 0u);
}

// Rows removed at the end of a table scrolled to its end: the offset comes back within the
// shorter content as the rows fade, so the rows above slide down into the room they leave.
TEST_F(TableViewTest, DeletedRowsAtTheEndBringTheOffsetBackWithTheirFade) {
    // One short text for every row makes them all 44 high, so the content is 60 * 44 = 2640 points
    // and the offset at its end 2640 - 667 = 1973. With the wrapped texts these sums would not
    // hold.
    for (auto& text : rows->texts) text = "Row";
    table->reloadData();
    table->layoutIfNeeded();
    table->scrollToRow({0, 59}, TableViewScrollPosition::Bottom, false);
    ASSERT_EQ(table->contentOffset().y, 60 * 44 - 667);
    std::vector<IndexPath> gone;
    for (long row = 20; row < 60; ++row) gone.push_back({0, row});
    rows->texts.resize(20);
    table->deleteRows(gone, TableViewRowAnimation::Fade);
    // Twenty rows are 880 points high, so the largest offset is 880 - 667 = 213. The offset takes
    // that value at once; what is on screen follows with the animation.
    EXPECT_EQ(table->contentOffset().y, 20 * 44 - 667) << "the offset's end of the shorter content";
    advance(TableView::UpdateAnimationDuration / 2);
    // Scrolling moves the origin of the layer's bounds, so the presentation layer's origin is the
    // offset shown at this moment, on its way from 1973 to 213.
    const double shown = table->layer()->presentationLayer()->bounds().origin.y;
    EXPECT_GT(shown, 20 * 44 - 667);
    EXPECT_LT(shown, 60 * 44 - 667) << "the offset comes back with the fade";
    advance(TableView::UpdateAnimationDuration);
    EXPECT_EQ(table->layer()->presentationLayer()->bounds().origin.y, 20 * 44 - 667);
    // The rows that now fill the table show, the last one at its bottom.
    for (long row = 5; row < 20; ++row) EXPECT_NE(table->cellForRowAtIndexPath({0, row}), nullptr) << row;
    // At offset 213 row 4 still shows its last 7 points and row 5, starting at 220, is the first
    // whole one. Row 19 ends at 880 = 213 + 667.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 19})->frame().maxY(), table->contentOffset().y + 667);

    // Fewer rows than fill the table: it rests at its top.
    rows->texts.resize(5);
    gone.clear();
    for (long row = 5; row < 20; ++row) gone.push_back({0, row});
    table->deleteRows(gone, TableViewRowAnimation::None);
    // Five rows are 220 points high, which would put the end of the content at 220 - 667 = -447;
    // the offset stops at 0 instead.
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(TableViewTest, ScrollingToARowAndSelectingRows) {
    table->scrollToRow({0, 20}, TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, table->rectForRowAtIndexPath({0, 20}).minY());
    const double top = table->contentOffset().y;
    table->scrollToRow({0, 22}, TableViewScrollPosition::None, false);
    EXPECT_EQ(table->contentOffset().y, top) << "already whole on screen";
    // With the position None the table moves by the least that makes the row whole. Coming from
    // above, that puts the row's lower edge on the table's lower edge.
    table->scrollToRow({0, 40}, TableViewScrollPosition::None, false);
    EXPECT_EQ(table->contentOffset().y + 667, table->rectForRowAtIndexPath({0, 40}).maxY()) << "just enough";
    table->scrollToRow({0, 30}, TableViewScrollPosition::Middle, true);
    // The scroll is animated, so the offset is read after time enough for it to arrive.
    advance(0.5);
    const Rect middle = table->rectForRowAtIndexPath({0, 30});
    // The table's middle is 333.5 points below its offset. The tolerance allows for rounding in
    // the sums of row heights.
    EXPECT_NEAR(table->contentOffset().y + 667 / 2.0, middle.midY(), 1e-9);
    EXPECT_EQ(table->indexPathForRowAtPoint({100, middle.midY()}), (IndexPath{0, 30}));

    // A tap selects the row under it; the delegate may refuse.
    const Rect onScreen = table->convertRectToView(middle, nullptr);
    // Touches are given in window coordinates, which is why the row's rectangle, known in the
    // scrolled content, was converted first.
    touches.tap({100, onScreen.midY()});
    advance(0.2);
    EXPECT_EQ(rows->selected, std::vector<long>{30});
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 30}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 30})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 30})->selectedBackgroundView()->isHidden());
    rows->refused = 31;
    const Rect next = table->convertRectToView(table->rectForRowAtIndexPath({0, 31}), nullptr);
    touches.tap({100, next.midY()});
    advance(0.2);
    // The refusal stops the tap before the old selection is given up, so row 30 stays selected.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 30}));

    table->selectRow(IndexPath{0, 5}, false, TableViewScrollPosition::Top);
    // Selecting another row in code replaces the earlier selection instead of adding to it.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 5}}));
    EXPECT_EQ(table->contentOffset().y, table->rectForRowAtIndexPath({0, 5}).minY());
    EXPECT_EQ(rows->selected, std::vector<long>{30}) << "selection in code is not reported";
    table->deselectRow({0, 5}, false);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, Screenshot) {
    table->selectRow(IndexPath{0, 2}, false, TableViewScrollPosition::None);
    auto image = window->renderImage();
    ASSERT_TRUE(image) << image.error().localizedDescription();
    qvtest::saveScreenshot((*image)->mat(), "table_view");
    // The selected row is grey, the others white, with separators between.
    EXPECT_LT(qvtest::pixel(**image, 700, int(2.5 * 44 * 2))[0], 230);
    // Points are doubled to get pixels: 1.5 * 44 * 2 = 132 is the middle of row 1, 2.5 * 44 * 2 =
    // 220 that of row 2, and x = 700 lies at 350 points, close to the right edge. The separator is
    // looked for at 87, the last pixel line of row 0.
    EXPECT_EQ(qvtest::pixel(**image, 700, int(1.5 * 44 * 2))[0], 255);
    EXPECT_LT(qvtest::pixel(**image, 300, 44 * 2 - 1)[0], 230) << "a separator";
}

// A resized table lays its rows out anew at the new width.
TEST_F(TableViewTest, RowsFollowAResizeOfTheTable) {
    ASSERT_EQ(table->rectForRowAtIndexPath({0, 0}).width(), 375);
    table->setFrame(Rect::make(0, 0, 300, 667));
    // The new width reaches the row rectangles and the cells through a layout pass, asked for here
    // instead of waiting for a frame.
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).width(), 300);
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame().width(), 300);
}

// Rows measured before an insertion keep their heights: the rows on screen do not jump.
TEST_F(TableViewTest, ABatchUpdateKeepsTheMeasuredHeights) {
    // Scroll down past the long rows, so that those above are measured and out of view.
    table->scrollToRow({0, 30}, TableViewScrollPosition::Top, false);
    const double tall = table->heightForRow({0, 3});
    // Were row 3 still on its estimate, the later comparisons would hold even if the update threw
    // all measured heights away, so the test stops here in that case.
    ASSERT_GT(tall, table->estimatedRowHeight()) << "row 3 was measured";
    const auto shown = table->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    const IndexPath top = shown.front();
    const double before = table->rectForRowAtIndexPath(top).minY();

    // A row inserted below the visible ones.
    rows->texts.insert(rows->texts.begin() + 55, "Inserted");
    table->insertRows({{0, 55}}, TableViewRowAnimation::None);
    table->layoutIfNeeded();
    EXPECT_EQ(table->heightForRow({0, 3}), tall);
    // If the heights were dropped, the long rows above, such as 3, 8 and 13, would fall back to
    // the estimate and this row's upper edge would move.
    EXPECT_EQ(table->rectForRowAtIndexPath(top).minY(), before) << "the rows above kept their heights";

    // One inserted above: the measured rows move down one index with their heights.
    rows->texts.insert(rows->texts.begin(), "First");
    table->insertRows({{0, 0}}, TableViewRowAnimation::None);
    table->layoutIfNeeded();
    // The old row 3 has index 4 now. Heights kept under their old indexes would give the long
    // row's height to a short one.
    EXPECT_EQ(table->heightForRow({0, 4}), tall);
}

// A row whose height comes from its content's constraints: a title inset 12 points from the top
// and bottom of the content view.
class ConstrainedRowCell : public pf::TableViewCell {
    // The cells are registered by type but dequeued by the string "ConstrainedRowCell", so a
    // rename has to reach the data source as well.
    PF_CLASS(ConstrainedRowCell, pf::TableViewCell)

public:
    ConstrainedRowCell() {
        title = pf::Label::make();
        contentView()->addSubview(title);
        // The label's automatic constraints must be off before its own are activated, or the two
        // sets would compete for its frame. A failure throws, because a cell without its
        // constraints would only show up later as a wrong row height.
        if (!title->setTranslatesAutoresizingMaskIntoConstraints(false)) throw std::logic_error("untranslated title");
        pf::View& content = *contentView();
        // Top and bottom tie the content view's height to the label's, label height + 24, which
        // gives the table something to measure. The bottom is written from the content view to the
        // label so that the inset stays a positive 12. There is no trailing constraint, so the
        // width has no say in the height.
        if (!pf::LayoutConstraint::activate({
                title->topAnchor().constraintEqualTo(content.topAnchor(), 12),
                title->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 16),
                content.bottomAnchor().constraintEqualTo(title->bottomAnchor(), 12),
            })) {
            throw std::logic_error("constraints of the row");
        }
    }
    std::shared_ptr<pf::Label> title;
};

// A row whose text wraps: a multi-line label between the content view's edges.
class WrappingRowCell : public pf::TableViewCell {
    PF_CLASS(WrappingRowCell, pf::TableViewCell)

public:
    // Leading and trailing insets of 16 fix the label's width, 375 - 32 = 343 in the fixture's
    // table, and the wrapped height follows from that width. Both sides are needed: with one
    // missing, the label could take its text on a single line however long it is.
    WrappingRowCell() {
        body = pf::Label::make();
        body->setNumberOfLines(0);
        contentView()->addSubview(body);
        if (!body->setTranslatesAutoresizingMaskIntoConstraints(false)) throw std::logic_error("untranslated body");
        pf::View& content = *contentView();
        if (!pf::LayoutConstraint::activate({
                body->topAnchor().constraintEqualTo(content.topAnchor(), 12),
                body->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 16),
                content.trailingAnchor().constraintEqualTo(body->trailingAnchor(), 16),
                content.bottomAnchor().constraintEqualTo(body->bottomAnchor(), 12),
            })) {
            throw std::logic_error("constraints of the row");
        }
    }
    std::shared_ptr<pf::Label> body;
};

// One font size for each row, so the vector's length is also the row count.
class ConstrainedRows : public pf::TableViewDataSource {
public:
    long numberOfRowsInSection(TableView&, long) override { return long(sizes.size()); }
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        // The cast is unchecked and holds as long as this identifier is registered for
        // ConstrainedRowCell.
        auto cell = std::static_pointer_cast<ConstrainedRowCell>(table.dequeueReusableCell("ConstrainedRowCell", p));
        // Font and text are set on each call, since a reused cell still carries those of the row
        // it showed before.
        cell->title->setFont(pf::Font::defaultFont(sizes[std::size_t(p.row())]));
        cell->title->setText("Row " + std::to_string(p.row()));
        return cell;
    }
    std::vector<double> sizes;
};

class WrappingRows : public pf::TableViewDataSource {
public:
    long numberOfRowsInSection(TableView&, long) override { return long(texts.size()); }
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        auto cell = std::static_pointer_cast<WrappingRowCell>(table.dequeueReusableCell("WrappingRowCell", p));
        cell->body->setText(texts[std::size_t(p.row())]);
        return cell;
    }
    std::vector<std::string> texts;
};

TEST_F(TableViewTest, AutomaticRowHeightsFollowTextThatWrapsInTheCellsConstraints) {
    auto wrappingRows = std::make_shared<WrappingRows>();
    wrappingRows->texts = {"One line", rows->texts[3] + " " + rows->texts[8], "Short again"};
    table->registerCell<WrappingRowCell>();
    // The fixture's Rows object stays the delegate. Its map of fixed heights is empty, so it names
    // no height and the rows are measured from their constraints.
    table->setDataSource(wrappingRows);
    table->layoutIfNeeded();
    double y = 0;
    for (long row = 0; row < 3; ++row) {
        auto probe = pf::Label::make();
        probe->setNumberOfLines(0);
        probe->setText(wrappingRows->texts[std::size_t(row)]);
        // The width is the label's between its two insets of 16. A height of 0 sets no limit here,
        // as the check on row 1 shows by asking for more than three lines.
        const double text = probe->sizeThatFits({375 - 32, 0}).height;
        if (row == 1) {
            EXPECT_GT(text, 3 * probe->intrinsicContentSize().height) << "the text wraps";
        }
        const Rect r = table->rectForRowAtIndexPath({0, row});
        EXPECT_EQ(r, Rect::make(0, y, 375, std::ceil(12 + text + 12))) << "row " << row;
        y = r.maxY();
        auto cell = std::dynamic_pointer_cast<WrappingRowCell>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        cell->layoutIfNeeded();
        // The label is pinned to both edges, so it also takes up the fraction of a point by which
        // the row height was rounded up.
        EXPECT_NEAR(cell->body->frame().height(), r.height() - 24, 1e-9) << "row " << row << ": every line shows";
    }
}

TEST_F(TableViewTest, AutomaticRowHeightsComeFromTheCellsConstraints) {
    auto constrainedRows = std::make_shared<ConstrainedRows>();
    // The sizes differ from row to row, so a height taken from a neighbour or a shared estimate
    // would put the following rows at the wrong y.
    constrainedRows->sizes = {17, 40, 17, 28, 60};
    table->registerCell<ConstrainedRowCell>();
    table->setDataSource(constrainedRows);
    table->reloadData();
    table->layoutIfNeeded();
    double y = 0;
    for (long row = 0; row < 5; ++row) {
        auto probe = pf::Label::make();
        probe->setFont(pf::Font::defaultFont(constrainedRows->sizes[std::size_t(row)]));
        probe->setText("Row " + std::to_string(row));
        const double expected = std::ceil(probe->intrinsicContentSize().height + 24);
        const Rect r = table->rectForRowAtIndexPath({0, row});
        EXPECT_EQ(r, Rect::make(0, y, 375, expected)) << "row " << row;
        y = r.maxY();
        auto cell = std::dynamic_pointer_cast<ConstrainedRowCell>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->title->frame().minY(), 12) << "row " << row;
        EXPECT_EQ(cell->title->frame().height(), probe->intrinsicContentSize().height) << "row " << row;
    }
    // Cells reused further down are measured with their new content.
    constrainedRows->sizes.assign(40, 17);
    // Rows 0, 3, 6 up to 39 are large and the rest small. The rows checked below are two large
    // ones, 36 and 39, and a small one, 37, so a height left over from a cell's earlier use would
    // be noticed either way.
    for (std::size_t i = 0; i < 40; i += 3) constrainedRows->sizes[i] = 44;
    table->reloadData();
    table->layoutIfNeeded();
    table->scrollToRow({0, 39}, TableViewScrollPosition::Bottom, false);
    for (long row : {36L, 37L, 39L}) {
        auto probe = pf::Label::make();
        probe->setFont(pf::Font::defaultFont(constrainedRows->sizes[std::size_t(row)]));
        probe->setText("Row " + std::to_string(row));
        EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(), std::ceil(probe->intrinsicContentSize().height + 24))
            << "row " << row;
    }
}

}  // namespace
