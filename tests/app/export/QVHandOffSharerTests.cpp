/*
 * Runs photo shares that end in another program or a compose screen and checks the file handed
 * over, the outcome reported and what remains on disk. A share is started with a recording
 * delegate and an outcome list; the main run loop then turns until the delegate receives a
 * document controller or a composer, and the test plays the user by picking a target, sending,
 * posting or cancelling. Open-in hand-offs work on a copy in Documents, which is removed when the
 * hand-off ends, whether it succeeds or fails. Availability depends on process-wide registrations
 * that the fixture clears after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVKit/MVException.h"
#include "MVKit/MVFileManager.h"
#include "app/export/sharers/QVDocumentInteractionSharer.h"
#include "app/export/sharers/QVMessageSharer.h"
#include "app/export/sharers/QVSocialSharer.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/URLOpener.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/services/ComposeViewControllers.h"
#include "platform/ui/services/DocumentInteractionController.h"
#include "tests/app/export/SharerTestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVHandOffSharerTests {

using sharertest::Capturing;
using sharertest::Outcomes;
using sharertest::RecordingSharerDelegate;

class QVHandOffSharerTest : public sharertest::SharerTest {
protected:
    // URL handlers and availability overrides live outside the fixture, so one left behind would
    // change what isAvailable() answers in the next test. Passing nullopt drops the override
    // rather than setting it to unavailable.
    void TearDown() override {
        pf::URLOpener::shared().removeAllHandlers();
        pf::MessageComposeViewController::setAvailableForTesting(std::nullopt);
        pf::SocialComposeViewController::setAvailableServiceTypesForTesting(std::nullopt);
        SharerTest::TearDown();
    }
    // Runs a share until the delegate was asked for the open-in menu.
    template <class S>
    std::shared_ptr<Capturing<S>> startHandOff(const std::shared_ptr<RecordingSharerDelegate>& delegate,
                                               Outcomes& outcomes, const std::string& photoName = "leuvenA.jpg") {
        auto sharer = QVSharer::initWithAssets<Capturing<S>>({photo(photoName)});
        sharer->shareWithCompletion(outcomes.handler(), delegate);
        // The wait also ends when an outcome arrives, so a share that fails early shows up at once
        // as a missing document controller instead of using up the whole limit of 30.
        EXPECT_TRUE(pf::RunLoop::main()->runUntil(
            [&] { return !delegate->documentControllers.empty() || !outcomes.calls.empty(); }, 30));
        return sharer;
    }
};

TEST_F(QVHandOffSharerTest, TheHandOffFileHoldsThePhotoInTheChosenFormat) {
    struct Case {
        std::uint64_t level;
        const char* fileName;
        const char* uti;
    };
    for (const Case& c : {Case{QVExportQualityLevelPNG, "Quarvel.png", "public.png"},
                          Case{QVExportQualityLevelTIFF, "Quarvel.tiff", "public.tiff"},
                          Case{QVExportQualityLevelJPEGHigh, "Quarvel.jpg", "public.jpeg"}}) {
        SCOPED_TRACE(c.fileName);
        settings->setQualityLevel(QVExportQualityLevel(c.level));
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        auto sharer = startHandOff<QVOtherAppsSharer>(delegate, outcomes);
        ASSERT_EQ(delegate->documentControllers.size(), 1u);
        auto controller = delegate->documentControllers[0];
        EXPECT_EQ(controller->URL(), fs::path(mv_documentsDirectory()) / c.fileName);
        EXPECT_EQ(controller->UTI(), c.uti);
        const cv::Mat written = cv::imread(controller->URL().string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(written.empty());
        cv::Mat delivered;
        // imread gives BGR and the delivered image is RGBA, so one is converted before they are
        // compared.
        cv::cvtColor(sharer->images[0]->uprightMat(), delivered, cv::COLOR_RGBA2BGR);
        // JPEG loses detail, so a PSNR above 35 dB is enough; PNG and TIFF are lossless here and
        // must not differ in a single channel value.
        if (c.level == QVExportQualityLevelJPEGHigh)
            EXPECT_GT(cv::PSNR(written, delivered), 35.0);
        else
            EXPECT_EQ(cv::norm(written, delivered, cv::NORM_INF), 0.0);
        // Three -s options make exiftool print bare values, one per line. JPEG and TIFF keep the
        // photo's metadata while PNG is written without it, hence the empty string. Without the
        // tool this check is passed over and the rest still runs.
        if (sharertest::toolExists("exiftool")) {
            const std::string exif = sharertest::commandOutput("exiftool -s -s -s -GPSLatitudeRef -Make '" +
                                                               controller->URL().string() + "'");
            EXPECT_EQ(exif, c.level == QVExportQualityLevelPNG ? "" : "North\nApple\n");
        }
        // Nothing ends before the user picks a target.
        EXPECT_TRUE(outcomes.calls.empty());
        // Picking the target ends the share inside this call, so the outcome is checked without
        // turning the run loop.
        ASSERT_TRUE(controller->sendToTarget(pf::DocumentInteractionController::PicturesTarget));
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_TRUE(outcomes.calls[0].first);
        EXPECT_TRUE(fs::exists(pf::DocumentInteractionController::picturesDirectory() / c.fileName));
        // The working copy in Documents goes once the hand-off has ended.
        EXPECT_FALSE(fs::exists(controller->URL())) << controller->URL();
    }
}

// Nothing in the user's Pictures folder is replaced: each hand-off takes the next free name
// (a folder or file of that name counts as taken), and the photo handed over is the one written.
TEST_F(QVHandOffSharerTest, EveryHandOffToPicturesLeavesAFileOfItsOwn) {
    settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelPNG));
    const fs::path pictures = pf::DocumentInteractionController::picturesDirectory();
    fs::create_directories(pictures / "Quarvel 3.png");  // a folder of that name: taken
    // The folder blocks the number 3: the first hand-off takes the plain name, the second takes 2,
    // and the third goes on to 4.
    const std::string expected[] = {"Quarvel.png", "Quarvel 2.png", "Quarvel 4.png"};
    std::vector<std::uintmax_t> sizes;
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        // sizes is empty only in the first pass, so the first file holds one photo and the later
        // two another. Their different byte counts are what shows, after the loop, that the first
        // file was not replaced.
        auto sharer = startHandOff<QVOtherAppsSharer>(delegate, outcomes, sizes.empty() ? "leuvenA.jpg" : "fruits.jpg");
        ASSERT_EQ(delegate->documentControllers.size(), 1u);
        auto controller = delegate->documentControllers[0];
        // Measured before sending, because the working copy is gone once the hand-off has ended.
        const std::uintmax_t written = fs::file_size(controller->URL());
        ASSERT_TRUE(controller->sendToTarget(pf::DocumentInteractionController::PicturesTarget));
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_TRUE(outcomes.calls[0].first);
        ASSERT_TRUE(controller->lastCopy());
        EXPECT_EQ(*controller->lastCopy(), pictures / name);
        EXPECT_EQ(fs::file_size(*controller->lastCopy()), written);
        sizes.push_back(fs::file_size(pictures / name));
    }
    // The first hand-off's file still holds the first photo.
    EXPECT_NE(sizes[0], sizes[1]);
    EXPECT_EQ(fs::file_size(pictures / "Quarvel.png"), sizes[0]);
}

// A hand-off that cannot be done ends the share with its cause: a Pictures folder that cannot be
// made (a file stands where it should be) is named in the error the share screen shows.
TEST_F(QVHandOffSharerTest, AFailedHandOffEndsTheShareWithItsCause) {
    const fs::path pictures = pf::DocumentInteractionController::picturesDirectory();
    fs::remove_all(pictures);
    // The temporary stream closes at the end of the statement, leaving a plain file at the path
    // where the folder has to be created.
    std::ofstream(pictures) << "a file where the folder should be";
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = startHandOff<QVOtherAppsSharer>(delegate, outcomes);
    ASSERT_EQ(delegate->documentControllers.size(), 1u);
    auto controller = delegate->documentControllers[0];
    // The failure is reported twice: as the returned status and through the share's completion,
    // which carries the error.
    const pf::Status sent = controller->sendToTarget(pf::DocumentInteractionController::PicturesTarget);
    EXPECT_FALSE(sent.ok());
    ASSERT_EQ(outcomes.calls.size(), 1u) << "the share ends";
    EXPECT_FALSE(outcomes.calls[0].first);
    ASSERT_TRUE(outcomes.calls[0].second) << "with its cause";
    const std::string cause = qv_errorCauseDescription(*outcomes.calls[0].second);
    EXPECT_NE(cause.find(pictures.string()), std::string::npos) << cause;
    EXPECT_FALSE(controller->lastCopy());
    EXPECT_FALSE(fs::exists(controller->URL())) << "a failed hand-off leaves no working copy behind";
    // Clears the way for later tests, which need a folder at this path.
    fs::remove(pictures);
}

TEST_F(QVHandOffSharerTest, InstagramAndWhatsAppNeedTheirURLSchemesAndNameTheirFiles) {
    EXPECT_FALSE(QVInstagramSharer::isAvailable());
    EXPECT_FALSE(QVWhatsAppSharer::isAvailable());
    EXPECT_TRUE(QVOtherAppsSharer::isAvailable());
    // Only the instagram scheme gets a handler, so the WhatsApp sharer must stay unavailable: each
    // looks for its own scheme.
    pf::URLOpener::shared().registerHandler("instagram", [](const std::string&) { return true; });
    EXPECT_TRUE(QVInstagramSharer::isAvailable());
    EXPECT_FALSE(QVWhatsAppSharer::isAvailable());
    // This sharer takes a single photo, so two photos disable it and one enables it.
    EXPECT_FALSE(QVOtherAppsSharer::isEnabledForAssets({photo("fruits.jpg"), photo("leuvenA.jpg")}));
    EXPECT_TRUE(QVOtherAppsSharer::isEnabledForAssets({photo("fruits.jpg")}));

    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto instagram = startHandOff<QVInstagramSharer>(delegate, outcomes);
    ASSERT_EQ(delegate->documentControllers.size(), 1u);
    auto controller = delegate->documentControllers[0];
    EXPECT_EQ(controller->URL().filename(), "Quarvel.igo");
    EXPECT_EQ(controller->UTI(), "com.instagram.exclusivegram");
    EXPECT_EQ(controller->annotation()["InstagramCaption"].description(), pf::Value("#Quarvel ").description());
    // JPEG data whatever the name says.
    const auto bytes = pf::FileManager::defaultManager()->contentsOfFile(controller->URL(), 0);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 3u);
    // FF D8 is the marker that opens a JPEG stream. The size check above keeps these reads within
    // the data.
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xD8);

    auto whatsappDelegate = std::make_shared<RecordingSharerDelegate>();
    // The share starts although no WhatsApp handler is registered: availability is a separate
    // question, asked before a share is begun. Reusing outcomes works only while the first share
    // has reported nothing, since a recorded outcome would end the wait in startHandOff at once.
    startHandOff<QVWhatsAppSharer>(whatsappDelegate, outcomes);
    ASSERT_EQ(whatsappDelegate->documentControllers.size(), 1u);
    EXPECT_EQ(whatsappDelegate->documentControllers[0]->URL().filename(), "Quarvel.wai");
    EXPECT_EQ(whatsappDelegate->documentControllers[0]->UTI(), "net.whatsapp.image");
}

TEST_F(QVHandOffSharerTest, AMenuThatCannotShowFailsAndAClosedMenuEndsNothing) {
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = startHandOff<QVOtherAppsSharer>(delegate, outcomes);
    ASSERT_TRUE(delegate->documentCompletion);
    // Shown from a view in no window: the menu cannot show.
    auto controller = delegate->documentControllers[0];
    EXPECT_FALSE(controller->presentOpenInMenuFromRect(pf::Rect{{0, 0}, {10, 10}}, pf::View::make(), false));
    // Ends the share as the screen would after a failed presentation: the error given here is the
    // one the outcome must carry.
    delegate->documentCompletion(pf::Error("test", 10, "could not be presented."));
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_FALSE(outcomes.calls[0].first);
    ASSERT_TRUE(outcomes.calls[0].second) << "the failure keeps its cause for the share screen";
    EXPECT_EQ(outcomes.calls[0].second->localizedDescription(), "could not be presented.");
    EXPECT_FALSE(fs::exists(controller->URL())) << "a menu that cannot show leaves no working copy behind";

    // A menu shown in a window and closed without a choice ends nothing; a target picked then does.
    auto second = std::make_shared<RecordingSharerDelegate>();
    Outcomes quiet;
    auto kept = startHandOff<QVOtherAppsSharer>(second, quiet);
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto root = pf::ViewController::make();
    window->setRootViewController(root);
    auto menuOwner = second->documentControllers[0];
    ASSERT_TRUE(menuOwner->presentOpenInMenuFromRect(pf::Rect{{0, 0}, {40, 40}}, root->view(), false));
    ASSERT_TRUE(menuOwner->isMenuVisible());
    // Counts the menu as shown only once its presentation has finished, so that no action is
    // performed halfway through it.
    auto shown = [&] { return root->presentedViewController() && !root->presentedViewController()->isBeingPresented(); };
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(shown, 10));
    const auto& actions = menuOwner->menu()->actions();
    // One action per available target, with Cancel added at the end.
    ASSERT_EQ(actions.size(), pf::DocumentInteractionController::availableTargets().size() + 1);
    actions.back()->perform();  // Cancel
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !root->presentedViewController(); }, 10));
    EXPECT_FALSE(menuOwner->isMenuVisible());
    EXPECT_TRUE(quiet.calls.empty());
    EXPECT_TRUE(fs::exists(menuOwner->URL())) << "a closed menu may be opened again";
    ASSERT_TRUE(menuOwner->presentOpenInMenuFromRect(pf::Rect{{0, 0}, {40, 40}}, root->view(), false));
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(shown, 10));
    // The actions are fetched anew, since the reference above was taken when the menu was shown
    // the first time.
    menuOwner->menu()->actions().front()->perform();  // Pictures
    ASSERT_EQ(quiet.calls.size(), 1u);
    EXPECT_TRUE(quiet.calls[0].first);
    EXPECT_FALSE(fs::exists(menuOwner->URL()));
}

TEST_F(QVHandOffSharerTest, AMessageCarriesNumberedAttachmentsIntoTheOutbox) {
    EXPECT_FALSE(QVMessageSharer::isAvailable());
    pf::MessageComposeViewController::setAvailableForTesting(true);
    EXPECT_TRUE(QVMessageSharer::isAvailable());
    settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelPNG));

    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = QVSharer::initWithAssets<QVMessageSharer>({photo("fruits.jpg"), photo("building.jpg"), photo("leuvenA.jpg")});
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !delegate->presented.empty(); }, 30));
    auto composer = std::dynamic_pointer_cast<pf::MessageComposeViewController>(delegate->presented[0]);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "#Quarvel ");
    EXPECT_EQ(composer->attachmentCount(), 3u);
    // The user taps Send on the composer's screen.
    composer->view();
    // The view is asked for before the button is looked up, so that the composer's screen exists
    // and the tap can go through the button's own control event.
    ASSERT_TRUE(composer->sendButton());
    composer->sendButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    ASSERT_EQ(outcomes.calls.size(), 1u);
    std::vector<fs::path> outbox;
    for (const auto& entry : fs::directory_iterator(pf::Outbox::directory())) outbox.push_back(entry.path());
    // The whole message goes into one folder of the outbox, with message.json beside the
    // attachments. An entry left from elsewhere would break the count, so the outbox has to be
    // empty when the test starts.
    ASSERT_EQ(outbox.size(), 1u);
    const std::optional<fs::path> folder = outbox[0];
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_EQ(delegate->calls.back(), "dismiss");
    auto record = pf::Json::readFile(*folder / "message.json");
    ASSERT_TRUE(record);
    const pf::Array* attachments = (*record)["attachments"].asArray();
    ASSERT_TRUE(attachments);
    ASSERT_EQ(attachments->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Attachment names count from 1 while the index counts from 0: i = 0 is Quarvel1.png, i =
        // 2 is Quarvel3.png. The extension follows the chosen level, but the recorded type is
        // public.data and not public.png.
        const std::string name = "Quarvel" + std::to_string(i + 1) + ".png";
        EXPECT_EQ((*attachments)[i]["fileName"].description(), pf::Value(name).description());
        EXPECT_EQ((*attachments)[i]["typeIdentifier"].description(), pf::Value("public.data").description());
        EXPECT_FALSE(cv::imread((*folder / name).string()).empty());
    }

    // A cancelled message is a failure without an error.
    auto cancelled = QVSharer::initWithAssets<QVMessageSharer>({photo("fruits.jpg")});
    auto other = std::make_shared<RecordingSharerDelegate>();
    Outcomes cancelledOutcomes;
    cancelled->shareWithCompletion(cancelledOutcomes.handler(), other);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !other->presented.empty(); }, 30));
    // Calls cancel() directly, without a button. The absent error lets a caller tell a user's
    // cancel from a failure that has a cause.
    std::dynamic_pointer_cast<pf::MessageComposeViewController>(other->presented[0])->cancel();
    ASSERT_EQ(cancelledOutcomes.calls.size(), 1u);
    EXPECT_FALSE(cancelledOutcomes.calls[0].first);
    EXPECT_FALSE(cancelledOutcomes.calls[0].second);
}

TEST_F(QVHandOffSharerTest, ASocialShareSucceedsWhenShownAndThenWithTheUsersResult) {
    EXPECT_FALSE(QVTwitterSharer::isAvailable());
    // The question is meant for a sharer of a given service; asked of the shared base class, it
    // throws.
    EXPECT_THROW(QVSocialSharer::isAvailable(), MVException);
    pf::SocialComposeViewController::setAvailableServiceTypesForTesting(
        std::set<std::string>{QVTwitterSharer::serviceType(), QVFacebookSharer::serviceType()});
    EXPECT_TRUE(QVTwitterSharer::isAvailable());
    // Two photos are too many for the Twitter sharer and accepted by the Facebook one.
    EXPECT_FALSE(QVTwitterSharer::isEnabledForAssets({photo("fruits.jpg"), photo("leuvenA.jpg")}));
    EXPECT_TRUE(QVFacebookSharer::isEnabledForAssets({photo("fruits.jpg"), photo("leuvenA.jpg")}));

    for (bool post : {true, false}) {
        SCOPED_TRACE(post ? "posted" : "cancelled");
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        auto sharer = QVSharer::initWithAssets<QVFacebookSharer>({photo("fruits.jpg"), photo("building.jpg")});
        sharer->shareWithCompletion(outcomes.handler(), delegate);
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !delegate->presented.empty(); }, 30));
        auto composer = std::dynamic_pointer_cast<pf::SocialComposeViewController>(delegate->presented[0]);
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->initialText(), "#Quarvel ");
        EXPECT_EQ(composer->imageCount(), 2u);
        // The completion runs for the first time, with success, once the composer is shown and
        // before the user has done anything. Callers have to expect a second call with the user's
        // result.
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_TRUE(outcomes.calls[0].first);
        if (post) {
            auto folder = composer->post();
            ASSERT_TRUE(folder);
            // Images are numbered from 1, so image2.png shows that the second of the two photos
            // was written too.
            EXPECT_TRUE(fs::exists(*folder / "image2.png"));
        } else {
            composer->view();
            composer->cancelButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
        }
        ASSERT_EQ(outcomes.calls.size(), 2u);
        // Posting gives true then true, cancelling gives true then false, and neither brings an
        // error in the second call.
        EXPECT_EQ(outcomes.calls[1].first, post);
        EXPECT_FALSE(outcomes.calls[1].second);
    }
}

}  // namespace QVHandOffSharerTests
}  // namespace
