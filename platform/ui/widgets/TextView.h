#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/views/View.h"

namespace pf {

class TextView;

// A byte range of UTF-8 text.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The platform's values.
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };

// What a text view asks and tells its delegate (held weakly).
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    // Before typing or deleting replaces the range with the text.
    virtual bool textViewShouldChangeText(TextView&, TextRange /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidEndEditing(TextView&) {}
};

// Editable attributed text. Tapping an editable text view (or becomeFirstResponder) makes it the
// first responder: the keyboard comes up with the input accessory view above it, and typed text
// (insertText, from the desktop's text input or from tests) replaces the selection with the typing
// attributes; deleteBackward and deleteForward remove the selection or the character before or
// after the caret, and moveLeft and moveRight move the caret by one character. A character here is
// what a reader takes for one (an extended grapheme cluster): a flag, an emoji with its skin tone
// or its joined people, a keycap, a letter with its marks are deleted and stepped over whole. With the
// all-characters capitalisation, typed text is upper-cased by the rules of the view's locale.
// Programmatic changes of the text do not reach the delegate.
//
// The text is set from the top left, inside the text container inset and a line fragment
// padding on either side; it breaks at the width and what does not fit is cut off.
class TextView : public View {
public:
    static std::shared_ptr<TextView> make(const Rect& frame = Rect::zero());
    explicit TextView(const Rect& frame = Rect::zero());

    const std::string& text() const { return text_.string(); }
    // Replaces the text, in the typing attributes.
    void setText(std::string text);
    const AttributedString& attributedText() const { return text_; }
    void setAttributedText(AttributedString text);
    // What typed text looks like; moving the selection takes them from the text before the caret.
    const TextAttributes& typingAttributes() const { return typing_; }
    void setTypingAttributes(const TextAttributes& attributes) { typing_ = attributes; }
    // Changes the attributes over a range of the text, run by run (what the change does not touch
    // stays); a range beyond the text is a programming error (std::out_of_range).
    void changeAttributes(TextRange range, const std::function<void(TextAttributes&)>& change);

    // Whole-text conveniences: they change the typing attributes and every run of the text.
    void setFont(const Font& font);
    void setTextColor(const Color& color);
    void setTextAlignment(TextAlignment alignment);
    const Font& font() const { return typing_.font; }
    const Color& textColor() const { return typing_.color; }
    TextAlignment textAlignment() const { return typing_.paragraphStyle.alignment; }

    // The selection, clamped to the text and to character boundaries; the caret when empty.
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange range);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);

    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) { delegate_ = delegate; }

    // Shown above the keyboard while the view is first responder.
    const std::shared_ptr<View>& inputAccessoryView() const { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<View> view);
    KeyboardAppearance keyboardAppearance() const { return appearance_; }
    void setKeyboardAppearance(KeyboardAppearance appearance) { appearance_ = appearance; }
    TextAutocapitalizationType autocapitalizationType() const { return capitalization_; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { capitalization_ = type; }
    // Stored for the owner; there is no correction to switch.
    TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(TextAutocorrectionType type) { autocorrection_ = type; }
    // The locale of capitalisation: a BCP 47 name, or empty for the user's first language.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string locale) { locale_ = std::move(locale); }

    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(EdgeInsets inset);
    static constexpr double LineFragmentPadding = 5;
    // Where the laid-out text lies, in bounds coordinates.
    Rect textRect() const;
    // Where the view wraps the text itself: the byte index at which each line starts that does
    // not follow a line or paragraph separator of the text, in order.
    std::vector<std::size_t> wrapPositions() const;

    // Caret and selection: while the view is first responder an empty selection shows as a caret
    // (a bar in the caret colour) and a selection as a highlight under its text. A tap places the
    // caret at the character boundary nearest to it. Positions are byte indices of the text; rects
    // and points are in bounds coordinates, with the scrolling applied.
    Rect caretRectForPosition(std::size_t position) const;
    std::vector<Rect> selectionRectsForRange(TextRange range) const;
    std::size_t closestPositionToPoint(Point point) const;
    static Color caretColor() { return Color::rgba(0, 0.478, 1); }

    // Text taller than the view scrolls vertically: by dragging, and so that the caret stays in
    // sight as text is typed. The offset is kept between 0 and the height that does not fit.
    Point contentOffset() const { return {0, offsetY_}; }
    void setContentOffset(Point offset);
    // The text's height with the insets, by the view's width.
    Size contentSize() const;
    void scrollRangeToVisible(TextRange range);

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void deleteForward() override;
    // The caret moves one character towards the left or right of its line: backwards in the
    // text on a left-to-right line, forwards on a right-to-left one. A selection collapses to
    // its side.
    void moveLeft() override;
    void moveRight() override;

    // The keyboard's input mode while this view types (the shared keyboard's).
    TextInputMode textInputMode() const { return Keyboard::shared().currentInputMode(); }

    void touchesBegan(const TouchList& touches, Event* event) override;
    void touchesMoved(const TouchList& touches, Event* event) override;
    void touchesEnded(const TouchList& touches, Event* event) override;
    void draw(BitmapContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

protected:
    // Runs after every edit of the characters (typing, deleting, pasting, setText,
    // setAttributedText) and before the text is laid out or the delegate hears of it: `text` is the
    // edited text and `edited` the byte range of the characters that came in (empty for a
    // deletion). An override may replace characters within that range, setting `edited` to the
    // range of the replacement, which may be longer or shorter; the caret then follows the
    // replacement's end. Attribute-only changes do not come here. Nothing by default.
    virtual void textWillProcessEditing(AttributedString& text, TextRange& edited);

private:
    // Replaces the range with the text in the attributes, if the delegate agrees when asked.
    bool replace(TextRange range, const std::string& text, bool ask);
    void textChanged();
    // Moves the caret one character forwards or backwards in the text.
    void moveCaret(bool forward);
    // Whether the caret's line runs right to left.
    bool caretLineIsRightToLeft() const;
    // The text laid out at the view's width, and where its top-left corner lies in bounds
    // coordinates. The layout is kept until the text (or its attributes) or the width changes.
    const TextLayout& layout() const;
    double layoutWidth() const;
    Point layoutOrigin() const;
    double maximumOffset() const;

    AttributedString text_;
    TextAttributes typing_;
    TextRange selection_;
    bool editable_ = true;
    std::weak_ptr<TextViewDelegate> delegate_;
    std::shared_ptr<View> accessory_;
    KeyboardAppearance appearance_ = KeyboardAppearance::Default;
    TextAutocapitalizationType capitalization_ = TextAutocapitalizationType::Sentences;
    TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
    std::string locale_;
    EdgeInsets inset_{8, 0, 8, 0};
    double offsetY_ = 0;
    // A touch that moved further than a tap may is a drag that scrolls.
    double dragDistance_ = 0;
    // The last layout of the text and the width it was made for; reset when the text changes.
    mutable std::optional<TextLayout> layout_;
    mutable double layoutWidth_ = 0;
};

}  // namespace pf
