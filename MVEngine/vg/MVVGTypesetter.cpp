#include "MVEngine/vg/MVVGTypesetter.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/vg/MVVGGlyphPictures.h"
#include "MVKit/MVAssert.h"

MVVGLines MVVGTypesetter::linesFromAttributedString(const pf::AttributedString& attributedString) {
    if (attributedString.empty()) return MVVGLines({MVVGLine({})}, attributedString);
    // Emoji in the colour face: they become pictures beside the outlines (runForGlyphRun).
    const pf::TextLayout layout(attributedString, pf::TextLayout::Unbounded, pf::TextLayout::Glyphs::Any);
    MVAssert(!layout.lines().empty(), "frameForAttributedString returned nil CTFrameRef");
    return linesInLayout(layout, originsOfLinesInLayout(layout), attributedString);
}

double MVVGTypesetter::heightOfLine(const pf::TextLine& line) {
    if (line.runs.empty()) return std::abs(line.ascent) + std::abs(line.descent) + std::abs(line.leading);
    double height = 0;
    for (const pf::GlyphRun& run : line.runs) {
        const pf::Font& f = run.font;
        height = std::max(height, std::abs(f.ascender()) + std::abs(f.descender()) + std::abs(f.leading()));
    }
    return height;
}

std::vector<pf::Point> MVVGTypesetter::originsOfLinesInLayout(const pf::TextLayout& layout) {
    // The layout's own origins align lines within the widest one and put the first baseline one
    // ascent below the top; here every line starts at 0 and the first baseline is at 0.
    std::vector<pf::Point> origins;
    origins.reserve(layout.lines().size());
    double y = 0;
    for (const pf::TextLine& line : layout.lines()) {
        origins.push_back({0, y});
        y += heightOfLine(line);
    }
    return origins;
}

MVVGLines MVVGTypesetter::linesInLayout(const pf::TextLayout& layout, const std::vector<pf::Point>& lineOrigins,
                                        const pf::AttributedString& attributedString) {
    MVParameterAssert(lineOrigins.size() == layout.lines().size(), "lineOrigins.count == lines.count");
    std::vector<MVVGLine> lines;
    lines.reserve(lineOrigins.size());
    for (std::size_t i = 0; i < lineOrigins.size(); ++i) {
        const pf::TextLine& line = layout.lines()[i];
        std::vector<MVVGGlyphRun> runs;
        runs.reserve(line.runs.size());
        for (const pf::GlyphRun& run : line.runs)
            if (!run.glyphs.empty()) runs.push_back(runForGlyphRun(run, lineOrigins[i]));
        const double blankHeight = runs.empty() ? heightOfLine(line) : 0;
        lines.emplace_back(std::move(runs), blankHeight);
    }
    return MVVGLines(std::move(lines), attributedString);
}

MVVGGlyphRun MVVGTypesetter::runForGlyphRun(const pf::GlyphRun& run, pf::Point origin) {
    std::vector<MVVGGlyph> glyphs;
    glyphs.reserve(run.glyphs.size());
    for (std::size_t k = 0; k < run.glyphs.size(); ++k) {
        const pf::Point position = run.positions[k];
        const auto index = static_cast<std::uint16_t>(run.glyphs[k]);
        const pf::Point onBaseline{origin.x + position.x, origin.y};
        if (run.font.hasColorGlyphs()) {
            // A picture where the glyph's ink lies, or an empty outline for one without ink.
            if (auto picture = MVVGGlyphPictures::pictureForGlyph(index, run.font, {onBaseline.x, origin.y + position.y}))
                glyphs.emplace_back(std::move(*picture), index, run.font, onBaseline);
            else
                glyphs.emplace_back(pf::Path(), index, run.font, onBaseline);
            continue;
        }
        if (position.y == 0) {
            glyphs.push_back(glyphWithIndex(index, run.font, onBaseline));
            continue;
        }
        // A mark that shaping raises or lowers (an accent over a letter) keeps its origin on the
        // run's baseline, which all glyphs of a run share, and carries the offset in its outline.
        const pf::AffineTransform place{1, 0, 0, -1, onBaseline.x, origin.y + position.y};
        glyphs.emplace_back(run.font.pathForGlyph(index, place), index, run.font, onBaseline);
    }
    return MVVGGlyphRun(std::move(glyphs));
}

MVVGGlyph MVVGTypesetter::glyphWithIndex(std::uint16_t glyphIndex, const pf::Font& font, pf::Point baselineOrigin) {
    const pf::AffineTransform place{1, 0, 0, -1, baselineOrigin.x, baselineOrigin.y};
    return MVVGGlyph(font.pathForGlyph(glyphIndex, place), glyphIndex, font, baselineOrigin);
}
