/*
 * Edits caption text in one fixed style and capitalises what is typed when the keyboard language
 * allows it. make attaches the toolbar, which holds the top-button state that the view merely
 * forwards. Text set through setMemeText is taken as given, while textWillProcessEditing rewrites
 * an edited range in place.
 */
#include "app/features/objects/meme/QVMemeTextView.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/localization/QVLocalizationTables.h"

std::shared_ptr<QVMemeTextView> QVMemeTextView::make(const std::shared_ptr<QVMemeDelegate>& buttonPressDelegate) {
    auto view = std::make_shared<QVMemeTextView>();
    view->setInputAccessoryView(QVMemeKeyboardToolbar::make(buttonPressDelegate));
    return view;
}

QVMemeTextView::QVMemeTextView() : pf::TextView(pf::Rect::zero()) {
    setBackgroundColor(pf::Color::clear());
    setAutocorrectionType(pf::TextAutocorrectionType::No);
    setKeyboardAppearance(pf::KeyboardAppearance::Dark);
    setTypingAttributes(attributes());
    setHidden(true);
}

std::shared_ptr<QVMemeKeyboardToolbar> QVMemeTextView::keyboardToolbar() const {
    // Null when the accessory view is absent or of another type, as in a view constructed without
    // make. The top button then reads as selected, and setting it does nothing.
    return std::dynamic_pointer_cast<QVMemeKeyboardToolbar>(inputAccessoryView());
}

bool QVMemeTextView::topButtonSelected() const {
    auto toolbar = keyboardToolbar();
    return toolbar ? toolbar->topButtonSelected() : true;
}

void QVMemeTextView::setTopButtonSelected(bool selected) {
    if (auto toolbar = keyboardToolbar()) toolbar->setTopButtonSelected(selected);
}

void QVMemeTextView::setMemeText(const std::string& text) {
    // Set on both sides of the replacement, so later typing uses the caption style whatever the
    // replacement does to the typing attributes.
    setTypingAttributes(attributes());
    setAttributedText(pf::AttributedString(text, attributes()));
    setTypingAttributes(attributes());
}

const pf::TextAttributes& QVMemeTextView::attributes() {
    static const pf::TextAttributes attributes = [] {
        pf::TextAttributes a;
        a.font = qv_memeTextViewFont();
        a.color = pf::Color::white();
        a.strokeWidth = 0;
        a.strokeColor = pf::Color::white();
        a.ligatures = false;
        a.paragraphStyle.alignment = pf::TextAlignment::Center;
        return a;
    }();
    return attributes;
}

const std::vector<std::string>& QVMemeTextView::caseKeepingLanguages() {
    static const std::vector<std::string> languages{"zh-Hant", "zh-Hans", "ja", "ko"};
    return languages;
}

bool QVMemeTextView::languageAllowsCastingToUpperCase(const std::optional<std::string>& primaryLanguage) {
    if (!primaryLanguage || primaryLanguage->empty()) return false;
    for (const std::string& language : caseKeepingLanguages()) {
        if (*primaryLanguage == language) return false;
        // A longer tag matches only if a hyphen follows the listed language: "ko-KR" keeps its
        // case, while "kok" does not match "ko".
        if (primaryLanguage->size() > language.size() && primaryLanguage->compare(0, language.size(), language) == 0 &&
            (*primaryLanguage)[language.size()] == '-')
            return false;
    }
    return true;
}

bool QVMemeTextView::inputLanguageAllowsCastingToUpperCase() const {
    return languageAllowsCastingToUpperCase(textInputMode().primaryLanguage);
}

void QVMemeTextView::textWillProcessEditing(pf::AttributedString& text, pf::TextRange& edited) {
    // A pure deletion leaves no edited characters to convert.
    if (edited.length == 0 || !inputLanguageAllowsCastingToUpperCase()) return;
    const std::string& s = text.string();
    const std::string piece = s.substr(edited.location, edited.length);
    const std::string upper = qv_uppercaseStringWithLocale(piece);
    if (upper == piece) return;
    // The edited characters give way to their upper case in the editor's attributes; the runs
    // around them stay as they were.
    pf::AttributedString result;
    // Runs are clipped to the part before the edit here and to the part after it below, so a run
    // spanning the edit is split. For "abCD" in one run with "bC" edited, the pieces are "a", "BC"
    // and "D".
    for (const auto& run : text.runs()) {
        const std::size_t a = run.start, b = std::min(run.start + run.length, edited.location);
        if (a < b) result.append(std::string_view(s).substr(a, b - a), run.attributes);
    }
    result.append(upper, attributes());
    for (const auto& run : text.runs()) {
        const std::size_t a = std::max(run.start, edited.end()), b = run.start + run.length;
        if (a < b) result.append(std::string_view(s).substr(a, b - a), run.attributes);
    }
    // Replaced last, because s may refer to the string inside text.
    text = std::move(result);
    // Capitals can differ in length: in UTF-8 the dotless "ı" takes two bytes and "I" one. The
    // start of the range does not move.
    edited.length = upper.size();
}
