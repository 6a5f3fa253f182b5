#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <optional>

#include "app/tutorials/screens/QVTutorialViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/graphics/Image.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/services/StoreRatingPrompt.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace StoreRatingPromptTests_ {

constexpr double Day = 24 * 60 * 60;

class Choices : public pf::StoreRatingPromptDelegate {
public:
    void ratingPromptDidOptToRate() override { log.push_back("rate"); }
    void ratingPromptDidDecline() override { log.push_back("decline"); }
    void ratingPromptDidOptToRemindLater() override { log.push_back("remind"); }
    void ratingPromptDidDisplayAlert() override { log.push_back("shown"); }
    std::vector<std::string> log;
};

// The shared prompt over a window of its own, with its record under a fresh root, on the manual
// clock, with the rating manager's settings: a day, one event, uses off, nothing at launch.
class StoreRatingPromptTest : public qvtest::UITest {
protected:
    void SetUp() override {
        pf::AppFolders::setRootOverride(home.path());
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        runLoop();
        prompt->configure(pf::StoreProductPage{"quarvel", "Quarvel", "A photo editor.", nullptr});
        prompt->setTexts({"Rate Quarvel", "Please rate it.", "Rate Now", "No, Thanks", "Remind Me Later"});
        prompt->setApplicationVersion("1.0");
        pf::StoreRatingPrompt::Settings settings;
        settings.daysUntilPrompt = 1;
        settings.usesUntilPrompt = std::numeric_limits<std::uint64_t>::max();
        settings.eventsUntilPrompt = 1;
        settings.promptAtLaunch = false;
        prompt->setSettings(settings);
        prompt->setDelegate(choices);
    }
    void TearDown() override {
        if (auto alert = prompt->presentedAlert()) alert->dismissViewController(false);
        if (auto page = prompt->presentedPage()) page->close();
        advance(1);
        prompt->setDelegate({});
        window->setRootViewController(nullptr);
        // The record's last write lands in this test's folder before the folder goes.
        prompt->waitUntilRecordKept();
        pf::AppFolders::setRootOverride(std::nullopt);
        UITest::TearDown();
    }
    // Logs one event and lets the dialog come in (it is presented on the next turn of the main queue).
    void logEvent() {
        prompt->logEvent(false);
        runLoop();
        advance(0.5);
    }
    void press(const std::string& title) {
        auto alert = prompt->presentedAlert();
        ASSERT_TRUE(alert);
        for (const auto& action : alert->actions())
            if (action->title() == title) {
                auto button = alert->buttonForAction(*action);
                ASSERT_TRUE(button);
                const pf::Rect r = button->convertRectToView(button->bounds(), nullptr);
                touches.tap({r.midX(), r.midY()});
                advance(0.5);
                return;
            }
        ADD_FAILURE() << "no button " << title;
    }

    qvtest::TemporaryDirectory home{"quarvel-rating-prompt"};
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::ViewController> root = std::make_shared<pf::ViewController>();
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<pf::StoreRatingPrompt> prompt = pf::StoreRatingPrompt::shared();
    std::shared_ptr<Choices> choices = std::make_shared<Choices>();
};

TEST_F(StoreRatingPromptTest, AsksOnceADayHasPassedAndOneEventIsLoggedThenRateEndsTheAsking) {
    prompt->appLaunched();
    logEvent();
    EXPECT_FALSE(prompt->presentedAlert()) << "not before a day has passed";
    advance(Day - 1);
    logEvent();
    EXPECT_FALSE(prompt->presentedAlert());
    advance(1);
    logEvent();
    auto alert = prompt->presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Rate Quarvel"));
    EXPECT_EQ(alert->message(), std::optional<std::string>("Please rate it."));
    std::vector<std::string> titles;
    for (const auto& action : alert->actions()) titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Rate Now", "Remind Me Later", "No, Thanks"}));
    EXPECT_EQ(choices->log, std::vector<std::string>{"shown"});
    qvtest::saveScreenshot(window->renderImage().value()->mat(), "rating-prompt");

    press("Rate Now");
    EXPECT_FALSE(prompt->presentedAlert());
    auto page = prompt->presentedPage();
    ASSERT_TRUE(page) << "Rate opens the store page";
    EXPECT_EQ(page->page().name, "Quarvel");
    EXPECT_EQ(choices->log, (std::vector<std::string>{"shown", "rate"}));
    page->close();
    advance(1);
    // Rated: never again for this version, however much is logged.
    advance(3 * Day);
    logEvent();
    EXPECT_FALSE(prompt->presentedAlert());
    EXPECT_TRUE(prompt->record().rated);
    // A new version counts from its own first use.
    prompt->setApplicationVersion("1.1");
    EXPECT_FALSE(prompt->record().rated);
    EXPECT_EQ(prompt->record().events, 0u);
    logEvent();
    EXPECT_FALSE(prompt->presentedAlert()) << "the new version's day has not passed";
}

// The event that brings the dialog may come from a screen that is about to go (a feature screen's
// acceptance posts its event, then the screen is dismissed): the screen still goes, and the dialog
// comes over what is left.
TEST_F(StoreRatingPromptTest, TheDialogWaitsForAScreenDismissedRightAfterTheEvent) {
    prompt->appLaunched();
    advance(Day);
    auto screen = std::make_shared<pf::ViewController>();
    root->presentViewController(screen, false);
    advance(0.5);
    ASSERT_EQ(root->presentedViewController(), screen);
    prompt->logEvent(false);
    screen->dismissViewController(true);
    for (int step = 0; step < 20; ++step) advance(0.1);
    EXPECT_FALSE(screen->presentingViewController()) << "the screen is dismissed";
    auto alert = prompt->presentedAlert();
    ASSERT_TRUE(alert) << "the dialog comes all the same";
    EXPECT_EQ(alert->presentingViewController(), root);
    EXPECT_EQ(choices->log, std::vector<std::string>{"shown"});
}

TEST_F(StoreRatingPromptTest, RemindLaterWaitsADayAndDeclineEndsTheAsking) {
    prompt->appLaunched();
    advance(Day);
    logEvent();
    press("Remind Me Later");
    EXPECT_EQ(choices->log, (std::vector<std::string>{"shown", "remind"}));
    advance(Day / 2);
    logEvent();
    EXPECT_FALSE(prompt->presentedAlert()) << "half a day after Remind Later";
    advance(Day / 2);
    logEvent();
    ASSERT_TRUE(prompt->presentedAlert()) << "a day after Remind Later";
    press("No, Thanks");
    EXPECT_EQ(choices->log, (std::vector<std::string>{"shown", "remind", "shown", "decline"}));
    EXPECT_FALSE(prompt->presentedPage()) << "Decline opens nothing";
    advance(2 * Day);
    logEvent();
    EXPECT_FALSE(prompt->presentedAlert());
    // A deferred event never asks, and the counts and choices are kept in the app folders.
    const pf::StoreRatingPrompt::Record kept = prompt->record();
    EXPECT_TRUE(kept.declined);
    prompt->setApplicationVersion("1.0");  // read back from the file
    EXPECT_EQ(prompt->record(), kept);
    EXPECT_GE(kept.events, 4u);
}

TEST_F(StoreRatingPromptTest, ThresholdsAtTheirLargestValueAreOffAndAnUnreadableRecordStartsAgain) {
    pf::StoreRatingPrompt::Settings settings = prompt->settings();
    settings.eventsUntilPrompt = 3;
    prompt->setSettings(settings);
    prompt->appLaunched();
    advance(Day);
    prompt->logEvent(true);
    prompt->logEvent(true);
    EXPECT_FALSE(prompt->ratingConditionsHaveBeenMet()) << "two events of three";
    prompt->logEvent(true);
    EXPECT_TRUE(prompt->ratingConditionsHaveBeenMet()) << "one use of none counted: the uses are off";
    advance(0.5);
    EXPECT_FALSE(prompt->presentedAlert()) << "deferred events never ask";
    settings.usesUntilPrompt = 2;
    prompt->setSettings(settings);
    EXPECT_FALSE(prompt->ratingConditionsHaveBeenMet()) << "uses counted once they are on";

    for (const char* damaged : {"not json", "{\"version\": \"1.0\", \"events\": \"many\"}", "[1, 2]",
                                "{\"version\": \"1.0\", \"uses\": -3}"}) {
        prompt->waitUntilRecordKept();
        std::ofstream(pf::StoreRatingPrompt::recordPath()) << damaged;
        prompt->setApplicationVersion("1.0");
        EXPECT_EQ(prompt->record().events, 0u) << damaged;
        EXPECT_FALSE(prompt->record().firstUse) << damaged;
    }
}

// The shipped store pages (the product's own and the one a tutorial redirects to) show their
// product's icon: a coloured tile with the logo on it, not a white drawing on the white sheet.
TEST_F(StoreRatingPromptTest, ShippedStorePagesShowTheirIconsOnTheWhiteSheet) {
    for (const std::string item : {"quarvel-photo-editor", "opaltone-2"}) {
        SCOPED_TRACE(item);
        std::optional<pf::Result<pf::StoreProductPage>> loaded;
        qv_loadStoreProductPage(item, "", "", [&](pf::Result<pf::StoreProductPage> page) { loaded = std::move(page); });
        runLoop();
        ASSERT_TRUE(loaded && loaded->ok());
        ASSERT_TRUE((*loaded)->icon) << "the icon is found";
        prompt->configure(**loaded);
        ASSERT_TRUE(prompt->openRatingPage(window).ok());
        advance(1);
        auto page = prompt->presentedPage();
        ASSERT_TRUE(page);
        auto shot = window->renderImage();
        ASSERT_TRUE(shot.ok());
        qvtest::saveScreenshot((*shot)->mat(), "store-page-" + item);
        const cv::Mat& rgba = (*shot)->mat();
        const double scale = rgba.cols / window->bounds().width();
        const pf::Rect r = page->iconView()->convertRectToView(page->iconView()->bounds(), nullptr);
        const cv::Rect icon = cv::Rect(int(r.minX() * scale), int(r.minY() * scale), int(r.width() * scale),
                                       int(r.height() * scale)) &
                              cv::Rect(0, 0, rgba.cols, rgba.rows);
        ASSERT_GT(icon.area(), 0);
        int white = 0, coloured = 0;
        for (int y = icon.y; y < icon.br().y; ++y)
            for (int x = icon.x; x < icon.br().x; ++x) {
                const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
                const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
                if (lo > 240) ++white;
                if (hi - lo > 60) ++coloured;
            }
        // The white is the logo and the sheet at the rounded corners; the rest is the tile.
        EXPECT_LT(white, icon.area() * 0.4) << "the icon is lost in the white sheet";
        EXPECT_GT(white, icon.area() * 0.03) << "the logo is drawn on the tile";
        EXPECT_GT(coloured, icon.area() / 2) << "the icon is a coloured tile";
        page->close();
        advance(1);
    }
}

}  // namespace StoreRatingPromptTests_
}  // namespace
