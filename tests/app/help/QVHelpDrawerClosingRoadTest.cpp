// The help drawer of a feature on a phone and on a tablet, on the launched application under
// synthetic touches: open, it closes from a tap on its handle, on the category bar under it and on
// its backdrop beside the help boxes, and from a drag of its handle; a tap on a help box leaves it
// open. On a tablet the boxes stand in the middle of a wide drawer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/help/drawer/QVHelpDrawerViewController.h"
#include "app/help/views/QVHelpView.h"
#include "app/help/views/QVHelpViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace {
namespace QVHelpDrawerClosingRoadTest_ {

constexpr double kSettle = 30;

pf::DeviceProfile tabletProfile() {
    pf::DeviceProfile p;
    p.idiom = pf::UserInterfaceIdiom::Pad;
    p.screenSize = pf::Size{768, 1024};
    p.scale = p.nativeScale = 2;
    p.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
    p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
    return p;
}

pf::Rect inWindow(const pf::View& view) {
    return view.convertRectToView(view.bounds(), nullptr);
}

class QVHelpDrawerClosingRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    // Launches on the device with the photograph and opens Clarity from the features pane.
    std::shared_ptr<QVClarityViewController> openClarityOn(const pf::DeviceProfile& device) {
        pf::DeviceProfile::setCurrent(device);
        launch();
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        EXPECT_TRUE(opened.ok());
        if (!opened.ok() || !QVHeadlessRun::waitUntilSettled(*delegate, kSettle, *opened).ok()) return nullptr;
        touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
        return openFeatureRow<QVClarityViewController>(*touches, 1, 1, kSettle);
    }
    // Opens the drawer with the top bar's help button (unless open) and waits until it rests.
    void openHelp(QVClarityViewController& screen) {
        auto& behavior = *screen.helpDrawerBehavior();
        ASSERT_TRUE(qvtest::waitForStillScreen(kSettle));
        if (!behavior.isHelpVisible()) qvtest::tapView(*touches, *screen.topBar()->helpButton(), std::nullopt, 0);
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior.isHelpVisible() && !behavior.isAnimating(); },
                                                  kSettle))
            << "the help button opens the drawer";
        // A slideshow near the help's middle may play from the moment it loads, so the screen need
        // not come to rest: the drawer rests once a finger on its handle would land there (a
        // sliding drawer takes no touches) and the handle stays put.
        const auto& handle = *behavior.helpDrawerViewController()->helpDrawerView()->handleView();
        ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(handle, std::nullopt, kSettle)) << "the drawer slides open";
    }
    bool closesWithin(QVClarityViewController& screen, double seconds) {
        auto& behavior = *screen.helpDrawerBehavior();
        return pf::RunLoop::main()->runUntil([&] { return !behavior.isHelpVisible() && qvtest::screenStill(); }, seconds);
    }

    std::unique_ptr<pf::TouchSynthesizer> touches;
};

TEST_F(QVHelpDrawerClosingRoadTest, TheOpenDrawerClosesFromItsHandleTheBarAndItsBackdropOnPhoneAndTablet) {
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        auto screen = openClarityOn(tablet ? tabletProfile() : qvtest::uprightPhoneProfile());
        ASSERT_TRUE(screen);
        auto behavior = screen->helpDrawerBehavior();
        ASSERT_TRUE(behavior);
        auto drawer = behavior->helpDrawerViewController()->helpDrawerView();

        struct Place {
            std::string what;
            std::function<pf::Point()> at;
        };
        const Place places[] = {
            {"the handle", [&] { const auto h = inWindow(*drawer->handleView()); return pf::Point{h.midX() + 60, h.midY()}; }},
            {"the category bar",
             [&] { const auto o = inWindow(*behavior->categoryBarOverlay()); return pf::Point{o.midX() + 60, o.midY()}; }},
            {"the backdrop beside the boxes",
             [&] {
                 const auto d = inWindow(*drawer);
                 return pf::Point{d.minX() + 8, d.midY()};
             }},
        };
        for (const auto& place : places) {
            SCOPED_TRACE(place.what);
            openHelp(*screen);
            ASSERT_FALSE(HasFatalFailure());
            touches->tap(place.at());
            EXPECT_TRUE(closesWithin(*screen, kSettle)) << "a tap on " << place.what << " leaves the drawer open";
        }

        // A tap on a help box is the box's: the drawer stays.
        openHelp(*screen);
        ASSERT_FALSE(HasFatalFailure());
        {
            // The help content is let go of before the drawer closes, so that it goes (and a clip
            // playing in it stops) with the drawer.
            auto help = behavior->helpDrawerViewController()->helpViewController();
            ASSERT_TRUE(help && help->helpView());
            const auto cells = help->helpView()->collectionView()->visibleCells();
            ASSERT_FALSE(cells.empty());
            touches->tap(pf::Point{inWindow(*cells.front()).midX(), inWindow(*cells.front()).midY()});
        }
        EXPECT_FALSE(closesWithin(*screen, 1.0)) << "a tap on a help box closes the drawer";

        // A drag of the handle towards the top bar pushes it closed.
        const auto h = inWindow(*drawer->handleView());
        const pf::Point from{h.midX() + 60, h.midY()};
        touches->touchDown(3, from);
        wait(1.0 / 30);
        for (int i = 1; i <= 10; ++i) {
            touches->touchMove(3, {from.x, from.y - 40.0 * i});
            if (i < 10) wait(1.0 / 30);
        }
        touches->touchUp(3);
        EXPECT_TRUE(closesWithin(*screen, kSettle)) << "a drag of the handle leaves the drawer open";
        quit();
    }
}

}  // namespace QVHelpDrawerClosingRoadTest_
}  // namespace
