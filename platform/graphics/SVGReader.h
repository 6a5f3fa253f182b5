#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"

namespace pf {

// One node of a vector file's drawing: a group (with the translation its transform gives, and
// its children) or a shape (its outline in its group's coordinates and how it is painted). Paint
// is resolved: inherited fill, stroke, stroke width and fill rule are already on each shape, and
// fill-opacity and stroke-opacity are in the colours' alpha.
struct SVGNode {
    enum class Kind { Group, Shape };
    Kind kind = Kind::Group;
    Point translation;
    Path path;
    std::optional<Color> fill;  // none: not filled
    std::optional<Color> stroke;  // none: not stroked
    double strokeWidth = 1;
    FillRule fillRule = FillRule::Winding;
    double opacity = 1;
    std::vector<SVGNode> children;
};

struct SVGDocument {
    // The user space's rectangle (the viewBox, else 0, 0, width, height); null when the file
    // gives neither.
    Rect viewBox = Rect::null();
    SVGNode root;
    // One line per element or attribute that was skipped.
    std::vector<std::string> warnings;
};

// A small reader of vector files (SVG) as geometry, over libexpat: the elements path, rect,
// circle, ellipse, line, polyline and polygon, groups with translations, fill and stroke colours
// (names, #rgb, #rrggbb, rgb()), stroke width, opacity, fill and stroke opacity and the fill rule,
// as attributes or in a style attribute. Anything else (text, gradients, other transforms,
// references, units other than pixels) is skipped with a warning. Arcs become cubic curves.
//
// The file is outside data: malformed XML, a root that is not <svg>, or nesting deeper than
// MaxDepth is an error; malformed path data ends the path where it stops making sense (as
// renderers do) with a warning. Reading is safe on any thread.
class SVGReader {
public:
    static constexpr std::size_t MaxDepth = 64;
    static Result<SVGDocument> read(std::string_view text);
    static Result<SVGDocument> readFile(const std::filesystem::path& path);

    // The path data of a "d" attribute; false with the part read so far when it is malformed.
    static bool parsePathData(std::string_view data, Path& path);
    // A colour value; none for "none" or what is not understood (the flag says which).
    static std::optional<Color> parseColor(std::string_view text, bool* understood = nullptr);
};

}  // namespace pf
