#include "platform/graphics/TextLayout.h"

#include <harfbuzz/hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/graphics/BitmapContext.h"

namespace pf {

namespace {

struct Shaped {
    std::uint32_t glyph;
    std::size_t cluster;
    double advance, dx, dy;
    std::size_t run;
    bool space;
};

struct Breaks {
    std::vector<std::size_t> soft;  // where a line may end
    std::vector<std::size_t> hard;  // where a paragraph ends (after its separator)
};

// ICU's line-break rules; an iterator is costly to make, so each thread keeps one.
Breaks findBreaks(const std::string& text) {
    struct Closer {
        void operator()(UBreakIterator* b) const { ubrk_close(b); }
    };
    thread_local std::unique_ptr<UBreakIterator, Closer> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(ubrk_open(UBRK_LINE, "", nullptr, 0, &status));
        if (U_FAILURE(status)) {
            iterator.reset();
            throw std::runtime_error(std::string("ICU line breaking is unavailable: ") + u_errorName(status));
        }
    }
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(iterator.get(), ut, &status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        throw std::runtime_error(std::string("ICU cannot break the text: ") + u_errorName(status));
    }
    Breaks breaks;
    ubrk_first(iterator.get());
    for (int32_t p = ubrk_next(iterator.get()); p != UBRK_DONE; p = ubrk_next(iterator.get())) {
        const int32_t rule = ubrk_getRuleStatus(iterator.get());
        (rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT ? breaks.hard : breaks.soft).push_back(p);
    }
    // The iterator must not keep pointing into this text.
    ubrk_setText(iterator.get(), nullptr, 0, &status);
    utext_close(ut);
    return breaks;
}

UChar32 characterAt(const std::string& text, std::size_t index) {
    UChar32 c = -1;
    int32_t i = static_cast<int32_t>(index);
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c;
}

bool isLineSeparator(UChar32 c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The paragraph's text without the separator that ends it.
std::size_t contentEnd(const std::string& text, std::size_t start, std::size_t end) {
    while (end > start) {
        std::size_t i = end - 1;
        while (i > start && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
        if (!isLineSeparator(characterAt(text, i))) break;
        end = i;
    }
    return end;
}

void shapeRange(const AttributedString& text, std::size_t start, std::size_t end, std::vector<Shaped>& out) {
    hb_buffer_t* buffer = hb_buffer_create();
    const auto& runs = text.runs();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t s = std::max(start, runs[r].start), e = std::min(end, runs[r].start + runs[r].length);
        if (s >= e) continue;
        const TextAttributes& a = runs[r].attributes;
        hb_buffer_clear_contents(buffer);
        // The whole string goes in as context so that shaping at the range's edges is right.
        hb_buffer_add_utf8(buffer, text.string().data(), static_cast<int>(text.length()), static_cast<unsigned>(s),
                           static_cast<int>(e - s));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_feature_t features[2];
        unsigned featureCount = 0;
        if (!a.ligatures) {
            hb_feature_from_string("liga=0", -1, &features[featureCount++]);
            hb_feature_from_string("clig=0", -1, &features[featureCount++]);
        }
        hb_shape(a.font.harfBuzzFont(), buffer, features, featureCount);

        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        const double scale = a.font.pointSize() / a.font.unitsPerEm();
        for (unsigned i = 0; i < n; ++i) {
            const bool lastOfCharacter = i + 1 == n || info[i + 1].cluster != info[i].cluster;
            const UChar32 c = characterAt(text.string(), info[i].cluster);
            out.push_back({info[i].codepoint, info[i].cluster,
                           pos[i].x_advance * scale + (lastOfCharacter ? a.kerning : 0), pos[i].x_offset * scale,
                           -pos[i].y_offset * scale, r, c >= 0 && (u_isUWhiteSpace(c) != 0)});
        }
    }
    hb_buffer_destroy(buffer);
}

struct Metrics {
    double ascent = 0, descent = 0, leading = 0;
    void add(const Font& f) {
        ascent = std::max(ascent, f.ascender());
        descent = std::max(descent, -f.descender());
        leading = std::max(leading, f.leading());
    }
};

}  // namespace

double GlyphRun::width() const {
    double w = 0;
    for (double a : advances) w += a;
    return w;
}

TextLayout::TextLayout(const AttributedString& text, double width) {
    const std::string& s = text.string();
    if (s.empty()) return;
    if (std::isnan(width)) width = Unbounded;
    width = std::max(width, 0.0);
    const bool bounded = std::isfinite(width);
    // Rounding in the sums of advances must not push a line that fits over the edge.
    const double fits = width + 1e-9 * std::max(1.0, width);

    const Breaks breaks = findBreaks(s);
    std::vector<std::size_t> paragraphEnds = breaks.hard;
    if (paragraphEnds.empty() || paragraphEnds.back() != s.size()) paragraphEnds.push_back(s.size());

    std::vector<double> lineSpacings;
    std::vector<TextAlignment> alignments;
    std::size_t paragraphStart = 0;
    for (const std::size_t paragraphEnd : paragraphEnds) {
        const std::size_t ce = contentEnd(s, paragraphStart, paragraphEnd);
        const TextAttributes& first = text.attributesAt(std::min(paragraphStart, s.size() - 1));
        const double spacing = first.paragraphStyle.lineSpacing;

        std::vector<Shaped> g;
        shapeRange(text, paragraphStart, ce, g);
        const std::size_t n = g.size();
        std::vector<double> prefix(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + g[i].advance;
        auto glyphAt = [&](std::size_t offset) {
            return static_cast<std::size_t>(
                std::lower_bound(g.begin(), g.end(), offset,
                                 [](const Shaped& x, std::size_t o) { return x.cluster < o; }) -
                g.begin());
        };
        auto visibleEnd = [&](std::size_t a, std::size_t b) {
            while (b > a && g[b - 1].space) --b;
            return b;
        };
        auto visibleWidth = [&](std::size_t a, std::size_t b) { return prefix[visibleEnd(a, b)] - prefix[a]; };

        // Greedy breaking: each line takes as many break opportunities as fit.
        std::vector<std::pair<std::size_t, std::size_t>> spans;  // glyph ranges
        std::size_t lineStart = 0;
        auto soft = std::upper_bound(breaks.soft.begin(), breaks.soft.end(), paragraphStart);
        while (lineStart < n) {
            std::size_t end = n;
            if (bounded && visibleWidth(lineStart, n) > fits) {
                // The break cursor moves on with the lines: the opportunities before this line
                // are never looked at again, so a paragraph is read once, not once per line.
                while (soft != breaks.soft.end() && *soft < ce && glyphAt(*soft) <= lineStart) ++soft;
                std::size_t best = lineStart;
                for (auto it = soft; it != breaks.soft.end() && *it < ce; ++it) {
                    const std::size_t e = glyphAt(*it);
                    if (e <= lineStart) continue;
                    if (visibleWidth(lineStart, e) > fits) break;
                    best = e;
                }
                if (best == lineStart) {
                    // Nothing fits whole: break between characters, at least one per line.
                    std::size_t e = lineStart + 1;
                    while (e < n && g[e].cluster == g[e - 1].cluster) ++e;
                    best = e;
                    for (std::size_t k = e; k <= n; ++k) {
                        if (k < n && g[k].cluster == g[k - 1].cluster) continue;
                        if (visibleWidth(lineStart, k) > fits) break;
                        best = k;
                    }
                }
                end = best;
            }
            spans.emplace_back(lineStart, end);
            lineStart = end;
        }
        if (spans.empty()) spans.emplace_back(0, 0);  // an empty paragraph is an empty line

        for (std::size_t k = 0; k < spans.size(); ++k) {
            const auto [a, b] = spans[k];
            TextLine line;
            line.start = a < n ? g[a].cluster : paragraphStart;
            line.length = (k + 1 < spans.size() ? g[spans[k + 1].first].cluster : paragraphEnd) - line.start;
            line.width = visibleWidth(a, b);
            Metrics m;
            double x = 0;
            for (std::size_t i = a; i < b; ++i) {
                const TextAttributes& attrs = text.runs()[g[i].run].attributes;
                if (i == a || g[i].run != g[i - 1].run) {
                    line.runs.push_back(GlyphRun{attrs.font, attrs.color, {}, {}, {}, {}});
                    m.add(attrs.font);
                }
                GlyphRun& run = line.runs.back();
                run.glyphs.push_back(g[i].glyph);
                run.positions.push_back({x + g[i].dx, g[i].dy});
                run.advances.push_back(g[i].advance);
                run.characterIndices.push_back(g[i].cluster);
                x += g[i].advance;
            }
            if (line.runs.empty()) m.add(first.font);
            line.ascent = m.ascent;
            line.descent = m.descent;
            line.leading = m.leading;
            lines_.push_back(std::move(line));
            lineSpacings.push_back(spacing);
            alignments.push_back(first.paragraphStyle.alignment);
        }
        paragraphStart = paragraphEnd;
    }

    double widest = 0;
    for (const TextLine& l : lines_) widest = std::max(widest, l.width);
    const double box = bounded ? width : widest;
    double y = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        TextLine& l = lines_[i];
        const TextAlignment alignment = alignments[i];
        l.origin.x = alignment == TextAlignment::Center  ? (box - l.width) / 2
                     : alignment == TextAlignment::Right ? box - l.width
                                                         : 0;
        if (i > 0) {
            const TextLine& above = lines_[i - 1];
            y += above.descent + above.leading + lineSpacings[i - 1];
        }
        y += l.ascent;
        l.origin.y = y;
    }
    const TextLine& last = lines_.back();
    size_ = {widest, last.origin.y + last.descent + last.leading};
}

Path TextLayout::path() const {
    Path out;
    for (const TextLine& line : lines_)
        for (const GlyphRun& run : line.runs)
            for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
                const Point at = line.origin + run.positions[i];
                out.addPath(run.font.pathForGlyph(run.glyphs[i], AffineTransform{1, 0, 0, -1, at.x, at.y}));
            }
    return out;
}

void TextLayout::draw(BitmapContext& context, Point origin) const {
    draw(context, origin, Rect::infinite());
}

void TextLayout::draw(BitmapContext& context, Point origin, const Rect& area) const {
    context.saveGState();
    context.translateCTM(origin.x, origin.y);
    const bool everything = area.isInfinite();
    for (const TextLine& line : lines_) {
        if (!everything) {
            // Outlines may reach past the font's ascent and descent (marks stacked on a letter):
            // a line's own height of margin on either side keeps them.
            const double height = line.ascent + line.descent + line.leading;
            const double top = origin.y + line.origin.y - line.ascent - height;
            const double bottom = origin.y + line.origin.y + line.descent + height;
            if (bottom < area.minY() || top > area.maxY()) continue;
        }
        for (const GlyphRun& run : line.runs) {
            Path glyphs;
            for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
                const Point at = line.origin + run.positions[i];
                glyphs.addPath(run.font.pathForGlyph(run.glyphs[i], AffineTransform{1, 0, 0, -1, at.x, at.y}));
            }
            context.setFillColor(run.color);
            context.fillPath(glyphs);
        }
    }
    context.restoreGState();
}

}  // namespace pf
