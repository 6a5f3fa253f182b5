/*
 * Drives three toolbar widgets inside a real window: a collection layout with sticky headers, a
 * page controller and a saving-progress view. The fixtures put the widget under test in the
 * window, and the tests then scroll it, swipe it or call it and read back frames, alphas, page
 * indexes and callback counts. Expected positions are computed from the section counts rather than
 * read from the layout, so they check it independently. Animated behaviour is followed by stepping
 * time with advance(), which makes the order of steps and their durations part of what is tested.
 * The last test swaps the current device profile and has to put it back for whatever runs next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "MVKit/MVException.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/toolbars/selector/QVPageViewController.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "app/toolbars/selector/QVStickyHeadersFlowLayout.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/CollectionReusableView.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace toolbar_widgets_test {

// Adds nothing to its base; it gives the tests a class of their own to register for the header
// kind through staticClass().
class HeaderView : public pf::CollectionReusableView {
    PF_CLASS(HeaderView, pf::CollectionReusableView)
public:
    using pf::CollectionReusableView::CollectionReusableView;
};

// Sections of given item counts.
class Sections : public pf::CollectionViewDataSource {
public:
    // Outer index is the section, inner index the item. The layout tests depend on the sizes of
    // these vectors; the cells are handed out without any item data.
    std::vector<std::vector<QVFeatureItemPtr>> sections;
    // Keys follow the position, so the third item of the second section gets "S1I2". A count of 0
    // still adds an empty section, which is how the tests get a header with no items under it.
    explicit Sections(const std::vector<int>& counts) {
        for (std::size_t s = 0; s < counts.size(); ++s) {
            sections.emplace_back();
            for (int i = 0; i < counts[s]; ++i) {
                auto item = std::make_shared<QVFeatureItem>();
                item->setKey("S" + std::to_string(s) + "I" + std::to_string(i));
                sections.back().push_back(item);
            }
        }
    }
    long numberOfSections(pf::CollectionView&) override { return long(sections.size()); }
    long numberOfItemsInSection(pf::CollectionView&, long section) override {
        return long(sections[std::size_t(section)].size());
    }
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view,
                                                                   pf::IndexPath path) override {
        // The identifier has to match the one registered in build(), and so does "Header" below.
        return view.dequeueReusableCell("Cell", path);
    }
    std::shared_ptr<pf::CollectionReusableView> viewForSupplementaryElementOfKind(pf::CollectionView& view,
                                                                                  const std::string& kind,
                                                                                  pf::IndexPath path) override {
        return view.dequeueReusableSupplementaryView(kind, "Header", path);
    }
};

// Headers 50 high over sections of one 100 × 40 item per row, 10 apart: section s starts where
// the one before ends, so every position below is plain arithmetic.
class StickyHeadersTest : public qvtest::UITest {
protected:
    // Builds a fresh layout and collection for one direction and lays them out at once, so
    // headerAt() can be called right after. The sizes are swapped with the direction: along the
    // scroll a header is 50, an item 40 and the viewport 200, while crosswise everything is 100
    // and one item fills a line.
    void build(pf::CollectionViewScrollDirection direction, const std::vector<int>& counts) {
        layout = QVStickyHeadersFlowLayout::make();
        layout->setScrollDirection(direction);
        const bool vertical = direction == pf::CollectionViewScrollDirection::Vertical;
        layout->setItemSize(vertical ? pf::Size{100, 40} : pf::Size{40, 100});
        layout->setMinimumLineSpacing(10);
        layout->setHeaderReferenceSize(vertical ? pf::Size{100, 50} : pf::Size{50, 100});
        source = std::make_shared<Sections>(counts);
        collection = pf::CollectionView::make(
            vertical ? pf::Rect::make(0, 0, 100, 200) : pf::Rect::make(0, 0, 200, 100), layout);
        collection->registerCellClass(pf::CollectionViewCell::staticClass(), "Cell");
        collection->registerSupplementaryViewClass(HeaderView::staticClass(), pf::CollectionElementKindSectionHeader,
                                                   "Header");
        collection->setDataSource(source);
        window->addSubview(collection);
        window->layoutIfNeeded();
    }
    // Where a section starts and its last item ends (along the scroll direction).
    static double sectionStart(const std::vector<int>& counts, int s) {
        double y = 0;
        // n items take n * 50 - 10 because the gap lies between items, not after the last one. The
        // max() keeps an empty section from counting as -10: with {6, 0, 6}, section 1 starts at
        // 50 + 290 = 340 and section 2 at 340 + 50 + 0 = 390.
        for (int i = 0; i < s; ++i) y += 50 + std::max(0, counts[std::size_t(i)] * 50 - 10);
        return y;
    }
    // Meant for sections with at least one item, since it has no max() for the empty case. For six
    // items in section 0 it gives 0 + 50 + 300 - 10 = 340.
    static double lastItemEnd(const std::vector<int>& counts, int s) {
        return sectionStart(counts, s) + 50 + counts[std::size_t(s)] * 50 - 10;
    }
    // Scrolls to the offset, lays out, then asks the layout for the attributes in the visible
    // rect. The result is empty when the section's header is not among them, so callers assert it
    // before reading the frame. The collection stays scrolled afterwards, which one caller relies
    // on.
    std::optional<pf::CollectionViewLayoutAttributes> headerAt(double offset, long section) {
        const bool vertical = layout->scrollDirection() == pf::CollectionViewScrollDirection::Vertical;
        collection->setContentOffset(vertical ? pf::Point{0, offset} : pf::Point{offset, 0});
        window->layoutIfNeeded();
        for (const auto& a : layout->layoutAttributesForElementsInRect(collection->bounds()))
            if (a.representedElementKind == pf::CollectionElementKindSectionHeader && a.indexPath.section == section)
                return a;
        return std::nullopt;
    }

    // Made key and visible as the fixture is constructed, so the window is ready before build()
    // adds the collection to it.
    std::shared_ptr<pf::Window> window = [] {
        auto w = pf::Window::make();
        w->makeKeyAndVisible();
        return w;
    }();
    std::shared_ptr<QVStickyHeadersFlowLayout> layout;
    std::shared_ptr<Sections> source;
    std::shared_ptr<pf::CollectionView> collection;
};

// With six items the first section ends at 340, so its header can travel down to 340 - 50 = 290.
// At offset 120 it sits at 120; at 310 it stays at 290, leaving its last 30 points in view.
TEST_F(StickyHeadersTest, HeadersStickToTheEdgeUntilTheirSectionPushesThemOut) {
    const std::vector<int> counts{6, 0, 6};
    build(pf::CollectionViewScrollDirection::Vertical, counts);
    // The largest double is the default and means no collapsing here: the height stays 50 at every
    // offset tried below.
    EXPECT_EQ(layout->collapsedHeaderSize(), std::numeric_limits<double>::max());
    // The first section's header: at rest, pinned at the edge, then pushed up by its last item.
    const double pushed = lastItemEnd(counts, 0) - 50;
    for (double offset : {0.0, 30.0, 120.0, pushed - 5, pushed, pushed + 20}) {
        auto header = headerAt(offset, 0);
        ASSERT_TRUE(header) << "offset " << offset << ": a section with cells in view has its header";
        EXPECT_NEAR(header->frame.minY(), std::clamp(offset, 0.0, pushed), 1e-6) << offset;
        EXPECT_NEAR(header->frame.size.height, 50, 1e-6);
        EXPECT_EQ(header->zIndex, QVStickyHeadersFlowLayout::kStickyHeaderZIndex);
    }
    // The real header view follows.
    headerAt(120, 0);
    auto view =
        collection->supplementaryViewForElementKind(pf::CollectionElementKindSectionHeader, pf::IndexPath::make(0, 0));
    ASSERT_TRUE(view);
    EXPECT_NEAR(view->frame().minY(), 120, 1e-6);

    // An empty section keeps the flow layout's place and order.
    auto empty = headerAt(sectionStart(counts, 1) - 20, 1);
    ASSERT_TRUE(empty);
    EXPECT_NEAR(empty->frame.minY(), sectionStart(counts, 1), 1e-6);
    EXPECT_EQ(empty->zIndex, 0);
}

TEST_F(StickyHeadersTest, CollapsingHeadersShrinkDownToTheirCollapsedSize) {
    const std::vector<int> counts{8};
    build(pf::CollectionViewScrollDirection::Vertical, counts);
    layout->setCollapsedHeaderSize(20);
    struct Case {
        double offset, height;
    };
    // The first item starts at 50: the header measures what is left above it, from 50 down to 20.
    for (const Case& c : {Case{0, 50}, Case{10, 40}, Case{30, 20}, Case{45, 20}, Case{200, 20}}) {
        auto header = headerAt(c.offset, 0);
        ASSERT_TRUE(header);
        EXPECT_NEAR(header->frame.size.height, c.height, 1e-6) << c.offset;
        // While the header shrinks, its end stays on the first item's start: at offset 10 it is 40
        // high and runs from 10 to 50. Once it is down to 20 it sticks to the edge, so at offset
        // 45 it covers 45 to 65 and overlaps the first item.
        EXPECT_NEAR(header->frame.minY(), std::max(c.offset, 50 - c.height), 1e-6) << c.offset;
    }
}

TEST_F(StickyHeadersTest, HorizontalScrollingPinsHeadersAtTheLeftEdge) {
    const std::vector<int> counts{5, 5};
    build(pf::CollectionViewScrollDirection::Horizontal, counts);
    // Five items end at 290, so the header stops at 240. The last offset, 270, still leaves 20
    // points of it in view for headerAt() to find.
    const double pushed = lastItemEnd(counts, 0) - 50;
    for (double offset : {0.0, 100.0, pushed + 30}) {
        auto header = headerAt(offset, 0);
        ASSERT_TRUE(header);
        EXPECT_NEAR(header->frame.minX(), std::clamp(offset, 0.0, pushed), 1e-6) << offset;
        EXPECT_NEAR(header->frame.size.width, 50, 1e-6);
    }
    // The bounds passed are the current ones, so the layout asks for invalidation even when
    // nothing has changed.
    EXPECT_TRUE(layout->shouldInvalidateLayoutForBoundsChange(collection->bounds()));
}

// Records the two delegate callbacks in the order they arrive, so a test can look at the whole
// course of a slide and not just at where it ends.
class Pages : public QVPageViewControllerDelegate {
public:
    std::vector<double> fractions;
    std::vector<std::uint64_t> changes;
    void pageViewControllerDidScrollWithFraction(QVPageViewController&, double f) override { fractions.push_back(f); }
    void pageViewControllerWillChangePage(QVPageViewController&, std::uint64_t i) override { changes.push_back(i); }
};

// Puts a controller with four pages, indexes 0 to 3, at the root of a window and feeds it
// synthesized touches. The delegate is attached before the first layout, so anything reported
// during setup is recorded as well.
class QVPageViewControllerTest : public qvtest::UITest {
protected:
    void SetUp() override {
        std::vector<std::shared_ptr<pf::ViewController>> pages;
        for (int i = 0; i < 4; ++i) {
            auto page = pf::ViewController::make();
            page->view()->setBackgroundColor(pf::Color::fromHSB(i / 4.0, 0.5, 0.9));
            pages.push_back(page);
        }
        controller = QVPageViewController::make(pages, 10);
        controller->setDelegate(delegate);
        window->makeKeyAndVisible();
        window->setRootViewController(controller);
        window->layoutIfNeeded();
        runLoop();
    }
    void TearDown() override {
        // Takes the controller off the window before the base fixture tears down.
        window->setRootViewController(nullptr);
        UITest::TearDown();
    }
    // Drags one finger horizontally in eight moves a frame apart, lifts it, then waits two seconds
    // for the slide to settle. swipe(300, 100) moves 25 points left per frame, 275, 250 and so on
    // to 100, and asks for the next page; swapping the arguments asks for the previous one.
    void swipe(double fromX, double toX) {
        touches.touchDown(1, {fromX, 300});
        for (int k = 1; k <= 8; ++k) {
            advance(1.0 / 60);
            touches.touchMove(1, {fromX + (toX - fromX) * k / 8, 300});
        }
        advance(1.0 / 60);
        touches.touchUp(1);
        advance(2);
    }
    // Reads the page from the inner page controller, a check apart from the index that the outer
    // controller reports. It expects at least one page to be shown.
    std::shared_ptr<pf::ViewController> shown() const {
        return controller->pageViewController()->viewControllers().front();
    }

    std::shared_ptr<Pages> delegate = std::make_shared<Pages>();
    std::shared_ptr<QVPageViewController> controller;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    // Built from window, so it has to be declared after it.
    pf::TouchSynthesizer touches{window};
};

TEST_F(QVPageViewControllerTest, SwipesTurnPagesOnlyWhereThereIsANeighbour) {
    ASSERT_TRUE(controller->scrollView());
    EXPECT_TRUE(controller->originalDelegate()) << "the page controller's own delegate is kept";
    EXPECT_EQ(controller->pageIndex(), 0u);
    swipe(100, 300);  // back on the first page
    EXPECT_EQ(controller->pageIndex(), 0u);
    EXPECT_TRUE(delegate->changes.empty());

    // The refused swipe may have left fractions behind; clearing them makes the checks below speak
    // for this swipe alone.
    delegate->fractions.clear();
    swipe(300, 100);
    EXPECT_EQ(controller->pageIndex(), 1u);
    EXPECT_EQ(delegate->changes, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(shown(), controller->viewControllers()[1]);
    ASSERT_FALSE(delegate->fractions.empty());
    EXPECT_GT(*std::max_element(delegate->fractions.begin(), delegate->fractions.end()), 0.4);
    // The fraction measures the distance from the current page, so it is back at 0 once the new
    // page has settled.
    EXPECT_NEAR(delegate->fractions.back(), 0, 1e-9);

    // Paging off: swipes do nothing, moves in code still go.
    controller->setPagingEnabled(false);
    EXPECT_FALSE(controller->pagingEnabled());
    swipe(300, 100);
    EXPECT_EQ(controller->pageIndex(), 1u);
    bool finished = false;
    controller->setPageIndex(3, false, [&finished](bool f) { finished = f; });
    advance(1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(controller->pageIndex(), 3u);
    controller->setPagingEnabled(true);
    swipe(300, 100);  // forward on the last page
    EXPECT_EQ(controller->pageIndex(), 3u);
    // Still the single entry from the first successful swipe, so the swipes that were refused
    // added nothing either.
    EXPECT_EQ(delegate->changes, (std::vector<std::uint64_t>{1})) << "moves in code are not announced";
}

TEST_F(QVPageViewControllerTest, AJumpOverSeveralPagesReportsTheDistanceInPages) {
    controller->setPageIndex(1, false, nullptr);
    advance(1);
    ASSERT_EQ(controller->pageIndex(), 1u);
    delegate->fractions.clear();
    int calls = 0;
    controller->setPageIndex(3, true, [&calls](bool finished) {
        EXPECT_TRUE(finished);
        ++calls;
    });
    // Checked before any time passes: the flag and the target are set by the call itself, not by
    // the first frame of the slide.
    EXPECT_TRUE(controller->scrollingProgrammatically());
    EXPECT_EQ(controller->scrollingToPageIndex(), 3u);
    // One second in single frames rather than one jump, so the delegate gets to report fractions
    // along the way.
    for (int i = 0; i < 60; ++i) advance(1.0 / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(controller->pageIndex(), 3u);
    EXPECT_FALSE(controller->scrollingProgrammatically());
    ASSERT_FALSE(delegate->fractions.empty());
    // Forward, and scaled by the two pages: the slide's raw fraction runs up to 1.
    const double most = *std::max_element(delegate->fractions.begin(), delegate->fractions.end());
    // Going from page 1 to page 3 is a distance of 2, so a raw fraction of 0.75 would be reported
    // as 1.5. A maximum above 1 therefore shows that the scaling took place.
    EXPECT_GT(most, 1.0);
    EXPECT_LE(most, 2.0 + 1e-9);
    EXPECT_TRUE(
        std::all_of(delegate->fractions.begin(), delegate->fractions.end(), [](double f) { return f > -1e-9; }));
}

TEST_F(QVPageViewControllerTest, BadIndexesAreRefusedAndTheScrollDelegateIsHandedBack) {
    try {
        controller->setPageIndex(4, true, nullptr);
        // Reached only if the call above returns without throwing.
        FAIL();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Page index is out of bounds: 4, valid range: [0, 3]"), std::string::npos);
    }
    EXPECT_FALSE(controller->scrollingProgrammatically()) << "nothing moves";
    // These local handles outlive the controller, so the scroll view can still be asked for its
    // delegate after the controller is gone.
    auto scroll = controller->scrollView();
    auto original = controller->originalDelegate();
    ASSERT_TRUE(scroll && original);
    EXPECT_NE(scroll->delegate(), original);
    // The window holds the controller as its root, so both this reference and the fixture's own
    // have to go before it can be destroyed and give the delegate back.
    window->setRootViewController(nullptr);
    controller.reset();
    EXPECT_EQ(scroll->delegate(), original);
}

// Hosts a 375 × 300 view in a window. The bottom edge at 300 is the reference for the positions
// that bandTop() returns.
class QVSavingProgressViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        view = QVSavingProgressView::make(pf::Rect::make(0, 0, 375, 300));
        window->addSubview(view);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    double bandTop() const { return view->progressBackgroundView()->frame().minY(); }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVSavingProgressView> view;
};

TEST_F(QVSavingProgressViewTest, ShowSaveAndHideReturnToTheResetState) {
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_NEAR(bandTop(), 300, 1e-6) << "parked below the bottom edge";
    EXPECT_EQ(view->savingLabel()->text(), "Saving…");
    int shown = 0;
    view->showProgressViewAnimatedWithCompletion([&shown] { ++shown; });
    advance(0.25);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view->alpha(), 1);
    // The band is 44 high, so fully shown it starts at 256 and ends on the view's bottom edge.
    EXPECT_NEAR(bandTop(), 300 - 44, 1e-6);
    EXPECT_NEAR(view->progressView()->frame().size.height, 3, 1e-6);

    int saved = 0;
    view->progress(0.99, [&saved] { ++saved; });
    advance(2);
    EXPECT_EQ(saved, 0) << "0.99 only moves the bar";
    EXPECT_DOUBLE_EQ(view->progressView()->progress(), 0.99);
    EXPECT_EQ(view->savedLabel()->alpha(), 0);

    // Somewhere above 0.99 and no later than 0.995 the progress counts as complete and starts the
    // change to the saved text.
    view->progress(0.995, [&saved] { ++saved; });
    // The stages add up to 0.5 + 0.2 + 0.2 = 0.9 s. The check at 0.85 s comes just before the
    // completion and the one at 0.95 s just after it.
    for (int i = 0; i < 85; ++i) advance(0.01);
    EXPECT_EQ(saved, 0) << "0.5 s delay and two fades of 0.2 s";
    for (int i = 0; i < 10; ++i) advance(0.01);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(view->savedLabel()->alpha(), 1);
    EXPECT_EQ(view->savingLabel()->alpha(), 0);
    EXPECT_EQ(view->nonProgressBackgroundView()->alpha(), 0);

    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    const cv::Mat shot = (*image)->mat();
    qvtest::saveScreenshot(shot, "saving-progress-all-saved");
    {
        // The band shows at the bottom with its "saved" text: light glyph pixels over the band's
        // colour, while the view above the band stays as clear as the window behind it.
        const double scale = shot.cols / window->bounds().width();
        const pf::Rect band = view->progressBackgroundView()->convertRectToView(
            view->progressBackgroundView()->bounds(), nullptr);
        // Intersecting with the image keeps the rectangle inside the shot, since OpenCV throws
        // when a region reaches past the matrix.
        const cv::Rect bandArea = cv::Rect(int(band.minX() * scale), int(band.minY() * scale),
                                           int(band.width() * scale), int(band.height() * scale)) &
                                  cv::Rect(0, 0, shot.cols, shot.rows);
        ASSERT_GT(bandArea.area(), 0);
        cv::Mat gray, above;
        cv::cvtColor(shot, gray, shot.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
        const cv::Mat bandPixels = gray(bandArea);
        double darkest = 0, lightest = 0;
        cv::minMaxLoc(bandPixels, &darkest, &lightest);
        EXPECT_GT(lightest - darkest, 100) << "the text stands out of the band";
        // The threshold lies halfway between the extremes: with 40 and 240, pixels above 140 count
        // as text. Staying under half the area below shows that the light pixels are the text and
        // not the band.
        const int glyphs = cv::countNonZero(bandPixels > (darkest + lightest) / 2);
        EXPECT_GT(glyphs, 20);
        EXPECT_LT(glyphs, bandArea.area() / 2);
        // Leaves out the row next to the band, where an edge between pixels could blend the two.
        // The max() keeps the region at least one row high.
        const cv::Mat top = gray(cv::Rect(0, 0, gray.cols, std::max(1, bandArea.y - 1)));
        EXPECT_NE(cv::mean(top)[0], cv::mean(bandPixels)[0]) << "the band differs from what lies above it";
    }

    int hidden = 0;
    view->hideProgressViewAnimatedWithCompletion([&hidden] { ++hidden; });
    // Hiding takes longer than showing: it is unfinished after 0.6 s and done by 0.8 s.
    advance(0.6);
    EXPECT_EQ(hidden, 0);
    advance(0.2);
    EXPECT_EQ(hidden, 1);
    EXPECT_NEAR(bandTop(), 300, 1e-6);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->progressView()->progress(), 0);
    EXPECT_EQ(view->savingLabel()->alpha(), 1);
    EXPECT_EQ(view->savedLabel()->alpha(), 0);
    // One completion in total: the 0.99 call never ran its own, and hiding did not run the
    // finished one again.
    EXPECT_EQ(saved, 1);
}

TEST_F(QVSavingProgressViewTest, BadProgressIsRefusedAndANilSavedTextHidesTheBanner) {
    EXPECT_THROW(view->progress(-0.1, nullptr), MVInvalidArgumentException);
    EXPECT_THROW(view->progress(1.01, nullptr), MVInvalidArgumentException);
    // A rejected value leaves the bar where it was.
    EXPECT_EQ(view->progressView()->progress(), 0);
    view->setSavedText(std::nullopt);
    EXPECT_FALSE(view->savedText());
    view->progress(1, nullptr);
    // Long enough for the 0.9 s change to the saved text to run out, so the label is seen to stay
    // hidden after it too.
    advance(1);
    EXPECT_TRUE(view->savedLabel()->isHidden());
    view->setSavedText(std::string("Done"));
    EXPECT_FALSE(view->savedLabel()->isHidden());
    EXPECT_EQ(view->savedText(), "Done");
}

// Phones all take the 736 entry, tablets the 1024 one.
TEST(QVSavingProgressViewMetricsTest, BandAndLabelsBySizeOfScreen) {
    struct Case {
        pf::UserInterfaceIdiom idiom;
        pf::Size screen;
        double band, font;
    };
    const Case cases[] = {
        {pf::UserInterfaceIdiom::Phone, {320, 480}, 44, 16},
        {pf::UserInterfaceIdiom::Phone, {414, 736}, 44, 16},
        {pf::UserInterfaceIdiom::Pad, {768, 1024}, 50, 18},
        {pf::UserInterfaceIdiom::Pad, {1024, 1366}, 50, 18},
    };
    // A copy, not a pointer, because the loop replaces the current profile. The checks in the loop
    // are EXPECTs, so a failed one does not return before the profile is restored.
    const pf::DeviceProfile saved = *pf::DeviceProfile::current();
    for (const Case& c : cases) {
        pf::DeviceProfile profile;
        profile.idiom = c.idiom;
        profile.screenSize = c.screen;
        // Has to come before the height is read and the view is made, as both depend on the
        // current profile.
        pf::DeviceProfile::setCurrent(profile);
        EXPECT_EQ(QVSavingProgressView::progressBackgroundViewHeight(), c.band) << c.screen.height;
        auto view = QVSavingProgressView::make(pf::Rect::make(0, 0, c.screen.width, 200));
        EXPECT_EQ(view->savingLabel()->font().pointSize(), c.font);
        EXPECT_EQ(view->savedLabel()->font().pointSize(), c.font);
    }
    pf::DeviceProfile::setCurrent(saved);
}

}  // namespace toolbar_widgets_test
}  // namespace
