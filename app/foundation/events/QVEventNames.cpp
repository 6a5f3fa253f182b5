/*
 * Formats geometry and missing values as the text that event descriptions show.
 */
#include "app/foundation/events/QVEventNames.h"

#include "MVKit/MVStringWithFormat.h"

std::string qv_textOrNull(const std::optional<std::string>& text) {
    return text ? *text : "(null)";
}

std::string qv_stringFromPoint(pf::Point point) {
    return MVStringWithFormat("{%.17g, %.17g}", point.x, point.y);
}

std::string qv_stringFromSize(pf::Size size) {
    return MVStringWithFormat("{%.17g, %.17g}", size.width, size.height);
}

// Nests the two forms above: origin (0, 0) with size (100, 50.5) gives "{{0, 0}, {100, 50.5}}".
std::string qv_stringFromRect(const pf::Rect& rect) {
    return "{" + qv_stringFromPoint(rect.origin) + ", " + qv_stringFromSize(rect.size) + "}";
}
