/*
 * Writes a byte count as a short text by picking a decimal unit and having ICU write the number as
 * the locale does. The unit words stay English in every locale. When ICU yields no format for the
 * locale, a plain number with a decimal point is written instead.
 */
#include "platform/foundation/ByteCountFormatter.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "platform/foundation/Locale.h"

namespace pf {

namespace {

std::string formatNumber(const std::string& locale, double value, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale, status);
    std::unique_ptr<icu::NumberFormat> format;
    if (U_SUCCESS(status)) format.reset(icu::NumberFormat::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !format) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", fractionDigits, value);
        std::string out = text;
        // Zeros are stripped only after a decimal point; without this test "100" would shrink to
        // "1".
        if (out.find('.') != std::string::npos) {
            while (out.back() == '0') out.pop_back();
            if (out.back() == '.') out.pop_back();
        }
        return out;
    }
    format->setMinimumFractionDigits(0);
    format->setMaximumFractionDigits(fractionDigits);
    // ICU rounds halves to even by default. Half up agrees with the std::round that picks the
    // unit: 2500 bytes give "3 KB", not "2 KB".
    format->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

ByteCountFormatter::ByteCountFormatter() {
    const auto languages = Locale::preferredLanguages();
    locale_ = languages.empty() ? "en-US" : languages.front();
}

ByteCountFormatter::ByteCountFormatter(std::string localeIdentifier) : locale_(std::move(localeIdentifier)) {}

std::string ByteCountFormatter::stringFromByteCount(std::uint64_t byteCount) const {
    if (byteCount == 0) return "Zero KB";
    if (byteCount < 1000) return formatNumber(locale_, static_cast<double>(byteCount), 0) + (byteCount == 1 ? " byte" : " bytes");
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr int digits[] = {0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(byteCount) / 1000;
    std::size_t unit = 0;
    // The rounded value decides: 999499 bytes stay "999 KB", while 999500 round to 1000 KB, so the
    // value becomes 0.9995 and is written "1 MB".
    while (unit + 1 < std::size(units)) {
        const double scale = std::pow(10.0, digits[unit]);
        if (std::round(value * scale) / scale < 1000) break;
        value /= 1000;
        ++unit;
    }
    return formatNumber(locale_, value, digits[unit]) + " " + units[unit];
}

}  // namespace pf
