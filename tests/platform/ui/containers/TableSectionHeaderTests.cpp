/*
 * Checks where a table places its section headers and what view stands in each. The fixture lays
 * out a 375 by 667 table whose data source and delegate are one shared object, and the tests
 * compare the rectangles, header views and point lookups the table reports with sums of header and
 * row heights. The second test swaps in a source derived from the first, so both roles have to be
 * handed over again before the next layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/containers/TableView.h"
#include "platform/ui/containers/TableViewHeaderFooterView.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::IndexPath;
using pf::Rect;
using pf::TableView;

// Three sections of five rows: "Tone" and "Colour" titled, the last one with a view of its own.
class Sections : public pf::TableViewDataSource, public pf::TableViewDelegate {
public:
    long numberOfSections(TableView&) override { return 3; }
    long numberOfRowsInSection(TableView&, long) override { return 5; }
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("TableViewCell", p);
        cell->textLabel()->setText("Row " + std::to_string(p.row()));
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, long section) override {
        if (section == 0) return "Tone";
        if (section == 1) return "Colour";
        return std::nullopt;
    }
    // Returning nullopt leaves the height to the table, and the tests expect SectionHeaderHeight
    // for the two titled sections.
    std::optional<double> heightForHeaderInSection(TableView&, long section) override {
        if (section == 2) return 50;
        return std::nullopt;
    }
    std::shared_ptr<pf::CollectionReusableView> viewForHeaderInSection(TableView&, long section) override {
        if (section != 2) return nullptr;
        auto view = std::make_shared<pf::CollectionReusableView>();
        view->setBackgroundColor(pf::Color::rgba(0.9, 0.3, 0.2));
        return view;
    }
};

class TableSectionHeaderTest : public qvtest::UITest {
protected:
    // The cell class is registered before the first layout, because that layout asks the source
    // for cells and the source dequeues them by identifier.
    void SetUp() override {
        window->makeKeyAndVisible();
        table->registerCell<pf::TableViewCell>();
        table->setRowHeight(44);
        table->setDataSource(sections);
        table->setDelegate(sections);
        window->addSubview(table);
        table->layoutIfNeeded();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<TableView> table = TableView::make(Rect::make(0, 0, 375, 667));
    std::shared_ptr<Sections> sections = std::make_shared<Sections>();
};

TEST_F(TableSectionHeaderTest, HeadersSitAboveTheirSectionsRows) {
    const double h = TableView::SectionHeaderHeight;
    EXPECT_EQ(table->rectForHeaderInSection(0), Rect::make(0, 0, 375, h));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).minY(), h);
    // Section 1 starts below one header and five rows, at h + 220.
    EXPECT_EQ(table->rectForHeaderInSection(1), Rect::make(0, h + 5 * 44, 375, h));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).minY(), 2 * h + 5 * 44);
    EXPECT_EQ(table->rectForHeaderInSection(2), Rect::make(0, 2 * h + 10 * 44, 375, 50));
    EXPECT_EQ(table->contentSize().height, 2 * h + 50 + 15 * 44);

    auto tone = std::dynamic_pointer_cast<pf::TableViewHeaderFooterView>(table->headerViewForSection(0));
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->textLabel()->text(), "Tone");
    EXPECT_EQ(tone->frame(), table->rectForHeaderInSection(0));
    auto own = table->headerViewForSection(2);
    ASSERT_NE(own, nullptr);
    // The cast yields null for a view of another class; the assertion before it rules out that the
    // view itself is missing.
    EXPECT_EQ(std::dynamic_pointer_cast<pf::TableViewHeaderFooterView>(own), nullptr) << "the delegate's view";
    // A row found by point is not a header.
    EXPECT_EQ(table->indexPathForRowAtPoint({100, 10}), std::nullopt);
    // The point lies 50 points into the rows; row 0 takes the first 44, so it falls 6 points into
    // row 1.
    EXPECT_EQ(table->indexPathForRowAtPoint({100, h + 50}), (IndexPath{0, 1}));

    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat(), "table_section_headers");
}

TEST_F(TableSectionHeaderTest, AnUntitledSectionHasNoHeader) {
    struct Plain : Sections {
        std::optional<std::string> titleForHeaderInSection(TableView&, long section) override {
            return section == 1 ? std::optional<std::string>("Only") : std::nullopt;
        }
        // Without this override section 2 would inherit the height of 50 from Sections.
        std::optional<double> heightForHeaderInSection(TableView&, long) override { return std::nullopt; }
        std::shared_ptr<pf::CollectionReusableView> viewForHeaderInSection(TableView&, long) override {
            return nullptr;
        }
    };
    auto plain = std::make_shared<Plain>();
    table->setDataSource(plain);
    table->setDelegate(plain);
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).minY(), 0);
    EXPECT_TRUE(table->rectForHeaderInSection(0).isNull());
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    // Sections without a header add nothing but their rows: 5 * 44 = 220, then the one titled
    // header.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).minY(), 5 * 44 + TableView::SectionHeaderHeight);
}

}  // namespace
