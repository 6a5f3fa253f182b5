#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/view/MVView.h"
#include "app/camera/QVCameraAuxiliaryView.h"
#include "app/camera/QVCameraShootButton.h"
#include "app/camera/QVCameraToolbarView.h"
#include "app/camera/QVCameraViewController.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertView.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/controls/alerts/QVAlertViewSingleButtonView.h"
#include "app/export/animated/QVAnimatedSessionPreviewViewController.h"
#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/help/drawer/QVHelpDrawerViewController.h"
#include "app/help/views/QVHelpView.h"
#include "app/help/views/QVHelpViewController.h"
#include "app/library/drawer/QVAlbumCell.h"
#include "app/library/drawer/QVDrawerHandleView.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/library/drawer/QVNavigationController.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerTopBarView.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/library/grid/QVPhotoDrawerPhotosViewController.h"
#include "app/menu/model/QVMenuFeedbackItem.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/selector/QVPageViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/tutorials/QVToolTipView.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureDevice.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/widgets/PageControl.h"
#include "tests/app/shell/DamagedShippedFilesSupport.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/InstrumentedWalks.h"
#include "tests/support/ProgramPaths.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace {
namespace QVDamagedShippedFileTapTests_ {

using qvtest::Damage;
using qvtest::damageName;
using qvtest::makeDamagedBundle;
using qvtest::namedByItsReader;
using qvtest::TapRoad;
using qvtest::tapRoads;

// Writes every log line to the standard error, where the test that started the road reads it.
class StandardErrorLog : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

// The menu screen on top (in its navigation controller or not) whose rows hold an item of the
// given class; none while there is none.
std::shared_ptr<QVMenuViewController> menuScreenWith(QVAppDelegate& delegate, const pf::Class& itemClass) {
    auto top = delegate.rootViewController()->topPresentedViewController();
    std::vector<std::shared_ptr<pf::ViewController>> candidates{top};
    if (auto navigation = std::dynamic_pointer_cast<pf::NavigationController>(top))
        candidates = navigation->viewControllers();
    for (const auto& candidate : candidates)
        if (auto menu = std::dynamic_pointer_cast<QVMenuViewController>(candidate))
            if (menu->dataSource() && menu->dataSource()->model())
                for (long section = 0; section < long(menu->tableView()->numberOfSections()); ++section)
                    for (long row = 0; row < menu->tableView()->numberOfRowsInSection(section); ++row)
                        if (auto item = menu->dataSource()->itemAtIndexPath(pf::IndexPath::make(row, section)))
                            if (item->objectClass().isSubclassOf(itemClass)) return menu;
    return nullptr;
}

// The roads that tap every item of a bar: the screen, and the bar's key path from its category.
const std::map<std::string, std::pair<std::string, std::vector<std::string>>>& itemBars() {
    static const std::map<std::string, std::pair<std::string, std::vector<std::string>>> bars = {
        {"decals", {"Decals", {"Decals"}}},
        {"doodle-brushes", {"Doodle", {"Brushes"}}},
        {"effects-brushes", {"Effects", {"Brushes"}}},
        {"frame-patterns", {"Frame", {"Tools", "Tools.pattern"}}},
        {"painting-strokes", {"Painting", {"StyleCategory", "StyleCategory.style"}}},
        {"painting-canvases", {"Painting", {"CanvasCategory", "CanvasCategory.surface"}}},
    };
    return bars;
}

// The tool tip shown in a view's tree, if one is.
std::shared_ptr<QVToolTipView> toolTipIn(const std::shared_ptr<pf::View>& view) {
    if (auto tip = std::dynamic_pointer_cast<QVToolTipView>(view)) return tip->isHidden() ? nullptr : tip;
    for (const auto& subview : view->subviews())
        if (auto tip = toolTipIn(subview)) return tip;
    return nullptr;
}

// The keys of the tool tips shown, in order, as each tip says it on the event bus.
class ToolTipsShown : public pf::Object {
    PF_CLASS(ToolTipsShown, pf::Object)
public:
    void record(const std::shared_ptr<pf::Object>& event) {
        if (auto visibility = std::dynamic_pointer_cast<QVVisibilityChangedEvent>(event))
            if (visibility->item() == QVVisibilityChangedEvent::ToolTip &&
                visibility->state() == QVVisibilityChangedEvent::Shown)
                keys.push_back(visibility->key().value_or(""));
    }
    bool has(const std::string& key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }
    std::vector<std::string> keys;
};

// The button of an alert of one button, the one that closes it; none for another kind.
std::shared_ptr<pf::Button> alertButton(const QVAlertViewController& alert) {
    auto single = alert.alertView()
                      ? std::dynamic_pointer_cast<QVAlertViewSingleButtonView>(alert.alertView()->buttonsView())
                      : nullptr;
    return single ? single->button() : nullptr;
}

// What a road's program is given beyond the bundle and its folder: for the sharers, the settings
// of a machine where every sharer's application is present (Instagram's and WhatsApp's links
// opened by the desktop, a message composer, the two social services).
std::string roadEnvironment(const std::string& road) {
    if (road == "sharers")
        return "QUARVEL_URL_SCHEMES=instagram,whatsapp QUARVEL_MESSAGE_COMPOSER=1 "
               "QUARVEL_SOCIAL_SERVICES=com.apple.social.twitter,com.apple.social.facebook ";
    return {};
}

// One road of QVDamagedShippedFileTapTest, walked in a program of its own over the damaged bundle
// that test made (QUARVEL_RESOURCES): the application is launched as a user starts it and the tap
// that reads the damaged file is taken where a finger takes it. Whatever the program says goes to
// the standard error, and so does every alert's message.
class QVDamagedShippedFileRoad : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVAppDelegate::registerClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    static bool waitFor(const std::function<bool()>& condition, double seconds = 60) {
        return pf::RunLoop::main()->runUntil(condition, seconds);
    }
    // Says the alert on top, if one is up, and takes it down by its button.
    void sayAndCloseAlert(pf::TouchSynthesizer& touches) {
        auto root = delegate->rootViewController();
        std::shared_ptr<QVAlertViewController> alert;
        if (!waitFor(
                [&] {
                    alert = std::dynamic_pointer_cast<QVAlertViewController>(root->topPresentedViewController());
                    return alert && !alert->isBeingPresented() && qvtest::screenStill();
                },
                5))
            return;
        std::fprintf(stderr, "alert: %s\n", alert->model()->message().c_str());
        alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
        (void)touches;
    }

    // One swipe along the share screen's strip of sharers, a third of its length against the
    // direction it reads in, and the strip at rest again.
    void swipeAlongTheSharers(pf::TouchSynthesizer& touches, QVExportViewController& share) {
        auto& selector = *share.sharersSelectorView();
        auto& strip = *selector.collectionView();
        const pf::Rect r = strip.convertRectToView(strip.bounds(), nullptr);
        const bool vertical = selector.scrollsVertically();
        const double reach = (vertical ? r.size.height : r.size.width) * 0.3;
        const pf::Point from{r.midX() + (vertical ? 0 : reach), r.midY() + (vertical ? reach : 0)};
        touches.touchDown(1, from);
        touches.endInputFrame();
        qvtest::runFor(1.0 / 30);
        for (int step = 1; step <= 10; ++step) {
            const double moved = -2 * reach * step / 10;
            touches.touchMove(1, {from.x + (vertical ? 0 : moved), from.y + (vertical ? moved : 0)});
            touches.endInputFrame();
            qvtest::runFor(1.0 / 30);
        }
        touches.touchUp(1);
        touches.endInputFrame();
        ASSERT_TRUE(waitFor([&] { return !strip.isDragging() && !strip.isDecelerating() && qvtest::screenStill(); }))
            << "the strip of sharers comes to rest";
    }

    // The share screen opened by the top bar's share button.
    std::shared_ptr<QVExportViewController> openShareScreen(pf::TouchSynthesizer& touches) {
        qvtest::tapView(touches, *main()->topBarView()->buttons().at(QVMainTopBarButtonShare), std::nullopt, 0);
        std::shared_ptr<QVExportViewController> share;
        EXPECT_TRUE(waitFor([&] {
            share = main()->exportViewController();
            return share && share->sharingVisible() && qvtest::screenStill();
        })) << "the share button opens the share screen";
        return share && share->sharingVisible() ? share : nullptr;
    }

    // The share screen with every sharer of this machine offered (the runner gives the program the
    // settings that offer them): the strip swiped along to its end, each sharer's cell, with its
    // icon, drawn as it comes into sight. Every sharer offered comes into sight.
    void walkEverySharer(pf::TouchSynthesizer& touches) {
        auto share = openShareScreen(touches);
        ASSERT_TRUE(share);
        auto& selector = *share->sharersSelectorView();
        auto& strip = *selector.collectionView();
        std::set<std::string> offered, seen;
        for (const auto& model : share->sharerViewModels()->models())
            if (model->sharerClass() && share->dataSource()->indexPathForSharerClass(model->sharerClass()))
                offered.insert(model->sharerClass()->name());
        for (const char* sharer : {"Instagram", "Whatsapp", "Message", "Twitter", "Facebook"})
            EXPECT_TRUE(offered.count(sharer)) << sharer << " is offered with its application present";
        const auto atEnd = [&] {
            const bool vertical = selector.scrollsVertically();
            const pf::Point at = strip.contentOffset(), end = strip.maximumContentOffset();
            return vertical ? at.y >= end.y - 0.5 : at.x >= end.x - 0.5;
        };
        for (int swipe = 0;; ++swipe) {
            for (const auto& cell : strip.visibleCells())
                if (auto sharerCell = std::dynamic_pointer_cast<QVSharerCell>(cell))
                    if (strip.bounds().intersects(sharerCell->convertRectToView(sharerCell->bounds(), &strip)))
                        seen.insert(sharerCell->sharerName());
            if (atEnd()) break;
            ASSERT_LT(swipe, 12) << "the strip of sharers does not reach its end";
            swipeAlongTheSharers(touches, *share);
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(seen.size(), offered.size()) << "every sharer offered comes into sight";
    }

    // Clarity's help, opened by a tap on the screen's title, its boxes dragged up by a finger
    // until the last one is in place under it: each box's picture, slideshow or clip is read as
    // it comes into sight. A clip that plays keeps the screen from coming to rest, so the boxes
    // are waited for under the finger, never for a screen at rest; the alert that tells of the
    // pictures that could not be shown is said and closed by its button. Then the drawer is
    // closed by a tap on its handle.
    void walkTheHelpPages(pf::TouchSynthesizer& touches) {
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, "Clarity", 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen && screen->helpDrawerBehavior());
        auto behavior = screen->helpDrawerBehavior();
        const auto& title = *screen->topBar()->helpButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(title, std::nullopt, 60));
        qvtest::tapView(touches, title, std::nullopt, 0);
        auto drawer = behavior->helpDrawerViewController();
        ASSERT_TRUE(waitFor([&] { return behavior->isHelpVisible() && !behavior->isAnimating(); }))
            << "the title's tap opens the help";
        ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*drawer->helpDrawerView()->handleView(), std::nullopt, 60))
            << "the help drawer slides open";
        auto content = drawer->helpViewController();
        ASSERT_TRUE(content && content->helpView());
        auto& boxes = *content->helpView()->collectionView();
        const long sections = boxes.numberOfSections();
        ASSERT_GT(sections, 1) << "the help has pages beyond its first";
        const pf::IndexPath last{sections - 1, boxes.numberOfItemsInSection(sections - 1) - 1};
        const auto lastBoxInSight = [&] {
            auto cell = boxes.cellForItemAtIndexPath(last);
            return cell && boxes.bounds().contains(cell->convertRectToView(cell->bounds(), &boxes)) ? cell : nullptr;
        };
        // The alert comes when a box's media fail, which may be while the finger waits or drags:
        // it is closed before the next drag, and a drag it came over need not have moved the
        // boxes.
        for (int drag = 0; !lastBoxInSight(); ++drag) {
            ASSERT_LT(drag, 40) << "the help stops scrolling before its last box";
            closeAlertIfUp(touches);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(waitUntilInPlaceUnderTheFingerOrAlert(boxes)) << "the help's boxes are under the finger";
            if (alertIsUp()) continue;
            const pf::Rect r = boxes.convertRectToView(boxes.bounds(), nullptr);
            const double before = boxes.contentOffset().y;
            qvtest::dragFinger(touches,
                               {{r.midX(), r.minY() + r.height() * 0.8}, {r.midX(), r.minY() + r.height() * 0.2}});
            ASSERT_TRUE(waitFor([&] { return !boxes.isDragging() && !boxes.isDecelerating(); }))
                << "the help's boxes come to rest";
            if (!alertIsUp()) {
                ASSERT_GT(boxes.contentOffset().y, before) << "a drag up moves the help's boxes";
            }
        }
        // The boxes whose media failed have had the help say so, once.
        ASSERT_TRUE(alertsClosed > 0 || waitFor([&] { return alertIsUp(); }))
            << "the help does not say that its media could not be shown";
        closeAlertIfUp(touches);
        if (HasFatalFailure()) return;
        auto lastBox = lastBoxInSight();
        ASSERT_TRUE(lastBox && qvtest::waitUntilInPlaceUnderTheFinger(*lastBox, std::nullopt, 60))
            << "the help's last box is in place under the finger";
        const auto& handle = *drawer->helpDrawerView()->handleView();
        ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(handle, std::nullopt, 60));
        qvtest::tapView(touches, handle, std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return !behavior->isHelpVisible() && !behavior->isAnimating(); }))
            << "a tap on the handle closes the help";
    }

    // As qvtest::waitUntilInPlaceUnderTheFinger, for the whole of a view, but also done when an
    // alert comes over it.
    bool waitUntilInPlaceUnderTheFingerOrAlert(const pf::View& view) {
        using Clock = std::chrono::steady_clock;
        std::optional<pf::Rect> last;
        Clock::time_point since;
        return waitFor([&] {
            if (alertIsUp()) return true;
            auto window = view.window();
            auto hit = window ? window->hitTest(qvtest::windowCentreOf(view), nullptr) : nullptr;
            if (!hit || !(hit.get() == &view || hit->isDescendantOfView(&view))) return last = std::nullopt, false;
            const pf::Rect now = view.convertRectToView(view.bounds(), nullptr);
            if (!last || !(*last == now)) last = now, since = Clock::now();
            return Clock::now() - since >= std::chrono::milliseconds(100);
        });
    }

    bool alertIsUp() const {
        return std::dynamic_pointer_cast<QVAlertViewController>(
                   delegate->rootViewController()->topPresentedViewController()) != nullptr;
    }

    // Says the alert on top, if one is up, and closes it by a finger on its button,
    // waiting for the button in place under the finger rather than for the screen at rest.
    void closeAlertIfUp(pf::TouchSynthesizer& touches) {
        auto root = delegate->rootViewController();
        auto alert = std::dynamic_pointer_cast<QVAlertViewController>(root->topPresentedViewController());
        if (!alert) return;
        ASSERT_TRUE(waitFor([&] { return !alert->isBeingPresented(); }));
        std::fprintf(stderr, "alert: %s\n", alert->model()->message().c_str());
        auto button = alertButton(*alert);
        ASSERT_TRUE(button) << "the alert has its button";
        ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*button, std::nullopt, 60));
        qvtest::tapView(touches, *button, std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return root->topPresentedViewController() != alert; }))
            << "its button closes the alert";
        ++alertsClosed;
    }
    int alertsClosed = 0;

    void walkTheLaterToolTips(pf::TouchSynthesizer& touches);
};

// The tips of a user's later steps on a fresh store, each coming where a user meets it. The idle
// main screen's first tip is let come and dismissed by its button. Two feature screens (Adjust,
// then Target) are opened from the features pane and accepted unchanged: the main screen shows for
// the third time and brings the features tip, which goes by itself. The third feature screen,
// Clarity, brings the help tip, dismissed by its button; Clarity's value chosen and dragged across
// the photo past half its range brings the compare tip.
void QVDamagedShippedFileRoad::walkTheLaterToolTips(pf::TouchSynthesizer& touches) {
    auto shown = std::make_shared<ToolTipsShown>();
    QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), shown, "record:",
                                         &ToolTipsShown::record);
    const auto tipOf = [](const std::shared_ptr<QVToolTipsBehavior>& behavior) {
        return behavior ? behavior->tipView() : nullptr;
    };
    const auto dismiss = [&](const std::shared_ptr<QVToolTipsBehavior>& behavior, const char* which) {
        auto tip = tipOf(behavior);
        ASSERT_TRUE(tip);
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*tip->dismissButton(), std::nullopt, 60))
            << "the " << which << " tip's dismiss button is in place";
        qvtest::tapView(touches, *tip->dismissButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return !tipOf(behavior) && qvtest::screenStill(); }))
            << "the dismiss button takes the " << which << " tip away";
    };
    const auto openFromThePane = [&](long row) -> std::shared_ptr<QVFeatureViewController> {
        return qvtest::openFeatureRow<QVFeatureViewController>(*delegate, touches, 1, row, 60);
    };
    ASSERT_TRUE(waitFor([&] { return tipOf(main()->toolTipsBehavior()) != nullptr; }))
        << "the idle main screen shows its first tip";
    dismiss(main()->toolTipsBehavior(), "main screen's first");
    if (HasFatalFailure()) return;
    // The features pane's Adjust and Target, each accepted as it opened.
    for (const long row : {0L, 2L}) {
        auto screen = openFromThePane(row);
        ASSERT_TRUE(screen) << "row " << row << " of the features pane opens its screen";
        ASSERT_FALSE(tipOf(screen->toolTipsBehavior())) << "no tip at the first two feature screens";
        const auto& accept = *screen->topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(accept, std::nullopt, 60));
        qvtest::tapView(touches, accept, std::nullopt, 0);
        screen.reset();
        ASSERT_TRUE(waitFor([&] {
            return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController() &&
                   qvtest::screenStill();
        })) << "the unchanged screen's accept button brings the main screen back";
    }
    ASSERT_TRUE(waitFor([&] {
        auto tip = tipOf(main()->toolTipsBehavior());
        return shown->has("Main.Features") && tip && tip->alpha() >= 1 && qvtest::screenStill();
    })) << "the main screen's third showing brings the features tip, and it stays; shown: "
        << ::testing::PrintToString(shown->keys);
    ASSERT_TRUE(waitFor([&] { return !tipOf(main()->toolTipsBehavior()) && qvtest::screenStill(); }))
        << "the features tip goes by itself";
    auto clarity = openFromThePane(1);
    ASSERT_TRUE(clarity) << "the features pane's Clarity opens its screen";
    ASSERT_TRUE(waitFor([&] { return shown->has("Feature.Help") && tipOf(clarity->toolTipsBehavior()); }))
        << "the third feature screen brings the help tip; shown: " << ::testing::PrintToString(shown->keys);
    dismiss(clarity->toolTipsBehavior(), "help");
    if (HasFatalFailure()) return;
    qvtest::chooseToolbarItems(*clarity, touches, {"Adjust", "Adjust.Clarity"}, 60);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return clarity->itemAffectedByValueAdjust() != nullptr && qvtest::screenStill(); }))
        << "the chosen value is what a drag on the photo adjusts";
    auto& canvas = *clarity->mvView();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(canvas, std::nullopt, 60));
    const pf::Rect r = canvas.convertRectToView(canvas.bounds(), nullptr);
    qvtest::dragFinger(touches, {{r.minX() + r.width() * 0.1, r.midY()}, {r.minX() + r.width() * 0.9, r.midY()}},
                       qvtest::FingerPace{.steps = 20});
    ASSERT_TRUE(waitFor([&] { return shown->has("Clarity.Compare") && tipOf(clarity->toolTipsBehavior()); }))
        << "the value dragged past half its range brings the compare tip; shown: "
        << ::testing::PrintToString(shown->keys);
    ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
}

TEST_F(QVDamagedShippedFileRoad, Walk) {
    const char* named = std::getenv("QV_DAMAGED_FILE_ROAD");
    if (!named) GTEST_SKIP() << "a road of QVDamagedShippedFileTapTest, walked in a program of its own";
    const std::string road = named;
    MVLogger::sharedLogger().registerTarget(std::make_shared<StandardErrorLog>());
    // The intro shows at a store's first start only when it is not switched off for the roads.
    const bool introRoad = road == "intro" || road == "intro-tablet";
    QVRootViewController::setIntroAtFirstStartEnabled(introRoad);
    if (road == "intro-tablet") {
        // A tablet: its first-start intro stands over the splash picture.
        pf::DeviceProfile tablet;
        tablet.idiom = pf::UserInterfaceIdiom::Pad;
        tablet.screenSize = pf::Size{768, 1024};
        tablet.scale = tablet.nativeScale = 2;
        tablet.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
        tablet.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(tablet);
    }
    if (road == "camera") {
        // A camera the application may use, and a photo library for what it shoots.
        pf::CaptureBackEnd::useSyntheticCamera();
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        pf::PhotoLibrary::setSharedPhotoLibrary(
            *pf::PhotoLibrary::libraryWithRootDirectory(home.path() / "Photo Library"));
    }
    showsToolTips = road == "tool-tip" || road == "later-tool-tips";
    launch();
    pf::TouchSynthesizer touches(delegate->window());
    if (introRoad) {
        // The first-start intro: its pages turned by drags across the window, each page's clip
        // opened as it comes, then the finish button, and the main screen's hint after it.
        ASSERT_TRUE(QVHeadlessRun::waitForIntro(*delegate, 60).ok());
        auto root = delegate->rootViewController();
        auto intro = std::dynamic_pointer_cast<QVIntroViewController>(root->activeViewController());
        ASSERT_TRUE(intro);
        const std::size_t pages = static_cast<std::size_t>(intro->pageControl()->numberOfPages());
        for (std::size_t page = 1; page < pages; ++page) {
            const pf::Rect r = intro->view()->convertRectToView(intro->view()->bounds(), nullptr);
            const double y = r.minY() + r.height() * 0.45;
            touches.touchDown(1, {r.minX() + r.width() * 0.85, y});
            touches.endInputFrame();
            for (int step = 1; step <= 16; ++step) {
                qvtest::runFor(1.0 / 60);
                touches.touchMove(1, {r.minX() + r.width() * (0.85 - 0.7 * step / 16), y});
                touches.endInputFrame();
            }
            touches.touchUp(1);
            touches.endInputFrame();
            ASSERT_TRUE(waitFor([&] {
                return intro->pageViewController()->pageIndex() == page && qvtest::screenStill();
            })) << "a drag across the window brings page "
                << page;
        }
        ASSERT_TRUE(intro->finishButton());
        ASSERT_TRUE(waitFor([&] { return intro->finishButton()->alpha() > 0.99 && qvtest::screenStill(); }));
        qvtest::tapView(touches, *intro->finishButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] {
            return std::dynamic_pointer_cast<QVMainIntroOverlayViewController>(root->topPresentedViewController()) &&
                   !pf::Application::shared().isIgnoringInteractionEvents() && qvtest::screenStill();
        })) << "the finish button brings the main screen with its hint";
        touches.tap({180, 400});
        ASSERT_TRUE(waitFor([&] { return root->topPresentedViewController() == main() && qvtest::screenStill(); }))
            << "a tap takes the hint away";
    } else {
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 60).ok());
    }
    if (road == "animate" || road == "photo-drawer") {
        // One edit first, as a session to animate or an unsaved session has: the brightness
        // raised by a drag across the canvas in Adjust, and accepted.
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, "Adjust", 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen);
        qvtest::chooseToolbarItems(*screen, touches, {"Light", "Light.Brightness"}, 60);
        auto& canvas = *screen->mvView();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(canvas, std::nullopt, 60));
        const pf::Point middle = qvtest::windowCentreOf(canvas);
        qvtest::dragFinger(touches, {{middle.x - 60, middle.y}, {middle.x + 60, middle.y}});
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen->topBar()->acceptButton(), std::nullopt, 60));
        qvtest::tapView(touches, *screen->topBar()->acceptButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] {
            return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController() &&
                   qvtest::screenStill();
        })) << "the accepted edit brings the main screen back";
    }
    if (road == "print" || road == "animate") {
        // The share strip's sharer, brought into sight by swipes along the strip, then tapped.
        auto share = openShareScreen(touches);
        ASSERT_TRUE(share);
        const std::string sharer = road == "print" ? "Print" : "Animate Session";
        auto& strip = *share->sharersSelectorView()->collectionView();
        std::shared_ptr<pf::CollectionViewCell> cell;
        for (int swipe = 0; swipe < 10 && !cell; ++swipe) {
            std::shared_ptr<pf::CollectionViewCell> found;
            for (const auto& model : share->sharerViewModels()->models())
                if (model->sharerClass() && model->sharerClass()->name() == sharer)
                    if (auto path = share->dataSource()->indexPathForSharerClass(model->sharerClass()))
                        found = share->sharersSelectorView()->cellForItemAtIndexPath(*path);
            if (found && strip.bounds().contains(found->convertRectToView(found->bounds(), &strip))) {
                cell = found;
                break;
            }
            swipeAlongTheSharers(touches, *share);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(cell) << "the share strip shows " << sharer;
        if (auto sharerCell = std::dynamic_pointer_cast<QVSharerCell>(cell)) {
            EXPECT_TRUE(sharerCell->isEnabled()) << sharer << " is offered";
        }
        qvtest::tapView(touches, *cell, std::nullopt, 0);
        if (road == "animate") {
            // The preview comes, and the video is made (each step's frame drawn with its badge).
            std::shared_ptr<QVAnimatedSessionPreviewViewController> preview;
            ASSERT_TRUE(waitFor([&] {
                auto presented = share->presentedViewController()
                                     ? share->presentedViewController()
                                     : delegate->rootViewController()->presentedViewController();
                preview = std::dynamic_pointer_cast<QVAnimatedSessionPreviewViewController>(presented);
                return preview != nullptr;
            })) << "the preview screen comes up";
            ASSERT_TRUE(waitFor([&] { return preview->status() != QVAnimatedSessionPreviewStatusProcessing; }, 240))
                << "the video is made";
        }
        // What the sharer brings (its screen, a preview, an alert) comes and rests.
        qvtest::runFor(1);
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road == "camera") {
        // The camera from the top bar's camera button, its flash button tapped through its three
        // modes (each mode's icon read as it comes), then the drawer pulled down by its handle.
        const auto& button = *main()->topBarView()->buttons().at(QVMainTopBarButtonCamera);
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(button, std::nullopt, 60));
        qvtest::tapView(touches, button, std::nullopt, 0);
        const auto drawer = [&] { return main()->photoDrawerBehavior()->photoDrawerViewController(); };
        std::shared_ptr<QVCameraViewController> camera;
        ASSERT_TRUE(waitFor([&] {
            camera = drawer() ? drawer()->cameraViewController() : nullptr;
            return camera && camera->isViewLoaded() && camera->sessionRunningAndCameraAuthorized() &&
                   camera->shootButton()->isEnabled();
        })) << "the camera button opens the camera, ready to shoot";
        auto aux = camera->cameraToolbarView()->auxiliaryView();
        for (int tap = 0; tap < 3; ++tap) {
            const std::int64_t before = aux->cameraFlashMode();
            // The preview draws every frame: the finger goes down once the button is in place.
            ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*aux->flashButton(), std::nullopt, 60));
            qvtest::tapView(touches, *aux->flashButton(), std::nullopt, 0);
            ASSERT_TRUE(waitFor([&] { return aux->cameraFlashMode() != before; })) << "the flash button turns its mode";
        }
        camera.reset();
        aux.reset();
        auto handle = drawer()->handleView();
        ASSERT_TRUE(handle);
        const pf::Point onHandle = qvtest::windowCentreOf(*handle);
        qvtest::dragFinger(touches, {onHandle, {onHandle.x, onHandle.y + 400}});
        ASSERT_TRUE(waitFor([&] {
            return drawer()->drawerView()->state() == QVDrawerViewStateClosed && qvtest::screenStill();
        })) << "a pull-down from the handle closes the camera's drawer";
    } else if (road == "photo-drawer") {
        // The drawer opened by the camera button and turned to its photos; back to the album
        // list, into the application's own albums (an empty one among them: no session saved),
        // into the unsaved sessions, and their selection begun, which shows the save and delete
        // buttons.
        const auto& button = *main()->topBarView()->buttons().at(QVMainTopBarButtonCamera);
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(button, std::nullopt, 60));
        qvtest::tapView(touches, button, std::nullopt, 0);
        const auto drawer = [&] { return main()->photoDrawerBehavior()->photoDrawerViewController(); };
        ASSERT_TRUE(waitFor([&] { return drawer() && drawer()->drawerView()->isOpen(); })) << "the drawer opens";
        const auto& photos = *drawer()->topBarView()->photosButton();
        ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(photos, std::nullopt, 60));
        qvtest::tapView(touches, photos, std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] {
            return drawer()->currentSection() == QVPhotoDrawerSectionPhotos && qvtest::screenStill();
        })) << "the photos button turns the drawer to its photos";
        auto navigation = drawer()->photosNavigationController();
        while (navigation->viewControllers().size() > 1) {
            const std::size_t levels = navigation->viewControllers().size();
            auto level = std::dynamic_pointer_cast<QVPhotoDrawerPhotosViewController>(navigation->topViewController());
            ASSERT_TRUE(level && level->backButton()) << "a level above the album list has its back button";
            ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*level->backButton()->customView(), std::nullopt, 60));
            qvtest::tapView(touches, *level->backButton()->customView(), std::nullopt, 0);
            ASSERT_TRUE(waitFor([&] { return navigation->viewControllers().size() < levels && qvtest::screenStill(); }))
                << "the back button goes up a level";
        }
        const auto albumCell = [&](const std::string& title) -> std::shared_ptr<QVAlbumCell> {
            auto level = std::dynamic_pointer_cast<QVPhotosViewController>(navigation->topViewController());
            if (!level) return nullptr;
            for (const auto& cell : level->selectorView()->collectionView()->visibleCells())
                if (auto album = std::dynamic_pointer_cast<QVAlbumCell>(cell))
                    if (album->titleLabel()->text() == title) return album;
            return nullptr;
        };
        const auto tapAlbum = [&](const std::string& title) {
            std::shared_ptr<QVAlbumCell> cell;
            ASSERT_TRUE(waitFor([&] { return (cell = albumCell(title)) != nullptr && qvtest::screenStill(); }))
                << "the album " << title << " is in sight";
            const std::size_t levels = navigation->viewControllers().size();
            qvtest::tapView(touches, *cell, std::nullopt, 0);
            ASSERT_TRUE(waitFor([&] { return navigation->viewControllers().size() > levels && qvtest::screenStill(); }))
                << "the album " << title << " opens";
        };
        auto injector = pf::Injector::defaultInjector();
        const std::string unsaved = injector->get<QVUnsavedProjects>()->name();
        const std::string saved = injector->get<QVSavedProjects>()->name();
        if (!albumCell(unsaved)) tapAlbum("Quarvel");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitFor([&] { return albumCell(saved) != nullptr; })) << "the empty saved sessions show";
        tapAlbum(unsaved);
        if (HasFatalFailure()) return;
        auto level = std::dynamic_pointer_cast<QVPhotoDrawerPhotosViewController>(navigation->topViewController());
        ASSERT_TRUE(level && level->isUnsavedProjectsAlbum());
        ASSERT_TRUE(level->selectButton()) << "the unsaved sessions offer their selection";
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*level->selectButton()->customView(), std::nullopt, 60));
        qvtest::tapView(touches, *level->selectButton()->customView(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] {
            return level->saveButton() && level->deleteButton() && qvtest::takesTheFinger(*level->saveButton()) &&
                   qvtest::screenStill();
        })) << "the selection shows the save and delete buttons";
    } else if (road == "analog-presets" || road == "bw-presets") {
        // The presets shown and each tapped, the bar dragged along to it: each preset's thumbnail
        // is drawn as it comes into sight, with its light leak or frame in their presets' sizes.
        // Then a value changed and the presets shown again: the cell that makes one's own preset
        // of the changed values comes, with its add icon, and is tapped, which makes the preset
        // and draws its thumbnail. The brightness is dragged across the canvas, in Black and White
        // after the film frame, which no shipped preset has, is chosen.
        const bool analog = road == "analog-presets";
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, analog ? "Analog" : "BW", 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen);
        auto presets = std::dynamic_pointer_cast<QVFeaturePresetsCategory>(screen->model()->itemForKeyPath("Presets"));
        ASSERT_TRUE(presets);
        qvtest::chooseToolbarItems(*screen, touches, {"Presets"}, 60);
        std::vector<QVFeatureItemPtr> shipped;
        presets->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
            if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item)) shipped.push_back(preset);
        });
        ASSERT_GE(shipped.size(), 4u) << "the shipped presets are in the bar";
        for (const auto& item : shipped) {
            qvtest::tapToolbarItem(*screen, touches, item, item->keyPath(), 60);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        if (!analog) {
            qvtest::chooseToolbarItems(*screen, touches, {"Frame", "Frame.Border"}, 60);
            qvtest::tapToolbarItem(*screen, touches, "Frame.Border.Film", 60);
            if (HasFatalFailure()) return;
        }
        qvtest::chooseToolbarItems(*screen, touches, {"Tone", "Tone.Brightness"}, 60);
        auto& canvas = *screen->mvView();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(canvas, std::nullopt, 60));
        const pf::Point middle = qvtest::windowCentreOf(canvas);
        qvtest::dragFinger(touches, {{middle.x - 60, middle.y}, {middle.x + 60, middle.y}});
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        qvtest::chooseToolbarItems(*screen, touches, {"Presets"}, 60);
        const auto base = presets->baseItemForUserPresets();
        ASSERT_TRUE(base) << "the changed values offer a preset of one's own";
        qvtest::tapToolbarItem(*screen, touches, base, "the new preset's cell", 60);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road == "tool-tip") {
        // The main screen left alone: after its idle seconds the product menu's tip comes, with
        // its icon.
        std::shared_ptr<QVToolTipView> tip;
        ASSERT_TRUE(waitFor([&] { return (tip = toolTipIn(delegate->window())) != nullptr; }))
            << "the idle main screen shows its tip";
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
    } else if (road == "later-tool-tips") {
        walkTheLaterToolTips(touches);
        if (HasFatalFailure()) return;
    } else if (road == "feedback") {
        // The settings screen's feedback row, tapped: it reads the support address.
        ASSERT_TRUE(QVHeadlessRun::openMenu(*delegate, "QVMenuSettings", 60).ok());
        std::shared_ptr<QVMenuViewController> menu;
        ASSERT_TRUE(
            waitFor([&] { return (menu = menuScreenWith(*delegate, QVMenuFeedbackItem::staticClass())) != nullptr; }));
        auto table = menu->tableView();
        std::optional<pf::IndexPath> feedback;
        for (long section = 0; section < long(table->numberOfSections()) && !feedback; ++section)
            for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
                const auto path = pf::IndexPath::make(row, section);
                if (auto item = menu->dataSource()->itemAtIndexPath(path);
                    item && item->objectClass().isSubclassOf(QVMenuFeedbackItem::staticClass()))
                    feedback = path;
            }
        ASSERT_TRUE(feedback);
        table->scrollToRow(*feedback, pf::TableViewScrollPosition::Middle, false);
        table->layoutIfNeeded();
        auto cell = table->cellForRowAtIndexPath(*feedback);
        ASSERT_TRUE(cell) << "the feedback row is on screen";
        qvtest::tapView(touches, *cell, std::nullopt, 0);
        qvtest::runFor(1);
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road == "adjust-brush" || road == "doodle-brush" || road == "effects-brush") {
        // The brush chosen in its screen's toolbar: the overlay of its controls is read then.
        const std::string feature = road == "adjust-brush" ? "Adjust" : road == "doodle-brush" ? "Doodle" : "Effects";
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, feature, 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen);
        const std::vector<std::string> items = road == "adjust-brush" ? std::vector<std::string>{"Mask", "Mask.Brush"}
                                               : road == "doodle-brush"
                                                   ? std::vector<std::string>{"Brushes", "Brushes.Marker"}
                                                   : std::vector<std::string>{"Brushes", "Brushes.Darken"};
        qvtest::chooseToolbarItems(*screen, touches, items, 60);
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (const auto bars = itemBars().find(road); bars != itemBars().end()) {
        // Every item of a bar tapped in turn, the bar dragged along to each: its picture is drawn
        // as it comes into sight and what it needs read when the tap chooses it (a decal's
        // drawing, a brush's tips, a pattern's pictures, a painting's strokes or canvas).
        const std::string& feature = bars->second.first;
        const std::vector<std::string>& path = bars->second.second;
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, feature, 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen);
        qvtest::chooseToolbarItems(*screen, touches, path, 60);
        auto bar = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath(path.back()));
        ASSERT_TRUE(bar);
        for (const auto& item : bar->items()) {
            qvtest::tapToolbarItem(*screen, touches, item, item->keyPath(), 60);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road == "sharers") {
        walkEverySharer(touches);
        if (HasFatalFailure()) return;
    } else if (road == "help-pages") {
        walkTheHelpPages(touches);
        if (HasFatalFailure()) return;
    } else if (!introRoad) {
        FAIL() << "no road " << road;
    }
    // The program goes on: its screens come to rest and draw.
    EXPECT_TRUE(waitFor([] { return qvtest::screenStill(); })) << "the application goes on";
    pf::RenderServer::shared().renderFrame();
    std::fprintf(stderr, "road walked: %s\n", road.c_str());
}

// The shipped files read only on a tap inside a screen, each damaged in each of the three ways,
// the road to that tap walked in a program of its own (the test program again, running the road
// above), so that a cache or a remembered refusal of one damage never hides the next, and so that
// a program that stops is seen stopping: the road ends, nothing says "assertion", and the file's
// reader names it.
TEST(QVDamagedShippedFileTapTest, AFileReadOnATapIsSaidWhenTheTapReadsItAndTheProgramRunsOn) {
    const std::filesystem::path resources = qvtest::sourceDir() / "resources";
    const std::vector<TapRoad> roads = tapRoads(resources);
    struct Run {
        std::string road;
        std::vector<std::string> files;
        Damage damage;
        std::string output;
        int status = 0;
    };
    std::vector<Run> runs;
    std::size_t place = 0;
    for (const auto& road : roads) {
        for (const Damage damage : {Damage::Cut, Damage::Emptied, Damage::Removed}) {
            // Under the sanitizers each road once, the damages in turn.
            if (!qvtest::walksEveryInput() && static_cast<std::size_t>(damage) != place % 3) continue;
            runs.push_back(Run{road.road, road.files, damage, {}, 0});
        }
        ++place;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    qvtest::TemporaryDirectory home{"quarvel-damaged-tap"};
    const auto runOne = [&](Run& run, std::size_t index) {
        const std::filesystem::path folder = home.path() / ("run-" + std::to_string(index));
        makeDamagedBundle(resources, folder / "resources", run.files, run.damage);
        const std::string command = "QV_DAMAGED_FILE_ROAD='" + run.road + "' " + roadEnvironment(run.road) +
                                    "QUARVEL_RESOURCES='" + (folder / "resources").string() + "' QUARVEL_ROOT='" +
                                    (folder / "root").string() + "' timeout -s KILL 300 '" + self +
                                    "' --gtest_filter=QVDamagedShippedFileRoad.Walk 2>&1";
        run.status = qvtest::runCapturing(command, run.output);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    qvtest::walkThreeAtATime(runs.size(), [&](std::size_t k) { runOne(runs[k], k); });
    for (const auto& run : runs) {
        SCOPED_TRACE(run.road + " " + damageName(run.damage));
        ASSERT_NE(run.status, -1);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "the road did not end well\n"
                                                                           << run.output;
        EXPECT_NE(run.output.find("road walked: " + run.road), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ssertion"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("internal error"), std::string::npos) << run.output;
        for (const auto& file : run.files)
            EXPECT_TRUE(namedByItsReader(run.output, file, run.damage))
                << "the damaged " << file << " is not named by its reader\n"
                << run.output;
    }
}

}  // namespace QVDamagedShippedFileTapTests_
}  // namespace
