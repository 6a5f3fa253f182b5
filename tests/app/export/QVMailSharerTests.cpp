// The mail sharer over the mail composer stand-in: the mail file is read back with Python's
// email package, its attachments decoded with OpenCV (and exiftool where installed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "app/export/QVExportQualityLevel.h"
#include "app/export/sharers/QVMailSharer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "tests/app/export/SharerTestSupport.h"

namespace fs = std::filesystem;
using namespace sharertest;

namespace {

class QVMailSharerTest : public SharerTest {
protected:
    void SetUp() override {
        SharerTest::SetUp();
        outbox = root.path() / "Mail" / "Outbox";
        pf::UserDefaults::standard()->set(pf::MailComposeViewController::OutboxDefaultsKey, pf::Value(outbox.string()));
    }
    void TearDown() override {
        pf::UserDefaults::standard()->remove(pf::MailComposeViewController::OutboxDefaultsKey);
        SharerTest::TearDown();
    }
    static std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        std::error_code ec;
        if (!fs::exists(folder, ec)) return files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().front() != '.') files.push_back(entry.path());
        return files;
    }
    // Shares the photos and waits for the composer to be presented.
    std::shared_ptr<pf::MailComposeViewController> composeMail(const std::shared_ptr<QVMailSharer>& sharer,
                                                              const std::shared_ptr<RecordingSharerDelegate>& delegate,
                                                              Outcomes& outcomes) {
        sharer->shareWithCompletion(outcomes.handler(), delegate);
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !delegate->presented.empty(); }, 30));
        if (delegate->presented.empty()) return nullptr;
        auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(delegate->presented[0]);
        if (composer) composer->view();  // its screen, with the buttons the user taps
        return composer;
    }
    static void tap(const std::shared_ptr<pf::Button>& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    }

    fs::path outbox;
};

// Sending three photos leaves one message in the outbox: multipart MIME with the three photos in
// their order as Quarvel1.jpg… of the export format's MIME type, base64, no recipient, subject or body; the share
// succeeds once, after the composer is dismissed.
TEST_F(QVMailSharerTest, SendingWritesOneMessageWithTheNumberedAttachments) {
    ASSERT_TRUE(QVMailSharer::isAvailable()) << "the outbox can be written";
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    const std::vector<std::string> names{"fruits.jpg", "building.jpg", "leuvenA.jpg"};
    auto sharer = QVSharer::initWithAssets<QVMailSharer>({photo(names[0]), photo(names[1]), photo(names[2])});
    auto composer = composeMail(sharer, delegate, outcomes);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->attachmentCount(), 3u);
    EXPECT_TRUE(composer->toRecipients().empty());
    EXPECT_TRUE(composer->subject().empty());
    EXPECT_TRUE(outcomes.calls.empty()) << "nothing is reported before the user decides";
    tap(composer->sendButton());
    ASSERT_TRUE(outcomes.waitForCalls(1));
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_EQ(delegate->calls.back(), "dismiss");
    EXPECT_FALSE(sharer->mailComposeViewController() == composer) << "the finished composer is dropped";
    const auto sent = filesIn(outbox);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(filesIn(pf::MailComposeViewController::draftsDirectory()).empty());

    // Python's email package reads the message and writes the attachments out.
    const fs::path extracted = root.path() / "extracted";
    fs::create_directories(extracted);
    const std::string script =
        "import email, email.policy, sys, os\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
        "print('multipart', m.is_multipart(), m.get_content_type())\n"
        "print('to', m['To'])\n"
        "for part in m.iter_attachments():\n"
        "    name = part.get_filename()\n"
        "    print('part', name, part.get_content_type(), part['Content-Transfer-Encoding'])\n"
        "    open(os.path.join(sys.argv[2], name), 'wb').write(part.get_content())\n";
    const fs::path scriptFile = root.path() / "read_mail.py";
    std::ofstream(scriptFile) << script;
    const std::string out =
        commandOutput("python3 '" + scriptFile.string() + "' '" + sent[0].string() + "' '" + extracted.string() + "'");
    EXPECT_EQ(out,
              "multipart True multipart/mixed\n"
              "to None\n"
              "part Quarvel1.jpg image/jpg base64\n"
              "part Quarvel2.jpg image/jpg base64\n"
              "part Quarvel3.jpg image/jpg base64\n");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const fs::path attachment = extracted / ("Quarvel" + std::to_string(i + 1) + ".jpg");
        const cv::Mat decoded = cv::imread(attachment.string());
        const cv::Mat original = cv::imread(qvtest::fixturePath("photos/" + names[i]).string());
        ASSERT_FALSE(decoded.empty()) << attachment;
        EXPECT_EQ(decoded.size(), original.size()) << "attachment " << i + 1 << " is photo " << names[i];
        if (toolExists("exiftool")) {
            EXPECT_NE(commandOutput("exiftool -s -s -s -FileType '" + attachment.string() + "'").find("JPEG"),
                      std::string::npos);
        }
    }
}

// Cancel writes nothing and Save Draft writes the message into the drafts folder beside the
// outbox; both end the share as a failure without an error. Sharing again makes a new composer.
TEST_F(QVMailSharerTest, CancelAndSaveDraftFailWithoutAnError) {
    for (bool draft : {false, true}) {
        SCOPED_TRACE(draft ? "saved as a draft" : "cancelled");
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        auto sharer = QVSharer::initWithAssets<QVMailSharer>({photo("fruits.jpg")});
        auto composer = composeMail(sharer, delegate, outcomes);
        ASSERT_TRUE(composer);
        tap(draft ? composer->saveDraftButton() : composer->cancelButton());
        ASSERT_TRUE(outcomes.waitForCalls(1));
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_FALSE(outcomes.calls[0].first);
        EXPECT_FALSE(outcomes.calls[0].second);
        EXPECT_TRUE(filesIn(outbox).empty()) << "nothing is sent";
        EXPECT_EQ(filesIn(pf::MailComposeViewController::draftsDirectory()).size(), draft ? 1u : 0u);
    }
}

// On a phone's width the composer's buttons all lie on its screen, each with its whole title: the
// last one, Cancel, is not cut off at the right edge. Its dark title is drawn inside the screen.
TEST_F(QVMailSharerTest, ComposerButtonsAllFitAPhonesWidth) {
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = QVSharer::initWithAssets<QVMailSharer>({photo("fruits.jpg")});
    auto composer = composeMail(sharer, delegate, outcomes);
    ASSERT_TRUE(composer);
    auto screen = composer->view();
    const double width = screen->bounds().width();
    ASSERT_NEAR(width, 375, 0.5) << "the phone's screen";
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, width, screen->bounds().height()));
    window->addSubview(screen);
    window->layoutIfNeeded();
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    cv::Mat gray;
    cv::cvtColor((*shot)->mat(), gray, cv::COLOR_RGBA2GRAY);
    const double scale = gray.cols / width;
    for (const auto& button : {composer->sendButton(), composer->saveDraftButton(), composer->cancelButton()}) {
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->titleLabel()->text());
        const pf::Rect frame = button->convertRectToView(button->bounds(), nullptr);
        EXPECT_GE(frame.minX(), 0);
        EXPECT_LE(frame.maxX(), width) << "the button lies on the screen";
        EXPECT_EQ(button->titleLabel()->shownText(), button->titleLabel()->text()) << "the whole title shows";
        const cv::Rect area = cv::Rect(int(frame.minX() * scale), int(frame.minY() * scale),
                                       int(frame.width() * scale), int(frame.height() * scale)) &
                              cv::Rect(0, 0, gray.cols, gray.rows);
        ASSERT_GT(area.area(), 0);
        std::vector<cv::Point> ink;
        cv::findNonZero(gray(area) < 200, ink);
        ASSERT_FALSE(ink.empty()) << "the title is drawn";
        const cv::Rect box = cv::boundingRect(ink);
        EXPECT_LT(area.x + box.br().x, gray.cols - 1) << "the title ends before the screen's edge";
    }
    composer->cancel();
    EXPECT_TRUE(outcomes.waitForCalls(1));
}

// An outbox that cannot be made (its parent is a file): no mail cell, and a send there fails with
// the write's error.
TEST_F(QVMailSharerTest, AnOutboxThatCannotBeWrittenIsNotOfferedAndFailsWithItsError) {
    const fs::path blocker = root.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    pf::UserDefaults::standard()->set(pf::MailComposeViewController::OutboxDefaultsKey,
                                      pf::Value((blocker / "Outbox").string()));
    EXPECT_FALSE(QVMailSharer::isAvailable());

    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = QVSharer::initWithAssets<QVMailSharer>({photo("fruits.jpg")});
    auto composer = composeMail(sharer, delegate, outcomes);
    ASSERT_TRUE(composer);
    auto sent = composer->send();
    EXPECT_FALSE(sent);
    ASSERT_TRUE(outcomes.waitForCalls(1));
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_FALSE(outcomes.calls[0].first);
    ASSERT_TRUE(outcomes.calls[0].second) << "a failed mail carries the composer's error";
    EXPECT_NE(outcomes.calls[0].second->localizedDescription().find("not-a-folder"), std::string::npos)
        << outcomes.calls[0].second->localizedDescription();
}

}  // namespace
