/*
 * Holds attributed UTF-8 text, edits it at a byte-range selection, lays it out on demand and draws
 * it with a caret or highlight. Typing and deleting go through replace, which asks the delegate,
 * rebuilds the text, runs textWillProcessEditing and tells the delegate last; setText and
 * setAttributedText run the same hook without the delegate. Changes of text or attributes end in
 * textChanged, which drops the cached layout, and the next measurement or drawing makes a new one.
 * Caret, selection and hit testing share layoutOrigin, where the scroll offset comes in.
 */
#include "platform/ui/widgets/TextView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphemeClusters.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/TextCase.h"

namespace pf {

namespace {

// Bytes after the first of a UTF-8 sequence look like 10xxxxxx: in "é" (C3 A9), A9 passes and C3
// does not.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character that holds byte `index` (the end stays the end).
std::size_t characterStart(const std::string& s, std::size_t index) {
    // In "aé" (61 C3 A9) index 2 steps back to 1, while 3, the end, stays.
    index = std::min(index, s.size());
    while (index > 0 && index < s.size() && isContinuation(s[index])) --index;
    return index;
}

}  // namespace

std::shared_ptr<TextView> TextView::make(const Rect& frame) {
    return std::make_shared<TextView>(frame);
}

TextView::TextView(const Rect& frame) : View(frame) {
    // An empty text takes its line height and caret height from this font.
    typing_.font = Font::defaultFont(12);
    setBackgroundColor(Color::white());
    setContentMode(ContentMode::Redraw);
    setNeedsDisplay();
}

// The layout must go first: setContentOffset clamps by the height of the new text. Content that
// shrinks from 500 to 100 in a view 200 high brings an offset of 300 back to 0. An unchanged
// offset asks for no redraw, so this does.
void TextView::textChanged() {
    layout_.reset();
    setContentOffset({0, offsetY_});
    setNeedsDisplay();
}

void TextView::textWillProcessEditing(AttributedString&, TextRange&) {}

void TextView::setText(std::string text) {
    AttributedString edited(std::move(text), typing_);
    // The hook works on the local copy, so text() still gives the old text while it runs. The
    // range it reports is not used here: the caret goes to the end.
    TextRange range{0, edited.length()};
    textWillProcessEditing(edited, range);
    text_ = std::move(edited);
    selection_ = {text_.length(), 0};
    textChanged();
}

void TextView::setAttributedText(AttributedString text) {
    TextRange range{0, text.length()};
    textWillProcessEditing(text, range);
    text_ = std::move(text);
    selection_ = {text_.length(), 0};
    // The last byte may lie inside a character, so its start is looked up. An empty text leaves
    // the typing attributes as they were.
    if (!text_.empty()) typing_ = text_.attributesAt(characterStart(text_.string(), text_.length() - 1));
    textChanged();
}

void TextView::changeAttributes(TextRange range, const std::function<void(TextAttributes&)>& change) {
    if (range.end() > text_.length()) throw std::out_of_range("TextView: the range lies beyond the text");
    // A copy, so that the loop does not depend on what setAttributes does to the runs. With runs
    // 0–5 and 5–10, the range 3–8 changes 3–5 and 5–8, each from its own run's attributes.
    const auto runs = text_.runs();
    for (const auto& run : runs) {
        const std::size_t start = std::max(run.start, range.location);
        const std::size_t end = std::min(run.start + run.length, range.end());
        if (start >= end) continue;
        TextAttributes attributes = run.attributes;
        change(attributes);
        text_.setAttributes(start, end - start, attributes);
    }
    textChanged();
}

void TextView::setFont(const Font& font) {
    // Set before the runs change, because textChanged measures an empty text by the typing font.
    typing_.font = font;
    changeAttributes({0, text_.length()}, [&](TextAttributes& a) { a.font = font; });
}

void TextView::setTextColor(const Color& color) {
    typing_.color = color;
    changeAttributes({0, text_.length()}, [&](TextAttributes& a) { a.color = color; });
}

void TextView::setTextAlignment(TextAlignment alignment) {
    typing_.paragraphStyle.alignment = alignment;
    changeAttributes({0, text_.length()}, [&](TextAttributes& a) { a.paragraphStyle.alignment = alignment; });
}

void TextView::setSelectedRange(TextRange range) {
    const auto& s = text_.string();
    // The start rounds down and the end up, so a character covered in part is selected whole: in
    // "aé", {2, 1} becomes {1, 2}.
    const std::size_t start = characterStart(s, range.location);
    std::size_t end = std::min(s.size(), std::max(start, range.location + range.length));
    while (end < s.size() && isContinuation(s[end])) ++end;
    selection_ = {start, end - start};
    // At the start of the text there is no character before the caret, and the typing attributes
    // stay.
    if (start > 0) typing_ = text_.attributesAt(characterStart(s, start - 1));
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // Resigning also hides the keyboard and tells the delegate that editing ended.
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setInputAccessoryView(std::shared_ptr<View> view) {
    accessory_ = std::move(view);
    // A keyboard already up is shown again with the new view; otherwise becomeFirstResponder
    // passes it on later.
    if (isFirstResponder())
        if (auto w = window()) Keyboard::shared().show(w, accessory_, appearance_);
}

void TextView::setTextContainerInset(EdgeInsets inset) {
    // No layout reset is needed: side insets change layoutWidth, which layout() compares on its
    // next use.
    inset_ = inset;
    setNeedsDisplay();
}

// Gives false only when the delegate refuses, and then nothing has changed.
bool TextView::replace(TextRange range, const std::string& text, bool ask) {
    const auto& s = text_.string();
    // The location is clamped first, so the subtraction below cannot wrap: {8, 5} in 10 bytes
    // becomes {8, 2}.
    range.location = std::min(range.location, s.size());
    range.length = std::min(range.length, s.size() - range.location);
    // Without asking, the pointer stays null and textViewDidChange is left out too. The lock keeps
    // the delegate alive until that last call.
    auto delegate = ask ? delegate_.lock() : nullptr;
    if (delegate && !delegate->textViewShouldChangeText(*this, range, text)) return false;
    AttributedString result;
    // Appends the part of each run that lies within from and to, with its attributes. Replacing
    // 3–7 in runs 0–5 and 5–10 copies 0–3 before the new text and 7–10 after it. It reads text_
    // through s, so text_ may only be replaced after both copies.
    auto copy = [&](std::size_t from, std::size_t to) {
        for (const auto& run : text_.runs()) {
            const std::size_t a = std::max(run.start, from), b = std::min(run.start + run.length, to);
            if (a < b) result.append(std::string_view(s).substr(a, b - a), run.attributes);
        }
    };
    copy(0, range.location);
    if (!text.empty()) result.append(text, typing_);
    copy(range.end(), s.size());
    TextRange edited{range.location, text.size()};
    textWillProcessEditing(result, edited);
    text_ = std::move(result);
    // Not through setSelectedRange, which would take the typing attributes from the text before
    // the caret. The hook may have moved the range's end, hence the clamp.
    selection_ = {std::min(edited.end(), text_.length()), 0};
    textChanged();
    // Comes after textChanged so that the caret is measured in the new layout; the delegate then
    // finds text, selection and scrolling settled.
    scrollRangeToVisible(selection_);
    if (delegate) delegate->textViewDidChange(*this);
    return true;
}

void TextView::insertText(const std::string& text) {
    // Empty input must not reach replace, which would delete the selection.
    if (!editable_ || text.empty()) return;
    // Upper-casing happens before replace, so the delegate is asked about the text that would go
    // in.
    replace(selection_,
            capitalization_ == TextAutocapitalizationType::AllCharacters ? uppercaseString(text, locale_) : text, true);
}

void TextView::deleteBackward() {
    if (!editable_) return;
    if (selection_.length > 0) {
        replace(selection_, "", true);
    } else if (selection_.location > 0) {
        // An "e" with a combining acute (65 CC 81) and the caret at 3 gives start 0, and all three
        // bytes go. At the start of the text nothing happens and the delegate is not asked.
        const std::size_t start = graphemeClusterBefore(text_.string(), selection_.location);
        replace({start, selection_.location - start}, "", true);
    }
}

void TextView::deleteForward() {
    if (!editable_) return;
    if (selection_.length > 0) {
        replace(selection_, "", true);
    } else if (selection_.location < text_.length()) {
        const std::size_t end = graphemeClusterAfter(text_.string(), selection_.location);
        replace({selection_.location, end - selection_.location}, "", true);
    }
}

void TextView::moveCaret(bool forward) {
    const auto& s = text_.string();
    std::size_t to;
    // A selection only collapses, without a further step: 2–6 goes to 6 forwards and to 2
    // backwards.
    if (selection_.length > 0)
        to = forward ? selection_.end() : selection_.location;
    else
        to = forward ? graphemeClusterAfter(s, selection_.location) : graphemeClusterBefore(s, selection_.location);
    setSelectedRange({to, 0});
    scrollRangeToVisible(selection_);
}

bool TextView::caretLineIsRightToLeft() const {
    const auto& lines = layout().lines();
    if (lines.empty()) return false;
    const TextLine* line = &lines.front();
    // A position where a line wraps belongs to the line that starts there.
    for (const TextLine& l : lines)
        if (l.start <= selection_.location) line = &l;
    return line->rightToLeft;
}

void TextView::moveLeft() {
    moveCaret(caretLineIsRightToLeft());
}

void TextView::moveRight() {
    moveCaret(!caretLineIsRightToLeft());
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto delegate = delegate_.lock();
    // Asked before any state changes, so a refusal leaves the view as it was.
    if (delegate && !delegate->textViewShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    setNeedsDisplay();
    // The delegate hears first, so an accessory view or appearance it sets here is the one shown
    // below.
    if (delegate) delegate->textViewDidBeginEditing(*this);
    if (auto w = window()) Keyboard::shared().show(w, accessory_, appearance_);
    return true;
}

bool TextView::resignFirstResponder() {
    // The keyboard may be serving another view, so it is neither hidden nor is the delegate told.
    if (!isFirstResponder()) return View::resignFirstResponder();
    if (!View::resignFirstResponder()) return false;
    setNeedsDisplay();
    Keyboard::shared().hide();
    if (auto delegate = delegate_.lock()) delegate->textViewDidEndEditing(*this);
    return true;
}

void TextView::touchesBegan(const TouchList&, Event*) {
    dragDistance_ = 0;
}

void TextView::touchesMoved(const TouchList& touches, Event*) {
    if (touches.empty()) return;
    const Point now = touches.front()->locationInView(this), before = touches.front()->previousLocationInView(this);
    // Adds up the path, not the distance from the start: 4 points out and 4 back make 8, a drag.
    dragDistance_ += std::hypot(now.x - before.x, now.y - before.y);
    // Once the finger has moved further than a tap may, the text follows it.
    if (dragDistance_ > 6) setContentOffset({0, offsetY_ - (now.y - before.y)});
}

void TextView::touchesEnded(const TouchList& touches, Event*) {
    if (dragDistance_ > 6 || !editable_) return;
    // If the view cannot become first responder, the caret stays where it was.
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    if (!touches.empty()) setSelectedRange({closestPositionToPoint(touches.front()->locationInView(this)), 0});
}

double TextView::layoutWidth() const {
    return std::max(0.0, bounds().width() - inset_.left - inset_.right - 2 * LineFragmentPadding);
}

const TextLayout& TextView::layout() const {
    const double width = layoutWidth();
    // Text changes reset the layout, and width changes show in the comparison. Rebuilding destroys
    // the old layout, so references to it or its lines must not be kept across a change.
    if (!layout_ || layoutWidth_ != width) {
        layout_.emplace(text_, width);
        layoutWidth_ = width;
    }
    return *layout_;
}

Point TextView::layoutOrigin() const {
    const Rect r = textRect();
    return {r.minX(), r.minY() - offsetY_};
}

Size TextView::contentSize() const {
    return {bounds().width(), inset_.top + textRect().height() + inset_.bottom};
}

double TextView::maximumOffset() const {
    return std::max(0.0, contentSize().height - bounds().height());
}

void TextView::setContentOffset(Point offset) {
    // A NaN would pass through std::clamp, so offsets that are not finite become 0.
    const double y = std::isfinite(offset.y) ? std::clamp(offset.y, 0.0, maximumOffset()) : 0.0;
    if (y == offsetY_) return;
    offsetY_ = y;
    setNeedsDisplay();
}

void TextView::scrollRangeToVisible(TextRange range) {
    const Rect caret = caretRectForPosition(range.end());
    // Adding the offset undoes the scrolling in the caret's rect. In a view 100 high at offset 0,
    // a caret at 120–134 with insets of 8 has its bottom at 142, so y becomes 42. The top is
    // tested last and wins when both do not fit.
    const double top = caret.minY() + offsetY_ - inset_.top, bottom = caret.maxY() + offsetY_ + inset_.bottom;
    double y = offsetY_;
    if (bottom > y + bounds().height()) y = bottom - bounds().height();
    if (top < y) y = top;
    setContentOffset({0, y});
}

namespace {

// The line that holds the position: the last one whose start is not past it.
std::size_t lineIndexFor(const std::vector<TextLine>& lines, std::size_t position) {
    // An empty list gives 0 as well, so the caller must rule it out before indexing.
    std::size_t index = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= position) index = i;
    return index;
}

}  // namespace

Rect TextView::caretRectForPosition(std::size_t position) const {
    const Point origin = layoutOrigin();
    const TextLayout& l = layout();
    const auto& lines = l.lines();
    if (lines.empty()) return Rect::make(origin.x, origin.y, 2, typing_.font.lineHeight());
    position = characterStart(text_.string(), position);
    std::size_t index = lineIndexFor(lines, position);
    // After a final line break the caret stands on the empty line below.
    const auto& s = text_.string();
    const TextLine* line = &lines[index];
    if (position == s.size() && !s.empty() && s.back() == '\n' && line->start + line->length <= position) {
        // A line's origin.y is its baseline: with 11, a descent of 3 and a leading of 1, the empty
        // line starts at 15.
        const double top = line->origin.y + line->descent + line->leading;
        return Rect::make(origin.x, origin.y + top, 2, typing_.font.lineHeight());
    }
    // The bar is 2 wide, so the 1 taken off below centres it on the boundary.
    const double x = line->caretOffset(position);
    return Rect::make(origin.x + line->origin.x + x - 1, origin.y + line->origin.y - line->ascent, 2,
                      line->ascent + line->descent);
}

std::vector<Rect> TextView::selectionRectsForRange(TextRange range) const {
    std::vector<Rect> rects;
    if (range.length == 0) return rects;
    const Point origin = layoutOrigin();
    const TextLayout& l = layout();
    for (const auto& line : l.lines()) {
        const std::size_t from = std::max(range.location, line.start);
        const std::size_t to = std::min(range.end(), line.start + line.length);
        if (from >= to) continue;
        // Characters of both directions on a line may be selected in several pieces.
        for (const auto& [x0, x1] : line.rangeOffsets(from, to))
            rects.push_back(Rect::make(origin.x + line.origin.x + x0, origin.y + line.origin.y - line.ascent, x1 - x0,
                                       line.ascent + line.descent));
    }
    return rects;
}

std::size_t TextView::closestPositionToPoint(Point point) const {
    const TextLayout& l = layout();
    const auto& lines = l.lines();
    if (lines.empty()) return 0;
    const Point origin = layoutOrigin();
    const double y = point.y - origin.y, x = point.x - origin.x;
    // Stays the choice for a point below all lines; one above them takes the first.
    const TextLine* line = &lines.back();
    for (const auto& candidate : lines) {
        if (y < candidate.origin.y + candidate.descent + candidate.leading) {
            line = &candidate;
            break;
        }
    }
    // The boundary nearest the point; beyond the last character, the end of the line before its
    // line break.
    const std::size_t position = line->positionAtOffset(x - line->origin.x);
    const auto& s = text_.string();
    // A line's length includes its break, and the position after the break would show the caret on
    // the next line. In "ab\n" a tap far to the right gives 3, which steps back to 2.
    std::size_t end = line->start + line->length;
    if (position < end) return position;
    while (end > line->start && (s[end - 1] == '\n' || s[end - 1] == '\r')) --end;
    return end;
}

Rect TextView::textRect() const {
    const double width = layoutWidth();
    // An empty text counts as one line of the typing font.
    const Size size = text_.empty() ? Size{0, typing_.font.lineHeight()} : layout().size();
    return Rect::make(bounds().minX() + inset_.left + LineFragmentPadding, bounds().minY() + inset_.top, width,
                      size.height);
}

std::vector<std::size_t> TextView::wrapPositions() const {
    std::vector<std::size_t> wraps;
    if (text_.empty()) return wraps;
    const std::string& s = text_.string();
    const auto& lines = layout().lines();
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::size_t start = lines[k].start;
        if (start == 0 || start > s.size()) continue;
        const TextLine& above = lines[k - 1];
        // A line that ends with a separator broke there: its last character is the separator.
        const std::size_t end = above.start + above.length;
        // Finds the first byte of the line's last character: for "a" and U+2028 (61 E2 80 A8),
        // last goes from 4 to 1.
        std::size_t last = end;
        while (last > above.start && (static_cast<unsigned char>(s[last - 1]) & 0xC0) == 0x80) --last;
        if (last > above.start) --last;
        const auto byte = static_cast<unsigned char>(s[last]);
        // U+0085, U+2028 and U+2029 are compared whole, since other characters share their first
        // bytes, such as the en dash (E2 80 93).
        const bool separator = byte == '\n' || byte == '\r' || byte == 0x0B || byte == 0x0C ||
                               s.compare(last, 2, "\xC2\x85") == 0 || s.compare(last, 3, "\xE2\x80\xA8") == 0 ||
                               s.compare(last, 3, "\xE2\x80\xA9") == 0;
        if (!separator) wraps.push_back(start);
    }
    return wraps;
}

Size TextView::sizeThatFits(Size size) const {
    const double width = std::max(0.0, size.width - inset_.left - inset_.right - 2 * LineFragmentPadding);
    double height = typing_.font.lineHeight();
    // Another width is measured with a temporary layout, so the cached one for drawing stays.
    if (!text_.empty()) height = layout_ && layoutWidth_ == width ? layout_->size().height : TextLayout(text_, width).size().height;
    return {size.width, std::ceil(inset_.top + height + inset_.bottom)};
}

void TextView::draw(BitmapContext& context, const Rect& rect) {
    const bool editing = isFirstResponder();
    // The highlight is filled before the text so that it lies beneath the glyphs.
    if (editing && selection_.length > 0) {
        context.setFillColor(caretColor().withAlpha(0.25));
        for (const Rect& r : selectionRectsForRange(selection_)) context.fillRect(r);
    }
    // Only the lines in sight: the rest of a long text costs nothing to draw.
    if (!text_.empty()) layout().draw(context, layoutOrigin(), rect.intersection(bounds()));
    if (editing && selection_.length == 0) {
        context.setFillColor(caretColor());
        context.fillRect(caretRectForPosition(selection_.location));
    }
}

}  // namespace pf
