#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/LineBreaks.h"
#include "platform/graphics/TextShaping.h"

// A text layout: the paragraphs broken into lines that fit the width, their glyphs placed in
// visual order and aligned, and the layout drawn or turned into a path. The text analysis and
// shaping are in TextShaping.cpp, the queries of one line in TextLine.cpp.

namespace pf {

namespace {

struct Metrics {
    double ascent = 0, descent = 0, leading = 0;
    void add(const Font& f) {
        ascent = std::max(ascent, f.ascender());
        descent = std::max(descent, -f.descender());
        leading = std::max(leading, f.leading());
    }
};

}  // namespace

TextAlignment resolvedAlignment(TextAlignment alignment, bool rightToLeft) {
    switch (alignment) {
        case TextAlignment::Left:
        case TextAlignment::Center:
        case TextAlignment::Right: return alignment;
        case TextAlignment::Justified:
        case TextAlignment::Natural: break;
    }
    return rightToLeft ? TextAlignment::Right : TextAlignment::Left;
}

TextLayout::TextLayout(const AttributedString& text, double width, Glyphs glyphs) {
    const std::string& s = text.string();
    if (s.empty()) return;
    if (std::isnan(width)) width = Unbounded;
    width = std::max(width, 0.0);
    const bool bounded = std::isfinite(width);
    // Rounding in the sums of advances must not push a line that fits over the edge.
    const double fits = width + 1e-9 * std::max(1.0, width);

    // Without a width only the mandatory breaks count.
    const LineBreaks breaks = bounded ? findLineBreaks(s) : LineBreaks{{}, findMandatoryLineBreaks(s)};
    const text_shaping::ScratchLease scratch;
    std::vector<std::size_t> paragraphEnds = breaks.hard;
    if (paragraphEnds.empty() || paragraphEnds.back() != s.size()) paragraphEnds.push_back(s.size());

    std::vector<double> lineSpacings;
    std::vector<TextAlignment> alignments;
    std::size_t paragraphStart = 0;
    for (const std::size_t paragraphEnd : paragraphEnds) {
        const std::size_t ce = text_shaping::contentEnd(s, paragraphStart, paragraphEnd);
        const TextAttributes& first = text.attributesAt(std::min(paragraphStart, s.size() - 1));
        const double spacing = first.paragraphStyle.lineSpacing;

        std::uint8_t paragraphLevel = 0;
        const std::vector<text_shaping::Item> items =
            text_shaping::itemize(text, paragraphStart, ce, paragraphLevel, glyphs == Glyphs::Any, *scratch);
        const bool rightToLeft = paragraphLevel % 2 != 0;
        std::vector<text_shaping::Shaped>& g = (*scratch).glyphs;
        g.clear();
        text_shaping::shapeItems(text, items, *scratch, g);
        const std::size_t n = g.size();
        std::vector<double>& prefix = (*scratch).prefix;
        prefix.assign(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + g[i].advance;
        auto visibleEnd = [&](std::size_t a, std::size_t b) {
            while (b > a && g[b - 1].space) --b;
            return b;
        };
        auto visibleWidth = [&](std::size_t a, std::size_t b) { return prefix[visibleEnd(a, b)] - prefix[a]; };

        // Greedy breaking: each line takes as many break opportunities as fit.
        std::vector<std::pair<std::size_t, std::size_t>> spans;  // glyph ranges
        std::size_t lineStart = 0;
        // The glyph at which each break opportunity of the paragraph falls, found in one pass
        // (both are in the characters' order).
        std::vector<std::size_t>& softGlyphs = (*scratch).softGlyphs;
        softGlyphs.clear();
        if (bounded) {
            std::size_t at = 0;
            for (auto it = std::upper_bound(breaks.soft.begin(), breaks.soft.end(), paragraphStart);
                 it != breaks.soft.end() && *it < ce; ++it) {
                while (at < n && g[at].cluster < *it) ++at;
                softGlyphs.push_back(at);
            }
        }
        std::size_t soft = 0;
        while (lineStart < n) {
            std::size_t end = n;
            if (bounded && visibleWidth(lineStart, n) > fits) {
                // The break cursor moves on with the lines: the opportunities before this line
                // are never looked at again, so a paragraph is read once, not once per line.
                while (soft < softGlyphs.size() && softGlyphs[soft] <= lineStart) ++soft;
                std::size_t best = lineStart;
                for (std::size_t it = soft; it < softGlyphs.size(); ++it) {
                    const std::size_t e = softGlyphs[it];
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

        // Pieces of one item and level, in the order of the characters, and their visual order
        // (kept from line to line, their room with them).
        struct Piece {
            std::size_t from, to;
            std::uint8_t level;
        };
        std::vector<Piece> pieces;
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const auto [a, b] = spans[k];
            TextLine line;
            line.start = a < n ? g[a].cluster : paragraphStart;
            line.length = (k + 1 < spans.size() ? g[spans[k + 1].first].cluster : paragraphEnd) - line.start;
            line.width = visibleWidth(a, b);
            line.rightToLeft = rightToLeft;
            Metrics m;
            // White space that ends the line takes the paragraph's level, so that it hangs at the
            // paragraph's end.
            pieces.clear();
            const std::size_t hangsFrom = visibleEnd(a, b);
            for (std::size_t i = a; i < b; ++i) {
                const std::uint8_t level = i >= hangsFrom ? paragraphLevel : items[g[i].item].level;
                if (pieces.empty() || g[i].item != g[i - 1].item || pieces.back().level != level)
                    pieces.push_back({i, i + 1, level});
                else
                    pieces.back().to = i + 1;
            }
            // Visual order: from the highest level down to the lowest odd one, every stretch of
            // pieces at that level or above is turned round.
            order.resize(pieces.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::uint8_t highest = 0, lowestOdd = 0xFF;
            for (const Piece& p : pieces) {
                highest = std::max(highest, p.level);
                if (p.level % 2) lowestOdd = std::min(lowestOdd, p.level);
            }
            for (int level = highest; level >= lowestOdd && level > 0; --level) {
                for (std::size_t i = 0; i < order.size();) {
                    if (pieces[order[i]].level < level) {
                        ++i;
                        continue;
                    }
                    std::size_t j = i;
                    while (j < order.size() && pieces[order[j]].level >= level) ++j;
                    std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
                    i = j;
                }
            }
            // How far the glyphs' ink reaches above and below the baseline.
            double inkTop = 0, inkBottom = 0;
            // In a right-to-left paragraph the hanging white space lies left of the line's start.
            double x = rightToLeft ? -(prefix[b] - prefix[hangsFrom]) : 0;
            for (const std::size_t p : order) {
                const Piece& piece = pieces[p];
                const text_shaping::Item& item = items[g[piece.from].item];
                const TextAttributes& attrs = text.runs()[item.run].attributes;
                const bool reversed = piece.level % 2 != 0;
                if (line.runs.empty() || !(line.runs.back().font == item.font) || !(line.runs.back().color == attrs.color) ||
                    line.runs.back().rightToLeft != reversed) {
                    line.runs.push_back(GlyphRun{item.font, attrs.color, reversed, {}, {}, {}, {}});
                    m.add(item.font);
                }
                GlyphRun& run = line.runs.back();
                // Room for this piece; a run that grows by many pieces doubles its room, so that the
                // storage of a run is of the order of its own glyphs, never of the line's.
                const std::size_t room = run.glyphs.size() + (piece.to - piece.from);
                if (run.glyphs.capacity() < room) {
                    const std::size_t grown = std::max(room, 2 * run.glyphs.capacity());
                    run.glyphs.reserve(grown);
                    run.positions.reserve(grown);
                    run.advances.reserve(grown);
                    run.characterIndices.reserve(grown);
                }
                for (std::size_t j = piece.from; j < piece.to; ++j) {
                    const text_shaping::Shaped& glyph = g[reversed ? piece.to - 1 - (j - piece.from) : j];
                    double top = 0, bottom = 0;
                    if (item.font.verticalInkForGlyph(glyph.glyph, top, bottom)) {
                        inkTop = std::min(inkTop, top + glyph.dy);
                        inkBottom = std::max(inkBottom, bottom + glyph.dy);
                    }
                    run.glyphs.push_back(glyph.glyph);
                    run.positions.push_back({x + glyph.dx, glyph.dy});
                    run.advances.push_back(glyph.advance);
                    run.characterIndices.push_back(glyph.cluster);
                    x += glyph.advance;
                }
            }
            if (line.runs.empty()) m.add(first.font);
            // Marks stacked over or under letters may reach past the faces' ascent and descent:
            // the line makes room for them, so that they meet neither the next line's nor the
            // edges of a box sized to the text.
            line.ascent = std::max(m.ascent, -inkTop);
            line.descent = std::max(m.descent, inkBottom);
            line.leading = m.leading;
            lines_.push_back(std::move(line));
            lineSpacings.push_back(spacing);
            alignments.push_back(resolvedAlignment(first.paragraphStyle.alignment, rightToLeft));
        }
        paragraphStart = paragraphEnd;
    }

    double widest = 0;
    for (const TextLine& l : lines_) widest = std::max(widest, l.width);
    const double box = bounded ? width : widest;
    double y = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        TextLine& l = lines_[i];
        const TextAlignment alignment = alignments[i];  // resolved: Left, Center or Right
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

Rect TextLayout::inkBounds() const {
    Rect ink = Rect::null();
    for (const TextLine& line : lines_) ink = ink.unionWith(line.inkBounds());
    return ink;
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
        drawLine(context, line);
    }
    context.restoreGState();
}

void TextLayout::drawLines(BitmapContext& context, Point origin, std::size_t count) const {
    context.saveGState();
    context.translateCTM(origin.x, origin.y);
    for (std::size_t i = 0; i < count && i < lines_.size(); ++i) drawLine(context, lines_[i]);
    context.restoreGState();
}

void TextLayout::drawLine(BitmapContext& context, const TextLine& line) {
    for (const GlyphRun& run : line.runs) {
        if (run.font.hasColorGlyphs()) {
            std::vector<Point> at;
            at.reserve(run.positions.size());
            for (const Point& p : run.positions) at.push_back(line.origin + p);
            context.saveGState();
            context.setFillColor(run.color);
            context.drawColorGlyphs(run.font, run.glyphs.data(), at.data(), at.size());
            context.restoreGState();
            continue;
        }
        Path glyphs;
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            const Point at = line.origin + run.positions[i];
            glyphs.addPath(run.font.pathForGlyph(run.glyphs[i], AffineTransform{1, 0, 0, -1, at.x, at.y}));
        }
        context.setFillColor(run.color);
        context.fillPath(glyphs);
    }
}

}  // namespace pf
