/*
 * Runs the animated-session sharer together with its preview, from making the video to saving,
 * failing, rejecting or being released midway. The fixture builds a small project with a chosen
 * number of edits and a sharer with fixed settings, and a delegate puts the preview in a real
 * window so that it lays out and plays. Tests that need a video wait on the main run loop for a
 * preview status or the merger's state before they act. They then check that the share ended the
 * expected number of times and that no movie stayed in the temporary folder. Tests that make a
 * video are skipped when the ffmpeg tools are absent.
 */
#include "app/export/animated/QVAnimatedSessionPreviewViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/animated/QVAnimatedSessionSharer.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "app/tutorials/QVVideoView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/foundation/URLOpener.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/app/export/SharerTestSupport.h"
#include "tests/support/MediaTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVAnimatedSessionPreviewTests_ {

// Presents for real: the preview becomes the root of a window, so that its views lay out and
// animate.
class WindowSharerDelegate : public sharertest::RecordingSharerDelegate {
public:
    // Replaces the base recording instead of adding to it, so calls and presented are filled here
    // too. The pointer is copied into presented because the window needs it afterwards.
    void presentViewController(std::shared_ptr<pf::ViewController> viewController,
                               std::function<void()> completion) override {
        calls.push_back("present");
        presented.push_back(viewController);
        window = pf::Window::make();
        window->makeKeyAndVisible();
        window->setRootViewController(viewController);
        // Lays out before the completion runs, so whatever the sharer does next meets views that
        // already have their frames.
        viewController->view()->layoutIfNeeded();
        if (completion) completion();
    }
    // Keeps the preview on screen and alive after presentation. A test that wants the preview gone
    // must reset this and clear presented as well.
    std::shared_ptr<pf::Window> window;
};

class QVAnimatedSessionPreviewTest : public sharertest::SharerTest {
protected:
    void SetUp() override {
        SharerTest::SetUp();
        // A copy, not a pointer, since tests replace the current profile and this value has to
        // survive that.
        savedProfile = *pf::DeviceProfile::current();
    }
    // The URL handler and the device profile are shared beyond the fixture, so they are put back
    // here, even after a failed assertion, before the base tears down its services.
    void TearDown() override {
        pf::URLOpener::shared().removeHandler("instagram");
        pf::DeviceProfile::setCurrent(savedProfile);
        SharerTest::TearDown();
    }
    // Gives a project with edits + 1 steps: the original and then the edits. projectWithEdits(2)
    // pushes "Original", "Adjust", "Adjust".
    std::shared_ptr<QVProject> projectWithEdits(int edits) {
        auto project = QVProject::initWithSourceAsset(photoAsset("building.jpg"));
        const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
        cv::Mat small, rgba;
        // Shrinks the photo to 80 by 60 so that pushing and rendering the steps stays quick.
        cv::resize(bgr, small, {80, 60}, 0, 0, cv::INTER_AREA);
        // imread delivers blue first; the textures are made from RGBA, so the channels are
        // reordered and an alpha channel is added.
        cv::cvtColor(small, rgba, cv::COLOR_BGR2RGBA);
        EXPECT_TRUE(project->pushEdit(MVTexture::textureWithImage(rgba), std::string("Original")).ok());
        for (int i = 0; i < edits; ++i) {
            cv::Mat edited = rgba.clone();
            // Raises green by 40 for the first edit, 80 for the second and so on, always from the
            // unedited picture, so each step looks different. A green of 100 becomes 140, then
            // 180; saturate_cast stops 230 + 40 at 255. forEach may run in parallel, which is fine
            // as each call touches only its own pixel.
            edited.forEach<cv::Vec4b>([i](cv::Vec4b& p, const int*) { p[1] = cv::saturate_cast<uchar>(p[1] + 40 * (i + 1)); });
            EXPECT_TRUE(project->pushEdit(MVTexture::textureWithImage(edited), std::string("Adjust")).ok());
        }
        return project;
    }
    // The settings are fixed here, one second a step with captions, so the video does not depend
    // on stored preferences. They are set before the caller starts the share.
    std::shared_ptr<QVAnimatedSessionSharer> sharerForProject(const std::shared_ptr<QVProject>& project) {
        auto sharer = QVSharer::initWithAssets<QVAnimatedSessionSharer>({front(project)});
        auto settings = std::make_shared<QVAnimatedSessionSettings>();
        settings->setStepDuration(1.0);
        settings->setAddCaptions(true);
        sharer->setAnimatedSessionSettings(settings);
        return sharer;
    }
    // Spins the main loop rather than sleeping, so callbacks delivered there can make the
    // condition true. Returns false on timeout, which callers must assert on.
    bool waitFor(const std::function<bool()>& condition, double seconds = 60) {
        return pf::RunLoop::main()->runUntil(condition, seconds);
    }
    std::vector<std::string> temporaryMovies() const {
        std::vector<std::string> movies;
        for (const auto& name : temporaryFileNames())
            if (name.ends_with(".mp4")) movies.push_back(name);
        return movies;
    }
    // Counts the dismiss requests in the delegate's log; a share that ends twice would show up as
    // 2.
    long dismissals(const sharertest::RecordingSharerDelegate& d) const {
        return std::count(d.calls.begin(), d.calls.end(), std::string("dismiss"));
    }

    pf::DeviceProfile savedProfile;
};

// A macro so that the skip is expanded in the test's own body, where leaving early ends the test
// rather than a helper. The do/while makes it a single statement that takes a semicolon.
#define REQUIRE_FFMPEG_TOOLS()                                                       \
    do {                                                                            \
        if (!qvtest::ffmpegToolsAvailable()) {                                      \
            QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe and ffmpeg are not installed"); \
        }                                                                           \
    } while (false)

}  // namespace QVAnimatedSessionPreviewTests_
}  // namespace

using namespace QVAnimatedSessionPreviewTests_;

// The hand-off URL's parts are encoded as Python's urllib.parse.quote does with the characters a
// URL host may hold kept.
TEST_F(QVAnimatedSessionPreviewTest, HandOffURLEncodingMatchesPython) {
    // The samples cover spaces, URL delimiters, a literal percent sign and a two-byte UTF-8
    // letter. The third should become a%20b%2Fc%3Fd=e&f%23g%25h: the = and & are in the kept set,
    // the slash is not.
    const std::vector<std::string> texts = {"#Quarvel ", "assets-library://asset/asset.mp4?id=AB-12&ext=mp4",
                                            "a b/c?d=e&f#g%h", "ümlaut ~_.-!$'()*+,;="};
    // The texts go to Python as hexadecimal; the kept characters by their codes.
    std::string command =
        "/usr/bin/python3 -c \"import sys, urllib.parse; safe = ''.join(map(chr, [33, 36, 38, 39, 40, 41, 42, 43, 44, 59, "
        "61])); print('\\n'.join(urllib.parse.quote(bytes.fromhex(a).decode(), safe=safe) for a in sys.argv[1:]))\"";
    for (const auto& text : texts) {
        command += ' ';
        // Read as unsigned char, because a negative char would be widened to eight hex digits and
        // not fit. The letter ü goes over as c3bc; the buffer holds two digits and the terminator.
        for (unsigned char c : text) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            command += hex;
        }
    }
    const std::string out = sharertest::commandOutput(command + " 2>/dev/null");
    // Python's error output is discarded, so an interpreter that did not run shows only as empty
    // output, and the test is skipped rather than failed.
    if (out.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    std::vector<std::string> references;
    std::size_t at = 0;
    // Splits the output into lines. The newline after the last line leaves at equal to out.size(),
    // which ends the loop without an empty extra entry; a last line without a newline is taken
    // whole.
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        references.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // Asserted first, as the loop below indexes both vectors with the same i.
    ASSERT_EQ(references.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(QVAnimatedSessionPreviewViewController::encodedString(texts[i]), references[i]) << texts[i];
    EXPECT_EQ(QVAnimatedSessionPreviewViewController::encodedString("#Quarvel "), "%23Quarvel%20");
    EXPECT_EQ(QVAnimatedSessionPreviewViewController::instagramURLForAssetURL(""),
              "instagram://library?AssetPath=&InstagramCaption=%23Quarvel%20");
}

// The bar and the video follow the screen-height tables: 100-point bar of 74×100 items on a
// 736-point screen; the video is 60 points narrower than its container, and at most 400 points.
TEST_F(QVAnimatedSessionPreviewTest, LayoutFollowsTheTables) {
    struct Case {
        double width, height;
        double videoSide;
    };
    // The widths give 414 - 60 = 354 and 375 - 60 = 315, while 500 - 60 = 440 exceeds the limit
    // and becomes 400.
    for (const Case c : {Case{414, 736, 354}, Case{375, 736, 315}, Case{500, 900, 400}}) {
        pf::DeviceProfile profile = savedProfile;
        profile.screenSize = {c.width, c.height};
        // Set before the preview and window are made, so both are created and laid out under this
        // case's screen size. TearDown restores the saved profile.
        pf::DeviceProfile::setCurrent(profile);
        auto preview = QVAnimatedSessionPreviewViewController::make();
        auto window = pf::Window::make();
        window->makeKeyAndVisible();
        window->setRootViewController(preview);
        preview->view()->layoutIfNeeded();
        SCOPED_TRACE(c.width);
        // The bar's size is checked only for the 736-point height, the one whose table values are
        // stated above.
        if (c.height == 736) {
            EXPECT_DOUBLE_EQ(preview->selectorView()->frame().size.height, 100);
            EXPECT_EQ(preview->selectorView()->itemSize(), (pf::Size{74, 100}));
        }
        EXPECT_DOUBLE_EQ(preview->videoContainerView()->frame().size.width, c.width);
        EXPECT_DOUBLE_EQ(preview->videoView()->frame().size.width, c.videoSide);
        EXPECT_DOUBLE_EQ(preview->videoView()->frame().size.height, c.videoSide);
        EXPECT_DOUBLE_EQ(preview->separatorView()->frame().size.height, 1);
        // No sharer is attached here, so this is the status a preview starts with.
        EXPECT_EQ(preview->status(), QVAnimatedSessionPreviewStatusProcessing);
    }
}

// Without photo access there is no preview: the alert fits the status and the share fails once
// with code 9.
TEST_F(QVAnimatedSessionPreviewTest, UnauthorizedLibraryAlertsAndFails) {
    auto project = projectWithEdits(1);
    // One project serves both rounds, while the delegate, outcomes and sharer are new each time,
    // so the counts start from zero.
    for (auto status : {pf::PhotoAuthorizationStatus::Restricted, pf::PhotoAuthorizationStatus::Denied}) {
        library->setAuthorizationStatus(status);
        auto delegate = std::make_shared<WindowSharerDelegate>();
        sharertest::Outcomes outcomes;
        auto sharer = sharerForProject(project);
        sharer->shareWithCompletion(outcomes.handler(), delegate);
        // Checked without running the loop: the refusal has to be delivered before
        // shareWithCompletion returns.
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_FALSE(outcomes.calls[0].first);
        EXPECT_EQ(outcomes.calls[0].second->code(), QVErrorCodeSavingFailed);
        // The whole log is compared, so this also shows that nothing was presented and nothing
        // dismissed.
        EXPECT_EQ(delegate->calls, std::vector<std::string>{"alert"});
        EXPECT_FALSE(sharer->previewViewController());
    }
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
}

// The road: the video is made with the preview on screen, plays, is saved to the camera roll; the
// share ends once with success and leaves no movie behind.
TEST_F(QVAnimatedSessionPreviewTest, SaveWritesTheVideoToTheCameraRollAndEndsOnce) {
    REQUIRE_FFMPEG_TOOLS();
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    auto delegate = std::make_shared<WindowSharerDelegate>();
    sharertest::Outcomes outcomes;
    auto sharer = sharerForProject(projectWithEdits(2));
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    // The preview is there as soon as the share has started, well before the video is ready.
    auto preview = sharer->previewViewController();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(waitFor([&] { return preview->status() == QVAnimatedSessionPreviewStatusReady; }));
    // Ready status and a playable player are separate moments, so both are awaited. The player is
    // tested for null first because the wait may begin before the view has one.
    ASSERT_TRUE(waitFor([&] { return preview->videoView()->player() &&
                                     preview->videoView()->player()->playerStatus() == pf::VideoPlayerStatus::ReadyToPlay; }));
    EXPECT_TRUE(preview->placeholderView()->isHidden());
    // The hand-off stays off without a handler; save is on.
    // (The selector's cells come with its next layout, which a loaded machine may not have run yet.)
    std::shared_ptr<QVSharerCell> save, handOff;
    // The cast gives null while a cell does not exist yet, so the wait goes on until both do. Item
    // 0 of the section is save and item 1 the hand-off.
    ASSERT_TRUE(waitFor([&] {
        save = std::dynamic_pointer_cast<QVSharerCell>(preview->selectorView()->cellForItemAtIndexPath({0, 0}));
        handOff = std::dynamic_pointer_cast<QVSharerCell>(preview->selectorView()->cellForItemAtIndexPath({0, 1}));
        return save && handOff;
    }));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(handOff->isEnabled());
    // The playing preview, for a person to look at: its first picture shows in the video view.
    ASSERT_TRUE(waitFor([&] { return preview->videoView()->player()->currentImage() != nullptr; }));
    delegate->window->layoutIfNeeded();
    // A frame is rendered after the layout and before the window is captured, so that the picture
    // shows the current state of the views.
    pf::RenderServer::shared().renderFrame();
    auto shot = delegate->window->renderImage();
    ASSERT_TRUE(shot);
    qvtest::saveScreenshot((*shot)->mat(), "animated-session-preview");

    // Calls the selector's delegate method directly, as a tap on the save item would. The status
    // must change within the call, before any saving has finished.
    preview->selectorViewDidSelectItemAtIndexPath(*preview->selectorView(), {0, 0});
    EXPECT_EQ(preview->status(), QVAnimatedSessionPreviewStatusSharing);
    ASSERT_TRUE(outcomes.waitForCalls(1, 60));
    // Leaves time for a second completion or a late dismissal to arrive before the counts are
    // taken.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_EQ(dismissals(*delegate), 1);
    EXPECT_EQ(preview->status(), QVAnimatedSessionPreviewStatusShared);
    const auto files = libraryFiles();
    ASSERT_EQ(files.size(), 1u);
    // Probes the file in the library rather than the temporary one, which shows that a readable
    // video arrived there.
    const auto probed = qvtest::probeVideo(files[0]);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codec, "h264");
    EXPECT_EQ(probed->width, 640);
    EXPECT_TRUE(temporaryMovies().empty());
}

// A save the library cannot take never reads "Saved": the bar goes without finishing, the share
// ends once with the failure and its cause (the folder it could not write), and no movie stays.
TEST_F(QVAnimatedSessionPreviewTest, AFailedSaveNeverReadsSavedAndEndsWithItsCause) {
    REQUIRE_FFMPEG_TOOLS();
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    auto delegate = std::make_shared<WindowSharerDelegate>();
    sharertest::Outcomes outcomes;
    auto sharer = sharerForProject(projectWithEdits(1));
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    auto preview = sharer->previewViewController();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(waitFor([&] { return preview->status() == QVAnimatedSessionPreviewStatusReady; }));
    // A file where the camera roll's folder should be.
    const auto roll = library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    // Clears whatever has the folder's name first, so that the plain file can take its place. This
    // happens only after the video is ready, so making the video is not disturbed and only the
    // save fails.
    std::filesystem::remove_all(roll);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the save starts.
    std::ofstream(roll) << "not a folder";

    preview->selectorViewDidSelectItemAtIndexPath(*preview->selectorView(), {0, 0});
    bool readSaved = false;
    double highest = 0;
    // The condition doubles as a sampler: each time the loop evaluates it, it notes the highest
    // progress and whether "Saved" was visible. A label that showed briefly and vanished would be
    // missed by a check made only at the end.
    ASSERT_TRUE(waitFor([&] {
        auto progress = preview->progressView();
        highest = std::max(highest, static_cast<double>(progress->progressView()->progress()));
        // The label counts as readable only if it is not hidden and both it and the progress view
        // around it have some opacity. Once true, the flag stays true.
        readSaved = readSaved || (!progress->savedLabel()->isHidden() && progress->savedLabel()->alpha() > 0 &&
                                  progress->alpha() > 0);
        return !outcomes.calls.empty();
    }));
    EXPECT_FALSE(readSaved) << "a failed save never reads \"Saved\"";
    EXPECT_LT(highest, 1.0) << "the bar does not finish";
    EXPECT_EQ(preview->status(), QVAnimatedSessionPreviewStatusFailed);
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_FALSE(outcomes.calls[0].first);
    ASSERT_TRUE(outcomes.calls[0].second);
    const std::string cause = qv_errorCauseDescription(*outcomes.calls[0].second);
    // The folder's path must appear in the cause, so a general failure message without the
    // underlying error does not pass.
    EXPECT_NE(cause.find(roll.string()), std::string::npos) << cause;
    EXPECT_EQ(dismissals(*delegate), 1);
    EXPECT_TRUE(temporaryMovies().empty());
    std::filesystem::remove(roll);
}

// A sharer released while it merges leaves no segment and no video behind: the merge's own end
// removes them once it stops reading.
TEST_F(QVAnimatedSessionPreviewTest, ASharerReleasedDuringTheMergeLeavesNoFiles) {
    REQUIRE_FFMPEG_TOOLS();
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    auto delegate = std::make_shared<WindowSharerDelegate>();
    sharertest::Outcomes outcomes;
    auto sharer = sharerForProject(projectWithEdits(3));
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    // Waits until the merger is actually reading, so that the release below falls in the middle of
    // its work. Three edits and the original give it four steps to join.
    ASSERT_TRUE(waitFor([&] { return sharer->merger() && sharer->merger()->duringMerge(); }));
    // The paths are copied out now, because the segments are reached through the sharer, which is
    // about to go.
    std::vector<std::filesystem::path> written;
    for (const auto& segment : sharer->videoSegments())
        if (auto path = segment->path()) written.push_back(*path);
    ASSERT_FALSE(written.empty());
    // Every file must exist at this point; otherwise its absence later would prove nothing.
    for (const auto& file : written) ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // Watches the sharer without keeping it alive.
    std::weak_ptr<QVAnimatedSessionSharer> gone = sharer;
    // Drops the test's own reference, then the window and the recorded list, which both hold the
    // preview. The sharer must be destroyed right here, with the merge still to finish.
    sharer.reset();
    delegate->window.reset();
    delegate->presented.clear();
    ASSERT_TRUE(gone.expired()) << "nothing else keeps the sharer";
    // The removal happens when the merge ends, not when the sharer goes, so the files are polled
    // for up to 60 seconds.
    EXPECT_TRUE(waitFor(
        [&] {
            return std::none_of(written.begin(), written.end(),
                                [](const std::filesystem::path& file) { return std::filesystem::exists(file); });
        },
        60))
        << "a written segment stayed behind";
    EXPECT_TRUE(waitFor([&] { return temporaryMovies().empty(); }, 60)) << testing::PrintToString(temporaryMovies());
    // Releasing the sharer is not a cancellation: the handler is never called.
    EXPECT_TRUE(outcomes.calls.empty());
}

// Closing the preview during the merge cancels once and leaves no file behind.
TEST_F(QVAnimatedSessionPreviewTest, RejectDuringTheMergeCancelsOnce) {
    REQUIRE_FFMPEG_TOOLS();
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    auto delegate = std::make_shared<WindowSharerDelegate>();
    sharertest::Outcomes outcomes;
    auto sharer = sharerForProject(projectWithEdits(3));
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    auto preview = sharer->previewViewController();
    ASSERT_TRUE(waitFor([&] { return sharer->merger() && sharer->merger()->duringMerge(); }));
    // Rejected twice in a row, as by a double tap. The first call must end the share at once and
    // the second must add neither a completion nor a dismissal.
    preview->featureTopBarDidRejectChanges(*preview->topBarView());
    preview->featureTopBarDidRejectChanges(*preview->topBarView());
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_FALSE(outcomes.calls[0].first);
    EXPECT_EQ(outcomes.calls[0].second->code(), QVErrorCodeCancelled);
    // The merge goes on for a while after the rejection, so its end is awaited before the folders
    // are checked.
    ASSERT_TRUE(waitFor([&] { return !sharer->merger()->duringMerge(); }));
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_EQ(outcomes.calls.size(), 1u);
    EXPECT_EQ(dismissals(*delegate), 1);
    EXPECT_TRUE(temporaryMovies().empty());
    // A cancelled share must not have put anything into the camera roll.
    EXPECT_TRUE(libraryFiles().empty());
}

// Rejecting while "Saving…" shows ends the share once; the running write finishes unreported and
// the video is removed only after it.
TEST_F(QVAnimatedSessionPreviewTest, RejectWhileSavingEndsOnce) {
    REQUIRE_FFMPEG_TOOLS();
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    auto delegate = std::make_shared<WindowSharerDelegate>();
    sharertest::Outcomes outcomes;
    auto sharer = sharerForProject(projectWithEdits(1));
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    auto preview = sharer->previewViewController();
    ASSERT_TRUE(waitFor([&] { return preview->status() == QVAnimatedSessionPreviewStatusReady; }));
    // The save itself, as the action starts it once "Saving…" shows.
    bool saved = false;
    // The status is set by hand because the save is started directly below, without going through
    // the selector.
    preview->setStatus(QVAnimatedSessionPreviewStatusSharing);
    // The completion writes to the local flag by reference, so the test must wait for it before
    // leaving its scope. The flag turns true only if the save delivered a URL.
    preview->saveToCameraRollWithCompletion(
        [&](const std::optional<std::string>& url, const std::optional<pf::Error>&) { saved = url.has_value(); });
    // Comes before the loop has run again, so the rejection meets a save whose result has not been
    // delivered. The share must end within this call.
    preview->featureTopBarDidRejectChanges(*preview->topBarView());
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_EQ(outcomes.calls[0].second->code(), QVErrorCodeCancelled);
    ASSERT_TRUE(waitFor([&] { return saved; }));
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_EQ(outcomes.calls.size(), 1u);
    EXPECT_EQ(dismissals(*delegate), 1);
    // The write's late success must not turn the rejected preview into a shared one.
    EXPECT_EQ(preview->status(), QVAnimatedSessionPreviewStatusRejected);
    // The write had the whole file; the video is gone afterwards.
    const auto files = libraryFiles();
    ASSERT_EQ(files.size(), 1u);
    // The file can be read as a video, so the temporary movie was not taken away while it was
    // still being copied.
    EXPECT_TRUE(qvtest::probeVideo(files[0]).has_value());
    EXPECT_TRUE(temporaryMovies().empty());
}
