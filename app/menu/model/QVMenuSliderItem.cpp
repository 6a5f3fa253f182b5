#include "app/menu/model/QVMenuSliderItem.h"

#include <cmath>
#include <memory>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/menu/model/QVMenuModel.h"

namespace {

std::string qvMenuPercentText(double fraction) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icu::Locale("en", "US"), status));
    if (U_FAILURE(status) || !format) return std::to_string(static_cast<long>(std::lround(fraction * 100))) + "%";
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(fraction, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

pf::AttributedString QVMenuSliderItem::selectedCaptionForValue(double x) const {
    auto model = menuModel();
    if (model && key() && !key()->empty()) {
        const std::string handler = qv_selectorNameWithPrefix(*key(), "PresentableValue:");
        if (model->objectClass().hasHandler(handler)) {
            auto answer = model->perform(handler, pf::Array{pf::Value(x)});
            if (answer)
                if (const std::string* text = answer->asString()) return pf::AttributedString(*text, pf::TextAttributes());
        }
    }
    return percentageCaptionForValue(x);
}

pf::AttributedString QVMenuSliderItem::percentageCaptionForValue(double x) const {
    if (discrete()) x = valueRoundedToNearestDiscrete(x);
    // A loaded slider never has equal ends; one made in code without a range reads 0%.
    const double range = maxValue() - minValue();
    const double fraction = range != 0 ? (x - minValue()) / range : 0;
    return pf::AttributedString(qvMenuPercentText(fraction), pf::TextAttributes());
}

double QVMenuSliderItem::valueRoundedToNearestDiscrete(double x) const {
    MVParameterAssert(discrete());
    const std::size_t n = captions() ? captions()->size() : 0;
    const double range = maxValue() - minValue();
    // Fewer than two stops, or no range, leave nothing to round to.
    if (n < 2 || range == 0) return x;
    const double t = (x - minValue()) / range * static_cast<double>(n - 1);
    const double k = std::round(t);
    return k / static_cast<double>(n - 1) * range + minValue();
}
