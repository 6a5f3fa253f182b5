// Text typed into Type through the application's real window with the desktop's keyboard: Thai,
// whose words ICU finds with a dictionary, with a line break after the phrase, is one line for
// the phrase in the editor, on the photo and in the stored photo; and each kind of emoji goes
// with one press of Backspace.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVQuad.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/QVTypeViewController.h"
#include "app/features/objects/text/QVTypeTextView.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/text/QVVGText.h"
#include "platform/ui/input/Keyboard.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/WindowRoadSupport.h"

namespace {
namespace QVTypeWindowRoadTest_ {

constexpr long kTextSection = 6;  // the features pane's Type, Decals, Meme

// How wide the ink of a text is between two rows: the span of the columns in which an image
// differs from the same picture without the text by more than a little (0 for none).
int inkWidth(const cv::Mat& now, const cv::Mat& before, int fromRow, int toRow) {
    const cv::Rect rows = cv::Rect(0, fromRow, now.cols, toRow - fromRow) & cv::Rect(0, 0, now.cols, now.rows);
    if (rows.empty()) return 0;
    cv::Mat difference, grey, changed;
    cv::absdiff(now(rows), before(rows), difference);
    cv::cvtColor(difference, grey, cv::COLOR_RGBA2GRAY);
    cv::threshold(grey, changed, 24, 255, cv::THRESH_BINARY);
    const cv::Rect ink = cv::boundingRect(changed);
    return ink.width;
}

// The lines of text in a picture: bands of rows in which more pixels than a caret's width differ
// from the same picture without the text, bands less than `gap` rows apart being one line (a
// tall letter's tip above the rest of its line).
std::size_t textLines(const cv::Mat& now, const cv::Mat& before, int gap) {
    cv::Mat difference, grey, changed;
    cv::absdiff(now, before, difference);
    cv::cvtColor(difference, grey, cv::COLOR_RGBA2GRAY);
    cv::threshold(grey, changed, 24, 255, cv::THRESH_BINARY);
    std::size_t lines = 0;
    int last = -gap - 1;
    for (int y = 0; y < changed.rows; ++y) {
        if (cv::countNonZero(changed.row(y)) <= 5) continue;
        if (y - last > gap) ++lines;
        last = y;
    }
    return lines;
}

class QVTypeWindowRoadTest : public qvtest::WindowRoadTest {
protected:
    // A photo with dark parts, on which Type's white text shows.
    std::filesystem::path photo() const override { return qvtest::fixturePath("photos/fruits.jpg"); }
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVObjectsFeaturesRegisterClasses();
        qvtest::WindowRoadTest::SetUp();
    }
    // Type opened from the features pane, and the button held on its text until the editor is
    // up with the keyboard, as a finger holds it.
    std::shared_ptr<QVTypeViewController> openEditor() {
        auto screen = openFeature<QVTypeViewController>(kTextSection, 0);
        if (!screen) return nullptr;
        auto text = std::dynamic_pointer_cast<QVVGText>(screen->selectedVGObject());
        EXPECT_TRUE(text) << "Type opens with a text";
        if (!text) return nullptr;
        hands().moveTo(onCanvas(*screen->mvView(), text->quad()->center()));
        hands().press();
        const bool open = waitFor([&] {
            auto view = screen->textView();
            return view && view->isFirstResponder() && !view->isHidden() && pf::Keyboard::shared().isVisible();
        });
        hands().release();
        EXPECT_TRUE(open) << "the held button opens the editor";
        EXPECT_TRUE(settle());
        return open ? screen : nullptr;
    }
};

TEST_F(QVTypeWindowRoadTest, ThaiWithALineBreakIsOneLineForThePhraseOnScreenAndInTheStoredPhoto) {
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();
    auto screen = openEditor();
    ASSERT_TRUE(screen);
    auto view = screen->textView();
    ASSERT_EQ(view->text(), "");
    const pf::Rect editor = view->convertRectToView(view->bounds(), nullptr);
    const cv::Mat empty = shownOnScreen(editor);

    const std::string typed = "ภาษาไทย\nx";
    hands().type(typed);
    ASSERT_EQ(view->text(), typed) << "the keys typed the text";
    EXPECT_TRUE(view->wrapPositions().empty()) << "the editor breaks the text nowhere but at the line break";
    const std::size_t phrase = std::string("ภาษาไทย").size();
    EXPECT_EQ(view->caretRectForPosition(0).minY(), view->caretRectForPosition(phrase).minY())
        << "the phrase is one line";
    EXPECT_LT(view->caretRectForPosition(phrase).minY(), view->caretRectForPosition(phrase + 1).minY())
        << "x is on the next";
    // On screen: two lines of ink, the phrase and the x.
    const cv::Mat typedShown = shownOnScreen(editor);
    const double ppp = hands().pixelsPerPoint();
    const double lineHeight = view->caretRectForPosition(0).height();
    EXPECT_EQ(textLines(typedShown, empty, static_cast<int>(lineHeight * ppp / 3)), 2u) << "two lines on screen";

    click(*view->keyboardToolbar()->confirmButton());
    auto text = [&] { return std::dynamic_pointer_cast<QVVGText>(screen->selectedVGObject()); };
    ASSERT_TRUE(waitFor([&] { return text() && text()->text().string() == typed && still(); }));
    EXPECT_EQ(QVVGText::numberOfLinesInString(text()->text().string()), 2u);
    const auto quad = text()->quad();
    const cv::Size2d content = screen->mvView()->contentSize();
    accept(*screen);
    auto stored = session->project()->editedImage();
    ASSERT_TRUE(stored.ok());
    const std::pair<const char*, cv::Mat> photos[] = {{"on the photo", session->mainScreenTexture()->image()},
                                                      {"stored", (*stored)->image()}};
    for (const auto& [what, photo] : photos) {
        SCOPED_TRACE(what);
        ASSERT_EQ(photo.size(), original.size());
        const cv::Rect area = qvtest::photoAreaUnderQuad(*quad, content, photo.size());
        ASSERT_GT(area.area(), 100);
        // Two lines in the text's box: the phrase across the upper half, the x alone in the
        // lower one (three lines would put the phrase's last word under its first).
        const cv::Mat now = photo(area), before = original(area);
        const int upper = inkWidth(now, before, 0, area.height / 2), lower = inkWidth(now, before, area.height / 2, area.height);
        EXPECT_GT(upper, 0.6 * area.width) << "the phrase is one line on the photo";
        EXPECT_GT(lower, 0) << "the x is on the photo";
        EXPECT_LT(lower, 0.3 * upper) << "the x alone on the second line";
    }
}

// Each kind of emoji typed after a letter goes with one press of Backspace, and nothing of it is
// left: a flag, a tag flag, a family of joined people, a skin tone, a keycap, a letter with its
// marks.
TEST_F(QVTypeWindowRoadTest, EachKindOfEmojiGoesWithOneBackspace) {
    auto screen = openEditor();
    ASSERT_TRUE(screen);
    auto view = screen->textView();
    const std::pair<const char*, std::string> kinds[] = {
        {"a flag", "🇫🇷"},
        {"a tag flag", "🏴\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"},
        {"a family", "👨\u200D👩\u200D👧\u200D👦"},
        {"a skin tone", "👍🏽"},
        {"a keycap", "1\uFE0F\u20E3"},
        {"a letter with its marks", "e\u0323\u0302"},
    };
    hands().type("a");
    ASSERT_EQ(view->text(), "a");
    for (const auto& [what, emoji] : kinds) {
        SCOPED_TRACE(what);
        hands().type(emoji);
        ASSERT_EQ(view->text(), "a" + emoji) << "the keys typed it";
        hands().tap(qvtest::DesktopHands::Key::Backspace);
        EXPECT_EQ(view->text(), "a") << "one Backspace takes all of it";
    }
    // The arrows step over a whole one, and the delete key takes it whole.
    hands().type("👍🏽b");
    hands().tap(qvtest::DesktopHands::Key::Left);
    hands().tap(qvtest::DesktopHands::Key::Left);
    EXPECT_EQ(view->selectedRange().location, 1u);
    hands().tap(qvtest::DesktopHands::Key::Delete);
    EXPECT_EQ(view->text(), "ab");
    click(*view->keyboardToolbar()->confirmButton());
    ASSERT_TRUE(waitFor([&] {
        auto text = std::dynamic_pointer_cast<QVVGText>(screen->selectedVGObject());
        return text && text->text().string() == "ab" && still();
    }));
    accept(*screen);
}

}  // namespace QVTypeWindowRoadTest_
}  // namespace
