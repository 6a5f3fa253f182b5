#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/analytics/QVFacebookManager.h"
#include "app/analytics/QVKinesisManager.h"
#include "app/analytics/QVRatingManager.h"
#include "app/analytics/QVScreenViewManagers.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/shell/root/QVWindow.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/analytics/CrashReporter.h"
#include "platform/analytics/EventStreamRecorder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/services/StoreRatingPrompt.h"
#include "platform/ui/widgets/Button.h"
#include "tests/app/analytics/AnalyticsTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVAnalyticsRoadTests_ {

using qvtest::analytics::ScopedVariable;
using qvtest::analytics::sinkSummary;

constexpr double kSettleSeconds = 30;
constexpr long kImageSection = 1;  // the features pane's Adjust, Clarity, Target
constexpr long kClarityRow = 1;
constexpr double kDay = 24 * 60 * 60;

// The road's clock: it runs in real time, so the screens' animations and waits go on as for a
// person, and the test moves it on by hand by a whole day. The stream's submission timer runs on a
// clock of its own that only the test moves, so that a launch slowed by a loaded machine cannot
// outlast it.
class JumpingClock final : public pf::Clock {
public:
    double now() const override { return base_.now() + offset_.load(); }
    double realSecondsFor(double seconds) const override { return seconds; }
    void jump(double seconds) {
        offset_.store(offset_.load() + seconds);
        notifyMoved();
    }

private:
    pf::MonotonicClock base_;
    std::atomic<double> offset_{0};
};

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The index of the first line at or after `from` that starts with `prefix`; the size when none does.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

std::map<std::string, std::uintmax_t> fileSizes(const std::filesystem::path& folder) {
    std::map<std::string, std::uintmax_t> sizes;
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return sizes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) sizes[entry.path().string()] = entry.file_size();
    return sizes;
}

class AnalyticsRoad : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        pf::AnalyticsSink::setShared(nullptr);
        QVKinesisManager::setSubmitClock(submitClock);
    }
    void TearDown() override {
        qvtest::ApplicationRoadTest::TearDown();
        QVKinesisManager::setSubmitClock(nullptr);
    }
    void launchOnPhoto() {
        launch();
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    }
    std::filesystem::path sinkFile() const { return pf::AnalyticsSink::shared()->file(); }
    // Moves the submission clock past the timer and waits until the records are in the file.
    std::vector<std::string> afterSubmission() {
        const auto& manager = *delegate->kinesisManager();
        const bool pending = manager.hasPendingSubmission();
        const std::uint64_t started = manager.submissionsStarted();
        submitClock->advance(QVKinesisManager::SubmitInterval + 1);
        // The moved clock's timer fires on the main run loop and hands the records to the recorder.
        if (pending) {
            EXPECT_TRUE(
                pf::RunLoop::main()->runUntil([&] { return manager.submissionsStarted() > started; }, kSettleSeconds))
                << "the submission timer fires";
        }
        EXPECT_TRUE(delegate->kinesisManager()->recorder()->waitUntilIdle(10));
        return sinkSummary(sinkFile());
    }

    std::shared_ptr<JumpingClock> clock = std::make_shared<JumpingClock>();
    std::shared_ptr<pf::ManualClock> submitClock = std::make_shared<pf::ManualClock>();
    pf::SharedClockScope clockScope{clock};
    ScopedVariable tracking{"DO_NOT_TRACK", nullptr};
};

// The launched application starts its reporting managers, and its end leaves "Will terminate" in
// the file; with tracking off nothing reaches the analytics folder.
class QVAnalyticsLaunchRoadTest : public AnalyticsRoad {};

TEST_F(QVAnalyticsLaunchRoadTest, TheManagersStartAtLaunchAndTheEndIsRecorded) {
    if (!std::filesystem::exists("/usr/bin/python3")) {
        if (qvtest::referenceToolsRequired()) FAIL() << "Debian's python3 is required";
        GTEST_SKIP();
    }
    launch();
    delegate->applicationDidBecomeActive();
    EXPECT_TRUE(delegate->crashlyticsManager());
    EXPECT_TRUE(delegate->googleAnalyticsManager());
    ASSERT_TRUE(delegate->kinesisManager());
    EXPECT_TRUE(delegate->facebookManager());
    EXPECT_TRUE(delegate->ratingManager());
    EXPECT_TRUE(pf::CrashReporter::isCrashHandlingStarted());
    EXPECT_EQ(pf::Injector::defaultInjector()->get<QVKinesisManager>(), delegate->kinesisManager());
    EXPECT_TRUE(delegate->kinesisManager()->hasPendingSubmission()) << "the launch's records wait for the timer";
    quit();

    const auto lines = sinkSummary(sinkFile());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "attribution launch");
    EXPECT_EQ(lines[1], "install attribution launch");
    EXPECT_EQ(countOf(lines, "activate app"), 1u);
    EXPECT_EQ(countOf(lines, "quarvelUsersWithReceipt"), 1u);
    EXPECT_EQ(countOf(lines, "usage 28 - Did finish launching in 0"), 1u);
    std::size_t lastUsage = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("usage ", 0) == 0) lastUsage = i;
    ASSERT_LT(lastUsage, lines.size());
    EXPECT_EQ(lines[lastUsage], "usage 29 - Will terminate in 0") << "the stream is stopped after the event";
    for (const auto& line : lines) EXPECT_NE(line.rfind("BAD", 0), 0u) << line;
}

TEST_F(QVAnalyticsLaunchRoadTest, WithTrackingOffNothingReachesTheAnalyticsFolder) {
    ScopedVariable off{"DO_NOT_TRACK", "1"};
    launchOnPhoto();
    afterSubmission();
    quit();
    EXPECT_EQ(fileSizes(pf::AppFolders::applicationSupportDirectory() / "Analytics"),
              (std::map<std::string, std::uintmax_t>{}));
}

// The road of the user: launch, Clarity edited and accepted, the rating dialog after a day
// and five acceptances, Rate, restarts with and without tracking.
class QVAnalyticsRoadTest : public AnalyticsRoad {
protected:
    // Opens Clarity from the features pane, drags its value by a finger on the canvas and accepts.
    void acceptClarityWithChanges(pf::TouchSynthesizer& touches) {
        auto screen = openFeatureRow<QVClarityViewController>(touches, kImageSection, kClarityRow, kSettleSeconds);
        ASSERT_TRUE(screen);
        clarityKey = screen->model()->key();
        qvtest::chooseToolbarItems(*screen, touches, {"Adjust", "Adjust.Clarity"}, kSettleSeconds);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
        const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
        touches.touchDown(0, {canvas.midX() - 60, canvas.midY()});
        for (int step = 1; step <= 6; ++step) {
            wait(1.0 / 30);
            touches.touchMove(0, {canvas.midX() - 60 + 15 * step, canvas.midY()});
        }
        wait(1.0 / 30);
        touches.touchUp(0);
        auto accept = screen->topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kSettleSeconds))
            << "the accept button is at rest under the finger";
        qvtest::tapView(touches, *accept, std::nullopt, 0);
        ASSERT_TRUE(pf::RunLoop::main()->runUntil(
            [&] { return !main()->featureViewController() && !screen->presentingViewController(); }, kSettleSeconds))
            << "Clarity is accepted";
    }

    std::string clarityKey;
};

TEST_F(QVAnalyticsRoadTest, ClarityEditsTheRatingDialogAndRestartsReachTheFile) {
    if (!std::filesystem::exists("/usr/bin/python3")) {
        if (qvtest::referenceToolsRequired()) FAIL() << "Debian's python3 is required";
        GTEST_SKIP();
    }
    // 1. Launch: the user record and the launch record reach the file with the first submission.
    launchOnPhoto();
    auto lines = sinkSummary(sinkFile());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "attribution launch");
    EXPECT_EQ(lines[1], "install attribution launch");
    EXPECT_EQ(indexOf(lines, "usage"), lines.size()) << "usage records wait for the timer";
    EXPECT_EQ(countOf(lines, "quarvelUsersWithReceipt"), 0u);
    lines = afterSubmission();
    EXPECT_EQ(countOf(lines, "quarvelUsersWithReceipt"), 1u);
    EXPECT_EQ(countOf(lines, "usage 28 - Did finish launching in 0"), 1u);

    // 2. Clarity: started, a value drag and accepted, with their app events and a screen view.
    pf::TouchSynthesizer touches(delegate->window());
    acceptClarityWithChanges(touches);
    std::size_t from = lines.size();
    lines = afterSubmission();
    const std::size_t started = indexOf(lines, "usage 1 " + clarityKey + " Started", from);
    const std::size_t adjusted = indexOf(lines, "usage 8 " + clarityKey + ".Value Adjust -, ", from);
    const std::size_t acceptedLine = indexOf(lines, "usage 2 " + clarityKey + " Accepted in ", from);
    ASSERT_LT(started, lines.size()) << ::testing::PrintToString(lines);
    ASSERT_LT(adjusted, lines.size()) << ::testing::PrintToString(lines);
    ASSERT_LT(acceptedLine, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_LT(started, adjusted);
    EXPECT_LT(adjusted, acceptedLine);
    EXPECT_NE(lines[adjusted], "usage 8 " + clarityKey + ".Value Adjust -, 0") << "the last value travels";
    EXPECT_EQ(countOf(lines, "screen view " + clarityKey), 1u);
    for (const char* event : {"app event QVFacebookAppEventFeatureStarted", "app event QVFacebookAppEventGestureFinished",
                              "app event QVFacebookAppEventFeatureEnded"})
        EXPECT_GE(countOf(lines, event), 1u) << event;

    // 3. After a day, four more acceptances with changes: the dialog; Rate opens the store page.
    clock->jump(kDay);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(pf::StoreRatingPrompt::shared()->presentedAlert()) << "before acceptance " << i + 2;
        acceptClarityWithChanges(touches);
    }
    auto prompt = pf::StoreRatingPrompt::shared();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return prompt->presentedAlert() && !prompt->presentedAlert()->isBeingPresented(); }, kSettleSeconds))
        << "the rating dialog appears";
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*prompt->presentedAlert()->view(), std::nullopt, kSettleSeconds))
        << "the rating dialog is at rest";
    pf::RenderServer::shared().renderFrame();
    qvtest::saveScreenshot(delegate->window()->renderImage().value()->mat(), "rating-prompt-road");
    auto alert = prompt->presentedAlert();
    std::shared_ptr<pf::AlertAction> rate;
    for (const auto& action : alert->actions())
        if (action->title() == "Rate Now") rate = action;
    ASSERT_TRUE(rate);
    auto button = alert->buttonForAction(*rate);
    qvtest::tapView(touches, *button, std::nullopt, 0);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return prompt->presentedPage() != nullptr; }, kSettleSeconds))
        << "Rate opens the store page";
    from = lines.size();
    lines = afterSubmission();
    const std::size_t shown = indexOf(lines, "usage 26 - ", from);
    // Clarity has gone when the dialog comes: the choice is the main screen's.
    const std::size_t chosen = indexOf(lines, "usage 5 QVMainFeature.Rating.Rate", from);
    const std::size_t hidden = indexOf(lines, "usage 27 Rate", from);
    ASSERT_LT(hidden, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_LT(shown, chosen);
    EXPECT_LT(chosen, hidden);
    EXPECT_EQ(delegate->ratingManager()->maxFeatureUses(), 5u);
    // The page closes once it is up: a dismissal while its presentation runs is refused.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            auto page = prompt->presentedPage();
            return page && !page->isBeingPresented() && !page->transitionCoordinator();
        },
        kSettleSeconds))
        << "the store page comes up";
    prompt->presentedPage()->close();
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !prompt->presentedPage(); }, kSettleSeconds))
        << "the store page closes";

    // 4. Restart: no second user record, and the counts remain.
    quit();
    launchOnPhoto();
    lines = afterSubmission();
    EXPECT_EQ(countOf(lines, "quarvelUsersWithReceipt"), 1u);
    EXPECT_EQ(delegate->ratingManager()->maxFeatureUses(), 5u);
    const auto uses = delegate->ratingManager()->usage().featuresUseCount;
    EXPECT_EQ(uses.count(clarityKey) ? uses.at(clarityKey) : 0u, 5u);
    EXPECT_TRUE(prompt->record().rated);

    // 5. Restart with tracking off: the analytics files do not grow.
    quit();
    const auto before = fileSizes(pf::AppFolders::applicationSupportDirectory() / "Analytics");
    {
        ScopedVariable off{"DO_NOT_TRACK", "1"};
        launchOnPhoto();
        afterSubmission();
        quit();
    }
    EXPECT_EQ(fileSizes(pf::AppFolders::applicationSupportDirectory() / "Analytics"), before);
    for (const auto& line : sinkSummary(sinkFile())) EXPECT_NE(line.rfind("BAD", 0), 0u) << line;
}

}  // namespace QVAnalyticsRoadTests_
}  // namespace
