/*
 * Uppercases UTF-8 text by a locale's rules with ICU, through UTF-16 and back; the result can
 * differ in length, as when ß becomes SS.
 */
#include "platform/ui/widgets/TextCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/foundation/Locale.h"

namespace pf {

namespace {

icu::Locale localeNamed(const std::string& name) {
    // Names without an underscore are tried as language tags first; the rest, and tags ICU
    // rejects, go to its own locale parser.
    if (name.find('_') == std::string::npos) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale tagged = icu::Locale::forLanguageTag(name, status);
        if (U_SUCCESS(status) && !tagged.isBogus()) return tagged;
    }
    return icu::Locale(name.c_str());
}

}  // namespace

std::string uppercaseString(std::string_view text, std::string_view locale) {
    const std::string name = locale.empty() ? Locale::preferredLanguages().front() : std::string(locale);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toUpper(localeNamed(name));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace pf
