/*
 * Finds a font size by trial: each candidate size is laid out in full and its lines are measured
 * against the place, and the first that passes is taken.
 */
#include "app/foundation/views/QVTextFitting.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextLayout.h"

namespace {

bool fits(const std::string& text, const pf::Font& font, pf::Size size, int maxLines) {
    pf::TextAttributes attributes;
    attributes.font = font;
    const pf::AttributedString string(text, attributes);
    // A single line is laid out without a width limit, so its natural width can be compared below
    // instead of being wrapped.
    const pf::TextLayout layout(string, maxLines > 1 ? size.width : pf::TextLayout::Unbounded);
    const auto& lines = layout.lines();
    if (lines.size() > std::size_t(std::max(1, maxLines))) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const pf::TextLine& line = lines[i];
        if (line.width > size.width + 1e-6) return false;
        // A line that ends inside a word broke a word that is too long for the width.
        const std::size_t end = line.start + line.length;
        if (i + 1 < lines.size() && end > 0 && end <= text.size()) {
            const char last = text[end - 1];
            if (last != ' ' && last != '\n' && last != '-') return false;
        }
    }
    return size.height <= 0 || layout.size().height <= size.height + 1e-6;
}

}  // namespace

pf::Font qv_fontFittingText(const std::string& text, const pf::Font& font, pf::Size size, int maxLines,
                            double minimumScale) {
    // With nothing to measure or no positive width, the font is returned unchanged.
    if (text.empty() || !(size.width > 0)) return font;
    const double full = font.pointSize();
    const double smallest = full * std::clamp(minimumScale, 0.0, 1.0);
    // Quarter points, from the font's own size down to the smallest allowed.
    for (double points = full; points >= smallest - 1e-9; points -= 0.25) {
        const pf::Font candidate = points == full ? font : font.withSize(points);
        if (fits(text, candidate, size, maxLines)) return candidate;
    }
    // This size may be untested: 17 points at a scale of 0.8 tries 17, 16.75 and so on to 13.75,
    // then answers 13.6.
    return font.withSize(smallest);
}
