#pragma once

#include <memory>

#include "app/features/objects/text/QVTypeKeyboardToolbar.h"
#include "platform/ui/widgets/TextView.h"

// The type editor's text view: clear, hidden until its edit behaviour shows it, autocorrection
// off, with a dark keyboard whose accessory view is a QVTypeKeyboardToolbar. The toolbar's
// alignment buttons align the whole text and the text still to be typed at once, so the text never
// carries two alignments; the confirm button is reported to the confirmation delegate. The view
// changes no case and applies no language rules. Main thread only.
class QVTypeTextView : public pf::TextView, public QVTypeAlignmentDelegate {
public:
    // The confirmation delegate is held weakly by the toolbar (parameter assertion without one).
    static std::shared_ptr<QVTypeTextView> make(const std::shared_ptr<QVTypeConfirmationDelegate>& confirmationDelegate);
    QVTypeTextView();

    std::shared_ptr<QVTypeKeyboardToolbar> keyboardToolbar() const;

    void enableAlignmentButtons();
    void disableAlignmentButtons();
    // Aligns the text, then selects the toolbar's button; left, centre or right only (parameter
    // assertion).
    void selectButtonForAlignment(pf::TextAlignment alignment);

    // QVTypeAlignmentDelegate.
    void leftAlignButtonPressed() override;
    void centerAlignButtonPressed() override;
    void rightAlignButtonPressed() override;

    // The paragraph style of the typing attributes with the alignment, over the whole text and the
    // typing attributes.
    void alignTextViewTextUsingAlignment(pf::TextAlignment alignment);
    // Sets the paragraph style over the range of a non-empty text (the other attributes stay) and
    // always in the typing attributes.
    void updateTextViewTextInRange(pf::TextRange range, const pf::ParagraphStyle& paragraphStyle);
};
