/*
 * Checks the fixed parts of the photo drawer: its section headers, its top bar, its toolbar and
 * the navigation controller around it. Apart from the toolbar's size checks, the tests put real
 * views in a window made for a chosen screen height and vertical size class, then read back
 * alphas, constraints, colours and button states after layout. Taps and swipes come from a touch
 * synthesizer, and small recording delegates note what is reported outwards. Time runs on a manual
 * clock, so a transition moves on only when a test advances it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/drawer/QVNavigationController.h"
#include "app/library/drawer/QVPhotoDrawerHeaderView.h"
#include "app/library/drawer/QVPhotoDrawerToolbar.h"
#include "app/library/drawer/QVPhotoDrawerTopBarView.h"
#include "app/toolbars/bars/QVTopBarView.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVPhotoDrawerChromeTests {

// The scope is declared after the clock, so it is built from a clock that already exists and is
// torn down before the fixture lets go of that clock.
class QVPhotoDrawerChromeTest : public DeviceProfileFixture {
protected:
    std::shared_ptr<pf::Window> windowFor(double height, pf::UserInterfaceSizeClass vertical) {
        // The profile goes in before the window is made, because the window is built on the main
        // screen that the profile describes.
        use(profile(height, 2, vertical));
        auto window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();  // touches reach only the key window
        return window;
    }
    // Moving the clock alone runs nothing. The run loop is drained afterwards so that work which
    // has fallen due is done before the caller checks anything.
    void advance(double seconds) {
        clock->advance(seconds);
        pf::RunLoop::main()->runUntilIdle();
    }
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
};

// Builds a feature with two unlike sections: Looks has an icon name but no header colour, Photos a
// header colour but no icon name. A failure to parse or to build gives null, so callers assert on
// the result before using it.
std::shared_ptr<QVFeature> filtersFeature() {
    QVFeatureRegisterClasses();
    auto parsed = pf::Json::parse(R"({"key": "QVTestFilters", "featureCategory": "QVCategoryFilters", "categories": [
        {"key": "Looks", "title": "Looks", "imageName": "QVNoSuchIcon", "items": []},
        {"key": "Photos", "title": "Photos", "headerBackgroundColor": "#2F2F33", "items": []}]})");
    if (!parsed) return nullptr;
    auto feature = QVFeature::featureFromDictionary(*parsed, "Test.plist");
    return feature.ok() ? *feature : nullptr;
}

TEST_F(QVPhotoDrawerChromeTest, HeaderTakesItsSectionsLooksAndFadesItsTitleWhenSqueezed) {
    auto window = windowFor(667, pf::UserInterfaceSizeClass::Regular);
    auto feature = filtersFeature();
    ASSERT_TRUE(feature);
    auto header = QVPhotoDrawerHeaderView::make(pf::Rect::make(0, 0, 120, 94));
    window->addSubview(header);

    const auto& looks = feature->categories().at(0);
    const auto& photos = feature->categories().at(1);
    // Photos is shown first, so its own colour has to be replaced when the same header is then
    // given Looks. A colour left over from the first section would fail the next check.
    header->setFeatureItemCollection(photos);
    EXPECT_EQ(header->title(), photos->localizedTitle());
    EXPECT_EQ(header->titleLabel()->text(), photos->localizedTitle());
    EXPECT_EQ(header->backgroundViewTopView()->backgroundColor(), qv_mvViewBackgroundColor());
    // Reused for a section without a header colour: its feature category's secondary colour.
    header->setFeatureItemCollection(looks);
    EXPECT_EQ(header->backgroundViewTopView()->backgroundColor(),
              qv_secondaryColorForCategory(QVCategory(QVCategoryFilters)));
    EXPECT_EQ(header->iconImageName(), std::optional<std::string>("QVNoSuchIcon"));
    header->setIconImageName(std::nullopt);
    EXPECT_FALSE(header->iconView()->image());
    EXPECT_EQ(header->contractedLabel()->text(), "...");
    window->layoutIfNeeded();
    auto shot = header->snapshotImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "QVPhotoDrawerHeaderView-filters");
    // The section colour under the content, and the separator (the background colour at 30 %
    // over it) along the trailing edge.
    const pf::Color section = *qv_secondaryColorForCategory(QVCategory(QVCategoryFilters));
    // Samples are in pixels at scale 2, so (6, 6) lies 3 points in from the corner. Index 2 is
    // compared with blue, as the samples are in RGBA order.
    const cv::Vec4b body = qvtest::pixel(**shot, 6, 6);
    EXPECT_NEAR(body[2], section.blue * 255, 3);
    // The header is 120 by 94 points, so 240 by 188 pixels. Column 238 falls inside the
    // separator's last four columns, 236 to 239, and row 94 is halfway down.
    const cv::Vec4b edge = qvtest::pixel(**shot, 2 * 120 - 2, 94);
    const pf::Color shadow = qv_backgroundColor();
    EXPECT_NEAR(edge[2], (0.3 * shadow.blue + 0.7 * section.blue) * 255, 4);

    // The title is fully shown at its full width and only the ellipsis at 90 % of it.
    const double huge = 1e9;
    // The huge bounds let the title report its natural width without being wrapped or cut; 10
    // points are added to get the width at which it must still be fully visible.
    const double full = header->titleLabel()->sizeThatFits(pf::Size{huge, huge}).width + 10;
    struct Case {
        double width;
        double title;
        double ellipsis;
    };
    // Widening to 400 first sets the maximal width, which the narrower frames below must not
    // lower.
    header->setFrame(pf::Rect::make(0, 0, 400, 94));
    window->layoutIfNeeded();
    EXPECT_EQ(header->maximalWidth(), 400);
    // If the full width were 100, the title would be opaque at 100, both labels hidden at 95, and
    // only the ellipsis visible at 90 and at 50. The last case is wider again, which shows that
    // the fade is undone when the header grows back.
    for (const Case& c : {Case{full, 1, 0}, Case{0.9 * full, 0, 1}, Case{0.95 * full, 0, 0}, Case{0.5 * full, 0, 1},
                          Case{full + 30, 1, 0}}) {
        SCOPED_TRACE(c.width);
        header->setFrame(pf::Rect::make(0, 0, c.width, 94));
        window->layoutIfNeeded();
        EXPECT_NEAR(header->titleLabel()->alpha(), c.title, 1e-9);
        EXPECT_NEAR(header->contractedLabel()->alpha(), c.ellipsis, 1e-9);
        EXPECT_EQ(header->iconViewCenterYConstraint()->constant(), -7);
    }
    EXPECT_EQ(header->maximalWidth(), 400);
    // The 2-point separator runs down the trailing edge.
    EXPECT_NEAR(header->shadowView()->frame().size.width, 2, 1e-6);
}

// Here the height drives the changes instead of the width, and the ellipsis stays hidden
// throughout.
TEST_F(QVPhotoDrawerChromeTest, InACompactHeightTheTitleFadesAndTheIconCentres) {
    auto window = windowFor(667, pf::UserInterfaceSizeClass::Compact);
    auto header = QVPhotoDrawerHeaderView::make(pf::Rect::make(0, 0, 94, 80));
    window->addSubview(header);
    header->setTitle("Photos");
    struct Case {
        double height;
        double title;
        double offset;
    };
    // The two effects follow one another. The title fades between 60 and 50 points, so 55 gives
    // 0.5. Only then does the icon's offset go from -7 to 0 between 50 and 40, so 45 gives -3.5.
    // Beyond those ranges the values stay at their ends, as 80 and 20 show.
    for (const Case& c : {Case{80, 1, -7}, Case{60, 1, -7}, Case{55, 0.5, -7}, Case{50, 0, -7}, Case{45, 0, -3.5},
                          Case{40, 0, 0}, Case{20, 0, 0}}) {
        SCOPED_TRACE(c.height);
        header->setFrame(pf::Rect::make(0, 0, 94, c.height));
        window->layoutIfNeeded();
        EXPECT_NEAR(header->titleLabel()->alpha(), c.title, 1e-9);
        EXPECT_EQ(header->contractedLabel()->alpha(), 0);
        EXPECT_NEAR(header->iconViewCenterYConstraint()->constant(), c.offset, 1e-9);
    }
    // In this size class the separator's thin side is its height, where in the regular one it is
    // its width.
    EXPECT_NEAR(header->shadowView()->frame().size.height, 2, 1e-6);
}

// Keeps each reported section in order, so a repeated or unwanted report shows up as an extra
// entry.
struct SectionRecorder : QVPhotoDrawerTopBarViewDelegate {
    std::vector<QVPhotoDrawerSection> sections;
    void photoDrawerTopBarView(QVPhotoDrawerTopBarView&, QVPhotoDrawerSection section) override {
        sections.push_back(section);
    }
};

TEST_F(QVPhotoDrawerChromeTest, DrawerTopBarReportsTheOtherSectionAndLeavesTheSelectionToItsOwner) {
    auto window = windowFor(667, pf::UserInterfaceSizeClass::Regular);
    const double width = window->bounds().size.width;
    auto bar = QVPhotoDrawerTopBarView::make(pf::Rect::make(0, 0, width, 44), QVCategory(QVCategoryFilters));
    window->addSubview(bar);
    auto recorder = std::make_shared<SectionRecorder>();
    bar->setDelegate(recorder);
    window->layoutIfNeeded();

    // Four equal slots, the sections in the middle two.
    const auto& buttons = bar->topBarView()->buttons();
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0], buttons[3]);
    EXPECT_EQ(buttons[1], bar->cameraButton());
    EXPECT_EQ(buttons[2], bar->photosButton());
    // Three gaps share what four 44-point buttons leave over, and the first centre is at 22. With
    // a width of 375 the gap is 66.33, which puts Camera at 132 and Photos at 243 after rounding.
    const double gap = (width - 4 * 44) / 3;
    EXPECT_EQ(bar->cameraButton()->center().x, std::round(22 + 44 + gap));
    EXPECT_EQ(bar->photosButton()->center().x, std::round(22 + 2 * (44 + gap)));
    EXPECT_EQ(bar->cameraButton()->tag(), QVPhotoDrawerSectionCamera);
    EXPECT_EQ(bar->photosButton()->tag(), QVPhotoDrawerSectionPhotos);

    pf::TouchSynthesizer touches(window);
    // Taps the button's centre, converted from its own coordinates to the window's, and drains the
    // run loop so that the report has arrived before the next check.
    auto tap = [&](const std::shared_ptr<pf::Button>& button) {
        const pf::Size s = button->bounds().size;
        touches.tap(button->convertPointToView(pf::Point{s.width / 2, s.height / 2}, nullptr));
        pf::RunLoop::main()->runUntilIdle();
    };
    // The section starts as Camera although its button is not drawn as selected; the buttons'
    // states change once the owner calls setSelectedSection.
    EXPECT_EQ(bar->selectedSection(), QVPhotoDrawerSectionCamera);
    EXPECT_FALSE(bar->cameraButton()->isSelected());
    tap(bar->cameraButton());
    EXPECT_TRUE(recorder->sections.empty()) << "Camera is already the section";
    tap(bar->photosButton());
    EXPECT_EQ(recorder->sections, std::vector<QVPhotoDrawerSection>{QVPhotoDrawerSectionPhotos});
    EXPECT_FALSE(bar->photosButton()->isSelected()) << "the owner sets the selection";
    bar->setSelectedSection(QVPhotoDrawerSectionPhotos);
    EXPECT_TRUE(bar->photosButton()->isSelected());
    EXPECT_FALSE(bar->cameraButton()->isSelected());
    // Photos is now the current section, so this tap must add nothing. The list below therefore
    // has two entries, not three.
    tap(bar->photosButton());
    tap(bar->cameraButton());
    EXPECT_EQ(recorder->sections,
              (std::vector<QVPhotoDrawerSection>{QVPhotoDrawerSectionPhotos, QVPhotoDrawerSectionCamera}));

    // Two different values, so that a mix-up between the buttons would show.
    bar->setPhotosButtonAlpha(0.25);
    bar->setCameraButtonAlpha(0.5);
    EXPECT_EQ(bar->photosButton()->alpha(), 0.25);
    EXPECT_EQ(bar->cameraButtonAlpha(), 0.5);
}

TEST_F(QVPhotoDrawerChromeTest, DrawerToolbarIsAlways73PointsHigh) {
    auto toolbar = QVPhotoDrawerToolbar::make();
    // The proposed size has no effect on the height, even when it is zero or much taller.
    for (pf::Size asked : {pf::Size{320, 44}, pf::Size{1024, 500}, pf::Size{0, 0}})
        EXPECT_EQ(toolbar->sizeThatFits(asked).height, 73);
    EXPECT_EQ(toolbar->intrinsicContentSize().height, 73);
    EXPECT_EQ(toolbar->barTintColor(), qv_backgroundColor());
}

// Counts the calls that the navigation controller passes on to a delegate set from outside.
struct ShowRecorder : pf::NavigationControllerDelegate {
    int willShow = 0, didShow = 0;
    void willShowViewController(pf::NavigationController&, pf::ViewController&, bool) override { ++willShow; }
    void didShowViewController(pf::NavigationController&, pf::ViewController&, bool) override { ++didShow; }
};

TEST_F(QVPhotoDrawerChromeTest, NavigationControllerStaysItsOwnDelegateAndGatesTheSwipeBack) {
    auto window = windowFor(667, pf::UserInterfaceSizeClass::Regular);
    auto root = std::make_shared<pf::ViewController>();
    auto navigation = QVNavigationController::make(root, QVPhotoDrawerToolbar::make());
    auto external = std::make_shared<ShowRecorder>();
    // Setting a delegate does not replace the controller as its own delegate: it is kept as the
    // external one, and the show callbacks still reach it.
    navigation->setDelegate(external);  // before the view loads
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // The cast gives the address of the delegate base within the controller, which is the pointer
    // that delegate() returns.
    EXPECT_EQ(navigation->delegate().get(), static_cast<pf::NavigationControllerDelegate*>(navigation.get()));
    EXPECT_EQ(navigation->externalDelegate(), external);
    const auto& pop = navigation->interactivePopGestureRecognizer();
    ASSERT_TRUE(pop);
    EXPECT_FALSE(pop->isEnabled()) << "nothing to go back to";

    // A screen with a button at its left edge.
    auto second = std::make_shared<pf::ViewController>();
    navigation->pushViewController(second, true);
    EXPECT_FALSE(pop->isEnabled()) << "off during the push";
    // One second on the manual clock is enough for the animated push to end, after which the
    // gesture is enabled again.
    advance(1);
    EXPECT_TRUE(pop->isEnabled());
    // At least one call is required, not exactly one, since showing the root may be reported too.
    EXPECT_GE(external->willShow, 1);
    EXPECT_GE(external->didShow, 1);
    EXPECT_EQ(navigation->delegate().get(), static_cast<pf::NavigationControllerDelegate*>(navigation.get()));

    // The button covers x from 0 to 200 and y from 150 to 350, so a swipe at y 300 begins on it
    // and one at y 520 begins below it.
    auto control = pf::Button::make(pf::ButtonType::Custom, pf::Rect::make(0, 150, 200, 200));
    second->view()->addSubview(control);
    window->layoutIfNeeded();
    pf::TouchSynthesizer touches(window);
    // Presses 2 points from the left edge and drags right in 20-point steps, from 10 to 190, with
    // 16 ms between them so that the movement has a speed. The second after the release lets a pop
    // finish.
    auto swipeBackFrom = [&](double y) {
        touches.touchDown(1, pf::Point{2, y});
        for (double x = 10; x <= 200; x += 20) {
            touches.touchMove(1, pf::Point{x, y});
            advance(0.016);
        }
        touches.touchUp(1);
        advance(1);
    };
    // This swipe must leave both screens in place, so it comes first; the next one removes the
    // second screen and the button with it.
    swipeBackFrom(300);  // starts on the button
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    swipeBackFrom(520);  // starts on the plain view
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // With only the root left there is nothing to go back to, so the gesture is off as it was at
    // the start.
    EXPECT_FALSE(pop->isEnabled());
}

}  // namespace QVPhotoDrawerChromeTests
}  // namespace
