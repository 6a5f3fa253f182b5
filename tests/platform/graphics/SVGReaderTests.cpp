/*
 * Feeds short texts to the SVG reader and compares the resulting paths, colours and node trees
 * with values worked out by hand. Path data goes straight through parsePathData and colours
 * through parseColor, while whole documents go through read. Trouble shows up in three ways:
 * parsePathData returns false but keeps what it had drawn so far, a document that cannot be used
 * gives an error, and an unsupported part of a usable document is left out with a warning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/SVGReader.h"

using pf::Path;
using pf::PathElementType;
using pf::Point;
using pf::SVGReader;

namespace {

struct Element {
    PathElementType type;
    std::vector<Point> points;
};

std::vector<Element> elementsOf(const Path& path) {
    std::vector<Element> out;
    // The points are copied during the visit, so the list does not depend on anything the path
    // lends to the callback.
    path.forEachElement([&](const pf::PathElement& e) { out.push_back({e.type, {e.points.begin(), e.points.end()}}); });
    return out;
}

void expectPoint(Point actual, Point expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The end points of every element, in order (close gives none).
std::vector<Point> endPoints(const Path& path) {
    std::vector<Point> out;
    // Controls come before the end point, so the last point is where the element leaves the pen.
    // back() needs a list that is not empty, hence the check.
    for (const auto& e : elementsOf(path))
        if (!e.points.empty()) out.push_back(e.points.back());
    return out;
}

}  // namespace

TEST(SVGReaderTest, PathDataCommandsGiveTheirEndPoints) {
    struct Case {
        const char* data;
        std::vector<Point> ends;
    };
    // Further pairs after M are lines. In .5.5-1e1 the second dot and the minus sign each begin a
    // new number, giving 0.5, 0.5 and −10. Lower-case commands count from the current point: from
    // (10, 20), l5 5 gives (15, 25), h10 (25, 25) and v-5 (25, 20). After Z the pen is back at the
    // subpath's start, so m1 1 leads to (1, 1).
    const std::vector<Case> cases = {
        {"M10 20L30 40", {{10, 20}, {30, 40}}},
        {"m10 20 l5 5 h10 v-5 z", {{10, 20}, {15, 25}, {25, 25}, {25, 20}}},
        {"M0 0 10 0 10 10z", {{0, 0}, {10, 0}, {10, 10}}},
        {"M.5.5-1e1,2", {{0.5, 0.5}, {-10, 2}}},
        {"M0,0 H5 V5 H0 Z m1 1 l1 0", {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {1, 1}, {2, 1}}},
        {"M0 0 C1 1 2 2 3 3 c1 1 2 2 3 3", {{0, 0}, {3, 3}, {6, 6}}},
        {"M0 0 Q5 5 10 0 T20 0", {{0, 0}, {10, 0}, {20, 0}}},
    };
    for (const auto& c : cases) {
        Path path;
        EXPECT_TRUE(SVGReader::parsePathData(c.data, path)) << c.data;
        const auto ends = endPoints(path);
        ASSERT_EQ(ends.size(), c.ends.size()) << c.data;
        for (std::size_t i = 0; i < ends.size(); ++i) expectPoint(ends[i], c.ends[i]);
    }
}

TEST(SVGReaderTest, SmoothCurvesReflectTheLastControlPoint) {
    Path path;
    // S and T leave out their first control, which is the previous one mirrored in the current
    // point. The elements are M, C, S, M, Q, T, so S is at index 2 and T at 5. T remains a
    // quadratic: as a cubic its first control would be two thirds of the way, near (13.3, −3.3).
    ASSERT_TRUE(SVGReader::parsePathData("M0 0 C0 10 10 10 10 0 S20 -10 20 0 M0 0 Q5 5 10 0 T20 0", path));
    const auto e = elementsOf(path);
    ASSERT_EQ(e.size(), 6u);
    expectPoint(e[2].points[0], {10, -10});  // (10, 0) + ((10, 0) - (10, 10))
    expectPoint(e[5].points[0], {15, -5});   // (10, 0) + ((10, 0) - (5, 5))
}

// Arcs become cubic curves of at most a quarter turn; a quarter of a circle of radius r has its
// control points at kappa·r = 4/3·(√2 − 1)·r along the tangents (the published constant).
TEST(SVGReaderTest, ArcsAndCirclesFollowTheCircle) {
    const double kappa = 4.0 / 3.0 * (std::sqrt(2.0) - 1.0);
    Path path;
    // Sweep 1 means a growing angle, so with y down the half circle passes through (0, 10). It is
    // split there into two quarter curves.
    ASSERT_TRUE(SVGReader::parsePathData("M10 0 A10 10 0 0 1 -10 0", path));
    auto e = elementsOf(path);
    ASSERT_EQ(e.size(), 3u);
    ASSERT_EQ(e[1].type, PathElementType::AddCurveToPoint);
    expectPoint(e[1].points[0], {10, 10 * kappa}, 1e-9);
    expectPoint(e[1].points[1], {10 * kappa, 10}, 1e-9);
    expectPoint(e[1].points[2], {0, 10}, 1e-9);
    expectPoint(e[2].points[2], {-10, 0}, 1e-12);

    // Large-arc and sweep flags written without separators; the far side of a semicircle.
    Path flags;
    // A flag is a single digit, so 1020 reads as large-arc 1, sweep 0 and x = 20.
    ASSERT_TRUE(SVGReader::parsePathData("M0 0a10 10 0 1020 0", flags));
    auto ends = endPoints(flags);
    ASSERT_EQ(ends.size(), 3u);
    expectPoint(ends[1], {10, 10}, 1e-9);  // sweep 0 from (0, 0) to (20, 0) goes through y = +10
    expectPoint(ends[2], {20, 0}, 1e-12);

    // A radius too small for the end points is scaled up; a zero radius is a line.
    Path small;
    // The ends are 20 apart, so the radius 1 grows to 10, the smallest that reaches both. Sweep 1
    // then goes over the top at (10, −10).
    ASSERT_TRUE(SVGReader::parsePathData("M0 0 A1 1 0 0 1 20 0 A0 5 0 0 1 30 0", small));
    ends = endPoints(small);
    expectPoint(ends[1], {10, -10}, 1e-9);
    EXPECT_EQ(elementsOf(small).back().type, PathElementType::AddLineToPoint);

    auto document = SVGReader::read(R"svg(<svg xmlns="http://www.w3.org/2000/svg"><circle cx="5" cy="6" r="2"/></svg>)svg");
    ASSERT_TRUE(document.ok());
    ASSERT_EQ(document.value().root.children.size(), 1u);
    // Only the points where curves meet are checked here, and these lie on the circle up to
    // rounding. The curves between them are only approximate.
    for (Point p : endPoints(document.value().root.children[0].path))
        EXPECT_NEAR(std::hypot(p.x - 5, p.y - 6), 2, 1e-9);
}

TEST(SVGReaderTest, MalformedPathDataStopsWhereItStopsMakingSense) {
    // In turn: a command without its numbers, a line with no move before it, an unknown letter,
    // numbers without a command, and an arc flag that is neither 0 nor 1.
    for (const char* data : {"M10 10 L", "L10 10", "M0 0 X5 5", "10 10", "M0 0 A5 5 0 2 1 10 10"}) {
        Path path;
        EXPECT_FALSE(SVGReader::parsePathData(data, path)) << data;
    }
    Path path;
    // L5 lacks its y, so it adds nothing, but the move and the first line stay in the path.
    EXPECT_FALSE(SVGReader::parsePathData("M1 2 L3 4 L5", path));
    EXPECT_EQ(endPoints(path).size(), 2u);
}

TEST(SVGReaderTest, DocumentsGiveGroupsShapesAndResolvedPaint) {
    const char* text = R"svg(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50" width="200">
  <title>t</title>
  <g transform="translate(10, 5)" fill="#ff0000" stroke="rgb(0, 0, 255)" stroke-width="3">
    <rect x="1" y="2" width="3" height="4" fill-rule="evenodd"/>
    <g transform="translate(2)" style="fill: none; stroke-opacity: 0.5" opacity="0.25">
      <polygon points="0,0 10,0 10,10"/>
      <line x1="0" y1="0" x2="5" y2="5"/>
    </g>
  </g>
  <ellipse cx="50" cy="25" rx="10" ry="5" fill="#0f0"/>
  <polyline points="0 0 1 1 2 0" fill="none" stroke="black"/>
  <text x="0" y="0">words</text>
  <path d="M0 0" transform="rotate(45)"/>
</svg>)svg";
    auto read = SVGReader::read(text);
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    const auto& document = read.value();
    // The box comes from viewBox; the width of 200 does not alter it.
    EXPECT_EQ(document.viewBox, pf::Rect::make(0, 0, 100, 50));
    const auto& root = document.root;
    // The group, the ellipse and the polyline. The title leaves no node and, as the count of
    // warnings below shows, no warning either.
    ASSERT_EQ(root.children.size(), 3u);

    const auto& group = root.children[0];
    EXPECT_EQ(group.kind, pf::SVGNode::Kind::Group);
    expectPoint(group.translation, {10, 5});
    ASSERT_EQ(group.children.size(), 2u);
    const auto& rect = group.children[0];
    EXPECT_EQ(rect.kind, pf::SVGNode::Kind::Shape);
    // The rect names no paint of its own: fill, stroke and stroke width come from the group around
    // it.
    EXPECT_EQ(rect.fill, pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(rect.stroke, pf::Color::rgba(0, 0, 1));
    EXPECT_EQ(rect.strokeWidth, 3);
    EXPECT_EQ(rect.fillRule, pf::FillRule::EvenOdd);
    EXPECT_EQ(rect.path.boundingBox(), pf::Rect::make(1, 2, 3, 4));

    const auto& inner = group.children[1];
    // A missing second number in translate means 0. The offset is relative to the parent and is
    // not added up to (12, 5).
    expectPoint(inner.translation, {2, 0});
    // Opacity stays on the group and is not worked into the children's colours, whereas
    // stroke-opacity ends up in the alpha of the inherited blue.
    EXPECT_EQ(inner.opacity, 0.25);
    ASSERT_EQ(inner.children.size(), 2u);
    EXPECT_FALSE(inner.children[0].fill);
    EXPECT_EQ(inner.children[0].stroke, pf::Color::rgba(0, 0, 1, 0.5));
    // The evenodd rule was set on the rect alone, so this shape has the default.
    EXPECT_EQ(inner.children[0].fillRule, pf::FillRule::Winding);

    EXPECT_EQ(root.children[1].fill, pf::Color::rgba(0, 1, 0));
    EXPECT_EQ(root.children[1].path.boundingBox().size.width, 20);
    EXPECT_FALSE(root.children[2].fill);
    EXPECT_EQ(root.children[2].stroke, pf::Color::rgba(0, 0, 0));

    // The text and the rotated path are skipped, each with a warning.
    ASSERT_EQ(document.warnings.size(), 2u);
    // Warnings follow the order of the document.
    EXPECT_NE(document.warnings[0].find("<text>"), std::string::npos);
    EXPECT_NE(document.warnings[1].find("rotate(45)"), std::string::npos);
}

TEST(SVGReaderTest, FilesThatAreNoDrawingAreErrors) {
    // These 70 nested groups are well-formed, so it is their depth alone that the reader must
    // refuse.
    std::string deep = "<svg>";
    for (int i = 0; i < 70; ++i) deep += "<g>";
    for (int i = 0; i < 70; ++i) deep += "</g>";
    deep += "</svg>";
    for (const std::string& text : {std::string("not xml"), std::string("<html><body/></html>"),
                                    std::string("<svg><g></svg>"), std::string(""), deep}) {
        auto read = SVGReader::read(text);
        // Cutting the text to 40 characters keeps the deep document from flooding the message.
        ASSERT_FALSE(read.ok()) << text.substr(0, 40);
        EXPECT_EQ(read.error().domain(), pf::GraphicsErrorDomain);
        EXPECT_EQ(read.error().code(), pf::GraphicsErrorInvalidVectorFile);
    }
    EXPECT_FALSE(SVGReader::readFile("/nonexistent/file.svg").ok());
}

TEST(SVGReaderTest, ColoursInTheirForms) {
    struct Case {
        const char* text;
        // No colour has two meanings: none is understood and asks for no paint, while an
        // unreadable text is not understood. Only the flag tells them apart.
        std::optional<pf::Color> colour;
        bool understood;
    };
    // A short form doubles each digit, so f becomes ff. 0x80 is 128 of 255, and 51 of 255 is 0.2.
    // Names ignore case. #12 has too few digits and #ggg has none that are hexadecimal.
    const std::vector<Case> cases = {
        {"#fff", pf::Color::rgba(1, 1, 1), true},
        {"#FF8000", pf::Color::rgba(1, 128 / 255.0, 0), true},
        {"rgb(255, 0, 51)", pf::Color::rgba(1, 0, 0.2), true},
        {"rgb(100%, 0%, 0%)", pf::Color::rgba(1, 0, 0), true},
        {"Red", pf::Color::rgba(1, 0, 0), true},
        {"none", std::nullopt, true},
        {"#12", std::nullopt, false},
        {"#ggg", std::nullopt, false},
        {"url(#gradient)", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Starting from true, a false can only have been written by the parser.
        bool understood = true;
        auto colour = SVGReader::parseColor(c.text, &understood);
        EXPECT_EQ(understood, c.understood) << c.text;
        // Ends the test on a mismatch, so the expected colour read below is sure to be there
        // whenever the parsed one is.
        ASSERT_EQ(colour.has_value(), c.colour.has_value()) << c.text;
        if (colour) {
            EXPECT_NEAR(colour->red, c.colour->red, 1e-12) << c.text;
            EXPECT_NEAR(colour->green, c.colour->green, 1e-12) << c.text;
            EXPECT_NEAR(colour->blue, c.colour->blue, 1e-12) << c.text;
        }
    }
}
