#include "platform/ui/widgets/TextView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/widgets/TextCase.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character that holds byte `index` (the end stays the end).
std::size_t characterStart(const std::string& s, std::size_t index) {
    index = std::min(index, s.size());
    while (index > 0 && index < s.size() && isContinuation(s[index])) --index;
    return index;
}

}  // namespace

std::shared_ptr<TextView> TextView::make(const Rect& frame) {
    return std::make_shared<TextView>(frame);
}

TextView::TextView(const Rect& frame) : View(frame) {
    typing_.font = Font::defaultFont(12);
    setBackgroundColor(Color::white());
    setContentMode(ContentMode::Redraw);
    setNeedsDisplay();
}

void TextView::textChanged() {
    setNeedsDisplay();
}

void TextView::setText(std::string text) {
    text_ = AttributedString(std::move(text), typing_);
    selection_ = {text_.length(), 0};
    textChanged();
}

void TextView::setAttributedText(AttributedString text) {
    text_ = std::move(text);
    selection_ = {text_.length(), 0};
    if (!text_.empty()) typing_ = text_.attributesAt(characterStart(text_.string(), text_.length() - 1));
    textChanged();
}

void TextView::changeAttributes(TextRange range, const std::function<void(TextAttributes&)>& change) {
    if (range.end() > text_.length()) throw std::out_of_range("TextView: the range lies beyond the text");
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
    const std::size_t start = characterStart(s, range.location);
    std::size_t end = std::min(s.size(), std::max(start, range.location + range.length));
    while (end < s.size() && isContinuation(s[end])) ++end;
    selection_ = {start, end - start};
    if (start > 0) typing_ = text_.attributesAt(characterStart(s, start - 1));
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setInputAccessoryView(std::shared_ptr<View> view) {
    accessory_ = std::move(view);
    if (isFirstResponder())
        if (auto w = window()) Keyboard::shared().show(w, accessory_, appearance_);
}

void TextView::setTextContainerInset(EdgeInsets inset) {
    inset_ = inset;
    setNeedsDisplay();
}

bool TextView::replace(TextRange range, const std::string& text, bool ask) {
    const auto& s = text_.string();
    range.location = std::min(range.location, s.size());
    range.length = std::min(range.length, s.size() - range.location);
    auto delegate = ask ? delegate_.lock() : nullptr;
    if (delegate && !delegate->textViewShouldChangeText(*this, range, text)) return false;
    AttributedString result;
    auto copy = [&](std::size_t from, std::size_t to) {
        for (const auto& run : text_.runs()) {
            const std::size_t a = std::max(run.start, from), b = std::min(run.start + run.length, to);
            if (a < b) result.append(std::string_view(s).substr(a, b - a), run.attributes);
        }
    };
    copy(0, range.location);
    if (!text.empty()) result.append(text, typing_);
    copy(range.end(), s.size());
    text_ = std::move(result);
    selection_ = {range.location + text.size(), 0};
    textChanged();
    if (delegate) delegate->textViewDidChange(*this);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!editable_ || text.empty()) return;
    replace(selection_,
            capitalization_ == TextAutocapitalizationType::AllCharacters ? uppercaseString(text, locale_) : text, true);
}

void TextView::deleteBackward() {
    if (!editable_) return;
    if (selection_.length > 0) {
        replace(selection_, "", true);
    } else if (selection_.location > 0) {
        const std::size_t start = characterStart(text_.string(), selection_.location - 1);
        replace({start, selection_.location - start}, "", true);
    }
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textViewShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    if (delegate) delegate->textViewDidBeginEditing(*this);
    if (auto w = window()) Keyboard::shared().show(w, accessory_, appearance_);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return View::resignFirstResponder();
    if (!View::resignFirstResponder()) return false;
    Keyboard::shared().hide();
    if (auto delegate = delegate_.lock()) delegate->textViewDidEndEditing(*this);
    return true;
}

void TextView::touchesEnded(const TouchList&, Event*) {
    if (editable_ && !isFirstResponder()) becomeFirstResponder();
}

Rect TextView::textRect() const {
    const double width = std::max(0.0, bounds().width() - inset_.left - inset_.right - 2 * LineFragmentPadding);
    const Size size = text_.empty() ? Size{0, typing_.font.lineHeight()} : TextLayout(text_, width).size();
    return Rect::make(bounds().minX() + inset_.left + LineFragmentPadding, bounds().minY() + inset_.top, width,
                      size.height);
}

Size TextView::sizeThatFits(Size size) const {
    const double width = std::max(0.0, size.width - inset_.left - inset_.right - 2 * LineFragmentPadding);
    const double height = text_.empty() ? typing_.font.lineHeight() : TextLayout(text_, width).size().height;
    return {size.width, std::ceil(inset_.top + height + inset_.bottom)};
}

void TextView::draw(BitmapContext& context, const Rect&) {
    if (text_.empty()) return;
    const Rect r = textRect();
    TextLayout(text_, r.width()).draw(context, r.origin);
}

}  // namespace pf
