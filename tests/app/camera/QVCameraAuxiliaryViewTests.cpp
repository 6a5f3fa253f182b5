/*
 * Checks a small camera control group with a flip and a flash button: its size and arrangement,
 * its icons, its touches and its icon rotation. The fixture hosts the group in a window, and its
 * place helper switches between a regular and a vertically compact screen and then refits the
 * frame to the intrinsic size. Since the tests set the frame by hand, a change of visible buttons
 * needs another place call before positions are measured. Taps are sent through the window, and a
 * recording delegate shows which of them got through.
 */
#include "app/camera/QVCameraAuxiliaryView.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace camera_auxiliary_view_tests {

// Both callbacks write to one list, so the order of presses across the two buttons can be checked
// as well as their number.
class PressLog : public QVCameraAuxiliaryViewDelegate {
public:
    void cameraAuxiliaryViewFlipPressed(QVCameraAuxiliaryView&) override { presses.push_back("flip"); }
    void cameraAuxiliaryViewFlashPressed(QVCameraAuxiliaryView&) override { presses.push_back("flash"); }
    std::vector<std::string> presses;
};

std::shared_ptr<pf::Screen> phoneScreen(bool verticalCompact) {
    pf::DeviceProfile profile;
    // Without the flag the profile keeps its default values, for which the tests expect a row. The
    // compact one is a landscape screen, 667 wide and 375 high, for which they expect a column.
    if (verticalCompact) {
        profile.screenSize = {667, 375};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    }
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// Whether two images hold the same pixels.
bool samePixels(const std::shared_ptr<pf::Image>& a, const std::shared_ptr<pf::Image>& b) {
    // Two missing images count as the same and one missing image as different, so a caller that
    // needs an image to exist must check that separately.
    if (!a || !b) return a == b;
    // Sizes are compared first, so the pixel count only ever runs on images of equal dimensions.
    if (a->mat().size() != b->mat().size()) return false;
    return qvtest::countDifferent(a->mat(), b->mat(), 0) == 0;
}

class CameraAuxiliaryViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // The group starts with an empty frame; place gives it a real one once it is in the
        // window.
        view = QVCameraAuxiliaryView::make(pf::Rect::zero(), QVCategory(QVCategoryMain));
        view->setDelegate(log);
        window->addSubview(view);
        place(false);
    }
    // The group at its intrinsic size, at the window's top-left corner.
    void place(bool verticalCompact) {
        // The screen comes first because the intrinsic size depends on its vertical size class.
        // Reading the size before the switch would give the frame of the earlier arrangement.
        window->setScreen(phoneScreen(verticalCompact));
        runLoop();
        const pf::Size size = view->intrinsicContentSize();
        view->setFrame(pf::Rect{pf::Point{20, 40}, size});
        window->layoutIfNeeded();
        runLoop();
    }
    // Measuring in the group's own coordinates takes the (20, 40) offset out, so a button at the
    // group's left edge has x = 0.
    pf::Rect inView(const pf::View& v) const { return v.convertRectToView(v.bounds(), view.get()); }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<PressLog> log = std::make_shared<PressLog>();
    std::shared_ptr<QVCameraAuxiliaryView> view;
};

TEST_F(CameraAuxiliaryViewTest, IntrinsicSizeFollowsVisibleButtonsAndTheVerticalSizeClass) {
    const double s = qv_cameraToolbarButtonsSpacing(*pf::Screen::mainScreen());
    // With no gap, the sizes below could not show whether the spacing is counted.
    ASSERT_GT(s, 0);
    struct Case {
        bool compact, flip, flash;
        double w, h;
    };
    // Two 30-point buttons and one gap make 30 + s + 30 = 60 + s along the direction of the layout
    // and 30 across it. A single button leaves no gap, giving 30 by 30, and no button gives 0 by
    // 0.
    const Case cases[] = {
        {false, true, true, 60 + s, 30}, {false, true, false, 30, 30}, {false, false, true, 30, 30},
        {false, false, false, 0, 0},     {true, true, true, 30, 60 + s}, {true, false, true, 30, 30},
        {true, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The screen is set before the flags, so the size read below must follow the flags by
        // itself, without a new layout.
        place(c.compact);
        view->setCameraFlipEnabled(c.flip);
        view->setCameraFlashModeEnabled(c.flash);
        const pf::Size size = view->intrinsicContentSize();
        EXPECT_DOUBLE_EQ(size.width, c.w) << c.compact << c.flip << c.flash;
        EXPECT_DOUBLE_EQ(size.height, c.h) << c.compact << c.flip << c.flash;
        EXPECT_EQ(view->flipButton()->isHidden(), !c.flip);
        EXPECT_EQ(view->flashButton()->isHidden(), !c.flash);
    }
}

TEST_F(CameraAuxiliaryViewTest, RowPutsFlipLeftAndFlashRightColumnPutsFlashOnTop) {
    view->setCameraFlipEnabled(true);
    view->setCameraFlashModeEnabled(true);
    const double s = qv_cameraToolbarButtonsSpacing(*pf::Screen::mainScreen());
    // Both buttons are already enabled here, so the frame is made wide enough for the pair.
    place(false);
    pf::Rect flip = inView(*view->flipButton()), flash = inView(*view->flashButton());
    EXPECT_NEAR(flip.origin.x, 0, 1e-6);
    EXPECT_NEAR(flip.size.height, 30, 1e-6);
    // The right edge is checked rather than the origin: the flash button must end exactly where
    // the group does, at 60 + s.
    EXPECT_NEAR(flash.origin.x + flash.size.width, 60 + s, 1e-6);
    EXPECT_NEAR(flash.origin.y, 0, 1e-6);

    place(true);
    flip = inView(*view->flipButton());
    flash = inView(*view->flashButton());
    EXPECT_NEAR(flash.origin.y, 0, 1e-6);
    EXPECT_NEAR(flash.size.width, 30, 1e-6);
    // In the column the flip button comes last, so its bottom edge must meet the group's bottom at
    // 60 + s.
    EXPECT_NEAR(flip.origin.y + flip.size.height, 60 + s, 1e-6);
    EXPECT_NEAR(flip.origin.x, 0, 1e-6);

    // Hiding the flash in the row leaves flip at the left end of a 30-point group.
    place(false);
    view->setCameraFlashModeEnabled(false);
    // Placed again because hiding the flash changes the intrinsic size but not the frame that was
    // set by hand.
    place(false);
    EXPECT_DOUBLE_EQ(view->intrinsicContentSize().width, 30);
    EXPECT_NEAR(inView(*view->flipButton()).origin.x, 0, 1e-6);
}

TEST_F(CameraAuxiliaryViewTest, FlashIconsFollowTheModeTintedAsTheStatesAsk) {
    EXPECT_EQ(view->cameraFlashMode(), QVCameraAuxiliaryView::FlashModeAuto) << "auto after creation";
    EXPECT_FALSE(view->cameraControlsEnabled());
    EXPECT_FALSE(view->cameraFlashModeEnabled());
    EXPECT_FALSE(view->cameraFlipEnabled());
    const auto categoryColor = qv_colorForCategory(QVCategory(QVCategoryMain));
    ASSERT_TRUE(categoryColor);
    // Each mode number is paired with its bundle image: 0 is off, 1 is on and 2 is automatic.
    const std::pair<std::int64_t, const char*> modes[] = {
        {0, "CameraIconFlashOff"}, {1, "CameraIconFlashOn"}, {2, "CameraIconFlashAuto"}};
    for (const auto& [mode, name] : modes) {
        view->setCameraFlashMode(mode);
        EXPECT_EQ(view->cameraFlashMode(), mode);
        // The expected pictures are made from the untinted bundle image, once in the toolbar
        // colour for the normal state and once in the category's colour for the highlighted state.
        auto icon = MVImageLoader::sharedInstance()->imageNamed(name);
        ASSERT_TRUE(icon) << name << " is a bundle image";
        auto& button = *view->flashButton();
        EXPECT_TRUE(samePixels(button.imageForState(pf::ControlStateNormal),
                               qv_colorizeWithColor(*icon, qv_cameraToolbarIconColor())))
            << name;
        EXPECT_TRUE(samePixels(button.imageForState(pf::ControlStateHighlighted),
                               qv_colorizeWithColor(*icon, *categoryColor)))
            << name;
        EXPECT_TRUE(samePixels(button.imageForState(pf::ControlStateDisabled),
                               button.imageForState(pf::ControlStateNormal)))
            << name;
    }
    // The three flash icons differ from each other and from the flip icon.
    const char* names[] = {"CameraIconFlashOff", "CameraIconFlashOn", "CameraIconFlashAuto", "CameraIconFlip"};
    // Compares each pair once, six in all for four names. If two bundle images were alike, the
    // checks above could pass with the wrong icon on the button.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_FALSE(samePixels(MVImageLoader::sharedInstance()->imageNamed(names[i]),
                                    MVImageLoader::sharedInstance()->imageNamed(names[j])))
                << names[i] << " " << names[j];

    // A mode outside 0 to 2 is kept as given, not clamped. The flash button then has no image,
    // while the flip icon stays.
    view->setCameraFlashMode(7);
    EXPECT_EQ(view->cameraFlashMode(), 7);
    EXPECT_FALSE(view->flashButton()->imageForState(pf::ControlStateNormal));
    EXPECT_TRUE(view->flipButton()->imageForState(pf::ControlStateNormal));
}

TEST_F(CameraAuxiliaryViewTest, PressesReachTheDelegateOnlyWhenEnabledAndChangeNoMode) {
    view->setCameraFlipEnabled(true);
    view->setCameraFlashModeEnabled(true);
    place(false);
    // Converting to no view gives window coordinates, which the taps need. With the group at (20,
    // 40), a 30-point flip button at the row's left end has its centre at (35, 55).
    const auto centre = [&](const pf::View& b) {
        const pf::Rect r = b.convertRectToView(b.bounds(), nullptr);
        return pf::Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    };
    // Both buttons take touches after creation, before the camera says anything.
    EXPECT_TRUE(view->flipButton()->isEnabled());
    EXPECT_TRUE(view->flashButton()->isEnabled());
    // Flash is tapped before flip, against their order in the row, so the recorded list must
    // follow the touches and not the layout.
    touches.tap(centre(*view->flashButton()));
    touches.tap(centre(*view->flipButton()));
    runLoop();
    EXPECT_EQ(log->presses, (std::vector<std::string>{"flash", "flip"}));
    EXPECT_EQ(view->cameraFlashMode(), QVCameraAuxiliaryView::FlashModeAuto) << "a press changes no mode";

    view->setCameraControlsEnabled(false);
    EXPECT_FALSE(view->flipButton()->isEnabled());
    EXPECT_FALSE(view->flashButton()->isEnabled());
    touches.tap(centre(*view->flashButton()));
    touches.tap(centre(*view->flipButton()));
    runLoop();
    // The list still holds the two earlier presses, so an unchanged count of 2 means the taps on
    // disabled buttons added nothing.
    EXPECT_EQ(log->presses.size(), 2u) << "disabled controls report nothing";

    view->setCameraControlsEnabled(true);
    EXPECT_TRUE(view->cameraControlsEnabled());
    touches.tap(centre(*view->flipButton()));
    runLoop();
    // Exactly one more entry: the taps made while disabled are not delivered late once the
    // controls are enabled again.
    EXPECT_EQ(log->presses, (std::vector<std::string>{"flash", "flip", "flip"}));
}

TEST_F(CameraAuxiliaryViewTest, IconTransformTurnsBothButtonsNotTheView) {
    // A quarter turn, clearly different from the identity that the group itself must keep, so the
    // turn cannot have been applied to the group instead of its buttons.
    const auto turn = pf::AffineTransform::makeRotation(std::numbers::pi / 2);
    view->setIconTransform(turn);
    EXPECT_EQ(view->iconTransform(), turn);
    EXPECT_EQ(view->flipButton()->transform(), turn);
    EXPECT_EQ(view->flashButton()->transform(), turn);
    EXPECT_TRUE(view->transform().isIdentity());
}

}  // namespace camera_auxiliary_view_tests
}  // namespace
