#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <limits>

// The queries of one laid-out line: where a caret stands, the spans a range covers, the
// character under a point, and the box of its ink.

namespace pf {

namespace {

// A line's glyphs grouped by the character (cluster) they come from, with the span each group
// covers on the line and its direction.
struct Cluster {
    std::size_t start;  // byte index of its first character
    double left, right;
    bool rightToLeft;
};

std::vector<Cluster> clustersOf(const TextLine& line) {
    std::vector<Cluster> clusters;
    for (const GlyphRun& run : line.runs)
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            const double pen = run.positions[i].x;
            const double from = std::min(pen, pen + run.advances[i]), to = std::max(pen, pen + run.advances[i]);
            if (!clusters.empty() && clusters.back().start == run.characterIndices[i] &&
                clusters.back().rightToLeft == run.rightToLeft) {
                clusters.back().left = std::min(clusters.back().left, from);
                clusters.back().right = std::max(clusters.back().right, to);
            } else {
                clusters.push_back({run.characterIndices[i], from, to, run.rightToLeft});
            }
        }
    return clusters;
}

}  // namespace

double TextLine::caretOffset(std::size_t position) const {
    const std::vector<Cluster> clusters = clustersOf(*this);
    // The cluster of the character at the position, or the first one after it.
    const Cluster* next = nullptr;
    const Cluster* last = nullptr;
    for (const Cluster& c : clusters) {
        if (c.start >= position && (!next || c.start < next->start)) next = &c;
        if (!last || c.start > last->start) last = &c;
    }
    if (next) return next->rightToLeft ? next->right : next->left;
    if (last) return last->rightToLeft ? last->left : last->right;
    return 0;
}

std::vector<std::pair<double, double>> TextLine::rangeOffsets(std::size_t from, std::size_t to) const {
    std::vector<std::pair<double, double>> spans;
    for (const Cluster& c : clustersOf(*this)) {
        if (c.start < from || c.start >= to) continue;
        const double left = std::max(c.left, 0.0), right = std::min(c.right, width);
        if (right > left) spans.emplace_back(left, right);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second + 1e-6)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

std::size_t TextLine::positionAtOffset(double x) const {
    const std::vector<Cluster> clusters = clustersOf(*this);
    if (clusters.empty()) return start;
    // The cluster under the point, or the nearest one.
    const Cluster* hit = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Cluster& c : clusters) {
        const double d = x < c.left ? c.left - x : x > c.right ? x - c.right : 0;
        if (d < bestDistance) {
            bestDistance = d;
            hit = &c;
        }
    }
    // The boundary after the cluster: where the next character in the string's order starts.
    std::size_t after = start + length;
    for (const Cluster& c : clusters)
        if (c.start > hit->start) after = std::min(after, c.start);
    const bool leftHalf = x < (hit->left + hit->right) / 2;
    return leftHalf != hit->rightToLeft ? hit->start : after;
}

double GlyphRun::width() const {
    double w = 0;
    for (double a : advances) w += a;
    return w;
}

Rect TextLine::inkBounds() const {
    Rect ink = Rect::null();
    for (const GlyphRun& run : runs)
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            const Rect box = run.font.inkBoundsForGlyph(run.glyphs[i]);
            if (!box.isNull()) ink = ink.unionWith(box.offsetBy(origin.x + run.positions[i].x, origin.y + run.positions[i].y));
        }
    return ink;
}

}  // namespace pf
