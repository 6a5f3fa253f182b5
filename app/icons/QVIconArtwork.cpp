/*
 * Turns icon artwork held as data into paths and paints them into a bitmap context. draw() walks
 * the shapes in order; pathForShape() builds the path of each, either from a snapped rectangle or
 * by reading command text through CommandReader, and paintShape() strokes, fills or shades it.
 * Coordinates are fractions of the frame, so the same artwork fits any size. Neighbouring shapes
 * of one clip group are painted inside shared transparency layers, and the graphics states are
 * saved and restored in pairs around them.
 */
#include "app/icons/QVIconArtwork.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"

namespace {

// With origin 10, size 21 and fraction 0.5, a bias of 0.5 gives 10 + floor(11) + 0 = 21, a whole
// point, while a bias of 0 gives 10 + floor(10.5) + 0.5 = 20.5, the middle of a point.
double snappedEdge(double origin, double size, QVSnappedEdge edge) {
    return origin + std::floor(size * edge.fraction + edge.bias) + (0.5 - edge.bias);
}

// Reads the tokens of a path's commands one after the other.
class CommandReader {
public:
    explicit CommandReader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpaces();
        return pos_ >= text_.size();
    }
    char command() {
        skipSpaces();
        // Call atEnd() first: nothing here checks that a character is left to read.
        const char c = text_[pos_++];
        if (pos_ < text_.size() && text_[pos_] != ' ') fail("a command is a single letter");
        return c;
    }
    double number() {
        skipSpaces();
        double value = 0;
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        // from_chars ignores the locale and reports an error on an empty rest, so a command short
        // of numbers ends in fail(). The number must be followed by a space or the end; "0.5L" is
        // refused.
        const auto result = std::from_chars(begin, end, value);
        if (result.ec != std::errc() || (result.ptr != end && *result.ptr != ' ')) fail("a number was expected");
        pos_ += static_cast<std::size_t>(result.ptr - begin);
        return value;
    }
    // For a number, the position in the message is where the token starts, because pos_ moves on
    // only after a good read.
    [[noreturn]] void fail(const char* what) const {
        throw std::logic_error("Icon path commands: " + std::string(what) + " at " + std::to_string(pos_) + " in \"" +
                               std::string(text_) + "\"");
    }

private:
    void skipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

pf::Rect QVSnappedRect::inFrame(const pf::Rect& frame) const {
    const double x = frame.minX(), y = frame.minY(), w = frame.width(), h = frame.height();
    const double originX = snappedEdge(x, w, left);
    const double originY = snappedEdge(y, h, top);
    // The far edge less the near edge, with the frame's origin cancelled out. For w = 20, left
    // {0.1, 0.5} and right {0.9, 0.5} this is floor(18.5) - floor(2.5) + 0 = 16.
    const double width = std::floor(w * right.fraction + right.bias) - std::floor(w * left.fraction + left.bias) +
                         (left.bias - right.bias);
    const double height = std::floor(h * bottom.fraction + bottom.bias) - std::floor(h * top.fraction + top.bias) +
                          (top.bias - bottom.bias);
    return pf::Rect::make(originX, originY, width, height);
}

pf::Path QVIconArtwork::pathForCommands(std::string_view commands, const pf::Rect& frame) {
    const double x = frame.minX(), y = frame.minY(), w = frame.width(), h = frame.height();
    CommandReader reader(commands);
    const auto point = [&] {
        const double fx = reader.number();
        const double fy = reader.number();
        return pf::Point{x + w * fx, y + h * fy};
    };
    pf::Path path;
    while (!reader.atEnd()) {
        const char c = reader.command();
        switch (c) {
            case 'M':
                path.moveTo(point());
                break;
            case 'L':
                if (!path.currentPoint()) reader.fail("a line needs a current point");
                path.lineTo(point());
                break;
            case 'C': {
                if (!path.currentPoint()) reader.fail("a curve needs a current point");
                // The three points are read into locals first: as arguments of curveTo() they
                // could be evaluated in any order, and the text would be read wrongly.
                const pf::Point c1 = point();
                const pf::Point c2 = point();
                const pf::Point end = point();
                path.curveTo(c1, c2, end);
                break;
            }
            case 'Z':
                if (!path.currentPoint()) reader.fail("nothing to close");
                path.closeSubpath();
                break;
            case 'O': {
                const double cx = reader.number(), cy = reader.number();
                const double rx = reader.number(), ry = reader.number();
                // The radii are fractions of the width and of the height separately, so equal
                // radii give a circle only in a square frame. In a 20 by 20 frame, "O 0.5 0.5 0.25
                // 0.25" fills the box from (5, 5) with sides of 10.
                path.addEllipseInRect(pf::Rect::make(x + w * (cx - rx), y + h * (cy - ry), w * 2 * rx, h * 2 * ry));
                break;
            }
            default:
                reader.fail("unknown command");
        }
    }
    return path;
}

pf::Path QVIconArtwork::pathForShape(const QVIconShape& shape, const pf::Rect& frame) {
    switch (shape.kind) {
        case QVIconShape::Kind::Rect:
            return pf::Path::withRect(shape.snapped.inFrame(frame));
        case QVIconShape::Kind::Oval:
            return pf::Path::withEllipseInRect(shape.snapped.inFrame(frame));
        case QVIconShape::Kind::Path:
            break;
    }
    return pathForCommands(shape.commands, frame);
}

void QVIconArtwork::draw(pf::BitmapContext& context, const pf::Rect& frame, const pf::Color& color,
                         double lineWidth) const {
    const pf::Rect box = frame.standardized();
    std::size_t i = 0;
    // There is no step in the loop's head: a shape outside a group advances i by one, and a group
    // advances it past its last member. A group holds at least its first shape, so the loop moves
    // on each time.
    while (i < shapes_.size()) {
        const QVIconShape& first = shapes_[i];
        if (first.clipGroup == 0) {
            paintShape(context, first, box, color, lineWidth);
            ++i;
            continue;
        }
        // A clip group: the same clip, entered `clipNesting` times, around every shape of the group.
        const pf::Path clip = pathForCommands(first.clip, box);
        // The clip text and the nesting come from the group's first shape; those of the later
        // members are not read.
        for (int n = 0; n < first.clipNesting; ++n) {
            context.saveGState();
            context.beginTransparencyLayer();
            context.clip(clip);
        }
        // Membership ends at the first shape with another number. The same number further on
        // starts a new group with its own layers.
        for (; i < shapes_.size() && shapes_[i].clipGroup == first.clipGroup; ++i)
            paintShape(context, shapes_[i], box, color, lineWidth);
        // Undone in reverse order: the layer is ended before the state that was saved ahead of it
        // is restored.
        for (int n = 0; n < first.clipNesting; ++n) {
            context.endTransparencyLayer();
            context.restoreGState();
        }
    }
}

void QVIconArtwork::paintShape(pf::BitmapContext& context, const QVIconShape& shape, const pf::Rect& frame,
                               const pf::Color& color, double lineWidth) const {
    const pf::Path path = pathForShape(shape, frame);
    // The saved state confines the shape's settings, above all the clip that a gradient adds,
    // which would otherwise cut off the shapes after it.
    context.saveGState();
    switch (shape.paint) {
        case QVIconPaint::Stroke:
            context.setStrokeColor(shape.color.value_or(color));
            context.setLineWidth(lineWidth + shape.extraLineWidth);
            context.setLineJoin(shape.roundJoin ? pf::LineJoin::Round : pf::LineJoin::Miter);
            context.setLineCap(pf::LineCap::Butt);
            context.strokePath(path);
            break;
        case QVIconPaint::Fill:
            context.setFillColor(shape.color.value_or(color));
            context.fillPath(path);
            break;
        case QVIconPaint::Gradient: {
            context.clip(path);
            const pf::Rect box = path.boundingBox();
            // Stop 0 is the bottom colour and lies at maxY, stop 1 the top colour at minY. A
            // colour the shape lacks is replaced by the argument.
            const pf::Gradient gradient({shape.endColor.value_or(color), shape.color.value_or(color)}, {0, 1});
            context.drawLinearGradient(gradient, {box.midX(), box.maxY()}, {box.midX(), box.minY()}, 0);
            break;
        }
    }
    context.restoreGState();
}
