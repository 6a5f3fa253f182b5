// The share screen in the application's desktop window, worked with the desktop's mouse: the strip
// of destinations, dragged to its end, shows every destination's name whole.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

namespace {

pf::Rect inWindow(const pf::View& view) {
    return view.convertRectToView(view.bounds(), nullptr);
}

bool within(const pf::Rect& inner, const pf::Rect& outer) {
    return inner.minX() >= outer.minX() - 0.5 && inner.maxX() <= outer.maxX() + 0.5 &&
           inner.minY() >= outer.minY() - 0.5 && inner.maxY() <= outer.maxY() + 0.5;
}

// What keeps a label from showing its whole text: a word wider than the label, more lines than it
// holds, or lines taller than it is. Nothing when it shows whole.
std::string cutFromLabel(const pf::Label& label) {
    const double width = label.bounds().width(), height = label.bounds().height();
    auto probe = pf::Label::make();
    probe->setFont(label.font());
    std::istringstream words(label.text());
    for (std::string word; words >> word;) {
        probe->setText(word);
        if (probe->sizeThatFits({1e6, 1e6}).width > width + 0.5) return "the word \"" + word + "\" is wider than the label";
    }
    probe->setText(label.text());
    probe->setNumberOfLines(0);
    const double wrapped = probe->sizeThatFits({width, 1e6}).height;
    probe->setText("Ag");
    const double line = probe->sizeThatFits({1e6, 1e6}).height;
    if (label.numberOfLines() > 0 && wrapped > label.numberOfLines() * line + 0.5)
        return "the text takes more lines than the label has";
    if (wrapped > height + 0.5) return "the text is taller than the label";
    return {};
}

}  // namespace

class QVShareScreenWindowRoadTest : public WindowRoadTest {};

TEST_F(QVShareScreenWindowRoadTest, TheStripDraggedToItsEndShowsEveryNameWhole) {
    click(*main()->topBarView()->buttons().at(QVMainTopBarButtonShare));
    std::shared_ptr<QVExportViewController> screen;
    ASSERT_TRUE(waitFor([&] {
        screen = main()->exportViewController();
        return screen && screen->sharingVisible() && still();
    })) << "the share button opens the share screen";
    ASSERT_TRUE(screen->sharersSelectorView());
    auto strip = screen->sharersSelectorView()->collectionView();
    ASSERT_TRUE(strip);
    const pf::Rect shown = inWindow(*strip).intersection(delegate()->window()->bounds());

    // One drag from the right of the strip to its left, resting before the mouse lets go.
    const double y = shown.midY();
    hands().drag({{shown.maxX() - 10, y}, {shown.minX() + 10, y}}, 12, 0, 0.3);
    ASSERT_TRUE(settle());
    ASSERT_NEAR(strip->contentOffset().x, strip->maximumContentOffset().x, 1) << "the strip is at its end";

    const long count = strip->numberOfItemsInSection(0);
    ASSERT_GT(count, 4);
    auto last = std::dynamic_pointer_cast<QVSharerCell>(strip->cellForItemAtIndexPath({0, count - 1}));
    ASSERT_TRUE(last) << "the last destination shows at the strip's end";
    for (long item = 0; item < count; ++item) {
        auto cell = std::dynamic_pointer_cast<QVSharerCell>(strip->cellForItemAtIndexPath({0, item}));
        if (!cell || !inWindow(*cell).intersects(shown)) continue;
        const pf::Label& name = *cell->sharerNameLabel();
        SCOPED_TRACE(name.text());
        EXPECT_FALSE(name.text().empty());
        EXPECT_EQ(cutFromLabel(name), "");
        EXPECT_TRUE(within(inWindow(name), inWindow(*cell))) << "the name runs past its destination";
        if (inWindow(*cell).minX() >= shown.minX()) {
            EXPECT_TRUE(within(inWindow(name), shown)) << "the name runs past the strip";
        }
    }
    // The strip's last destination at its end, whole.
    EXPECT_TRUE(within(inWindow(*last->sharerNameLabel()), shown));

    click(*main()->topBarView()->buttons().at(QVMainTopBarButtonShare));
    EXPECT_TRUE(waitFor([] { return !main()->exportViewController() && still(); })) << "the share screen closes";
}

}  // namespace qvtest
