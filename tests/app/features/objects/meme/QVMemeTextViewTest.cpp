/*
 * Checks the meme caption editor and its keyboard toolbar, with ICU as the reference for
 * upper-casing. The first test runs one view through a table of user languages and keyboards and
 * compares its text after each kind of edit with the result of icuUpper. MemeLanguages changes
 * process-wide state, the LANGUAGE variable and the shared keyboard, so it has to exist before an
 * edit and outlive the comparisons. The second test sends touch events to the toolbar's buttons
 * and reads the order of events from MemePresses, which asks the toolbar for its selection inside
 * the callback.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unicode/ustring.h>
#include <vector>

#include "MVKit/MVException.h"
#include "app/features/objects/meme/QVMemeKeyboardToolbar.h"
#include "app/features/objects/meme/QVMemeTextView.h"
#include "platform/ui/input/Keyboard.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace QVMemeTextViewTest_ {

// ICU's own upper-casing of UTF-8 text in a locale: the reference.
std::string icuUpper(const std::string& text, const char* locale) {
    // One status serves all three conversions: ICU functions do nothing once it holds a failure,
    // so a single check at the end is enough.
    UErrorCode status = U_ZERO_ERROR;
    // UTF-16 never needs more units than UTF-8 has bytes, so this is ample: "straße" has 7 bytes,
    // gets 18 units and uses 6. The extra 4 keep the buffer non-empty for empty text.
    std::u16string utf16(text.size() * 2 + 4, u'\0');
    int32_t length = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(utf16.data()), int32_t(utf16.size()), &length, text.data(),
                  int32_t(text.size()), &status);
    utf16.resize(std::size_t(length));
    // Upper-casing can lengthen text, at most threefold in UTF-16: the 6 units of "straße" become
    // the 7 of "STRASSE".
    std::u16string upper(utf16.size() * 3 + 4, u'\0');
    length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), int32_t(upper.size()),
                          reinterpret_cast<const UChar*>(utf16.data()), int32_t(utf16.size()), locale, &status);
    upper.resize(std::size_t(length));
    std::string out(upper.size() * 4 + 4, '\0');
    u_strToUTF8(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar*>(upper.data()),
                int32_t(upper.size()), &status);
    out.resize(std::size_t(length));
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

// The user's language and the keyboard's mode for one test, put back afterwards.
class MemeLanguages {
public:
    MemeLanguages(const char* userLanguage, std::optional<std::string> keyboardLanguage) {
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("LANGUAGE")) old_ = old;
        setenv("LANGUAGE", userLanguage, 1);
        pf::Keyboard::shared().setCurrentInputMode(pf::TextInputMode{std::move(keyboardLanguage)});
    }
    ~MemeLanguages() {
        // A variable that was absent is removed again, not left behind as an empty one.
        if (old_)
            setenv("LANGUAGE", old_->c_str(), 1);
        else
            unsetenv("LANGUAGE");
        // No earlier mode is remembered, so nested objects would not restore each other; the test
        // keeps one alive at a time.
        pf::Keyboard::shared().resetCurrentInputMode();
    }

private:
    std::optional<std::string> old_;
};

struct MemePresses : QVMemeDelegate {
    std::vector<std::string> calls;
    // Has to be set before a top or bottom press, since both callbacks dereference it.
    std::shared_ptr<QVMemeKeyboardToolbar> toolbar;
    void memeTopButtonPressed() override { calls.push_back(toolbar->topButtonSelected() ? "top(top)" : "top(bottom)"); }
    void memeBottomButtonPressed() override {
        calls.push_back(toolbar->topButtonSelected() ? "bottom(top)" : "bottom(bottom)");
    }
    void memeConfirmButtonPressed() override { calls.push_back("confirm"); }
};

}  // namespace QVMemeTextViewTest_
}  // namespace

using namespace QVMemeTextViewTest_;

class QVMemeTextViewTest : public gputest::GPUTest3 {};

// Every edit of the characters is upper-cased by the user's locale as ICU does it, typed, pasted
// or set alike, the caret after the grown text; keyboards whose primary language is Chinese,
// Japanese or Korean (or that have none) keep the case, while "zh" alone does not match.
TEST_F(QVMemeTextViewTest, EditsAreUpperCasedInTheUsersLocaleUnlessTheKeyboardKeepsTheCase) {
    auto delegate = std::make_shared<MemePresses>();
    // Made before any language is set and kept for the whole table, so the cases pass only if
    // language and keyboard are looked up again later.
    auto view = QVMemeTextView::make(delegate);
    struct Case {
        const char* userLanguage;
        const char* icuLocale;
        std::optional<std::string> keyboard;
        std::string typed;
        bool upperCased;
    };
    // The same typed text gives "İSTANBUL Iİ" for "tr" but "ISTANBUL II" for "en".
    const Case cases[] = {
        {"de", "de", "en-US", "straße", true},
        {"tr", "tr", "tr-TR", "istanbul ıi", true},
        {"en", "en", "en-US", "istanbul ıi", true},
        {"el", "el", "el-GR", "άλφα", true},
        {"en", "en", "zh", "hello", true},
        {"en", "en", "ja-JP", "hello", false},
        {"en", "en", "zh-Hans", "hello", false},
        {"en", "en", "zh-Hant-TW", "hello", false},
        {"en", "en", "ko-KR", "hello", false},
        {"en", "en", std::nullopt, "hello", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userLanguage) + " / " + c.keyboard.value_or("(none)") + ": " + c.typed);
        MemeLanguages languages(c.userLanguage, c.keyboard);
        EXPECT_EQ(view->inputLanguageAllowsCastingToUpperCase(), c.upperCased);
        const std::string expected = c.upperCased ? icuUpper(c.typed, c.icuLocale) : c.typed;
        view->setMemeText("");
        view->insertText(c.typed);
        EXPECT_EQ(view->text(), expected);
        // The caret is counted in UTF-8 bytes of the result: the Turkish case types 12 bytes and
        // must end at 13.
        EXPECT_EQ(view->selectedRange(), (pf::TextRange{expected.size(), 0}));
        view->insertText(c.typed);
        EXPECT_EQ(view->text(), expected + expected);
        view->setMemeText(c.typed);
        EXPECT_EQ(view->text(), expected);
        view->setText(c.typed);
        EXPECT_EQ(view->text(), expected);
        // Only a shorter text is required, because the last character may take one byte or two.
        view->deleteBackward();
        EXPECT_LT(view->text().size(), expected.size());
    }
    // The edited characters carry the editor's attributes.
    MemeLanguages english("en", "en-US");
    view->setMemeText("abc");
    EXPECT_EQ(view->attributedText().attributesAt(0), QVMemeTextView::attributes());
    EXPECT_EQ(QVMemeTextView::attributes().paragraphStyle.alignment, pf::TextAlignment::Center);
    EXPECT_FALSE(QVMemeTextView::attributes().ligatures);
}

// The toolbar: 40 points high, the confirm button 106 wide; Top selected after construction; a
// press of Bottom tells the delegate while Top is still selected and then selects Bottom alone.
TEST_F(QVMemeTextViewTest, TheToolbarTellsItsDelegateBeforeItSwitches) {
    auto delegate = std::make_shared<MemePresses>();
    auto view = QVMemeTextView::make(delegate);
    auto toolbar = view->keyboardToolbar();
    ASSERT_TRUE(toolbar);
    delegate->toolbar = toolbar;
    EXPECT_EQ(toolbar->bounds().height(), 40);
    EXPECT_TRUE(view->topButtonSelected());
    EXPECT_TRUE(toolbar->topButton()->isSelected());
    EXPECT_FALSE(toolbar->bottomButton()->isSelected());
    EXPECT_EQ(toolbar->topButton()->currentTitle(), std::optional<std::string>("Top"));
    EXPECT_EQ(toolbar->bottomButton()->currentTitle(), std::optional<std::string>("Bottom"));

    toolbar->bottomButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    EXPECT_FALSE(view->topButtonSelected());
    EXPECT_TRUE(toolbar->bottomButton()->isSelected());
    EXPECT_FALSE(toolbar->topButton()->isSelected());
    toolbar->topButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    toolbar->confirmButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    // The brackets hold the selection before each switch: Top is selected at first, so Bottom
    // reports "bottom(top)", and the following Top press reports "top(bottom)".
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"bottom(top)", "top(bottom)", "confirm"}));
    view->setTopButtonSelected(false);
    EXPECT_TRUE(toolbar->bottomButton()->isSelected());

    const std::string reason =
        gputest::reasonOf<MVInvalidArgumentException>([] { QVMemeKeyboardToolbar::make(nullptr); });
    EXPECT_NE(reason.find("buttonPressDelegate"), std::string::npos) << reason;

    // Laid out in a wide bar: the confirm button at the right end, 106 wide.
    toolbar->setFrame(pf::Rect::make(0, 0, 375, 40));
    toolbar->layoutIfNeeded();
    EXPECT_EQ(toolbar->confirmButton()->frame().width(), 106);
    EXPECT_EQ(toolbar->confirmButton()->frame().maxX(), 375);
    EXPECT_EQ(toolbar->topButton()->frame().minX(), 14);
    // Bottom's position follows from Top's width, so the gap of 29 is checked instead of a fixed
    // coordinate.
    EXPECT_EQ(toolbar->bottomButton()->frame().minX(), toolbar->topButton()->frame().maxX() + 29);
}
