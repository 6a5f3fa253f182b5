#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"

namespace pf {
class BitmapContext;
}

// One edge of a snapped rectangle: the edge lies at origin + floor(size × fraction + bias) +
// (0.5 − bias), so it moves in whole points with the frame and keeps the fraction of a point
// 0.5 − bias past a whole point from the frame's origin.
struct QVSnappedEdge {
    double fraction = 0;
    double bias = 0;
};

struct QVSnappedRect {
    QVSnappedEdge left, top, right, bottom;

    // The rectangle in the frame (used in its standardised form).
    pf::Rect inFrame(const pf::Rect& frame) const;
};

// How a shape is painted.
enum class QVIconPaint {
    Stroke,    // in the colour argument, or the shape's own colour
    Fill,      // in the shape's own colour
    Gradient,  // clipped to the shape, the shape's colour at its bottom edge rising to its top colour
};

// One shape of an icon, painted right after it is built. A free path is written as text in frame
// fractions, so that the artwork is data:
//   M x y             move to
//   L x y             line to
//   C x1 y1 x2 y2 x y cubic curve to (x, y) with the control points (x1, y1) and (x2, y2)
//   Z                 close the subpath
//   O cx cy rx ry     a closed ellipse of four cubic quarter arcs around (cx, cy)
// Numbers are read in the C locale, whatever the process's locale.
struct QVIconShape {
    enum class Kind { Path, Rect, Oval };
    Kind kind = Kind::Path;
    std::string_view commands;  // Path
    QVSnappedRect snapped;      // Rect and Oval
    QVIconPaint paint = QVIconPaint::Stroke;
    std::optional<pf::Color> color;     // stroke or fill colour of its own; the top colour of a gradient
    std::optional<pf::Color> endColor;  // the bottom colour of a gradient
    double extraLineWidth = 0;          // added to the line width argument
    bool roundJoin = false;
    // Shapes in a row with the same clip group share one clip: the graphics state is saved, a
    // transparency layer begun and the clip path added, `clipNesting` times over, around them.
    int clipGroup = 0;
    std::string_view clip;
    int clipNesting = 1;

    static QVIconShape path(std::string_view commands) {
        QVIconShape s;
        s.commands = commands;
        return s;
    }
    static QVIconShape rect(QVSnappedRect r) {
        QVIconShape s;
        s.kind = Kind::Rect;
        s.snapped = r;
        return s;
    }
    static QVIconShape oval(QVSnappedRect r) {
        QVIconShape s;
        s.kind = Kind::Oval;
        s.snapped = r;
        return s;
    }
    QVIconShape widened(double extra) const {
        QVIconShape s = *this;
        s.extraLineWidth = extra;
        return s;
    }
    QVIconShape withRoundJoin() const {
        QVIconShape s = *this;
        s.roundJoin = true;
        return s;
    }
    QVIconShape strokedIn(pf::Color c) const {
        QVIconShape s = *this;
        s.color = c;
        return s;
    }
    QVIconShape filledWith(pf::Color c) const {
        QVIconShape s = *this;
        s.paint = QVIconPaint::Fill;
        s.color = c;
        return s;
    }
    QVIconShape gradient(pf::Color bottom, pf::Color top) const {
        QVIconShape s = *this;
        s.paint = QVIconPaint::Gradient;
        s.endColor = bottom;
        s.color = top;
        return s;
    }
    QVIconShape clippedTo(int group, std::string_view clipCommands, int nesting = 1) const {
        QVIconShape s = *this;
        s.clipGroup = group;
        s.clip = clipCommands;
        s.clipNesting = nesting;
        return s;
    }
};

// The artwork of one icon: its shapes in painting order.
class QVIconArtwork {
public:
    QVIconArtwork() = default;
    QVIconArtwork(std::initializer_list<QVIconShape> shapes) : shapes_(shapes) {}
    explicit QVIconArtwork(std::vector<QVIconShape> shapes) : shapes_(std::move(shapes)) {}

    const std::vector<QVIconShape>& shapes() const { return shapes_; }

    // Draws into the context, fitted to the frame: stroked shapes in `color` (or their own colour)
    // at `lineWidth` plus their extra width. Each shape is painted inside a saved graphics state,
    // so the context's colours, line settings and clip are as they were when this returns.
    void draw(pf::BitmapContext& context, const pf::Rect& frame, const pf::Color& color, double lineWidth) const;

    // The path of a shape in the frame. Malformed commands are a programming error
    // (std::logic_error).
    static pf::Path pathForShape(const QVIconShape& shape, const pf::Rect& frame);
    static pf::Path pathForCommands(std::string_view commands, const pf::Rect& frame);

private:
    void paintShape(pf::BitmapContext& context, const QVIconShape& shape, const pf::Rect& frame, const pf::Color& color,
                    double lineWidth) const;

    std::vector<QVIconShape> shapes_;
};

// One icon of a drawing class's table: its name and its artwork.
struct QVNamedIconArtwork {
    const char* name;
    QVIconArtwork artwork;
};

// Short spellings for the artwork tables of the icon sets.
namespace QVIconShorthand {

using NamedArtwork = QVNamedIconArtwork;

inline QVIconShape P(std::string_view commands) {
    return QVIconShape::path(commands);
}

inline QVIconShape R(QVSnappedEdge left, QVSnappedEdge top, QVSnappedEdge right, QVSnappedEdge bottom) {
    return QVIconShape::rect({left, top, right, bottom});
}

inline QVIconShape Ov(QVSnappedEdge left, QVSnappedEdge top, QVSnappedEdge right, QVSnappedEdge bottom) {
    return QVIconShape::oval({left, top, right, bottom});
}

inline pf::Color rgba(double r, double g, double b, double a = 1) {
    return pf::Color::rgba(r, g, b, a);
}

}  // namespace QVIconShorthand
