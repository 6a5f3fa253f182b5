#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/features/objects/meme/QVMemeKeyboardToolbar.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/ui/widgets/TextView.h"

// The caption editor: a clear text view, hidden until its edit behaviour shows it, autocorrection
// off, with a dark keyboard whose accessory view is a QVMemeKeyboardToolbar. It shows the text in
// the caption editor font (qv_memeTextViewFont), white and centred, and upper-cases every edit of
// its characters in the user's locale (typed, pasted or set alike, so "ß" becomes "SS"), except
// while the keyboard's primary language is Chinese, Japanese or Korean, or it has none.
// Main thread only.
class QVMemeTextView : public pf::TextView {
public:
    static std::shared_ptr<QVMemeTextView> make(const std::shared_ptr<QVMemeDelegate>& buttonPressDelegate);
    QVMemeTextView();

    std::shared_ptr<QVMemeKeyboardToolbar> keyboardToolbar() const;
    bool topButtonSelected() const;
    void setTopButtonSelected(bool selected);

    // The text in `attributes`, which also become the typing attributes.
    void setMemeText(const std::string& text);
    // Font, white colour, stroke width 0 in white, no ligatures, centred; made once.
    static const pf::TextAttributes& attributes();
    // The languages whose keyboards keep the case: "zh-Hant", "zh-Hans", "ja", "ko".
    static const std::vector<std::string>& caseKeepingLanguages();
    // No for a mode without a primary language or one that is, or begins with followed by "-", a
    // case-keeping language.
    bool inputLanguageAllowsCastingToUpperCase() const;
    static bool languageAllowsCastingToUpperCase(const std::optional<std::string>& primaryLanguage);

protected:
    void textWillProcessEditing(pf::AttributedString& text, pf::TextRange& edited) override;
};
