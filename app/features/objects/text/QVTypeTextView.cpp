/*
 * Keeps the alignment of the type editor's text and the selected toolbar button in step. A press
 * in the toolbar arrives here after the toolbar has moved its selection, so only the text is
 * changed; a call to selectButtonForAlignment changes the text and then the button. The view holds
 * the toolbar as its input accessory view, and the toolbar points back weakly.
 */
#include "app/features/objects/text/QVTypeTextView.h"

#include "MVKit/MVAssert.h"

std::shared_ptr<QVTypeTextView> QVTypeTextView::make(
    const std::shared_ptr<QVTypeConfirmationDelegate>& confirmationDelegate) {
    MVParameterAssert(confirmationDelegate != nullptr, "confirmationDelegate");
    // The toolbar takes the view as its alignment delegate through a shared_ptr, so it can be
    // attached only after construction. The methods that reach for the toolbar rely on this step.
    auto view = std::make_shared<QVTypeTextView>();
    view->setInputAccessoryView(QVTypeKeyboardToolbar::make(view, confirmationDelegate));
    return view;
}

QVTypeTextView::QVTypeTextView() : pf::TextView(pf::Rect::zero()) {
    setBackgroundColor(pf::Color::clear());
    setAutocorrectionType(pf::TextAutocorrectionType::No);
    setKeyboardAppearance(pf::KeyboardAppearance::Dark);
    setHidden(true);
}

std::shared_ptr<QVTypeKeyboardToolbar> QVTypeTextView::keyboardToolbar() const {
    return std::dynamic_pointer_cast<QVTypeKeyboardToolbar>(inputAccessoryView());
}

void QVTypeTextView::enableAlignmentButtons() {
    keyboardToolbar()->enableAlignmentButtons();
}

void QVTypeTextView::disableAlignmentButtons() {
    keyboardToolbar()->disableAlignmentButtons();
}

void QVTypeTextView::selectButtonForAlignment(pf::TextAlignment alignment) {
    MVParameterAssert(qv_isTypeEditorAlignment(alignment),
                      "alignment == NSTextAlignmentLeft || alignment == NSTextAlignmentCenter || alignment == "
                      "NSTextAlignmentRight");
    alignTextViewTextUsingAlignment(alignment);
    keyboardToolbar()->selectButtonForAlignment(alignment);
}

void QVTypeTextView::leftAlignButtonPressed() {
    alignTextViewTextUsingAlignment(pf::TextAlignment::Left);
}

void QVTypeTextView::centerAlignButtonPressed() {
    alignTextViewTextUsingAlignment(pf::TextAlignment::Center);
}

void QVTypeTextView::rightAlignButtonPressed() {
    alignTextViewTextUsingAlignment(pf::TextAlignment::Right);
}

void QVTypeTextView::alignTextViewTextUsingAlignment(pf::TextAlignment alignment) {
    // Starting from the typing style keeps its other paragraph settings, which then replace those
    // of the whole text along with the alignment.
    pf::ParagraphStyle style = typingAttributes().paragraphStyle;
    style.alignment = alignment;
    updateTextViewTextInRange({0, attributedText().length()}, style);
    setNeedsLayout();
    setNeedsDisplay();
}

void QVTypeTextView::updateTextViewTextInRange(pf::TextRange range, const pf::ParagraphStyle& paragraphStyle) {
    // An empty text has no characters to carry the style, so only the typing attributes below
    // remember it for the first character typed.
    if (range.length > 0 && !attributedText().empty())
        changeAttributes(range, [&](pf::TextAttributes& attributes) { attributes.paragraphStyle = paragraphStyle; });
    pf::TextAttributes typing = typingAttributes();
    typing.paragraphStyle = paragraphStyle;
    setTypingAttributes(typing);
}
