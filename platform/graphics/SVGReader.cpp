/*
 * Turns SVG text into a tree of groups and shapes with their paint resolved. Expat calls svgStart
 * and svgEnd as it meets tags, and both work on one SVGParseState that read() keeps on its stack
 * for the whole parse. Styles are inherited by copying the innermost open group's style, and
 * shapes become Path objects added to that group. Content that is not understood usually becomes a
 * warning and parsing goes on, whereas malformed XML, a root other than svg or too deep nesting
 * fails the whole read. parsePathData and parseColor do not depend on that state.
 */
#include "platform/graphics/SVGReader.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/graphics/GraphicsError.h"

namespace pf {

namespace {

Error svgError(const std::string& message) {
    return Error(GraphicsErrorDomain, GraphicsErrorInvalidVectorFile, message);
}

std::string_view svgTrim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Reads numbers in the XML number grammar ("-1.5e3", ".5.5" as two numbers), skipping commas and
// white space between them.
class SVGNumberScanner {
public:
    explicit SVGNumberScanner(std::string_view text) : s_(text) {}
    void skipSeparators() {
        while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
    }
    // Trailing separators count as the end, so "1 2, " is fully read after two numbers.
    bool atEnd() {
        skipSeparators();
        return i_ >= s_.size();
    }
    char peek() {
        skipSeparators();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    // Does not skip separators, so callers peek first or know that the wanted character is right
    // at the position.
    char next() { return i_ < s_.size() ? s_[i_++] : '\0'; }
    // Looks ahead with j and moves i_ only once a number is complete, so text that is not a number
    // leaves the position on it. A value too large for a double, such as "1e999", is consumed but
    // still returns false.
    bool number(double& out) {
        skipSeparators();
        std::size_t j = i_;
        if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
        bool digits = false;
        while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j, digits = true;
        if (j < s_.size() && s_[j] == '.') {
            ++j;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j, digits = true;
        }
        if (!digits) return false;
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
            // The exponent is taken only if a digit follows: "2em" reads as 2 and leaves "em" for
            // the caller to judge.
            std::size_t k = j + 1;
            if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
            if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
                while (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) ++k;
                j = k;
            }
        }
        // strtod needs a terminated string, which a view into the middle of the text is not, hence
        // the copy.
        out = std::strtod(std::string(s_.substr(i_, j - i_)).c_str(), nullptr);
        i_ = j;
        return std::isfinite(out);
    }
    // An arc flag: one character 0 or 1, which needs no separator after it.
    bool flag(bool& out) {
        skipSeparators();
        // Reading a single character lets packed flags work: in "0110 10" two flags take 0 and 1,
        // and the next number is 10.
        if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) {
            out = s_[i_++] == '1';
            return true;
        }
        return false;
    }
    // Starts exactly at the position, white space included, so a caller can tell "50%" from "50
    // %".
    std::string_view rest() const { return s_.substr(std::min(i_, s_.size())); }

private:
    // A view, not a copy: the text must outlive the scanner.
    std::string_view s_;
    std::size_t i_ = 0;
};

// The endpoint arc as cubic curves (each spanning at most a quarter turn), by the conversion to
// centre parameters of the SVG implementation notes.
void svgAddArc(Path& path, Point from, double rx, double ry, double angleDegrees, bool largeArc, bool sweep, Point to) {
    // Equal end points leave the ellipse undetermined, so nothing is drawn. A full circle
    // therefore has to be given as at least two arcs.
    if (from.x == to.x && from.y == to.y) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = angleDegrees * M_PI / 180, c = std::cos(phi), s = std::sin(phi);
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    // Half the chord, turned into the ellipse's own axes. The centre is found in that frame and
    // turned back afterwards.
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    // Above 1 the ellipse is too small to reach both ends, so both radii grow by the same factor.
    // From (0,0) to (10,0) with radii 1, lambda is 25 and the radii become 5, which makes a half
    // circle.
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the scaling above, num should be 0 but may round to slightly less; the clamp keeps the
    // square root from giving NaN.
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses pass through both ends, and the sign picks one. From (10,0) to (0,10) with
    // radius 10, k is 1: a small arc with sweep keeps it and gets centre (0,0), while a small arc
    // without sweep negates it and gets (10,10).
    if (largeArc == sweep) k = -k;
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = c * cx1 - s * cy1 + (from.x + to.x) / 2, cy = s * cx1 + c * cy1 + (from.y + to.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the short way round, between -pi and pi. When its direction disagrees with
    // sweep, the other way is taken: -pi/2 with sweep set becomes 3pi/2.
    if (!sweep && delta > 0) delta -= 2 * M_PI;
    if (sweep && delta < 0) delta += 2 * M_PI;
    // The small subtraction stops rounding from adding a piece: a quarter turn that comes out a
    // hair above 1 still gives one curve, and a half turn gives two.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    // For a quarter turn t is about 0.552. A negative step makes t negative too, so the same
    // control point formulas serve both directions.
    const double step = delta / segments, t = 4.0 / 3 * std::tan(step / 4);
    double a = theta1;
    for (int i = 0; i < segments; ++i, a += step) {
        const double b = a + step;
        // Control points: the ends plus and minus t times the tangents.
        const Point p0{c * rx * std::cos(a) - s * ry * std::sin(a) + cx, s * rx * std::cos(a) + c * ry * std::sin(a) + cy};
        const Point p3{c * rx * std::cos(b) - s * ry * std::sin(b) + cx, s * rx * std::cos(b) + c * ry * std::sin(b) + cy};
        const Point d0{-c * rx * std::sin(a) - s * ry * std::cos(a), -s * rx * std::sin(a) + c * ry * std::cos(a)};
        const Point d3{-c * rx * std::sin(b) - s * ry * std::cos(b), -s * rx * std::sin(b) + c * ry * std::cos(b)};
        // Ends on the exact end point instead of the computed one, so rounding leaves no gap to
        // whatever follows.
        const Point last = i + 1 == segments ? to : p3;
        path.curveTo({p0.x + t * d0.x, p0.y + t * d0.y}, {p3.x - t * d3.x, p3.y - t * d3.y}, last);
    }
}

// Takes a plain number or one with "px"; "50%" and "2em" are refused. understood is only ever set
// to false, so callers must start it at true.
std::optional<double> svgLength(std::string_view text, bool* understood) {
    text = svgTrim(text);
    if (text.size() > 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
    SVGNumberScanner scanner(text);
    double value = 0;
    if (!scanner.number(value) || !scanner.atEnd()) {
        if (understood) *understood = false;
        return std::nullopt;
    }
    return value;
}

// The inherited part of the presentation, with its initial values. A missing colour means that
// nothing is painted.
struct SVGStyle {
    std::optional<Color> fill = Color::black();
    std::optional<Color> stroke;
    double fillOpacity = 1;
    double strokeOpacity = 1;
    double strokeWidth = 1;
    FillRule fillRule = FillRule::Winding;
};

// The parser holds a pointer to this object, and groups points into its document, so it must stay
// in place until parsing ends.
struct SVGParseState {
    XML_Parser parser = nullptr;
    SVGDocument document;
    std::vector<SVGNode*> groups;  // open groups, innermost last; empty before <svg>
    // Grows and shrinks together with groups, so its last entry belongs to the innermost open
    // group.
    std::vector<SVGStyle> styles;
    std::vector<bool> opened;       // per open element: whether it opened a group
    std::size_t skipping = 0;       // depth inside a skipped element
    // Counts skipped elements as well, so the nesting limit holds inside them too.
    std::size_t depth = 0;
    std::optional<Error> error;
    bool sawRoot = false;

    void warn(std::string text) {
        // Warnings after the first hundred are dropped, which bounds the list for a file full of
        // unknown content.
        if (document.warnings.size() < 100) document.warnings.push_back(std::move(text));
    }
    void fail(std::string message) {
        // The first error wins. Callers must return straight after this call, since stopping the
        // parser does not leave the running callback.
        if (!error) error = svgError(message);
        XML_StopParser(parser, XML_FALSE);
    }
};

std::string svgLocalName(const char* name) {
    std::string_view n(name);
    // With namespaces on, Expat delivers the namespace URI, a colon and the local name. The URI
    // can hold colons itself, so the last one is the separator.
    if (auto colon = n.rfind(':'); colon != std::string_view::npos) n.remove_prefix(colon + 1);
    return std::string(n);
}

// The attributes, with those of a style attribute ("fill: red; stroke-width: 2") taking precedence.
std::map<std::string, std::string> svgAttributes(const char** attributes) {
    std::map<std::string, std::string> out;
    // Held back until the loop is done, because style must win over the plain attributes wherever
    // it stands among them.
    std::string style;
    for (const char** a = attributes; a && a[0]; a += 2) {
        if (std::string_view(a[0]) == "style")
            style = a[1];
        else
            out[a[0]] = a[1];
    }
    std::stringstream declarations(style);
    std::string declaration;
    while (std::getline(declarations, declaration, ';')) {
        // Splits at the first colon, so later colons stay in the value. Of two declarations with
        // the same name the later one wins.
        auto colon = declaration.find(':');
        if (colon == std::string::npos) continue;
        out[std::string(svgTrim(std::string_view(declaration).substr(0, colon)))] =
            std::string(svgTrim(std::string_view(declaration).substr(colon + 1)));
    }
    return out;
}

void svgApplyStyle(SVGParseState& state, SVGStyle& style, const std::map<std::string, std::string>& attributes,
                   const std::string& element) {
    // The map's key order has no effect on the result, as each key sets a field of its own; colour
    // and opacity are combined later, in svgStart.
    for (const auto& [key, value] : attributes) {
        bool understood = true;
        if (key == "fill") {
            style.fill = SVGReader::parseColor(value, &understood);
        } else if (key == "stroke") {
            style.stroke = SVGReader::parseColor(value, &understood);
        } else if (key == "stroke-width") {
            // A negative width is readable, so it leaves the inherited width in place without a
            // warning.
            if (auto w = svgLength(value, &understood); w && *w >= 0) style.strokeWidth = *w;
        } else if (key == "fill-opacity" || key == "stroke-opacity") {
            if (auto o = svgLength(value, &understood)) (key == "fill-opacity" ? style.fillOpacity : style.strokeOpacity) = std::clamp(*o, 0.0, 1.0);
        } else if (key == "fill-rule") {
            if (value == "evenodd")
                style.fillRule = FillRule::EvenOdd;
            else if (value == "nonzero")
                style.fillRule = FillRule::Winding;
            else
                understood = false;
        }
        if (!understood) state.warn("<" + element + "> " + key + "=\"" + value + "\" is not understood; skipped");
    }
}

double svgNumberAttribute(SVGParseState& state, const std::map<std::string, std::string>& attributes,
                          const char* key, const std::string& element) {
    auto found = attributes.find(key);
    // A missing attribute is silently 0, whereas an unreadable one is 0 with a warning. Either way
    // a shape that needs a positive size is then not drawn.
    if (found == attributes.end()) return 0;
    bool understood = true;
    auto value = svgLength(found->second, &understood);
    if (!value) {
        state.warn("<" + element + "> " + key + "=\"" + found->second + "\" is not a length; taken as 0");
        return 0;
    }
    return *value;
}

bool svgPoints(std::string_view text, std::vector<Point>& points) {
    SVGNumberScanner scanner(text);
    while (!scanner.atEnd()) {
        double x = 0, y = 0;
        // Pairs read before the failure stay in points, so "0,0 10" yields one point and false,
        // and the caller can draw what there is.
        if (!scanner.number(x) || !scanner.number(y)) return false;
        points.push_back({x, y});
    }
    return true;
}

// Opens an element. Unless it fails or lies inside a skipped element, each call pushes exactly one
// entry on opened, which svgEnd pops; any new early return must keep that balance.
void XMLCALL svgStart(void* data, const char* rawName, const char** rawAttributes) {
    auto& state = *static_cast<SVGParseState*>(data);
    ++state.depth;
    if (state.depth > SVGReader::MaxDepth) return state.fail("The vector file nests deeper than it may.");
    if (state.skipping) {
        // Counts nested elements so that svgEnd can tell which closing tag ends the skipped one.
        ++state.skipping;
        return;
    }
    const std::string name = svgLocalName(rawName);
    const auto attributes = svgAttributes(rawAttributes);
    if (!state.sawRoot) {
        if (name != "svg") return state.fail("The file's root element is <" + name + ">, not <svg>.");
        state.sawRoot = true;
        auto& root = state.document.root;
        root.kind = SVGNode::Kind::Group;
        if (auto box = attributes.find("viewBox"); box != attributes.end()) {
            SVGNumberScanner scanner(box->second);
            double v[4];
            if (scanner.number(v[0]) && scanner.number(v[1]) && scanner.number(v[2]) && scanner.number(v[3]) &&
                v[2] > 0 && v[3] > 0)
                state.document.viewBox = Rect::make(v[0], v[1], v[2], v[3]);
        }
        // Also reached when viewBox was present but lacked four numbers or a positive size. A
        // width such as "100%" is not a length here and counts as 0, which leaves the box null.
        if (state.document.viewBox.isNull()) {
            auto dimension = [&](const char* key) {
                auto found = attributes.find(key);
                bool understood = true;
                const std::optional<double> value =
                    found == attributes.end() ? std::nullopt : svgLength(found->second, &understood);
                return value.value_or(0.0);
            };
            const double w = dimension("width"), h = dimension("height");
            if (w > 0 && h > 0) state.document.viewBox = Rect::make(0, 0, w, h);
        }
        SVGStyle style;
        // The svg element's own attributes become the defaults that everything below it inherits.
        svgApplyStyle(state, style, attributes, name);
        state.styles.push_back(style);
        state.groups.push_back(&root);
        state.opened.push_back(true);
        return;
    }

    // A copy, so changes for this element do not leak to its siblings.
    SVGStyle style = state.styles.back();
    SVGNode node;
    // Opacity is stored on the node and not in the style, so a group's 0.5 is not copied down to
    // its children.
    if (auto opacity = attributes.find("opacity"); opacity != attributes.end()) {
        bool understood = true;
        if (auto o = svgLength(opacity->second, &understood)) node.opacity = std::clamp(*o, 0.0, 1.0);
    }
    if (auto transform = attributes.find("transform"); transform != attributes.end()) {
        std::string_view t = svgTrim(transform->second);
        // The prefix test comes first, so back() is not called on an empty view. "translate("
        // alone ends in '(' and fails, so at least 11 characters remain and the subtraction below
        // cannot wrap.
        bool ok = t.substr(0, 10) == "translate(" && t.back() == ')';
        if (ok) {
            SVGNumberScanner scanner(t.substr(10, t.size() - 11));
            double x = 0, y = 0;
            ok = scanner.number(x);
            // The second number is optional: "translate(5)" moves by (5, 0).
            if (ok && !scanner.atEnd()) ok = scanner.number(y);
            ok = ok && scanner.atEnd();
            node.translation = {x, y};
        }
        // Drawing without the transform would put content in the wrong place, so the element is
        // left out with everything inside it. Only a pure translation on a g element passes.
        if (!ok || name != "g") {
            state.warn("<" + name + "> with transform \"" + transform->second + "\" is skipped");
            state.skipping = 1;
            state.opened.push_back(false);
            return;
        }
    }
    // Runs after the transform check, so a skipped element gives no further warnings about its
    // style.
    svgApplyStyle(state, style, attributes, name);

    if (name == "g") {
        node.kind = SVGNode::Kind::Group;
        auto& children = state.groups.back()->children;
        children.push_back(std::move(node));
        // The pointer stays valid while the group is open: new nodes go only to the innermost
        // group, so the container holding this one does not grow until it is closed.
        state.groups.push_back(&children.back());
        state.styles.push_back(style);
        state.opened.push_back(true);
        return;
    }
    state.opened.push_back(false);
    Path& path = node.path;
    auto number = [&](const char* key) { return svgNumberAttribute(state, attributes, key, name); };
    if (name == "path") {
        auto d = attributes.find("d");
        if (d == attributes.end() || !SVGReader::parsePathData(d->second, path))
            state.warn("<path> has path data that stops being valid; drawn as far as it goes");
    } else if (name == "rect") {
        const double x = number("x"), y = number("y"), w = number("width"), h = number("height");
        // The sides must be positive, so a missing width or height leaves the path empty and adds
        // no node.
        if (w > 0 && h > 0) {
            path.moveTo({x, y});
            path.lineTo({x + w, y});
            path.lineTo({x + w, y + h});
            path.lineTo({x, y + h});
            path.closeSubpath();
        }
        if (attributes.count("rx") || attributes.count("ry")) state.warn("<rect> corner radii are skipped");
    } else if (name == "circle" || name == "ellipse") {
        const double cx = number("cx"), cy = number("cy");
        const double rx = name == "circle" ? number("r") : number("rx");
        const double ry = name == "circle" ? rx : number("ry");
        if (rx > 0 && ry > 0) {
            path.moveTo({cx + rx, cy});
            // Two half turns, because svgAddArc draws nothing when both ends are the same point.
            svgAddArc(path, {cx + rx, cy}, rx, ry, 0, false, true, {cx - rx, cy});
            svgAddArc(path, {cx - rx, cy}, rx, ry, 0, false, true, {cx + rx, cy});
            path.closeSubpath();
        }
    } else if (name == "line") {
        path.moveTo({number("x1"), number("y1")});
        path.lineTo({number("x2"), number("y2")});
    } else if (name == "polyline" || name == "polygon") {
        std::vector<Point> points;
        auto found = attributes.find("points");
        if (found == attributes.end() || !svgPoints(found->second, points))
            state.warn("<" + name + "> has points that stop being valid; drawn as far as they go");
        // A single point gives just a move, and no points leave the path empty, so the element is
        // dropped below.
        for (std::size_t i = 0; i < points.size(); ++i) i == 0 ? path.moveTo(points[i]) : path.lineTo(points[i]);
        if (name == "polygon" && !points.empty()) path.closeSubpath();
    } else {
        // These four carry no direct drawing, so they are passed over without a warning; their
        // content is skipped in the same way.
        if (name != "title" && name != "desc" && name != "metadata" && name != "defs")
            state.warn("<" + name + "> is not a drawing element; skipped");
        state.skipping = 1;
        return;
    }
    if (path.isEmpty()) return;
    node.kind = SVGNode::Kind::Shape;
    auto withAlpha = [](std::optional<Color> colour, double alpha) {
        if (colour) colour->alpha *= alpha;
        return colour;
    };
    // Opacity is multiplied in only here, because colour and opacity may come from different
    // levels: a group's fill-opacity of 0.5 halves the alpha of a fill set on the shape.
    node.fill = withAlpha(style.fill, style.fillOpacity);
    node.stroke = withAlpha(style.stroke, style.strokeOpacity);
    node.strokeWidth = style.strokeWidth;
    node.fillRule = style.fillRule;
    state.groups.back()->children.push_back(std::move(node));
}

// Undoes one svgStart. Inside a skipped element only the counters change; the tag that brings
// skipping to 0 belongs to the skipped element itself and goes on to pop its entry from opened.
void XMLCALL svgEnd(void* data, const char*) {
    auto& state = *static_cast<SVGParseState*>(data);
    if (state.depth > 0) --state.depth;
    if (state.skipping) {
        --state.skipping;
        if (state.skipping) return;
    }
    // Expat may still report the end of an empty element after a stop, so a refused root such as
    // <a/> can arrive here with nothing opened.
    if (state.opened.empty()) return;
    if (state.opened.back()) {
        state.groups.pop_back();
        state.styles.pop_back();
    }
    state.opened.pop_back();
}

}  // namespace

Result<SVGDocument> SVGReader::read(std::string_view text) {
    SVGParseState state;
    state.parser = XML_ParserCreateNS(nullptr, ':');
    if (!state.parser) return svgError("The XML reader cannot be made.");
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, svgStart, svgEnd);
    // The length parameter is an int, so the size is capped before the cast. XML_TRUE marks this
    // as the last piece, which makes Expat report elements left open.
    const XML_Status status =
        XML_Parse(state.parser, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 1u << 30)), XML_TRUE);
    // An error set by the handlers goes first: stopping the parser also makes the status a
    // failure, but Expat's own text would only say that parsing was aborted. The message has to be
    // built before the parser is freed.
    std::optional<Error> error = state.error;
    if (!error && status != XML_STATUS_OK)
        error = svgError(std::string("The vector file is not well-formed XML: ") +
                         XML_ErrorString(XML_GetErrorCode(state.parser)) + " on line " +
                         std::to_string(XML_GetCurrentLineNumber(state.parser)) + ".");
    XML_ParserFree(state.parser);
    if (error) return *error;
    if (!state.sawRoot) return svgError("The vector file has no <svg> element.");
    return std::move(state.document);
}

Result<SVGDocument> SVGReader::readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return svgError("The vector file " + path.string() + " cannot be opened.");
    std::stringstream buffer;
    // An empty file gives empty text, which read() reports as malformed XML.
    buffer << in.rdbuf();
    return read(buffer.str());
}

// Appends to path as it goes and returns false at the first invalid part, leaving the valid
// elements before it in place. Empty data is valid and adds nothing.
bool SVGReader::parsePathData(std::string_view data, Path& path) {
    SVGNumberScanner scanner(data);
    // current starts at the origin, so a leading relative 'm' acts like an absolute one.
    Point current{}, start{}, lastControl{};
    char previous = 0;
    char command = 0;
    while (!scanner.atEnd()) {
        const char c = scanner.peek();
        // Without a new letter the last command repeats: "L 1 1 2 2" draws two lines. After a
        // close, or at the very start, there is nothing to repeat.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            command = scanner.next();
        } else if (command == 0 || command == 'Z' || command == 'z') {
            return false;
        } else if (command == 'M') {
            command = 'L';  // numbers after a move are lines
        } else if (command == 'm') {
            command = 'l';
        }
        const bool relative = std::islower(static_cast<unsigned char>(command));
        // Fixed for the whole command, so every point of a relative curve is measured from where
        // the curve starts. From (5,5), "c 0 10 10 10 10 0" gives (5,15), (15,15) and (15,5).
        const Point base = relative ? current : Point{0, 0};
        auto readPoint = [&](Point& p) {
            double x = 0, y = 0;
            if (!scanner.number(x) || !scanner.number(y)) return false;
            p = {base.x + x, base.y + y};
            return true;
        };
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        // Path treats drawing without a current point as a programming error and throws, so bad
        // data is turned away here first.
        if (upper != 'M' && upper != 'Z' && !path.currentPoint()) return false;
        switch (upper) {
            case 'M': {
                Point p;
                if (!readPoint(p)) return false;
                path.moveTo(p);
                current = start = p;
                break;
            }
            case 'L': {
                Point p;
                if (!readPoint(p)) return false;
                path.lineTo(p);
                current = p;
                break;
            }
            case 'H': case 'V': {
                double v = 0;
                if (!scanner.number(v)) return false;
                // The other coordinate is kept: "h 5" from (3,4) goes to (8,4), and "H 5" goes to
                // (5,4).
                if (upper == 'H') current.x = (relative ? current.x : 0) + v;
                else current.y = (relative ? current.y : 0) + v;
                path.lineTo(current);
                break;
            }
            case 'C': case 'S': {
                Point c1, c2, p;
                if (upper == 'C') {
                    if (!readPoint(c1)) return false;
                } else {
                    const char pu = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
                    // The smooth form mirrors the previous second control point through the
                    // current point: with current (10,0) and control (8,4) it is (12,-4). After
                    // any other command the control is the current point, as lastControl may then
                    // be stale or belong to a quadratic.
                    c1 = pu == 'C' || pu == 'S' ? Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                                                : current;
                }
                if (!readPoint(c2) || !readPoint(p)) return false;
                path.curveTo(c1, c2, p);
                lastControl = c2;
                current = p;
                break;
            }
            case 'Q': case 'T': {
                Point c1, p;
                if (upper == 'Q') {
                    if (!readPoint(c1)) return false;
                } else {
                    const char pu = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
                    c1 = pu == 'Q' || pu == 'T' ? Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                                                : current;
                }
                if (!readPoint(p)) return false;
                path.quadCurveTo(c1, p);
                // Stored even when it was mirrored, so a chain of T commands keeps reflecting from
                // one curve to the next.
                lastControl = c1;
                current = p;
                break;
            }
            case 'A': {
                double rx = 0, ry = 0, angle = 0;
                bool largeArc = false, sweep = false;
                Point p;
                if (!scanner.number(rx) || !scanner.number(ry) || !scanner.number(angle) || !scanner.flag(largeArc) ||
                    !scanner.flag(sweep) || !readPoint(p))
                    return false;
                // Flags, radii and angle are not offset for the relative form; only the end point
                // went through readPoint.
                svgAddArc(path, current, rx, ry, angle, largeArc, sweep, p);
                current = p;
                break;
            }
            case 'Z':
                path.closeSubpath();
                // Matches Path, whose current point after closing is the subpath's start, so a
                // relative command that follows begins there.
                current = start;
                break;
            default:
                return false;
        }
        // Set after the command has succeeded, so the smooth forms above see the letter of the one
        // before.
        previous = command;
    }
    return true;
}

// An empty result has two meanings: with understood untouched it means no paint, and with
// understood set to false the text could not be read.
std::optional<Color> SVGReader::parseColor(std::string_view text, bool* understood) {
    text = svgTrim(text);
    auto fail = [&]() -> std::optional<Color> {
        if (understood) *understood = false;
        return std::nullopt;
    };
    if (text == "none" || text == "transparent") return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (!text.empty() && text[0] == '#') {
        std::string_view h = text.substr(1);
        int v[6];
        // Stops at six digits to stay inside v; longer text is refused by the length checks below.
        for (std::size_t i = 0; i < h.size() && i < 6; ++i)
            if ((v[i] = hex(h[i])) < 0) return fail();
        // Multiplying by 17 doubles a hex digit: 8 becomes 136, which is 0x88, and f becomes 255.
        if (h.size() == 3) return Color::rgba(v[0] * 17 / 255.0, v[1] * 17 / 255.0, v[2] * 17 / 255.0);
        if (h.size() == 6)
            return Color::rgba((v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0);
        return fail();
    }
    if (text.substr(0, 4) == "rgb(" && text.back() == ')') {
        SVGNumberScanner scanner(text.substr(4, text.size() - 5));
        double c[3];
        for (double& x : c) {
            if (!scanner.number(x)) return fail();
            // The percent sign must touch its number: "50%" becomes 127.5 on the 0 to 255 scale.
            if (scanner.rest().substr(0, 1) == "%") {
                scanner.next();
                x = x * 255 / 100;
            }
        }
        if (!scanner.atEnd()) return fail();
        // Out-of-range channels are limited instead of refused, so 300 counts as 255.
        return Color::rgba(std::clamp(c[0], 0.0, 255.0) / 255, std::clamp(c[1], 0.0, 255.0) / 255,
                           std::clamp(c[2], 0.0, 255.0) / 255);
    }
    static const std::map<std::string, Color, std::less<>> names = {
        {"black", Color::rgba(0, 0, 0)},         {"white", Color::rgba(1, 1, 1)},
        {"red", Color::rgba(1, 0, 0)},           {"green", Color::rgba(0, 128 / 255.0, 0)},
        {"lime", Color::rgba(0, 1, 0)},          {"blue", Color::rgba(0, 0, 1)},
        {"yellow", Color::rgba(1, 1, 0)},        {"cyan", Color::rgba(0, 1, 1)},
        {"magenta", Color::rgba(1, 0, 1)},       {"gray", Color::rgba(128 / 255.0, 128 / 255.0, 128 / 255.0)},
        {"grey", Color::rgba(128 / 255.0, 128 / 255.0, 128 / 255.0)}, {"orange", Color::rgba(1, 165 / 255.0, 0)},
    };
    // The table's keys are lower case, so a lowered copy makes "Red" match "red".
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (auto found = names.find(lower); found != names.end()) return found->second;
    return fail();
}

}  // namespace pf
