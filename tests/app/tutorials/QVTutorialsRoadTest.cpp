/*
 * Walks the launched application through one long tutorials scenario, with the catalog and its
 * pictures served from a temporary folder over loopback HTTP. The fixture lays out the served
 * files, passes the server's address in an environment variable and finds screens by their place
 * in the chain of presented controllers. Input goes in as synthetic touches or direct calls, and
 * the test then runs the main run loop until the screen or the provider shows the effect. The
 * numbered steps build on one another: the seen keys, the swiped slide and tutorial mode carry
 * over, so neither the steps nor their catalogs can be reordered alone. The last step destroys the
 * server, so nothing that needs a fetch can follow it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/toolbars/bars/QVActivityIndicatorViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/toolbars/bars/QVBadgeView.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/tutorials/catalog/QVRemoteTutorialsProvider.h"
#include "app/tutorials/menu/QVMenuTutorialsItem.h"
#include "app/tutorials/screens/QVTutorialDeepLinkHandler.h"
#include "app/tutorials/screens/QVTutorialViewController.h"
#include "app/tutorials/screens/QVTutorialsCatalogViewController.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/foundation/NotificationEntryPoint.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/views/Application.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RoadTestSupport.h"

namespace {
namespace QVTutorialsRoadTest_ {

// Upper bound in seconds for a single wait. A wait ends as soon as its condition holds, so a large
// value costs time only when something fails.
constexpr double kTimeout = 30;
constexpr long kImageSection = 1;  // the features pane's Adjust, Clarity, Target
constexpr long kClarityRow = 1;

// A catalog of the given keys, each with three slides of the two served pictures.
std::string catalogText(const std::vector<std::string>& keys) {
    // One entry per key, in the order given; the test relies on that order when it taps the first
    // box and expects "a".
    nlohmann::json tutorials = nlohmann::json::array();
    const char* names[] = {"easy", "medium", "advanced"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        nlohmann::json slides = nlohmann::json::array();
        // The pictures alternate a, b, a over slides 0, 1, 2, so neighbouring slides never show
        // the same one and a turned page is visible in the screenshot.
        for (int s = 0; s < 3; ++s)
            slides.push_back({{"key", "s" + std::to_string(s)},
                              {"title", "Slide " + std::to_string(s)},
                              {"text", "About " + keys[i]},
                              {"images", {{{"image", s % 2 ? "pics/b.jpg" : "pics/a.jpg"}, {"label", "x"}}}}});
        // The difficulty wraps round after three: keys a to e get easy, medium, advanced, easy,
        // medium.
        tutorials.push_back({{"key", keys[i]},
                             {"title", "Tutorial " + keys[i]},
                             {"difficulty", names[i % 3]},
                             {"thumbnail", "pics/a.jpg"},
                             {"slides", slides}});
    }
    return nlohmann::json{{"tutorials", tutorials}}.dump(2);
}

}  // namespace QVTutorialsRoadTest_
}  // namespace

using namespace QVTutorialsRoadTest_;

// The road a user walks with the tutorials in the launched application, over a loopback server.
class QVTutorialsRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        // The folders come first because copy_file does not create them. The two names have to
        // match the relative "pics/..." paths in catalogText, which sit beside the catalog under
        // the same version folder.
        std::filesystem::create_directories(served.path() / "v1.2.8" / "pics");
        std::filesystem::copy_file(qvtest::fixturePath("photos/fruits.jpg"), served.path() / "v1.2.8/pics/a.jpg");
        std::filesystem::copy_file(qvtest::fixturePath("photos/building.jpg"), served.path() / "v1.2.8/pics/b.jpg");
        // The server has to exist before the variable is set, since the address comes from it. The
        // test body calls launch() only after SetUp, so the application starts with the address in
        // place.
        server = std::make_unique<qvtest::LoopbackHttpServer>(served.path());
        ::setenv(QVRemoteTutorialsProvider::ServerURLEnvironmentVariable, server->url("/v1.2.8/").c_str(), 1);
    }
    void TearDown() override {
        // Step 9 leaves no server, hence the null check. A failed ASSERT between suspend() and
        // resume() leaves the test at once, so the server is resumed here before the application
        // is torn down.
        if (server) server->resume();
        qvtest::ApplicationRoadTest::TearDown();
        ::unsetenv(QVRemoteTutorialsProvider::ServerURLEnvironmentVariable);
    }
    // Writes the catalog with a modification time of its own, so that a revalidation sees it change.
    void serveCatalog(const std::vector<std::string>& keys) {
        const auto path = served.path() / "v1.2.8" / "tutorials-en.json";
        // The stream is a temporary, closed at the end of this statement. The time set below
        // therefore comes after the last write and is not overwritten by it.
        std::ofstream(path) << catalogText(keys);
        // The counter rises before it is used: the first catalog is dated 10 s ahead, the second
        // 20 s. Two catalogs written within the same second still get clearly different times.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(10 * ++catalogVersion));
    }
    bool until(const std::function<bool()>& done) { return pf::RunLoop::main()->runUntil(done, kTimeout); }
    // Runs until nothing on screen moves and the application takes touches again.
    bool still() {
        // Both conditions are needed: a frame can look still while the application is ignoring
        // touches, and a tap sent then would be lost.
        return until([] { return qvtest::screenStill() && !pf::Application::shared().isIgnoringInteractionEvents(); });
    }
    std::shared_ptr<pf::ViewController> top() const { return delegate->rootViewController()->topPresentedViewController(); }
    std::uint64_t productBadge() const {
        return main()->topBarView()->buttons().at(QVMainTopBarButtonProduct)->badgeCount();
    }
    // The menu wherever it is in the chain of presented screens (an alert may be over it).
    std::shared_ptr<QVMenuTopViewController> menu() const {
        // The walk starts at the first presented screen and goes up, so it still finds the menu in
        // step 9, when top() is the alert over it.
        for (auto shown = delegate->rootViewController()->presentedViewController(); shown;
             shown = shown->presentedViewController())
            if (auto found = std::dynamic_pointer_cast<QVMenuTopViewController>(shown)) return found;
        return nullptr;
    }
    std::shared_ptr<QVMenuTutorialsCell> tutorialsCell() const {
        auto root = menu() ? menu()->rootController() : nullptr;
        if (!root) return nullptr;
        // Only cells on screen are searched. A null result can mean that the menu is closed, that
        // it has not laid out its rows yet, or that the row is scrolled away.
        for (const auto& cell : root->tableView()->visibleCells())
            if (auto found = std::dynamic_pointer_cast<QVMenuTutorialsCell>(cell)) return found;
        return nullptr;
    }
    std::shared_ptr<pf::NavigationController> menuStack() const { return menu() ? menu()->splitMasterController() : nullptr; }
    template <class T>
    std::shared_ptr<T> menuTop() const {
        // Null both without a menu and when another kind of screen is on top of the stack, so the
        // same call serves as the condition of a wait and as the getter after it.
        auto stack = menuStack();
        return stack ? std::dynamic_pointer_cast<T>(stack->topViewController()) : nullptr;
    }
    std::shared_ptr<QVTutorialViewController> presentedTutorial() const {
        // Finds a tutorial presented as a screen of its own, as in steps 6 and 8. One pushed
        // inside the menu, as in step 4, is found with menuTop.
        return std::dynamic_pointer_cast<QVTutorialViewController>(top());
    }
    // Opens the menu and its tutorials row.
    std::shared_ptr<QVTutorialsCatalogViewController> openCatalog() {
        // ASSERT macros work only in functions that return void, so this helper uses EXPECT and
        // goes on after a failure. Callers have to assert that the result is not null.
        EXPECT_TRUE(QVHeadlessRun::openProductMenu(*delegate, kTimeout).ok());
        EXPECT_TRUE(until([&] { return tutorialsCell() != nullptr; }));
        EXPECT_TRUE(still());
        auto cell = tutorialsCell();
        if (!cell) return nullptr;
        EXPECT_TRUE(cell->item()->enabled()) << "a row without a target menu still opens its screen";
        qvtest::tapView(*touches, *cell, std::nullopt, 0);
        EXPECT_TRUE(until([&] { return menuTop<QVTutorialsCatalogViewController>() != nullptr; }));
        EXPECT_TRUE(still());
        return menuTop<QVTutorialsCatalogViewController>();
    }

    // Declared before the server, so it is destroyed after it: the folder outlives the server that
    // reads from it.
    qvtest::TemporaryDirectory served{"quarvel-tutorials-served"};
    std::unique_ptr<qvtest::LoopbackHttpServer> server;
    std::unique_ptr<pf::TouchSynthesizer> touches;
    int catalogVersion = 0;
};

TEST_F(QVTutorialsRoadTest, CatalogBadgeTutorialModeAndDeepLinks) {
    // 1. First launch with a catalog of three: all are seen, the badge stays off.
    serveCatalog({"a", "b", "c"});
    launch();
    // Created here and not in SetUp because it needs the window, which is there only after
    // launch().
    touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kTimeout, *opened).ok());
    auto unseen = main()->unseenTutorialsProvider();
    ASSERT_TRUE(unseen);
    // The flag turns once the first catalog that is not empty has been taken in. Checking the
    // counts earlier could pass with nothing fetched, since the badge is 0 then too.
    ASSERT_TRUE(until([&] { return !unseen->shouldBootstrapSeenTutorialsKeys(); })) << "the launch fetched the catalog";
    EXPECT_EQ(unseen->seenTutorialsKeys().size(), 3u);
    EXPECT_EQ(unseen->unseenTutorialsCount(), 0u);
    EXPECT_EQ(productBadge(), 0u);

    // 2. The server offers five; back in the foreground the badge shows 2, also on the menu's row.
    serveCatalog({"a", "b", "c", "d", "e"});
    // Calls the delegate directly in place of a real switch of applications. The refetched catalog
    // has five keys, of which a, b and c are seen, so d and e make the badge 2.
    delegate->applicationWillEnterForeground();
    ASSERT_TRUE(until([&] { return productBadge() == 2; }));
    auto catalog = openCatalog();
    ASSERT_TRUE(catalog);
    // The row showed 2 until the catalog loaded; now both drop to 0.
    // 3. The catalog shows, and the badge drops to 0.
    ASSERT_TRUE(until([&] { return catalog->numberOfTutorials() == 5; }));
    EXPECT_TRUE(until([&] { return productBadge() == 0; }));
    EXPECT_EQ(tutorialsCell()->badgeView()->badgeCount(), 0u);
    // Renders a frame first so that the screenshot shows the present state of the layers.
    pf::RenderServer::shared().renderFrame();
    qvtest::saveScreenshot(delegate->window()->renderImage().value()->mat(), "tutorials-catalog");

    // 4. Tap a tutorial: it is pushed with a back button; swipe its slides.
    auto collection = catalog->tutorialsCatalogView()->collectionView();
    ASSERT_TRUE(until([&] { return collection->cellForItemAtIndexPath(pf::IndexPath::make(3, 0)) != nullptr ||
                                   collection->cellForItemAtIndexPath(pf::IndexPath::make(0, 0)) != nullptr; }));
    auto box = collection->cellForItemAtIndexPath(pf::IndexPath::make(0, 0));
    ASSERT_TRUE(box);
    qvtest::tapView(*touches, *box, std::nullopt, 0);
    ASSERT_TRUE(until([&] { return menuTop<QVTutorialViewController>() != nullptr; }));
    auto tutorial = menuTop<QVTutorialViewController>();
    EXPECT_EQ(tutorial->tutorial()->key, "a");
    // Inside the menu's stack the tutorial has no top bar of its own; the way back is the left
    // item of its navigation item.
    EXPECT_FALSE(tutorial->topBarView());
    EXPECT_TRUE(tutorial->navigationItem()->leftBarButtonItem());
    ASSERT_TRUE(until([&] { return tutorial->pageViewController() != nullptr; }));
    ASSERT_TRUE(still());
    {
        const auto& pager = tutorial->pageViewController()->view();
        // Touches are given in window coordinates, so the pager's bounds are converted to the
        // window (the null view) first.
        const pf::Rect r = pager->convertRectToView(pager->bounds(), nullptr);
        touches->touchDown(1, {r.maxX() - 40, r.midY()});
        // Ten moves of 25 points drag the finger 250 points to the left, from 40 points inside the
        // right edge. Each move is closed as an input frame of its own and followed by a 16 ms
        // wait, so the pager sees a gradual drag and not a jump.
        for (int step = 1; step <= 10; ++step) {
            touches->touchMove(1, {r.maxX() - 40 - step * 25.0, r.midY()});
            touches->endInputFrame();
            wait(0.016);
        }
        touches->touchUp(1);
    }
    ASSERT_TRUE(until([&] { return tutorial->visibleSlideIndex() == 1; })) << "a swipe turns the page";
    ASSERT_TRUE(still());
    pf::RenderServer::shared().renderFrame();
    qvtest::saveScreenshot(delegate->window()->renderImage().value()->mat(), "tutorials-tutorial");

    // 5. Practice Now: the menu closes, the tutorial button shows on the main screen, the pane is back.
    qvtest::tapView(*touches, *tutorial->practiceNowButton(), std::nullopt, 0);
    ASSERT_TRUE(until([&] { return top() == main(); })) << "the menu went away";
    ASSERT_TRUE(still());
    EXPECT_FALSE(main()->tutorialBar()->isItemHidden(QVStateBarItemTutorial));
    EXPECT_NE(main()->mainMenu()->state(), QVMainMenuViewStateClosed) << "the features pane came back";
    // The test lets go of the closed screens, so tutorial mode in step 6 cannot depend on objects
    // that only these variables keep alive.
    tutorial.reset();
    catalog.reset();

    // 6. Clarity has the button too; it reopens the tutorial at that slide in tutorial mode.
    auto clarity = openFeatureRow<QVClarityViewController>(*touches, kImageSection, kClarityRow, kTimeout);
    ASSERT_TRUE(clarity);
    ASSERT_FALSE(clarity->tutorialBar()->isItemHidden(QVStateBarItemTutorial));
    qvtest::tapView(*touches, *clarity->tutorialBar()->buttonForItem(QVStateBarItemTutorial), std::nullopt, 0);
    ASSERT_TRUE(until([&] { return presentedTutorial() && presentedTutorial()->pageViewController(); }));
    tutorial = presentedTutorial();
    EXPECT_TRUE(tutorial->isTutorialModeActive());
    // Index 1 is the slide reached by the swipe in step 4. This is a new screen, so the index has
    // to come from state kept outside the old one.
    EXPECT_EQ(tutorial->visibleSlideIndex(), 1u);
    ASSERT_TRUE(still());
    EXPECT_EQ(tutorial->dismissTutorialButton()->alpha(), 1);
    EXPECT_EQ(tutorial->continueEditingButton()->alpha(), 1);

    // 7. Dismiss Tutorial: the tutorial buttons go.
    qvtest::tapView(*touches, *tutorial->dismissTutorialButton(), std::nullopt, 0);
    ASSERT_TRUE(until([&] { return top() == clarity; }));
    EXPECT_TRUE(clarity->tutorialBar()->isItemHidden(QVStateBarItemTutorial));
    // Clarity covers the main screen, yet the button has to go from both bars: ending tutorial
    // mode is not local to the screen on which the tutorial was opened.
    EXPECT_TRUE(main()->tutorialBar()->isItemHidden(QVStateBarItemTutorial));
    tutorial.reset();
    ASSERT_TRUE(still());

    // 8. A link ending in "#2": the activity screen, then the tutorial at its third slide.
    auto& entry = pf::NotificationEntryPoint::shared();
    auto router = std::dynamic_pointer_cast<QVDeepLinkHandlerRouter>(pf::Injector::defaultInjector()->get<QVDeepLinkHandler>());
    ASSERT_TRUE(router);
    // The key "x" is in no served catalog, which does not matter: the router only picks a handler
    // here, and nothing is opened. The handler is kept to ask it later whether it is fetching.
    auto handler = std::dynamic_pointer_cast<QVTutorialDeepLinkHandler>(router->handlerForDeepLink(
        *pf::Url::fromString("https://edit.quarvel.com/tutorials/x")));
    ASSERT_TRUE(handler);
    ASSERT_TRUE(entry.openUrl("https://edit.quarvel.com/tutorials/c#2"));
    ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<QVActivityIndicatorViewController>(top()) != nullptr; }))
        << "the activity screen comes first";
    ASSERT_TRUE(until([&] { return presentedTutorial() && presentedTutorial()->pageViewController(); }));
    tutorial = presentedTutorial();
    EXPECT_EQ(tutorial->tutorial()->key, "c");
    // The number in the link counts from zero, so "#2" is the last of the three slides.
    EXPECT_EQ(tutorial->visibleSlideIndex(), 2u);
    EXPECT_FALSE(tutorial->isTutorialModeActive());
    ASSERT_TRUE(still());
    EXPECT_FALSE(entry.openUrl("https://edit.quarvel.com/tutorials/a")) << "a tutorial on top hosts no tutorial";
    // Calls what the top bar's discard button would call, without a touch. Clarity is on top again
    // because it was there when the link arrived.
    tutorial->introTopBarViewDiscardButtonPressed();
    ASSERT_TRUE(until([&] { return top() == clarity; }));
    tutorial.reset();
    ASSERT_TRUE(still());

    // Another link cancelled mid-fetch: the activity screen goes and nothing else shows.
    server->suspend();
    // The server was suspended before the link is opened, so the fetch cannot finish before the
    // cancel button is tapped.
    ASSERT_TRUE(entry.openUrl("https://edit.quarvel.com/tutorials/b#1"));
    ASSERT_TRUE(until([&] { return handler->isFetching(); }));
    auto activity = std::dynamic_pointer_cast<QVActivityIndicatorViewController>(top());
    ASSERT_TRUE(activity);
    ASSERT_TRUE(activity->cancellationButton());
    // The spinner turns as long as the fetch hangs: the screen is ready once it is in and its
    // cancel button shows, not once nothing moves.
    ASSERT_TRUE(until([&] {
        return !activity->isBeingPresented() && !activity->cancellationButton()->isHidden() &&
               !pf::Application::shared().isIgnoringInteractionEvents();
    }));
    EXPECT_TRUE(handler->isFetching()) << "the fetch still hangs";
    qvtest::tapView(*touches, *activity->cancellationButton(), std::nullopt, 0);
    ASSERT_TRUE(until([&] { return top() == clarity; }));
    // Half a second gives an alert that comes late the time to appear before the check that there
    // is none.
    wait(0.5);
    EXPECT_EQ(top(), clarity) << "no alert after a cancel";
    // The next link needs the catalog again, so the server has to answer from here on.
    server->resume();

    // A link with an unknown key: its alert.
    ASSERT_TRUE(entry.openUrl("https://edit.quarvel.com/tutorials/Nobody%20Here"));
    ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<QVAlertViewController>(top()) != nullptr; }));
    auto alert = std::dynamic_pointer_cast<QVAlertViewController>(top());
    EXPECT_EQ(alert->model()->key(), "invalid deep link url");
    ASSERT_TRUE(still());
    alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
    ASSERT_TRUE(until([&] { return top() == clarity; }));
    alert.reset();
    ASSERT_TRUE(still());

    // 9. The server stopped: the catalog's alert pops the screen.
    clarity->rejectChanges();
    ASSERT_TRUE(until([&] { return top() == main(); }));
    clarity.reset();
    ASSERT_TRUE(still());
    // The environment variable still holds the old address, but nothing listens there any more, so
    // the catalog's fetch fails.
    server.reset();
    catalog = openCatalog();
    ASSERT_TRUE(catalog);
    ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<QVAlertViewController>(top()) != nullptr; }));
    alert = std::dynamic_pointer_cast<QVAlertViewController>(top());
    EXPECT_EQ(alert->model()->key(), "remote resource downloading failed");
    ASSERT_TRUE(still());
    alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
    // The stack is looked up afresh on every turn. The catalog is gone when the menu's root
    // controller is on top again, with the menu itself still open.
    ASSERT_TRUE(until([&] { return menuStack() && menuStack()->topViewController() == menu()->rootController(); }))
        << "the alert's button pops the catalog";
}
