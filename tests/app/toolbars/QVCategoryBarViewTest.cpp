/*
 * Drives a category bar inside a window, partly with synthetic touches, and checks the layout,
 * titles, colours and selection of its buttons. The fixture builds a window whose screen has a
 * chosen vertical size class, puts a bar in it and lays it out; the tests then reach a category's
 * button by its position among the bar's subviews. Two recorders catch what leaves the bar: a
 * delegate logs its calls in order, and an observer on the shared event bus keeps the key paths of
 * button-pressed events. Where looks matter, rendered pixels are sampled too.
 */
#include "app/toolbars/bars/QVCategoryBarView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/toolbars/bars/QVHighlightingButton.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace category_bar_view_test {

// The rest of the profile keeps its defaults, so two screens made here differ only in the size
// class that decides between row and column.
std::shared_ptr<pf::Screen> screenWithVerticalClass(pf::UserInterfaceSizeClass verticalClass) {
    pf::DeviceProfile profile;
    profile.verticalSizeClass = verticalClass;
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// Key and title start out as the same string, so the names in the delegate's log and in the events
// match the titles given in each test. Changing the title later leaves the key alone.
QVFeatureItemCollectionPtr collection(const std::string& key) {
    auto c = std::make_shared<QVFeatureItemCollection>();
    c->setKey(key);
    c->setLocalizedTitle(key);
    return c;
}

// The bar takes a vector of base item pointers, and a vector of collection pointers does not
// convert to it by itself, so each pointer is converted through the iterator range.
std::vector<QVFeatureItemPtr> items(const std::vector<QVFeatureItemCollectionPtr>& collections) {
    return {collections.begin(), collections.end()};
}

class Events : public pf::Object {
    PF_CLASS(Events, pf::Object)
public:
    std::vector<std::string> keyPaths;
    void onPressed(const std::shared_ptr<QVButtonPressedEvent>& e) { keyPaths.push_back(e->keyPath()); }
};

// Records every call; `reportsSelection` says whether it implements the did-select call.
class Delegate : public QVCategoryBarViewDelegate {
public:
    explicit Delegate(bool reportsSelection) : reportsSelection(reportsSelection) {}
    bool reportsSelection;
    std::vector<std::string> log;
    void categoryBarViewDidSelectCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr& c) override {
        log.push_back("select " + c->key());
    }
    void categoryBarViewWillDeselectCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr& c) override {
        log.push_back("deselect " + c->key());
    }
    void categoryBarViewDidSelectSelectedCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr& c) override {
        log.push_back("again " + c->key());
    }
    // Stands in for leaving the did-select call out. With false the bar must neither make that
    // call nor post its event, while the deselect call is still logged.
    bool implementsDidSelectCategory() const override { return reportsSelection; }
};

// Window and bar are null until makeBar has run, and the button helpers read the bar, so a test
// calls makeBar first. A later call replaces both, which lets one test go through several cases.
class QVCategoryBarViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        events = std::make_shared<Events>();
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), events,
                                             "onPressed:", &Events::onPressed);
    }
    void TearDown() override {
        // The bus is a shared instance that outlives the test, so the observer registered in SetUp
        // has to come off here, or this fixture's registration would be carried into later tests.
        QVEventBus::instance()->removeObserverForClass(events.get(), nullptr);
        qvtest::UITest::TearDown();
    }
    void makeBar(pf::UserInterfaceSizeClass verticalClass, pf::Rect frame,
                 const std::vector<QVFeatureItemCollectionPtr>& categories) {
        window = pf::Window::make(screenWithVerticalClass(verticalClass));
        window->makeKeyAndVisible();
        bar = QVCategoryBarView::make();
        bar->setFrame(frame);
        window->addSubview(bar);
        bar->setCategories(items(categories));
        // Frames and fitted font sizes are read right after makeBar, so the layout pass has to
        // come last, once the bar has its frame, its window's traits and its categories.
        window->layoutIfNeeded();
    }
    // Relies on the bar's subviews being its buttons alone, in category order. An index past the
    // end throws from at, and a subview of another type comes back as null.
    std::shared_ptr<QVHighlightingButton> button(std::size_t i) const {
        return std::dynamic_pointer_cast<QVHighlightingButton>(bar->subviews().at(i));
    }
    // The centre of a button in window coordinates.
    pf::Point centreOf(std::size_t i) const {
        const pf::Rect f = button(i)->frame();
        // With no target view the point is converted to window coordinates, which is what the
        // touch synthesizer expects.
        return bar->convertPointToView(pf::Point{f.midX(), f.midY()}, nullptr);
    }
    void tap(std::size_t i) {
        pf::TouchSynthesizer touches(window);
        touches.tap(centreOf(i));
        // Lets half a second pass on the test clock, so that whatever the tap started has run
        // before the test looks at the buttons.
        advance(0.5);
    }

    std::shared_ptr<Events> events;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVCategoryBarView> bar;
};

// Equal shares for every button but the last, which takes the rest: a row left to right in
// regular traits, a column bottom to top in compact ones, against the shares computed directly.
TEST_F(QVCategoryBarViewTest, ButtonsShareTheBarEquallyInBothTraitSets) {
    struct Case {
        pf::UserInterfaceSizeClass traits;
        double width, height;
        std::size_t count;
    };
    // The counts include shares that are not whole points: 320 / 6 is 53.33 and 250 / 4 is 62.5. A
    // bar that rounded its widths or heights would miss the 1e-6 tolerance.
    const Case cases[] = {
        {pf::UserInterfaceSizeClass::Regular, 300, 40, 1}, {pf::UserInterfaceSizeClass::Regular, 300, 40, 3},
        {pf::UserInterfaceSizeClass::Regular, 320, 40, 6}, {pf::UserInterfaceSizeClass::Compact, 40, 300, 1},
        {pf::UserInterfaceSizeClass::Compact, 40, 300, 3}, {pf::UserInterfaceSizeClass::Compact, 40, 250, 4},
    };
    for (const Case& c : cases) {
        std::vector<QVFeatureItemCollectionPtr> categories;
        for (std::size_t i = 0; i < c.count; ++i) categories.push_back(collection("C" + std::to_string(i)));
        makeBar(c.traits, pf::Rect::make(0, 0, c.width, c.height), categories);
        ASSERT_EQ(bar->subviews().size(), c.count);
        const bool row = c.traits == pf::UserInterfaceSizeClass::Regular;
        const double share = (row ? c.width : c.height) / double(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const pf::Rect f = button(i)->frame();
            SCOPED_TRACE(std::to_string(c.count) + " buttons, button " + std::to_string(i));
            if (row) {
                EXPECT_NEAR(f.origin.x, share * double(i), 1e-6);
                EXPECT_NEAR(f.size.width, share, 1e-6);
                EXPECT_NEAR(f.origin.y, 0, 1e-6);
                EXPECT_NEAR(f.size.height, c.height, 1e-6);
                EXPECT_TRUE(button(i)->titleTransform().isIdentity());
            } else {
                // For a column 300 points high with 3 buttons the share is 100, so the lower edges
                // are at 300, 200 and 100 for buttons 0, 1 and 2; y grows downwards.
                EXPECT_NEAR(f.maxY(), c.height - share * double(i), 1e-6);  // the first at the bottom
                EXPECT_NEAR(f.size.height, share, 1e-6);
                EXPECT_NEAR(f.origin.x, 0, 1e-6);
                EXPECT_NEAR(f.size.width, c.width, 1e-6);
                const pf::AffineTransform quarter = pf::AffineTransform::makeRotation(-std::numbers::pi / 2);
                EXPECT_NEAR(button(i)->titleTransform().b, quarter.b, 1e-9);
                // The turned title spans the button's length.
                EXPECT_NEAR(button(i)->titleLabel()->bounds().width(), f.size.height, 1e-6);
            }
        }
    }
}

TEST_F(QVCategoryBarViewTest, ATraitChangeTurnsTheRowIntoAColumn) {
    auto a = collection("Light"), b = collection("Color");
    // The bar is square so that one frame serves both directions. In the row each of the two
    // buttons is 100 wide; in the column each is 100 high and the full 200 wide, with the first
    // button below the second.
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 200, 200), {a, b});
    EXPECT_NEAR(button(1)->frame().origin.x, 100, 1e-6);
    // The same window and bar stay in place and only the screen changes, so the bar has to notice
    // the new traits itself. The layout pass that follows applies them before the frames are read.
    window->setScreen(screenWithVerticalClass(pf::UserInterfaceSizeClass::Compact));
    window->layoutIfNeeded();
    EXPECT_NEAR(button(0)->frame().origin.y, 100, 1e-6);
    EXPECT_NEAR(button(1)->frame().origin.y, 0, 1e-6);
    EXPECT_NEAR(button(1)->frame().size.width, 200, 1e-6);
    EXPECT_FALSE(button(0)->titleTransform().isIdentity());
}

TEST_F(QVCategoryBarViewTest, TitlesFollowTheCategoriesUpperCased) {
    auto a = collection("Light"), b = collection("Color");
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 300, 40), {a, b});
    EXPECT_EQ(button(0)->title(), "LIGHT");
    EXPECT_EQ(button(1)->title(), "COLOR");
    // No call to the bar and no layout pass comes between the change and the check: the bar
    // observes the category and updates the button's title at once.
    b->setLocalizedTitle(std::string("Farbe"));
    EXPECT_EQ(button(1)->title(), "FARBE");
    // A category dropped from the bar is still observed but has no button to change.
    bar->setCategories(items({a}));
    b->setLocalizedTitle(std::string("Couleur"));
    ASSERT_EQ(bar->subviews().size(), 1u);
    EXPECT_EQ(button(0)->title(), "LIGHT");
}

// Nine tabs on a phone's width, as Sketch has them: the long titles must shrink, and every tab
// shows its title at that one size, in a row and in a turned column; a short title that is
// changed to a long one brings the whole bar down to its size.
TEST_F(QVCategoryBarViewTest, EveryTabShowsItsTitleAtOneSize) {
    auto feature = QVFeature::loadFeatureNamed("QVSketchFeatureModel");
    ASSERT_TRUE(feature.ok()) << feature.error().debugDescription();
    const std::vector<QVFeatureItemCollectionPtr> categories = (*feature)->categories();
    // With eight or more tabs on 375 points each gets at most 46.9 points, which is what makes the
    // long titles shrink.
    ASSERT_GE(categories.size(), 8u);
    struct Case {
        pf::UserInterfaceSizeClass traits;
        pf::Rect frame;
    };
    const Case cases[] = {{pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 375, 44)},
                          {pf::UserInterfaceSizeClass::Compact, pf::Rect::make(0, 0, 44, 375)}};
    // Reads the font each title label really uses. The button's titleFont stays the font asked
    // for, so comparing the two shows whether a title was shrunk.
    auto sizes = [&] {
        std::vector<double> out;
        for (std::size_t i = 0; i < bar->subviews().size(); ++i) out.push_back(button(i)->titleLabel()->font().pointSize());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traits == pf::UserInterfaceSizeClass::Regular ? "row" : "column");
        makeBar(c.traits, c.frame, categories);
        const std::vector<double> shown = sizes();
        // The bar is crowded: some title could not keep the bar's font.
        EXPECT_LT(shown.front(), button(0)->titleFont().pointSize());
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_DOUBLE_EQ(shown[i], shown.front()) << "tab " << i;
    }

    // Roomy tabs keep the bar's font; a longer title lowers every tab to its own fitted size.
    auto a = collection("Light"), b = collection("Color"), d = collection("Mask");
    // Three tabs on 240 points get 80 each, and the short titles fit at full size.
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 240, 44), {a, b, d});
    const double full = button(0)->titleFont().pointSize();
    for (double size : sizes()) EXPECT_DOUBLE_EQ(size, full);
    b->setLocalizedTitle(std::string("Highlights and shadows"));
    // The new title is in place already, but the font sizes are fitted during layout, so they are
    // read after this pass.
    window->layoutIfNeeded();
    const std::vector<double> after = sizes();
    EXPECT_LT(after[1], full);
    EXPECT_DOUBLE_EQ(after[0], after[1]);
    EXPECT_DOUBLE_EQ(after[2], after[1]);
}

// Three taps go in: a first selection, a repeat and a change. The repeat gives only the "again"
// call and no event, so two events come from three taps. On the change the old category is
// deselected before the new one is reported, and the log keeps that order.
TEST_F(QVCategoryBarViewTest, TapsSelectReportAndPostOnlyForANewCategory) {
    auto a = collection("Light"), b = collection("Color");
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 300, 40), {a, b});
    auto delegate = std::make_shared<Delegate>(true);
    bar->setDelegate(delegate);
    bar->setNormalCategoryColor(pf::Color::rgba(0, 0, 1));
    bar->setHighlightedCategoryColor(pf::Color::rgba(1, 0, 0));

    tap(0);
    EXPECT_EQ(bar->selectedCategory(), a);
    EXPECT_TRUE(button(0)->isSelected());
    EXPECT_EQ(button(0)->backgroundColor(), pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(button(1)->backgroundColor(), pf::Color::rgba(0, 0, 1));

    tap(0);
    tap(1);
    EXPECT_FALSE(button(0)->isSelected());
    EXPECT_TRUE(button(1)->isSelected());
    EXPECT_EQ(button(0)->backgroundColor(), pf::Color::rgba(0, 0, 1));
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{"select Light", "again Light", "deselect Light", "select Color"}));
    EXPECT_EQ(events->keyPaths, (std::vector<std::string>{"Light", "Color"}));
}

// A bar whose tabs share one background whether selected or not (the main screen's palette) marks
// the selected category by its bright title, the others dimmed; a bar of two backgrounds keeps
// every title bright. Drawn, the selected tab's title differs from the others'.
TEST_F(QVCategoryBarViewTest, TheSelectedCategoryIsMarkedWhereTheBackgroundsAreAlike) {
    auto a = collection("Canvas"), b = collection("Image"), c = collection("Camera Roll");
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 300, 40), {a, b, c});
    bar->setDelegate(std::make_shared<Delegate>(true));
    bar->setNormalCategoryColor(qv_normalCategoryColorForCategory(QVCategory(QVCategoryMain)));
    bar->setHighlightedCategoryColor(qv_highlightedCategoryColorForCategory(QVCategory(QVCategoryMain)));
    // The order matters: the loop ends with the second category selected, and the pressing and
    // pixel checks below depend on that.
    for (std::size_t selected : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(selected);
        bar->setSelectedCategory(selected == 0 ? a : b, true);
        advance(0.5);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(button(i)->currentTitleColor(), i == selected ? qv_activeColor() : qv_inactiveColor()) << i;
    }
    // Pressing the marked tab keeps it bright.
    button(1)->setHighlighted(true);
    EXPECT_EQ(button(1)->currentTitleColor(), qv_activeColor());
    button(1)->setHighlighted(false);

    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    // Finds the brightest pixel of a button as a sum of three channels, from 0 to 765. The frame
    // goes to window coordinates first and is then scaled from points to pixels, because the
    // picture covers the whole window. The title is the brightest thing in a tab, so the sum
    // stands for its colour.
    auto brightest = [&](std::size_t i) {
        const pf::Rect f = bar->convertRectToView(button(i)->frame(), nullptr);
        const double s = (*image)->scale();
        int best = 0;
        for (int y = int(f.minY() * s); y < int(f.maxY() * s); ++y)
            for (int x = int(f.minX() * s); x < int(f.maxX() * s); ++x) {
                const cv::Vec4b p = qvtest::pixel(**image, x, y);
                best = std::max(best, int(p[0]) + p[1] + p[2]);
            }
        return best;
    };
    // A margin of 60 in the sum is 20 steps per channel on average, well above rounding
    // differences.
    EXPECT_GT(brightest(1), brightest(0) + 60) << "the selected tab's title does not stand out";
    EXPECT_GT(brightest(1), brightest(2) + 60);

    // Once the two backgrounds differ, the titles brighten again without a new selection, so the
    // colour setters themselves must update the title colours.
    bar->setNormalCategoryColor(pf::Color::rgba(0, 0, 1));
    bar->setHighlightedCategoryColor(pf::Color::rgba(1, 0, 0));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(button(i)->currentTitleColor(), qv_activeColor()) << i;
}

// The taps still change the selection and the buttons' looks. The first tap logs nothing, as no
// category was selected before it; the second logs only the deselection of the first.
TEST_F(QVCategoryBarViewTest, ADelegateWithoutSelectionReportsNeverLetsTheBarPost) {
    auto a = collection("Light"), b = collection("Color");
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 300, 40), {a, b});
    auto delegate = std::make_shared<Delegate>(false);
    bar->setDelegate(delegate);
    tap(0);
    tap(1);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"deselect Light"}));
    EXPECT_TRUE(events->keyPaths.empty());
    EXPECT_TRUE(button(1)->isSelected());
}

TEST_F(QVCategoryBarViewTest, StoringASelectionLeavesTheLooksAndALaterSelectionClearsTheStoredOne) {
    auto a = collection("Light"), b = collection("Color"), c = collection("Details");
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 300, 40), {a, b, c});
    bar->setSelectedCategory(a, true);
    // False stores the category without touching a button, so from here the stored selection and
    // the visible one differ: b is stored while a still looks selected.
    bar->setSelectedCategory(b, false);
    EXPECT_TRUE(button(0)->isSelected());
    EXPECT_FALSE(button(1)->isSelected());
    // The bar clears the button of the stored category b, which was clear already, and marks c.
    // The button of a is not visited, so both a and c look selected afterwards.
    bar->setSelectedCategory(c, true);
    // The stored category's button is cleared, not the one that looked selected.
    EXPECT_TRUE(button(0)->isSelected());
    EXPECT_FALSE(button(1)->isSelected());
    EXPECT_TRUE(button(2)->isSelected());
}

TEST_F(QVCategoryBarViewTest, BadCategoriesAreRefused) {
    auto a = collection("Light");
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 300, 40), {a});
    // A value item is a feature item too, so it fits the vector's type and can only be refused at
    // run time. One such entry makes the whole call throw, even beside a good collection.
    auto value = std::make_shared<QVFeatureValueItem>();
    EXPECT_THROW(bar->setCategories({a, value}), MVInvalidArgumentException);
    ASSERT_EQ(bar->categories().size(), 1u) << "a refused list keeps the bar as it was";
    // This one has the right type but is not among the bar's categories, so the lookup fails
    // instead of the type check.
    auto stranger = collection("Stranger");
    try {
        bar->setCategory(stranger, true);
        FAIL();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Cannot find a category for the category"), std::string::npos);
    }
    EXPECT_THROW(button(0)->setTitleFont(std::nullopt), MVInvalidArgumentException);
    EXPECT_THROW(button(0)->setTitleColor(std::nullopt), MVInvalidArgumentException);
}

// A colour set while the button is held down becomes its pressed colour; the normal colour
// returns when the finger lifts.
TEST_F(QVCategoryBarViewTest, ABackgroundSetWhilePressedChangesThePressedColour) {
    window = pf::Window::make();
    window->makeKeyAndVisible();
    // This test uses a lone button in its own window. The local name hides the fixture's button
    // helper, which would need a bar.
    auto button = QVHighlightingButton::make(pf::Rect::make(10, 10, 100, 40));
    window->addSubview(button);
    button->setNormalBackgroundColor(pf::Color::rgba(0, 0, 1));
    button->setHighlightedBackgroundColor(pf::Color::rgba(0, 1, 0));
    pf::TouchSynthesizer touches(window);
    // The point lies inside the button's frame, and the touch stays down until touchUp is called
    // with the same identifier, 1.
    touches.touchDown(1, pf::Point{50, 30});
    ASSERT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->backgroundColor(), pf::Color::rgba(0, 1, 0));
    button->setBackgroundColor(pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(button->normalBackgroundColor(), pf::Color::rgba(0, 0, 1));
    EXPECT_EQ(button->highlightedBackgroundColor(), pf::Color::rgba(1, 0, 0));
    touches.touchUp(1);
    EXPECT_EQ(button->backgroundColor(), pf::Color::rgba(0, 0, 1));
}

// The adjust feature's categories in its own colours, one selected; the picture shows the
// selected button in the highlighted colour and the others in the normal one.
TEST_F(QVCategoryBarViewTest, ScreenshotOfTheAdjustFeaturesBar) {
    auto feature = QVFeature::loadFeatureNamed("QVAdjustFeatureModel");
    ASSERT_TRUE(feature.ok()) << feature.error().debugDescription();
    std::vector<QVFeatureItemCollectionPtr> categories = (*feature)->categories();
    ASSERT_GE(categories.size(), 3u);
    makeBar(pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 100, 375, 44), categories);
    const auto normal = qv_normalCategoryColorForCategory((*feature)->featureCategory());
    const auto highlighted = qv_highlightedCategoryColorForCategory((*feature)->featureCategory());
    // Both palette lookups return optionals that are dereferenced further down, so the test stops
    // here if either is empty.
    ASSERT_TRUE(normal && highlighted);
    bar->setNormalCategoryColor(normal);
    bar->setHighlightedCategoryColor(highlighted);
    bar->setSelectedCategory(categories[1], true);
    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    // Saved before the colour checks, so the picture is there to look at when one of them fails.
    qvtest::saveScreenshot((*image)->mat(), "category-bar-adjust");
    const double scale = (*image)->mat().cols / window->bounds().width();
    auto pixelIn = [&](std::size_t i) {
        const pf::Rect f = button(i)->frame();
        // Near the button's lower left corner, clear of the title.
        return qvtest::pixel(**image, int((f.origin.x + 3) * scale), int((100 + f.maxY() - 3) * scale));
    };
    auto rgba = [&](const pf::Color& c) {
        // Over the window's black.
        return cv::Vec4b(cv::saturate_cast<uchar>(c.red * c.alpha * 255),
                         cv::saturate_cast<uchar>(c.green * c.alpha * 255),
                         cv::saturate_cast<uchar>(c.blue * c.alpha * 255), 255);
    };
    EXPECT_LE(qvtest::channelDistance(pixelIn(1), rgba(*highlighted)), 3);
    EXPECT_LE(qvtest::channelDistance(pixelIn(0), rgba(*normal)), 3);
    EXPECT_LE(qvtest::channelDistance(pixelIn(2), rgba(*normal)), 3);
}

}  // namespace category_bar_view_test
}  // namespace
