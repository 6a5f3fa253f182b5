// Editing goes on where nothing can be written: the application starts on a data folder that takes
// no writes (a full file system, a read-only one), and a user makes two edits in two features in
// its window, undoes and redoes them, and sees each on the canvas. The edits are kept in memory for
// the run; the user is told once, by the launch's notice, that nothing of the run will be kept, and
// no alert asks to try again. What the folder held before stays as it was.
//
// The file systems are real: a 1 MB tmpfs filled to the last block, and a read-only tmpfs, mounted
// for the case (root only; the test script runs as root).

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/QVAnalogViewController.h"
#include "app/features/tone/QVBWViewController.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVSessionMemorySteps.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/WindowRoadSupport.h"

namespace {

// The largest difference between two channels of any pixel: 0 for a grey picture.
int largestChannelSpread(const cv::Mat& rgba) {
    int largest = 0;
    for (int y = 0; y < rgba.rows; y += 2)
        for (int x = 0; x < rgba.cols; x += 2) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            largest = std::max({largest, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])});
        }
    return largest;
}

class QVUnwritableDiskWindowRoadTest : public qvtest::WindowRoadTest {
protected:
    static constexpr long kFiltersSection = 2;  // B&W, Analog, ...

    void SetUp() override {
        if (!pf::WindowHost::isAvailable())
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
    }
    void TearDown() override {
        eachTurn() = nullptr;
        launched().reset();
        if (!mountPoint_.empty()) {
            if (::umount2(mountPoint_.c_str(), MNT_DETACH) != 0)
                ADD_FAILURE() << "cannot unmount " << mountPoint_ << ": " << std::strerror(errno);
        }
    }

    // A tmpfs at <launch home>/root, mounted with `options`; nothing when mounting is refused.
    std::filesystem::path mountTmpfs(const char* options) {
        const auto point = launched()->home.path() / "root";
        std::filesystem::create_directories(point);
        if (::mount("tmpfs", point.c_str(), "tmpfs", 0, options) != 0) {
            ADD_FAILURE() << "cannot mount a tmpfs (" << options << "): " << std::strerror(errno)
                          << "; the road needs root";
            return {};
        }
        mountPoint_ = point;
        return point;
    }
    void newLaunch() {
        auto launch = std::make_unique<Launch>();
        launch->savedProfile = *pf::DeviceProfile::current();
        launch->previousInjector = pf::Injector::defaultInjector();
        pf::DeviceProfile::setCurrent(qvtest::uprightPhoneProfile());
        launched() = std::move(launch);
    }
    // Starts over `root`, opens the photo and takes the hands.
    void startOn(const std::filesystem::path& root) {
        pf::AppFolders::setRootOverride(root);
        start();
        if (HasFatalFailure()) return;
        // Every alert the run raises, counted once each.
        eachTurn() = [this] {
            auto shown = std::dynamic_pointer_cast<QVAlertViewController>(
                delegate()->rootViewController()->topPresentedViewController());
            if (shown && seen_.insert(shown.get()).second) messages_.push_back(shown->model()->message());
        };
        auto opened = QVHeadlessRun::openPhoto(*delegate(), qvtest::fixturePath("photos/building.jpg"));
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate(), kSettle, *opened).ok());
        takeHands();
    }
    static std::shared_ptr<QVAlertViewController> shownAlert() {
        auto alert = std::dynamic_pointer_cast<QVAlertViewController>(
            delegate()->rootViewController()->topPresentedViewController());
        return alert && !alert->isBeingPresented() && !alert->transitionCoordinator() ? alert : nullptr;
    }
    void dismissNotice() {
        std::shared_ptr<QVAlertViewController> alert;
        ASSERT_TRUE(waitFor([&] { return (alert = shownAlert()) && still(); })) << "the launch says nothing";
        EXPECT_EQ(alert->model()->key(), "store notice");
        auto button = qvtest::buttonTitled(*alert->view(), "Got it");
        ASSERT_TRUE(button);
        click(*button);
        ASSERT_TRUE(waitFor([] { return !delegate()->rootViewController()->presentedViewController() && still(); }))
            << "the notice does not go";
    }
    static std::shared_ptr<QVSession> session() { return main()->session(); }
    // The middle of the main canvas, where the photo shows, as the window shows it.
    static cv::Mat canvasShown() {
        const auto& canvas = *main()->mvView();
        const pf::Rect all = canvas.convertRectToView(canvas.bounds(), nullptr);
        return shownOnScreen(pf::Rect::make(all.midX() - 60, all.midY() - 60, 120, 120));
    }
    static void pressMainStateBar(std::uint64_t item) {
        auto button = main()->stateBar()->buttonForItem(item);
        ASSERT_TRUE(button) << "state bar item " << item;
        ASSERT_TRUE(waitFor([&] { return button->isEnabled() && button->alpha() > 0.99 && still(); }))
            << "state bar item " << item << " is not there to click";
        click(*button);
        ASSERT_TRUE(settle());
    }
    bool acceptScreen(QVFeatureViewController& screen) {
        click(*screen.topBar()->acceptButton());
        return waitFor([&] {
            return !delegate()->rootViewController()->presentedViewController() && !main()->featureViewController() &&
                   still();
        });
    }
    static std::string onTop() { return shownAlert() ? shownAlert()->model()->message() : std::string("no alert"); }
    // Drags across the middle of a feature screen's canvas.
    void dragAcross(QVFeatureViewController& screen) {
        const MVView& canvas = *screen.mvView();
        const pf::Rect c = canvas.convertRectToView(canvas.bounds(), nullptr);
        hands().drag({{c.midX() - 80, c.midY()}, {c.midX() + 120, c.midY()}});
        ASSERT_TRUE(settle());
    }

    // Two edits in two features, each undone and redone, each seen on the canvas.
    void editUndoAndRedo() {
        const cv::Mat original = canvasShown();
        auto bw = openFeature<QVBWViewController>(kFiltersSection, 0);
        ASSERT_TRUE(bw);
        clickItem(*bw, "Tone");
        clickItem(*bw, "Tone.Contrast");
        dragAcross(*bw);
        // The feature's own undo and redo work too: the history is in memory.
        ASSERT_TRUE(waitFor([&] { return bw->featureUndoBehavior() && bw->featureUndoBehavior()->canUndo(); }))
            << "the feature's undo is off";
        clickStateBar(*bw, QVStateBarItemUndo);
        ASSERT_TRUE(settle());
        clickStateBar(*bw, QVStateBarItemRedo);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(acceptScreen(*bw)) << "the accepted screen does not go; on top: " << onTop();
        ASSERT_TRUE(session()->keepsEditsInMemory()) << "the edit is kept in memory";
        const cv::Mat first = canvasShown();
        EXPECT_GT(largestChannelSpread(original), 30) << "the photo has colour";
        EXPECT_LE(largestChannelSpread(first), 6) << "the canvas shows the black-and-white edit";

        auto analog = openFeature<QVAnalogViewController>(kFiltersSection, 1);
        ASSERT_TRUE(analog);
        clickItem(*analog, "Grain");
        clickItem(*analog, "Grain.GrainIntensity");
        dragAcross(*analog);
        ASSERT_TRUE(acceptScreen(*analog)) << "the accepted screen does not go; on top: " << onTop();
        const cv::Mat second = canvasShown();
        EXPECT_GT(qvtest::largestDifference(second, first), 20) << "the canvas shows the grain";
        EXPECT_EQ(session()->memorySteps()->count(), 3u);

        pressMainStateBar(QVStateBarItemUndo);
        EXPECT_LE(qvtest::largestDifference(canvasShown(), first), 6) << "undo shows the first edit again";
        pressMainStateBar(QVStateBarItemUndo);
        EXPECT_LE(qvtest::largestDifference(canvasShown(), original), 6) << "undo shows the photo as opened";
        EXPECT_FALSE(session()->canUndo());
        pressMainStateBar(QVStateBarItemRedo);
        EXPECT_LE(qvtest::largestDifference(canvasShown(), first), 6) << "redo shows the first edit";
        pressMainStateBar(QVStateBarItemRedo);
        EXPECT_LE(qvtest::largestDifference(canvasShown(), second), 6) << "redo shows the second edit";
        EXPECT_FALSE(session()->canRedo());
        EXPECT_EQ(session()->project()->editingSteps(), 0u) << "nothing reached the disk";
    }
    void expectOneAlertWithoutRetry() {
        ASSERT_EQ(messages_.size(), 1u) << "alerts: " << ::testing::PrintToString(messages_);
        EXPECT_NE(messages_[0].find("will not be kept"), std::string::npos) << messages_[0];
        EXPECT_EQ(messages_[0].find("try again"), std::string::npos) << messages_[0];
        std::printf("the alert said: %s\n", messages_[0].c_str());
    }

    std::filesystem::path mountPoint_;
    std::set<const void*> seen_;
    std::vector<std::string> messages_;
};

TEST_F(QVUnwritableDiskWindowRoadTest, AFullDiskKeepsTwoEditsInMemoryWithOneAlert) {
    newLaunch();
    const auto root = mountTmpfs("size=1m");
    ASSERT_FALSE(root.empty());
    // What was there before: a file, then a filler to the last block.
    std::ofstream(root / "kept.txt") << "written before the run";
    {
        std::ofstream filler(root / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    const auto fillerSize = std::filesystem::file_size(root / "filler");
    startOn(root);
    ASSERT_FALSE(HasFatalFailure());
    dismissNotice();
    ASSERT_FALSE(HasFatalFailure());
    editUndoAndRedo();
    expectOneAlertWithoutRetry();
    std::ifstream kept(root / "kept.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "written before the run");
    EXPECT_EQ(std::filesystem::file_size(root / "filler"), fillerSize);
}

TEST_F(QVUnwritableDiskWindowRoadTest, AReadOnlyDiskKeepsTwoEditsInMemoryWithOneAlert) {
    newLaunch();
    const auto root = mountTmpfs("ro,size=1m");
    ASSERT_FALSE(root.empty());
    startOn(root);
    ASSERT_FALSE(HasFatalFailure());
    dismissNotice();
    ASSERT_FALSE(HasFatalFailure());
    editUndoAndRedo();
    expectOneAlertWithoutRetry();
    EXPECT_TRUE(std::filesystem::is_empty(root)) << "nothing was written";
}

}  // namespace
