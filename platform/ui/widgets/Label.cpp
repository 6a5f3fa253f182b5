#include "platform/ui/widgets/Label.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutEngine.h"

namespace pf {

struct Label::Laid {
    TextLayout layout;
    Size size;       // of the lines shown
    double offsetX;  // a one-line label's own alignment within its width
    std::size_t shown;  // the lines shown (numberOfLines of them at most)
};

std::shared_ptr<Label> Label::make(const Rect& frame) {
    return std::make_shared<Label>(frame);
}

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setContentMode(ContentMode::Redraw);
    setNeedsDisplay();
}

namespace {

bool hasBaselineConstraints(const Label& label) {
    auto baseline = [](LayoutAttribute a) {
        return a == LayoutAttribute::FirstBaseline || a == LayoutAttribute::LastBaseline;
    };
    for (const auto& c : label.constraints()) {
        if ((c->firstItem() == &label && baseline(c->firstAttribute())) ||
            (c->secondItem() == &label && baseline(c->secondAttribute())))
            return true;
    }
    return false;
}

}  // namespace

void Label::changed() {
    reach_.reset();
    setNeedsDisplay();
}

void Label::sizeChanged() {
    reach_.reset();
    setNeedsDisplay();
    logLayoutFailure(invalidateIntrinsicContentSize(), "a label's text changed");
    // Laying the text out again is worth it only for constraints that hang from the baselines
    // (the engine reads them afresh when such a constraint goes in).
    if (!hasBaselineConstraints(*this)) return;
    baselines_ = {baselinePosition(false), baselinePosition(true)};
    logLayoutFailure(baselineDidChange(), "a label's baseline moved");
}

BaselinePosition Label::baselinePosition(bool last) const {
    // Before it has a width, a label lays out as its intrinsic size does.
    const double width = bounds().width();
    const Laid laid = layOut(width, width > 0);
    const auto& lines = laid.layout.lines();
    if (lines.empty()) return {};
    const std::size_t shown = numberOfLines_ == 0 ? lines.size() : std::min<std::size_t>(lines.size(), numberOfLines_);
    const TextLine& line = last ? lines[shown - 1] : lines.front();
    return {LayoutAttribute::CenterY, line.origin.y - laid.size.height / 2};
}

void Label::layoutSubviews() {
    View::layoutSubviews();
    if (!hasBaselineConstraints(*this)) return;
    const std::array<BaselinePosition, 2> now{baselinePosition(false), baselinePosition(true)};
    auto same = [](const BaselinePosition& a, const BaselinePosition& b) {
        return a.reference == b.reference && a.offset == b.offset;
    };
    if (same(now[0], baselines_[0]) && same(now[1], baselines_[1])) return;
    baselines_ = now;
    logLayoutFailure(baselineDidChange(), "a label's baseline moved");
    // The root's pass that places the tree has run already: what hangs from the baseline moves
    // in this pass rather than the next.
    if (LayoutEngine* engine = layoutEngine(); engine && &engine->root() != this) engine->applyToTree();
}

void Label::setText(std::string text) {
    // An unchanged text neither draws nor lays out anew.
    if (!attributed_ && text == text_) return;
    text_ = std::move(text);
    attributed_.reset();
    sizeChanged();
}

AttributedString Label::attributedText() const {
    if (attributed_) return *attributed_;
    TextAttributes a;
    a.font = font_;
    a.color = textColor_;
    a.paragraphStyle.alignment = alignment_;
    return AttributedString(text_, a);
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    if (text == attributed_ && (text || text_.empty())) return;
    attributed_ = std::move(text);
    text_ = attributed_ ? attributed_->string() : std::string();
    sizeChanged();
}

void Label::setFont(const Font& font) {
    if (font == font_) return;
    font_ = font;
    sizeChanged();
}

void Label::setTextColor(const Color& color) {
    if (color == textColor_) return;
    textColor_ = color;
    changed();
}

void Label::setTextAlignment(TextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    changed();
}

void Label::setNumberOfLines(int lines) {
    if (std::max(0, lines) == numberOfLines_) return;
    numberOfLines_ = std::max(0, lines);
    sizeChanged();
}

void Label::setPreferredMaxLayoutWidth(double width) {
    preferredMaxLayoutWidth_ = std::max(0.0, width);
    logLayoutFailure(invalidateIntrinsicContentSize(), "a label's line width changed");
}

void Label::setLineBreakMode(LineBreakMode mode) {
    if (mode == lineBreakMode_) return;
    lineBreakMode_ = mode;
    changed();
}

namespace {

constexpr const char* kEllipsis = "\u2026";

// The first `length` bytes of the text with their attributes, then `tail` with the attributes of
// the last of them.
AttributedString prefixWithTail(const AttributedString& text, std::size_t length, const std::string& tail) {
    AttributedString out;
    for (const auto& run : text.runs()) {
        if (run.start >= length) break;
        out.append(std::string_view(text.string()).substr(run.start, std::min(run.length, length - run.start)),
                   run.attributes);
    }
    const TextAttributes& last = text.attributesAt(length > 0 ? length - 1 : 0);
    out.append(tail, last);
    return out;
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

AttributedString Label::shownAttributedText(double width) const {
    AttributedString text = attributedText();
    if (lineBreakMode_ != LineBreakMode::ByTruncatingTail || !(width > 0) || text.empty()) return text;
    const bool oneLine = numberOfLines_ == 1;
    const TextLayout layout(text, oneLine ? TextLayout::Unbounded : width);
    const auto& lines = layout.lines();
    if (lines.empty()) return text;
    const std::size_t shown = numberOfLines_ == 0 ? lines.size() : std::min<std::size_t>(lines.size(), numberOfLines_);
    const TextLine& last = lines[shown - 1];
    if (shown == lines.size() && last.width <= width) return text;
    // The last shown line keeps as many whole characters as fit with the ellipsis after them
    // (trailing spaces dropped), found by halving.
    const std::string& s = text.string();
    std::vector<std::size_t> cuts;  // character boundaries within the line
    for (std::size_t i = last.start + 1; i <= last.start + last.length && i <= s.size(); ++i)
        if (i == s.size() || !isContinuationByte(s[i])) cuts.push_back(i);
    auto fits = [&](std::size_t end) {
        std::size_t e = end;
        while (e > last.start && (s[e - 1] == ' ' || s[e - 1] == '\n')) --e;
        const AttributedString candidate = prefixWithTail(text, e, kEllipsis);
        AttributedString lineOnly;
        for (const auto& run : candidate.runs())
            if (run.start + run.length > last.start)
                lineOnly.append(std::string_view(candidate.string())
                                    .substr(std::max(run.start, last.start),
                                            run.start + run.length - std::max(run.start, last.start)),
                                run.attributes);
        const TextLayout one(lineOnly);
        return one.lines().empty() || one.lines().front().width <= width;
    };
    std::size_t lo = 0, hi = cuts.size();  // cuts[0, lo) fit; find the last that does
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(cuts[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    std::size_t end = lo == 0 ? last.start : cuts[lo - 1];
    while (end > last.start && (s[end - 1] == ' ' || s[end - 1] == '\n')) --end;
    return prefixWithTail(text, end, kEllipsis);
}

std::string Label::shownText() const {
    return shownAttributedText(bounds().width()).string();
}

Label::Laid Label::layOut(double width, bool truncate) const {
    const AttributedString text = truncate ? shownAttributedText(width) : attributedText();
    const bool oneLine = numberOfLines_ == 1;
    TextLayout layout(text, oneLine || !(width > 0) ? TextLayout::Unbounded : width);
    Size size{0, 0};
    const auto& lines = layout.lines();
    const std::size_t shown = numberOfLines_ == 0 ? lines.size() : std::min<std::size_t>(lines.size(), numberOfLines_);
    for (std::size_t i = 0; i < shown; ++i) {
        const TextLine& line = lines[i];
        size.width = std::max(size.width, line.width);
        size.height = line.origin.y + line.descent + line.leading;
    }
    double offsetX = 0;
    if (oneLine && width > 0 && shown > 0) {
        // Unbounded lines align within the widest line; a one-line label aligns in its width.
        const TextAlignment a = resolvedAlignment(
            text.empty() ? alignment_ : text.runs().front().attributes.paragraphStyle.alignment, lines.front().rightToLeft);
        const double spare = width - lines.front().width;
        if (a == TextAlignment::Center) offsetX = spare / 2;
        if (a == TextAlignment::Right) offsetX = spare;
    }
    return {std::move(layout), size, offsetX, shown};
}

Size Label::sizeThatFits(Size size) const {
    const Laid laid = layOut(size.width > 0 ? size.width : 0);
    return {std::ceil(laid.size.width), std::ceil(laid.size.height)};
}

Size Label::intrinsicContentSize() const {
    return sizeThatFits({numberOfLines_ == 1 ? 0 : preferredMaxLayoutWidth_, 0});
}

std::optional<Size> Label::intrinsicContentSizeAtWidth(double width) const {
    if (numberOfLines_ == 1 || preferredMaxLayoutWidth_ > 0) return std::nullopt;
    return sizeThatFits({width, 0});
}

Rect Label::textRect() const {
    const Rect b = bounds();
    const Laid laid = layOut(b.width(), true);
    const double top = b.minY() + std::round((b.height() - laid.size.height) / 2);
    return Rect::make(b.minX(), top, b.width(), laid.size.height);
}

std::optional<Rect> Label::drawingExtent() const {
    const Rect b = bounds();
    if (reach_ && reach_->bounds == b) return reach_->extent;
    std::optional<Rect> extent;
    if (!text_.empty() && b.width() > 0 && b.height() > 0) {
        const Laid laid = layOut(b.width(), true);
        const double top = b.minY() + std::round((b.height() - laid.size.height) / 2);
        Rect ink = Rect::null();
        const auto& lines = laid.layout.lines();
        // The shown lines' height by their faces' metrics: the text is cut off by the bounds
        // when that does not fit them (lines make room for their ink beyond those metrics).
        auto facesAscent = [](const TextLine& line) {
            double a = 0;
            for (const GlyphRun& run : line.runs) a = std::max(a, run.font.ascender());
            return line.runs.empty() ? line.ascent : a;
        };
        auto facesDescent = [](const TextLine& line) {
            double d = 0;
            for (const GlyphRun& run : line.runs) d = std::max(d, -run.font.descender());
            return line.runs.empty() ? line.descent : d;
        };
        double facesHeight = laid.size.height;
        if (laid.shown > 0 && laid.shown <= lines.size()) {
            const TextLine& first = lines.front();
            const TextLine& last = lines[laid.shown - 1];
            facesHeight -= (first.ascent - facesAscent(first)) + (last.descent - facesDescent(last));
        }
        bool linesFitTheWidth = true;
        for (std::size_t i = 0; i < laid.shown && i < lines.size(); ++i) {
            ink = ink.unionWith(lines[i].inkBounds());
            linesFitTheWidth = linesFitTheWidth && lines[i].width <= b.width() + 0.5;
        }
        if (!ink.isNull()) {
            // A point of margin for the edge pixels that anti-aliasing touches.
            ink = ink.offsetBy(b.minX() + laid.offsetX, top).insetBy(-1, -1);
            // Text cut off by the bounds stays cut off: only the ink of lines that fit them
            // reaches past them.
            if (facesHeight > b.height() + 0.5)
                ink = Rect::make(ink.minX(), b.minY(), ink.width(), b.height());
            if (!linesFitTheWidth) ink = Rect::make(b.minX(), ink.minY(), b.width(), ink.height());
            if (ink.minY() < b.minY() || ink.maxY() > b.maxY() || ink.minX() < b.minX() || ink.maxX() > b.maxX())
                extent = ink.unionWith(b);
        }
    }
    reach_ = Reach{b, extent};
    return extent;
}

void Label::draw(BitmapContext& context, const Rect&) {
    const Rect b = bounds();
    const Laid laid = layOut(b.width(), true);
    const double top = b.minY() + std::round((b.height() - laid.size.height) / 2);
    // Lines beyond numberOfLines are not drawn; the shown ones keep every mark their glyphs
    // reach above the first line and below the last, up to the frame's clip.
    laid.layout.drawLines(context, {b.minX() + laid.offsetX, top}, laid.shown);
}

}  // namespace pf
