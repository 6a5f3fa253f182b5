/*
 * Exercises a text view in a 375 by 667 point window by feeding it synthetic touches and SDL key
 * events, then reading back its text, attributes, caret geometry, scroll offset and rendered
 * pixels. A fixture puts the view on screen and records the keyboard's notifications, and a small
 * delegate supplies refusals. Typed events reach the view only while it is first responder, so
 * tests tap it or focus it before typing, whereas setters and insertText need no focus. Positions
 * count bytes of UTF-8, and a range is a start and a length, not a start and an end. Caret and
 * selection rects are in the view's own coordinates, so its origin (20, 60) is added before
 * touching the window or reading pixels.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/SDLEventTranslator.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/TextCase.h"
#include "platform/ui/widgets/TextView.h"
#include "platform/ui/widgets/Toolbar.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Keyboard;
using pf::Rect;
using pf::TextRange;
using pf::TextView;

// The members are constructed in the order they are declared, and both the touch synthesizer and
// the event translator take the window, so the window has to stay declared above them.
class TextViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        root->setBackgroundColor(pf::Color::grey(0.9));
        window->setRootView(root);
        textView->setFont(pf::Font::defaultFont(20));
        root->addSubview(textView);
        // Observing starts before any test body runs, so the first show of the keyboard is already
        // recorded. The tokens are stored in the fixture to last as long as the test.
        for (const char* name : {Keyboard::WillShowNotification, Keyboard::DidShowNotification,
                                 Keyboard::WillHideNotification, Keyboard::DidHideNotification})
            tokens.push_back(pf::NotificationCenter::defaultCenter()->addObserver(name, [this](
                                                                                            const pf::Notification& n) {
                heard.push_back(n.name());
                // All four notifications are expected to carry the end frame as a Rect. Both
                // vectors grow in the same callback, so an index in one belongs to the same index
                // in the other.
                endFrames.push_back(*n.userInfo().dictionary().get(Keyboard::FrameEndUserInfoKey).structValue<Rect>());
            }));
    }
    void TearDown() override {
        // The keyboard is a shared object that outlives the test. Giving up first responder sends
        // it away, and moving the clock on lets the hiding run before the base class tears down,
        // so the next test does not start with a keyboard showing.
        textView->resignFirstResponder();
        advance(1);
        UITest::TearDown();
    }
    // Sends the text as one SDL text event, whose buffer holds 32 bytes with the terminator, so
    // snprintf cuts anything beyond 31. The longest text typed here is the tag flag between two
    // letters: 1 + 28 + 1 = 30 bytes. Longer text has to be split over several calls or set
    // directly.
    void type(const std::string& text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
        input.handle(e);
    }
    // Only the key-down is sent, without a key-up, and the zeroed event means no modifier is held.
    void press(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        input.handle(e);
    }
    void backspace() { press(SDLK_BACKSPACE); }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<TextView> textView = TextView::make(Rect::make(20, 60, 335, 120));
    pf::TouchSynthesizer touches{window};
    pf::SDLEventTranslator input{window, 1.0};
    std::vector<pf::NotificationToken> tokens;
    std::vector<std::string> heard;
    std::vector<Rect> endFrames;
};

TEST_F(TextViewTest, TextTypedAfterATapGoesInWithTheTypingAttributesAndTheKeyboardComesAndGoes) {
    // The bar is made with no width of its own; once it is shown above the keys it is expected to
    // span the window's 375 points.
    auto toolbar = pf::Toolbar::make(Rect::make(0, 0, 0, 40));
    textView->setInputAccessoryView(toolbar);
    // The point lies inside the view, which covers x from 20 to 355 and y from 60 to 180.
    touches.tap({100, 100});
    ASSERT_TRUE(textView->isFirstResponder());
    // Only the first notification may have arrived by now, as the second belongs to the end of the
    // animation and the clock has not moved.
    EXPECT_EQ(heard, std::vector<std::string>{Keyboard::WillShowNotification});
    // The keyboard's frame counts the accessory bar on top of the keys.
    const Rect expected = Rect::make(0, 667 - 216 - 40, 375, 256);
    EXPECT_EQ(endFrames.back(), expected);
    // The extra hundredth steps past the end of the animation, so the check does not hang on
    // landing exactly on its last instant.
    advance(Keyboard::AnimationDuration + 0.01);
    EXPECT_EQ(heard.back(), Keyboard::DidShowNotification);
    EXPECT_EQ(toolbar->window(), window);
    // Converting to a null view gives window coordinates. The bar takes the top 40 points of the
    // keyboard's frame, from 411 to 451.
    EXPECT_EQ(toolbar->convertRectToView(toolbar->bounds(), nullptr), Rect::make(0, 411, 375, 40));
    EXPECT_EQ(Keyboard::shared().frame(), expected);

    type("Hel");
    type("lo ");
    // Starting from the current attributes and changing just the colour leaves the font as it was,
    // so the colour alone is what separates the next run from "Hello ".
    auto red = textView->typingAttributes();
    red.color = pf::Color::rgba(1, 0, 0);
    textView->setTypingAttributes(red);
    type("w\xC3\xB6rld");  // "wörld"
    EXPECT_EQ(textView->text(), "Hello w\xC3\xB6rld");
    // These three take d, l and r, one byte each, which leaves 9 bytes ending in the two of "ö".
    backspace();
    backspace();
    backspace();
    EXPECT_EQ(textView->text(), "Hello w\xC3\xB6") << "a character of two bytes goes in one step";
    backspace();
    EXPECT_EQ(textView->text(), "Hello w");
    // "Hello " fills bytes 0 to 5 in the old colour, so the red run starts at 6 and holds only
    // "w". The caret is behind it at 7.
    ASSERT_EQ(textView->attributedText().runs().size(), 2u);
    EXPECT_EQ(textView->attributedText().runs()[1].start, 6u);
    EXPECT_EQ(textView->attributedText().runs()[1].attributes.color, pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(textView->selectedRange(), (TextRange{7, 0}));

    // A selection is replaced; moving the caret takes the attributes before it.
    textView->setSelectedRange({0, 5});
    type("Hi");
    EXPECT_EQ(textView->text(), "Hi w");
    // After "Hi" the caret stood at 2, in text of the first colour. Position 4 is the end of "Hi
    // w", right after the red letter, so the typing attributes turn red again.
    textView->setSelectedRange({4, 0});
    EXPECT_EQ(textView->typingAttributes().color, pf::Color::rgba(1, 0, 0));

    EXPECT_TRUE(textView->resignFirstResponder());
    EXPECT_EQ(heard.back(), Keyboard::WillHideNotification);
    // The end frame keeps its full size but starts at the window's bottom edge, just out of sight.
    // The shared keyboard's own frame becomes null only once the animation is over.
    EXPECT_EQ(endFrames.back(), Rect::make(0, 667, 375, 256));
    advance(Keyboard::AnimationDuration + 0.01);
    EXPECT_EQ(heard.back(), Keyboard::DidHideNotification);
    EXPECT_EQ(toolbar->window(), nullptr);
    EXPECT_TRUE(Keyboard::shared().frame().isNull());
    type("ignored");
    EXPECT_EQ(textView->text(), "Hi w") << "text goes only to the first responder";
}

TEST_F(TextViewTest, ChangingAttributesOverTheWholeTextKeepsTheOthersAndEmptyTextChangesOnlyTypingAttributes) {
    // Aligning empty text: only what is typed next takes the alignment.
    textView->setTextAlignment(pf::TextAlignment::Center);
    // Empty text has no run that could hold an alignment, so the typing attributes have to
    // remember it until the first insertion.
    EXPECT_TRUE(textView->attributedText().empty());
    ASSERT_TRUE(textView->becomeFirstResponder());
    type("one");
    EXPECT_EQ(textView->attributedText().runs()[0].attributes.paragraphStyle.alignment, pf::TextAlignment::Center);

    auto big = textView->typingAttributes();
    big.font = pf::Font::defaultFont(40);
    textView->setTypingAttributes(big);
    // The line break is typed with the larger font too, so the second run is "\ntwo" rather than
    // "two", and the text is 7 bytes long.
    type("\ntwo");
    // The callback edits each run's own attributes in place instead of putting one set over the
    // whole range. That is how the runs of 20 and 40 points both survive a change of alignment.
    textView->changeAttributes({0, textView->attributedText().length()},
                               [](pf::TextAttributes& a) { a.paragraphStyle.alignment = pf::TextAlignment::Right; });
    const auto& runs = textView->attributedText().runs();
    ASSERT_EQ(runs.size(), 2u) << "the fonts still differ";
    for (const auto& run : runs) EXPECT_EQ(run.attributes.paragraphStyle.alignment, pf::TextAlignment::Right);
    EXPECT_EQ(runs[0].attributes.font.pointSize(), 20);
    EXPECT_EQ(runs[1].attributes.font.pointSize(), 40);
    // A range that reaches past the 7 bytes is refused with an exception rather than shortened to
    // fit.
    EXPECT_THROW(textView->changeAttributes({0, 100}, [](pf::TextAttributes&) {}), std::out_of_range);

    // Right-aligned lines end at the right edge of the text rect.
    textView->setInputAccessoryView(pf::Toolbar::make(Rect::make(0, 0, 0, 40)));
    advance(Keyboard::AnimationDuration + 0.01);
    auto image = window->renderImage();
    ASSERT_TRUE(image) << image.error().localizedDescription();
    qvtest::saveScreenshot((*image)->mat(), "text_view_right_aligned");
    // The rect is in window points, while the image is in pixels, hence the scale factor on every
    // bound below.
    const Rect text = textView->convertRectToView(textView->textRect(), nullptr);
    const cv::Mat& m = (*image)->mat();
    const double scale = window->screen()->scale();
    // The starting values are the wrong way round on purpose: the first dark pixel replaces both,
    // and if there is none, rightmost stays 0 and the first check fails. The editing caret also
    // counts as dark, its red channel being about 0, but it stands at the end of "two", where the
    // right edge is expected anyway.
    int rightmost = 0, leftmost = m.cols;
    for (int y = int(text.minY() * scale); y < int(text.maxY() * scale); ++y)
        for (int x = int(text.minX() * scale); x < int(text.maxX() * scale); ++x)
            if (m.at<cv::Vec4b>(y, x)[0] < 100) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    EXPECT_GT(rightmost, text.maxX() * scale - 8);
    EXPECT_GT(leftmost, text.midX() * scale) << "short lines set against the right edge";
}

// Refuses editing until allowBegin is set, and refuses any replacement that contains a digit. The
// counter and the event list record what the view reports back, so a test can tell a refused
// action from one that went through.
class Vetoer : public pf::TextViewDelegate {
public:
    bool textViewShouldBeginEditing(TextView&) override { return allowBegin; }
    bool textViewShouldChangeText(TextView&, TextRange, const std::string& replacement) override {
        // The answer covers the whole replacement, so "a1" is refused entirely and its "a" does
        // not go in. A deletion replaces with an empty string, which has no digit and passes.
        return replacement.find_first_of("0123456789") == std::string::npos;
    }
    void textViewDidChange(TextView&) override { ++changes; }
    void textViewDidBeginEditing(TextView&) override { events.push_back("begin"); }
    void textViewDidEndEditing(TextView&) override { events.push_back("end"); }
    bool allowBegin = false;
    int changes = 0;
    std::vector<std::string> events;
};

TEST_F(TextViewTest, TheDelegateDecidesAboutEditingAndChanges) {
    auto delegate = std::make_shared<Vetoer>();
    textView->setDelegate(delegate);
    EXPECT_FALSE(textView->becomeFirstResponder());
    EXPECT_TRUE(heard.empty()) << "no keyboard for a refused begin";
    delegate->allowBegin = true;
    ASSERT_TRUE(textView->becomeFirstResponder());
    // "a1" is refused and not counted. "b" and the backspace that removes it are one change each,
    // which makes the 2 expected below.
    type("a1");
    type("b");
    backspace();
    EXPECT_EQ(textView->text(), "");
    EXPECT_EQ(delegate->changes, 2);
    textView->setText("set in code");
    EXPECT_EQ(delegate->changes, 2) << "programmatic changes are not reported";
    // Turning editing off while the view is first responder also ends the session, so the delegate
    // hears "end". The begin refused earlier left no event, which is why the list holds a single
    // pair.
    textView->setEditable(false);
    EXPECT_FALSE(textView->isFirstResponder());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin", "end"}));
    type("x");
    EXPECT_EQ(textView->text(), "set in code");
}

TEST_F(TextViewTest, AllCharactersCapitalisationUpperCasesByTheLocalesRules) {
    textView->setAutocapitalizationType(pf::TextAutocapitalizationType::AllCharacters);
    textView->setLocale("tr");
    ASSERT_TRUE(textView->becomeFirstResponder());
    type("istanbul ");
    // Capitals are made as text is inserted, by the locale set at that moment: what was typed
    // under Turkish rules keeps its dotted İ after the switch to German.
    textView->setLocale("de");
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // together, \x9F and "e" would be read as one escape.
    type(
        "stra\xC3\x9F"
        "e");
    EXPECT_EQ(textView->text(), "\xC4\xB0STANBUL STRASSE");

    struct Case {
        const char* text;
        const char* locale;
        const char* upper;
    };
    // Some results change length or drop marks: "ß" becomes "SS", and Greek ά loses its accent, CE
    // AC turning into CE 91. Locale names are taken with a hyphen or an underscore, and empty text
    // stays empty.
    for (const Case& c : {Case{"istanbul", "tr", "\xC4\xB0STANBUL"}, Case{"istanbul", "en", "ISTANBUL"},
                          Case{"stra\xC3\x9F"
                               "e",
                               "de-DE", "STRASSE"},
                          Case{"\xCE\xAC\xCE\xBB\xCF\x82", "el", "\xCE\x91\xCE\x9B\xCE\xA3"},
                          Case{"caf\xC3\xA9", "fr_FR", "CAF\xC3\x89"}, Case{"", "en", ""}})
        EXPECT_EQ(pf::uppercaseString(c.text, c.locale), c.upper) << c.text << " in " << c.locale;
    // The byte FF cannot occur in UTF-8. It alone is replaced, and the letters on both sides are
    // still capitalised.
    EXPECT_EQ(pf::uppercaseString("a\xFF"
                                  "b",
                                  "en"),
              "A\xEF\xBF\xBD"
              "B")
        << "a broken byte becomes U+FFFD";
}

TEST_F(TextViewTest, ToolbarItemsKeepTheirSizesAndFlexibleSpacesShareWhatIsLeft) {
    auto toolbar = pf::Toolbar::make(Rect::make(0, 0, 375, 40));
    auto left = pf::View::make(Rect::make(0, 0, 30, 30));
    auto right = pf::View::make(Rect::make(0, 0, 106, 40));
    int done = 0;
    auto title = pf::BarButtonItem::withTitle("Done", pf::BarButtonItemStyle::Done, [&](auto&) { ++done; });
    toolbar->setItems({pf::BarButtonItem::withCustomView(left), pf::BarButtonItem::fixedSpace(20),
                       pf::BarButtonItem::withCustomView(pf::View::make(Rect::make(0, 0, 30, 30))),
                       pf::BarButtonItem::flexibleSpace(), title, pf::BarButtonItem::withCustomView(right)});
    toolbar->layoutIfNeeded();
    // The bar leaves 16 points at its side and centres a view by height: (40 - 30) / 2 = 5.
    EXPECT_EQ(left->frame(), Rect::make(16, 5, 30, 30));
    // The sum is 74: margin, first view, fixed space and a single 8, so a fixed space does not
    // bring a gap on each of its sides. Index 1 is the second custom view because the space
    // between them adds no subview.
    EXPECT_EQ(toolbar->subviews()[1]->frame().minX(), 16 + 30 + 20 + 8);
    EXPECT_EQ(right->frame(), Rect::make(375 - 16 - 106, 0, 106, 40));
    auto button = title->view();
    // The only flexible space lies before the button and takes all the spare width, pushing it
    // against the last view, which starts at 375 - 16 - 106 = 253.
    EXPECT_NEAR(button->frame().maxX(), right->frame().minX() - pf::Toolbar::Spacing, 1e-9);

    // Up to here the layout needed no window, but touches are delivered through one, so the bar
    // has to join the view tree before the taps.
    root->addSubview(toolbar);
    const Rect b = button->convertRectToView(button->bounds(), nullptr);
    touches.tap({b.midX(), b.midY()});
    EXPECT_EQ(done, 1);
    title->setEnabled(false);
    touches.tap({b.midX(), b.midY()});
    EXPECT_EQ(done, 1);
    toolbar->setBarStyle(pf::BarStyle::Black);
    EXPECT_EQ(*toolbar->backgroundColor(), pf::Color::grey(0.11));
}

// The caret sits before each character, a point maps back to the boundary nearest to it, and a
// tap places the caret there; a selection across a line break is one highlight per line.
TEST_F(TextViewTest, CaretAndSelectionFollowTheLaidOutText) {
    // The two bytes of "ö" are 7 and 8, the line break is byte 12, and the second line starts at
    // 13.
    textView->setText("Hello w\xC3\xB6rld\nsecond line");
    const std::string& s = textView->text();
    const Rect text = textView->textRect();
    double lastX = -1;
    // The end of the text is a caret position as well, so the loop runs up to and including the
    // size.
    for (std::size_t p = 0; p <= s.size(); ++p) {
        if (p < s.size() && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) continue;  // inside "ö"
        const Rect caret = textView->caretRectForPosition(p);
        SCOPED_TRACE(p);
        EXPECT_GT(caret.height(), 15);
        EXPECT_GE(caret.minX(), text.minX() - 1.5);
        const bool secondLine = p > 12;
        EXPECT_EQ(caret.minY() > text.minY() + 10, secondLine);
        // Position 13 goes back to the left edge of the second line, so it cannot be compared with
        // the caret before it.
        if (p != 13) {
            EXPECT_GT(caret.minX(), lastX) << "carets move right along a line";
        }
        lastX = caret.minX();
        EXPECT_EQ(textView->closestPositionToPoint({caret.midX(), caret.midY()}), p) << "a caret's point maps back";
    }
    EXPECT_EQ(textView->caretRectForPosition(8).minX(), textView->caretRectForPosition(7).minX())
        << "the middle of a character goes to its start";
    const Rect firstLineEnd = textView->caretRectForPosition(12);
    EXPECT_EQ(textView->closestPositionToPoint({text.maxX() - 2, firstLineEnd.midY()}), 12u)
        << "right of a line: its end, before the break";
    EXPECT_EQ(textView->closestPositionToPoint({text.minX(), text.maxY() + 100}), 13u) << "below: the last line";

    // From byte 6, a length of 12 takes the 6 bytes of "wörld", the break and the 5 of "secon",
    // and so touches both lines.
    const auto rects = textView->selectionRectsForRange({6, 12});
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].minX(), textView->caretRectForPosition(6).midX(), 1.01);
    EXPECT_LT(rects[0].maxY(), rects[1].minY() + 1);
    EXPECT_TRUE(textView->selectionRectsForRange({3, 0}).empty());

    // A tap places the caret at the nearest boundary (window coordinates: the view is at 20, 60).
    const Rect at7 = textView->caretRectForPosition(7);
    // Two points to the right of the boundary is still nearer to it than to the far side of "ö",
    // so the caret must land on 7 and not 9.
    touches.tap({20 + at7.midX() + 2, 60 + at7.midY()});
    ASSERT_TRUE(textView->isFirstResponder());
    EXPECT_EQ(textView->selectedRange(), (TextRange{7, 0}));
    type("X");
    EXPECT_EQ(textView->text().substr(0, 10), "Hello wX\xC3\xB6");

    // While editing, the caret shows in its colour; a selection shows as a tinted highlight.
    auto image = window->renderImage();
    ASSERT_TRUE(image);
    const double scale = window->screen()->scale();
    // The caret is measured again because the typed "X" moved it from 7 to 8.
    const Rect caret = textView->caretRectForPosition(textView->selectedRange().location);
    const cv::Vec4b caretPixel =
        qvtest::pixel(**image, int((20 + caret.midX()) * scale), int((60 + caret.midY()) * scale));
    qvtest::saveScreenshot((*image)->mat()(cv::Rect(0, 0, int(375 * scale), int(200 * scale))).clone(),
                           "text_view_caret");
    EXPECT_LE(qvtest::channelDistance(caretPixel, cv::Vec4b(0, 122, 255, 255)), 40) << caretPixel;
    textView->setSelectedRange({0, 5});
    image = window->renderImage();
    ASSERT_TRUE(image);
    const Rect highlight = textView->selectionRectsForRange({0, 5}).front();
    // Between "H" and "e" near the top of the line: highlight, no glyph.
    const cv::Vec4b selected =
        qvtest::pixel(**image, int((20 + highlight.minX() + 1) * scale), int((60 + highlight.minY() + 1) * scale));
    EXPECT_GT(selected[2], selected[0] + 20) << "tinted blue: " << selected;
    // The text does not move when editing ends, so the highlight's rect can be used again, and the
    // same pixel must now show the plain white background.
    textView->resignFirstResponder();
    image = window->renderImage();
    ASSERT_TRUE(image);
    const cv::Vec4b plain =
        qvtest::pixel(**image, int((20 + highlight.minX() + 1) * scale), int((60 + highlight.minY() + 1) * scale));
    EXPECT_EQ(plain, cv::Vec4b(255, 255, 255, 255)) << "no highlight once editing ends";
}

// Hebrew typed after a tap reads as typed, right to left: the paragraph is set from the view's
// right edge, each letter typed stands left of the one before, the caret after each stands at the
// new letter's left edge, and a tap on a boundary comes back to it; a Latin word typed after it
// reads left to right within the line.
TEST_F(TextViewTest, RightToLeftTextReadsAsTypedAndTheCaretFollowsTheCharacters) {
    touches.tap({20 + 100, 60 + 20});
    ASSERT_TRUE(textView->isFirstResponder());
    const Rect text = textView->textRect();
    // Starting at infinity lets the first letter pass the comparison, though nothing stands before
    // it.
    double previous = std::numeric_limits<double>::infinity();
    std::size_t position = 0;
    for (const char* letter : {"ש", "ל", "ו", "ם"}) {
        type(letter);
        // Each Hebrew letter is two bytes in UTF-8, so the caret moves on by 2 per letter and the
        // loop below steps by 2 to stay on boundaries.
        position += 2;
        ASSERT_EQ(textView->selectedRange(), (TextRange{position, 0}));
        const Rect caret = textView->caretRectForPosition(position);
        EXPECT_LT(caret.minX(), previous) << "each letter typed goes left of the one before";
        previous = caret.minX();
        EXPECT_NEAR(textView->caretRectForPosition(0).midX(), text.maxX(), 1.01) << "the first letter starts at the right";
    }
    for (std::size_t p = 0; p <= position; p += 2) {
        const Rect caret = textView->caretRectForPosition(p);
        EXPECT_EQ(textView->closestPositionToPoint({caret.midX(), caret.midY()}), p) << p;
    }
    type(" abc");
    // The four letters end at byte 8 and the space takes that byte, so "a" starts at 9, and 12 is
    // the end of the line.
    const std::size_t a = position + 1;
    EXPECT_LT(textView->caretRectForPosition(a).minX(), textView->caretRectForPosition(a + 1).minX())
        << "Latin inside reads left to right";
    EXPECT_LT(textView->caretRectForPosition(a + 3).minX(), textView->caretRectForPosition(position - 2).minX())
        << "and stands left of the Hebrew word";
    // The range covers bytes 6 to 10. On screen the final Hebrew letter and the space touch, but
    // "a" is at the far left of its word, with "b" and "c" between it and the space, so one rect
    // could not cover the selection without them.
    const auto spans = textView->selectionRectsForRange({position - 2, 4});  // ם, the space and a
    EXPECT_EQ(spans.size(), 2u) << "a selection across the change of direction is two highlights";
}

// The view keeps its text laid out between changes: every change that moves the text (the text,
// its attributes, the width, the insets) moves the caret and the selection with it, as they lie
// in a view made afresh with the same text.
TEST_F(TextViewTest, CaretAndSelectionFollowEveryChangeThatMovesTheText) {
    std::string text;
    // Every ninth item brings a line break, at i = 8, 17, 26 and 35, so the text has both wrapped
    // lines and real breaks. It is all ASCII, so any byte position sampled later is a character
    // boundary.
    for (int i = 0; i < 40; ++i) text += (i % 9 == 8 ? "line break\n" : "word") + std::to_string(i) + " ";
    textView->setText(text);
    // Compares the view with a new one given the same frame, insets, text, typing attributes and
    // offset. The offset goes in last, because it is limited by how far the content overflows,
    // which depends on the rest. Asking for carets here also makes the view lay out its current
    // text, so each later change has a layout in place that it must replace.
    const auto matchesAFreshView = [&](const char* after) {
        SCOPED_TRACE(after);
        auto fresh = TextView::make(textView->frame());
        fresh->setTextContainerInset(textView->textContainerInset());
        fresh->setAttributedText(textView->attributedText());
        fresh->setTypingAttributes(textView->typingAttributes());
        fresh->setContentOffset(textView->contentOffset());
        EXPECT_EQ(textView->contentSize(), fresh->contentSize());
        EXPECT_EQ(textView->textRect(), fresh->textRect());
        const std::size_t length = textView->text().size();
        for (std::size_t p = 0; p <= length; p += 13) {
            EXPECT_EQ(textView->caretRectForPosition(p), fresh->caretRectForPosition(p)) << p;
            const Rect caret = fresh->caretRectForPosition(p);
            EXPECT_EQ(textView->closestPositionToPoint({caret.midX(), caret.midY()}),
                      fresh->closestPositionToPoint({caret.midX(), caret.midY()}))
                << p;
        }
        // Steps of 13 can jump over the end of the text, so the end is checked by itself.
        EXPECT_EQ(textView->caretRectForPosition(length), fresh->caretRectForPosition(length));
        EXPECT_EQ(textView->selectionRectsForRange({length / 4, length / 2}),
                  fresh->selectionRectsForRange({length / 4, length / 2}));
    };
    matchesAFreshView("setting the text");
    const Rect wide = textView->caretRectForPosition(text.size());

    textView->setFrame(Rect::make(20, 60, 200, 120));
    matchesAFreshView("a narrower frame");
    EXPECT_GT(textView->caretRectForPosition(text.size()).minY(), wide.minY()) << "more lines";
    textView->setFont(pf::Font::defaultFont(26));
    matchesAFreshView("a larger font");
    textView->changeAttributes({20, 30}, [](pf::TextAttributes& a) { a.font = a.font.withSize(11); });
    matchesAFreshView("smaller letters over a range");
    textView->setTextAlignment(pf::TextAlignment::Center);
    matchesAFreshView("centred");
    textView->setTextContainerInset({4, 30, 4, 10});
    matchesAFreshView("other insets");
    textView->setSelectedRange({17, 0});
    // This goes straight into the view and needs no first responder, since the view is not focused
    // anywhere in this test.
    textView->insertText("inserted words that wrap ");
    matchesAFreshView("typing");
    textView->deleteBackward();
    textView->deleteBackward();
    matchesAFreshView("deleting");
    textView->setText("short");
    matchesAFreshView("a short text");
    textView->setAttributedText(pf::AttributedString(text, textView->typingAttributes()));
    matchesAFreshView("an attributed text");
    // With no text the sampling loop still runs once, at position 0, and the selection range is
    // empty.
    textView->setText("");
    matchesAFreshView("no text");
}

// A long text scrolled into a view draws, in the view's bounds, exactly what laying out the whole
// text and drawing every line would: lines cut by the top and bottom edges included.
TEST_F(TextViewTest, ALongScrolledTextDrawsWhatTheWholeLayoutDraws) {
    std::string text;
    // Ten of the items stack two marks above "A" and two below "g". Such glyphs can reach beyond
    // their own line, so choosing which lines to draw by line position alone could lose marks that
    // stick into view.
    for (int i = 0; i < 400; ++i) text += (i % 37 == 36 ? "A\xCC\x82\xCC\x83 g\xCC\xA3\xCC\xA4\n" : "word ") + std::to_string(i) + " ";
    textView->setText(text);
    // The offsets are the top, a place in the middle that is not on a whole pixel, and the
    // furthest the text can scroll.
    for (double offset : {0.0, 517.3, textView->contentSize().height - textView->bounds().height()}) {
        SCOPED_TRACE(offset);
        textView->setContentOffset({0, offset});
        ASSERT_NEAR(textView->contentOffset().y, offset, 1e-9);
        const Rect bounds = textView->bounds();
        cv::Mat drawn(int(bounds.height()), int(bounds.width()), CV_8UC4, cv::Scalar::all(0));
        // The clone is needed because copying a cv::Mat shares its pixels, and both drawings would
        // then land in one buffer.
        cv::Mat whole = drawn.clone();
        auto context = pf::BitmapContext::withMat(drawn);
        ASSERT_TRUE(context.ok());
        textView->draw(**context, bounds);
        (*context)->flush();
        auto reference = pf::BitmapContext::withMat(whole);
        ASSERT_TRUE(reference.ok());
        const Rect area = textView->textRect();
        // The reference has no scroll position, so its origin is moved up by the offset instead:
        // at 517.3 the first line starts 517.3 points above its resting place.
        pf::TextLayout(textView->attributedText(), area.width()).draw(**reference, {area.minX(), area.minY() - offset});
        (*reference)->flush();
        // Two blank images would compare as equal, so the reference must first be shown to contain
        // enough pixels that are not transparent.
        cv::Mat alpha;
        cv::extractChannel(whole, alpha, 3);
        EXPECT_GT(cv::countNonZero(alpha), 1000) << "text in sight";
        // The infinity norm is the largest difference in any channel of any pixel, so 0 demands
        // identical images.
        EXPECT_EQ(cv::norm(drawn, whole, cv::NORM_INF), 0);
    }
}

// Text taller than the view scrolls: typing keeps the caret in sight, a drag moves the text, and
// the offset stays within what does not fit.
TEST_F(TextViewTest, TallTextScrollsToTheCaretAndByDragging) {
    touches.tap({100, 100});
    ASSERT_TRUE(textView->isFirstResponder());
    for (int i = 0; i < 12; ++i) type("line " + std::to_string(i) + "\n");
    type("end");
    const double maxOffset = textView->contentSize().height - textView->bounds().height();
    ASSERT_GT(maxOffset, 100);
    EXPECT_NEAR(textView->contentOffset().y, maxOffset, 3) << "scrolled to the caret at the end";
    const double before = textView->contentOffset().y;
    const Rect caret = textView->caretRectForPosition(textView->selectedRange().location);
    // The caret's rect moves with the scrolling, so being in sight means lying between 0 and the
    // height of the bounds.
    EXPECT_GE(caret.minY(), 0);
    EXPECT_LE(caret.maxY(), textView->bounds().height());

    // A drag downwards by 60 points shows the text above.
    touches.touchDown(1, {100, 100});
    // Six moves of 10 take the finger from y = 100 to 160, which is still inside the view. The
    // offset must fall by the same 60.
    for (int step = 1; step <= 6; ++step) touches.touchMove(1, {100, 100.0 + 10 * step});
    touches.touchUp(1);
    EXPECT_NEAR(textView->contentOffset().y, before - 60, 0.5) << "the finger's travel";
    EXPECT_EQ(textView->selectedRange().location, textView->text().size()) << "a drag does not move the caret";

    // Offsets out of range are brought to the nearest end rather than refused. Text that fits
    // leaves 0 as the only offset.
    textView->setContentOffset({0, 1e9});
    EXPECT_NEAR(textView->contentOffset().y, maxOffset, 1e-9);
    textView->setContentOffset({0, -50});
    EXPECT_EQ(textView->contentOffset().y, 0);
    textView->setText("short");
    EXPECT_EQ(textView->contentOffset().y, 0);
}

// Where the view wraps text itself, in any script: the start of every line that no line or
// paragraph separator of the text began, each at a character boundary where the line above ends.
TEST_F(TextViewTest, WrapPositionsAreTheLinesTheViewBrokeItself) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"Latin words", "Quarvel types a long line that wraps twice or more in this view\nand a second paragraph"},
        {"Hebrew words", "שלום עולם זהו משפט ארוך שנשבר לכמה שורות בתצוגה הזאת\nשורה שנייה"},
        {"Chinese without spaces", "中文字体排版需要在每个字之间换行中文字体排版需要在每个字之间换行\n第二段"},
    };
    for (const Case& c : cases) {
        textView->setText(c.text);
        const pf::TextLayout layout(textView->attributedText(), textView->textRect().width());
        std::vector<std::size_t> expected;
        for (std::size_t k = 1; k < layout.lines().size(); ++k)
            if (c.text[layout.lines()[k].start - 1] != '\n') expected.push_back(layout.lines()[k].start);
        // If nothing wrapped, both lists would be empty and their comparison would prove nothing.
        ASSERT_GE(expected.size(), 1u) << c.what << ": the text wraps";
        const std::vector<std::size_t> wraps = textView->wrapPositions();
        EXPECT_EQ(wraps, expected) << c.what;
        for (std::size_t w : wraps) {
            EXPECT_NE(c.text[w - 1], '\n') << c.what;
            // Continuation bytes in UTF-8 have 10 as their top two bits. Each Chinese character
            // here is three bytes, so a break counted wrongly in bytes would land on one.
            EXPECT_NE(static_cast<unsigned char>(c.text[w]) & 0xC0, 0x80) << c.what << ": a character boundary";
        }
    }
}

}  // namespace

// Backspace, the delete key and the arrows take what a reader sees as one character at a time
// (ICU's extended grapheme clusters): a flag, a tag flag, a family joined by zero-width joiners,
// a skin tone, a keycap, a letter with its marks, a Hangul syllable of jamo, a Devanagari
// syllable with its vowel sign, a line break of two characters. Each case stands between two
// letters and is typed through the window's key events.
TEST_F(TextViewTest, EditingKeysTakeWholeGraphemeClusters) {
    const struct {
        const char* what;
        std::string cluster;
    } cases[] = {
        {"a flag", "🇫🇷"},
        {"a tag flag", "🏴\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"},
        {"a family", "👨\u200D👩\u200D👧\u200D👦"},
        {"a skin tone", "👍🏽"},
        {"a person with a skin tone in a joined sequence", "🧑🏽\u200D💻"},
        {"a keycap", "1\uFE0F\u20E3"},
        {"a heart with the emoji selector", "❤\uFE0F"},
        {"a letter with marks", "e\u0323\u0302"},
        {"Arabic with harakat", "\u0644\u0651\u064E"},
        {"jamo of one syllable", "\u1112\u1161\u11AB"},
        {"a Devanagari letter with a vowel sign", "\u0915\u093F"},
        {"CR LF", "\r\n"},
    };
    ASSERT_TRUE(textView->becomeFirstResponder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain letters on both sides show when a key takes too much: a deletion that reached
        // past the cluster would remove "a" or "b" as well.
        const std::string text = "a" + c.cluster + "b";
        textView->setText("");
        type(text);
        ASSERT_EQ(textView->text(), text);
        // Backspace after it removes all of it at once.
        press(SDLK_LEFT);
        // For the flag, two code points of 4 bytes each, the caret goes from 10 to 9 here, and the
        // backspace then brings it from 9 to 1.
        EXPECT_EQ(textView->selectedRange().location, 1 + c.cluster.size()) << "the caret steps over b";
        backspace();
        EXPECT_EQ(textView->text(), "ab");
        EXPECT_EQ(textView->selectedRange().location, 1u);
        // The delete key before it likewise, and the arrows step over it whole.
        textView->setText(text);
        textView->setSelectedRange({1, 0});
        press(SDLK_RIGHT);
        EXPECT_EQ(textView->selectedRange().location, 1 + c.cluster.size()) << "right steps over all of it";
        press(SDLK_LEFT);
        EXPECT_EQ(textView->selectedRange().location, 1u) << "left steps back over all of it";
        press(SDLK_DELETE);
        EXPECT_EQ(textView->text(), "ab");
        EXPECT_EQ(textView->selectedRange().location, 1u);
    }
    // At the ends nothing happens; a selection is deleted whole by either key and collapses to
    // its side with the arrows.
    textView->setText("ab");
    textView->setSelectedRange({0, 0});
    backspace();
    press(SDLK_LEFT);
    EXPECT_EQ(textView->text(), "ab");
    EXPECT_EQ(textView->selectedRange().location, 0u);
    textView->setSelectedRange({2, 0});
    press(SDLK_DELETE);
    press(SDLK_RIGHT);
    EXPECT_EQ(textView->text(), "ab");
    EXPECT_EQ(textView->selectedRange().location, 2u);
    textView->setText("a🇫🇷🇩🇪b");
    // The range is exactly the first flag, 8 bytes from 1 to 9. The right arrow therefore
    // collapses to 9 without also stepping over the second flag.
    textView->setSelectedRange({1, 8});
    press(SDLK_RIGHT);
    EXPECT_EQ(textView->selectedRange().location, 9u);
    EXPECT_EQ(textView->selectedRange().length, 0u);
    textView->setSelectedRange({1, 8});
    press(SDLK_DELETE);
    // Flags are pairs of regional indicators counted from the start of their row, so removing one
    // indicator would pair up the remaining three differently.
    EXPECT_EQ(textView->text(), "a🇩🇪b") << "the first of two flags, not half of each";
    // On a right-to-left line the left arrow goes forward in the text.
    textView->setText("שלום");
    textView->setSelectedRange({0, 0});
    // Position 0 is at the right end of this line, so going left on screen steps over the first
    // letter, from byte 0 to 2, and going right comes back.
    press(SDLK_LEFT);
    EXPECT_EQ(textView->selectedRange().location, 2u);
    press(SDLK_RIGHT);
    EXPECT_EQ(textView->selectedRange().location, 0u);
}
