#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVCGPath.h"
#include "MVKit/MVException.h"
#include "app/features/objects/meme/QVMemeText.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextReferences.h"

namespace {
namespace QVMemeTextTest_ {

struct Element {
    std::int32_t type;
    std::vector<pf::Point> points;
};

std::vector<Element> memeElementsOf(const pf::Path& path) {
    std::vector<Element> out;
    MVCGPathInspectWithBlock(path, [&](std::int32_t type, std::vector<pf::Point> points) {
        out.push_back({type, std::move(points)});
    });
    return out;
}

void expectMemePoint(pf::Point actual, pf::Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

MVVGGlyph glyphWithPath(pf::Path path, std::uint16_t index = 36) {
    return MVVGGlyph(std::move(path), index, pf::Font::withName("Impact", 30), {12, 0});
}

// One contour of 15 straight edges (a 16-gon without its closing edge counted) followed by the
// triangle (0, 0), (100, 0), (0, 100).
pf::Path aescOutline(int extraEdges = 0) {
    pf::Path path;
    path.moveTo({200, 0});
    for (int i = 1; i <= 15; ++i) path.lineTo({200 + 10.0 * i, (i % 2) * 5.0});
    path.closeSubpath();
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    path.lineTo({0, 100});
    for (int i = 0; i < extraEdges; ++i) path.lineTo({-1.0 - i, 50});
    path.closeSubpath();
    return path;
}

}  // namespace QVMemeTextTest_
}  // namespace

using namespace QVMemeTextTest_;

// The A transform on a hand-worked glyph: the first curve stops at 95 % of its way from
// control to end, a line leads to the shortened corner, the second curve is kept, later curves
// and lines pass unchanged; one curve only gets the shortened first curve.
TEST(QVMemeTextGlyphTest, TheATransformShortensTheFirstTwoCurves) {
    pf::Path path;
    path.moveTo({-5, 0});
    path.quadCurveTo({0, 0}, {10, 0});
    path.quadCurveTo({10, 10}, {20, 20});
    path.lineTo({30, 20});
    path.quadCurveTo({40, 40}, {50, 20});
    path.closeSubpath();
    const MVVGGlyph a = glyphWithPath(path);
    const MVVGGlyph changed = QVMemeText::nonAescGlyphTransform(a).value();
    EXPECT_EQ(changed.glyphIndex(), a.glyphIndex());
    EXPECT_EQ(changed.font(), a.font());
    EXPECT_EQ(changed.baselineOrigin(), a.baselineOrigin());
    const auto e = memeElementsOf(changed.path());
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].type, 0);
    EXPECT_EQ(e[1].type, 2);
    expectMemePoint(e[1].points[0], {0, 0});
    expectMemePoint(e[1].points[1], {9.5, 0});
    EXPECT_EQ(e[2].type, 1);
    expectMemePoint(e[2].points[0], {10, 0.5});
    EXPECT_EQ(e[3].type, 2);
    expectMemePoint(e[3].points[0], {10, 10});
    expectMemePoint(e[3].points[1], {20, 20});
    EXPECT_EQ(e[4].type, 1);
    EXPECT_EQ(e[5].type, 2);
    expectMemePoint(e[5].points[0], {40, 40});
    expectMemePoint(e[5].points[1], {50, 20});
    EXPECT_EQ(e[6].type, 4);

    pf::Path single;
    single.moveTo({0, 0});
    single.quadCurveTo({0, 0}, {10, 0});
    const auto one = memeElementsOf(QVMemeText::nonAescGlyphTransform(glyphWithPath(single)).value().path());
    ASSERT_EQ(one.size(), 2u);
    expectMemePoint(one[1].points[1], {9.5, 0});

    pf::Path cubic;
    cubic.moveTo({0, 0});
    cubic.curveTo({1, 1}, {2, 2}, {3, 0});
    auto refused = QVMemeText::nonAescGlyphTransform(glyphWithPath(cubic));
    ASSERT_FALSE(refused.ok());
    const std::string reason = refused.error().localizedDescription();
    EXPECT_NE(reason.find("not a variation of the character 'A' in the Impact font: its outline has a cubic curve"),
              std::string::npos)
        << reason;
}

// The Aesc transform on the worked example: the first contour is kept, the triangle loses its
// corner at A at 5 % of both edges; edges after the seventeenth are dropped; curves are refused.
TEST(QVMemeTextGlyphTest, TheAescTransformCutsTheCornerOfTheSecondContour) {
    const MVVGGlyph aesc = glyphWithPath(aescOutline(), 144);
    const auto e = memeElementsOf(QVMemeText::aescGlyphTransform(aesc).value().path());
    ASSERT_EQ(e.size(), 22u);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)].type, 1) << i;
    EXPECT_EQ(e[16].type, 4);
    EXPECT_EQ(e[17].type, 0);
    expectMemePoint(e[17].points[0], {5, 0});
    expectMemePoint(e[18].points[0], {100, 0});
    expectMemePoint(e[19].points[0], {0, 100});
    EXPECT_EQ(e[20].type, 1);
    expectMemePoint(e[20].points[0], {0, 5});
    EXPECT_EQ(e[21].type, 4);

    const auto longer = memeElementsOf(QVMemeText::aescGlyphTransform(glyphWithPath(aescOutline(3), 144)).value().path());
    EXPECT_EQ(longer.size(), e.size()) << "edges after the seventeenth are dropped";

    pf::Path quad = aescOutline();
    quad.moveTo({0, 0});
    quad.quadCurveTo({1, 1}, {2, 0});
    auto refused = QVMemeText::aescGlyphTransform(glyphWithPath(quad, 144));
    ASSERT_FALSE(refused.ok());
    const std::string reason = refused.error().localizedDescription();
    EXPECT_NE(reason.find("not the \"Aesc\" of the Impact font: its outline has a quadratic curve"), std::string::npos)
        << reason;
}

// The table applies to the genuine face only, by the PostScript name of the face in use: the face
// standing in for "Impact" keeps its glyphs at the listed indices (typing them used to end the
// application), and a row that names the face in use rewrites its glyph, keeping a glyph the
// transform cannot handle as typeset.
TEST(QVMemeTextGlyphTest, TheTableMatchesTheFaceInUseAndKeepsGlyphsItCannotRewrite) {
    const pf::Font impact = pf::Font::withName("Impact", 30);
    ASSERT_NE(impact.postScriptName(), "Impact") << "this machine serves the genuine face";
    for (std::uint16_t index : {36, 144, 173, 461}) {
        const pf::Path outline = impact.pathForGlyph(index, pf::AffineTransform::makeScale(1, -1));
        const MVVGGlyph glyph(outline, index, impact, {0, 0});
        EXPECT_EQ(QVMemeText::modifiedGlyphForGlyph(glyph), glyph) << index;
    }
    // Every character typed into a caption makes a caption.
    EXPECT_NO_THROW(QVMemeText::memeWithText("AÁÂÃÄÅÆ ÀĀĂĄǺ"));

    const std::vector<QVMemeGlyphModification> table{
        {impact.postScriptName(), {7}, &QVMemeText::nonAescGlyphTransform}};
    pf::Path curves;
    curves.moveTo({-5, 0});
    curves.quadCurveTo({0, 0}, {10, 0});
    const MVVGGlyph rewritable(curves, 7, impact, {0, 0});
    EXPECT_NE(QVMemeText::modifiedGlyphForGlyph(rewritable, table), rewritable);
    EXPECT_EQ(QVMemeText::modifiedGlyphForGlyph(MVVGGlyph(curves, 8, impact, {0, 0}), table).path(), curves);
    pf::Path cubic;
    cubic.moveTo({0, 0});
    cubic.curveTo({1, 1}, {2, 2}, {3, 0});
    const MVVGGlyph refused(cubic, 7, impact, {0, 0});
    EXPECT_EQ(QVMemeText::modifiedGlyphForGlyph(refused, table), refused);
}

// A caption: its import model, its default attributes, a stroke far above the base range, the
// silhouette directly beneath the glyphs, filled and stroked in the stroke colour, the glyphs
// themselves unstroked; an empty caption has a silhouette too.
TEST(QVMemeTextTest, ACaptionIsOutlinedByItsSilhouette) {
    auto meme = QVMemeText::memeWithText("HELLO\nWORLD");
    auto import = std::dynamic_pointer_cast<QVVGTextImportModel>(meme->importModel());
    ASSERT_TRUE(import);
    EXPECT_EQ(import->identifier(), qv_memeTextFont().fontName());
    EXPECT_EQ(import->text(), std::optional<std::string>("HELLO\nWORLD"));
    EXPECT_DOUBLE_EQ(import->defaultCharacterSpacing(), 0.02);
    EXPECT_DOUBLE_EQ(import->defaultLineSpacing(), -0.1);
    EXPECT_EQ(import->defaultTextAlignment(), 1);
    EXPECT_DOUBLE_EQ(meme->advancementFactor(), 0.02);
    EXPECT_DOUBLE_EQ(meme->lineHeightFactor(), -0.1);
    EXPECT_EQ(meme->textAlignment(), 1);
    EXPECT_DOUBLE_EQ(meme->strokeWidth(), 15) << "the default attribute, above the base maximum of 5";
    EXPECT_EQ(meme->strokeColor(), (MVVector3{0, 0, 0}));
    EXPECT_EQ(meme->fillColor(), (MVVector3{1, 1, 1}));

    const auto& sublayers = meme->rootLayer()->sublayers();
    ASSERT_EQ(sublayers.size(), 2u);
    EXPECT_EQ(sublayers[0], meme->silhouetteLayer());
    EXPECT_EQ(sublayers[1], meme->frontLayer());
    auto front = std::dynamic_pointer_cast<pf::ShapeLayer>(meme->frontLayer());
    ASSERT_TRUE(front && front->path() && meme->silhouetteLayer()->path());
    EXPECT_EQ(*meme->silhouetteLayer()->path(), *front->path());
    EXPECT_EQ(front->lineWidth(), 0);
    EXPECT_EQ(meme->silhouetteLayer()->lineWidth(), 15);

    meme->setStrokeWidth(1234.5);
    EXPECT_EQ(meme->silhouetteLayer()->lineWidth(), 1234.5);
    EXPECT_EQ(front->lineWidth(), 0);
    meme->setStrokeColor({1, 0, 0});
    for (const auto& colour : {meme->silhouetteLayer()->strokeColor(), meme->silhouetteLayer()->fillColor()}) {
        ASSERT_TRUE(colour);
        EXPECT_NEAR(colour->red, 1, 1e-6);
        EXPECT_NEAR(colour->green, 0, 1e-6);
        EXPECT_NEAR(colour->blue, 0, 1e-6);
        EXPECT_NEAR(colour->alpha, 1, 1e-6);
    }
    EXPECT_THROW(meme->setStrokeWidth(-1), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(QVMemeText::strokeWidthForLineHeight(100), 5);

    auto empty = QVMemeText::memeWithText("");
    EXPECT_TRUE(empty->silhouetteLayer());
    EXPECT_DOUBLE_EQ(empty->aspectRatio(), 1);
}

class QVMemeTextRenderTest : public gputest::GPUTest3 {};

// The visible outline is the outer half of the silhouette's stroke: the drawn caption's ink is the
// glyph mask grown by half the stroke width (OpenCV's dilation with a disc), and its white is
// exactly the glyph mask.
TEST_F(QVMemeTextRenderTest, TheOutlineIsTheGlyphMaskDilatedByHalfTheStroke) {
    auto meme = QVMemeText::memeWithText("MEME");
    const double width = 600, height = width / meme->aspectRatio(), pad = 20;
    meme->setQuad(MVQuad::quadFromRect(pf::Rect::make(pad, pad, width, height)));
    const cv::Size2d size(width + 2 * pad, std::ceil(height + 2 * pad));
    const double stroke = QVMemeText::strokeWidthForLineHeight(height);

    meme->setStrokeWidth(0);
    auto glyphs = MVTexture::byteRGBATextureWithSize(size);
    glyphs->clearWithColor(MVVector4{0, 0, 0, 0});
    meme->renderIntoTexture(*glyphs, meme->quad(), 1);
    meme->setStrokeWidth(stroke);
    auto outlined = MVTexture::byteRGBATextureWithSize(size);
    outlined->clearWithColor(MVVector4{0, 0, 0, 0});
    meme->renderIntoTexture(*outlined, meme->quad(), 1);

    cv::Mat glyphAlpha, outlinedAlpha, outlinedRGBA = outlined->image();
    cv::extractChannel(glyphs->image(), glyphAlpha, 3);
    cv::extractChannel(outlinedRGBA, outlinedAlpha, 3);
    cv::Mat mask, ink;
    cv::threshold(glyphAlpha, mask, 127, 255, cv::THRESH_BINARY);
    cv::threshold(outlinedAlpha, ink, 127, 255, cv::THRESH_BINARY);
    const int radius = static_cast<int>(std::lround(stroke / 2));
    ASSERT_GE(radius, 3);
    cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1));
    cv::Mat dilated;
    cv::dilate(mask, dilated, disc);
    const double both = cv::countNonZero(dilated & ink), either = cv::countNonZero(dilated | ink);
    EXPECT_GT(both / either, 0.97) << both << " of " << either;
    cv::Mat mismatch = dilated ^ ink, eroded;
    cv::erode(mismatch, eroded, cv::Mat::ones(3, 3, CV_8U));
    EXPECT_LT(cv::countNonZero(eroded), 0.005 * either) << "no outline off the glyphs' edge";
    // Inside the glyphs the caption is white, never the outline's black.
    cv::Mat inner;
    cv::erode(mask, inner, cv::Mat::ones(5, 5, CV_8U));
    cv::Mat red;
    cv::extractChannel(outlinedRGBA, red, 0);
    cv::Mat dark = (red < 250) & inner;
    EXPECT_LT(cv::countNonZero(dark), 0.005 * cv::countNonZero(inner)) << "the glyphs' inside stays white";
    // Outside the glyphs but within the outline: black.
    cv::Mat outlineOnly;
    cv::erode(ink & ~mask, outlineOnly, cv::Mat::ones(3, 3, CV_8U));
    double brightest = 0;
    cv::minMaxLoc(red, nullptr, &brightest, nullptr, nullptr, outlineOnly);
    EXPECT_LE(brightest, 5);
}

// Captions in scripts the caption face lacks draw in a face that has them, as hb-view draws the
// same characters in that face: Greek, Hebrew and Arabic (right to left, joined). (Emoji are
// colour pictures, which this hb-view does not draw: see QVVGTextPictureTests.)
// The caption's tracking is set to zero so that its spacing is the face's own; the drawing is put
// on the reference's ink box, large enough that a pixel of rounding at the box's edges weighs
// little.
TEST_F(QVMemeTextRenderTest, CaptionsInOtherScriptsDrawAsHbViewDrawsThem) {
    qvtest::TemporaryDirectory folder("quarvel-meme-hbview");
    const std::pair<const char*, std::string> cases[] = {
        {"Greek", "ΓΕΙΑ ΣΟΥ"}, {"Hebrew", "שלום עולם"}, {"Arabic", "مرحبا"}};
    for (const auto& [what, characters] : cases) {
        auto meme = QVMemeText::memeWithText(characters);
        const auto& runs = meme->lines()->lines().at(0).glyphRuns();
        ASSERT_EQ(runs.size(), 1u) << what;
        const pf::Font& face = runs[0].font();
        EXPECT_NE(face.fontName(), qv_memeTextFont().fontName()) << what << ": the caption face has no such letters";
        for (const MVVGGlyph& g : runs[0].glyphs()) EXPECT_NE(g.glyphIndex(), 0) << what << " in " << face.fontName();
        const cv::Mat reference = qvtest::hbViewCoverage(face.filePath(), 320, characters, folder.path(), false, face.faceIndex());
        if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-view (libharfbuzz-bin) is not installed");
        cv::Mat ink;
        cv::threshold(reference, ink, 127, 255, cv::THRESH_BINARY);
        const cv::Rect box = cv::boundingRect(ink);
        ASSERT_GT(box.width, 50) << what;

        meme->setAdvancementFactor(0);
        ASSERT_DOUBLE_EQ(meme->advancementFactor(), 0) << what;
        meme->setStrokeWidth(0);
        meme->setQuad(MVQuad::quadFromRect(pf::Rect::make(box.x, box.y, box.width, box.height)));
        auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(reference.cols, reference.rows));
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        meme->renderIntoTexture(*texture, meme->quad(), 1);
        cv::Mat drawn;
        cv::extractChannel(texture->image(), drawn, 3);
        EXPECT_GT(qvtest::inkOverlap(reference, drawn), 0.9) << what;
    }
}

// The caption's glyphs stand where HarfBuzz's shaper puts them for the same string and face:
// hb-shape's advances give each glyph's pen position (the caption's tracking is applied later,
// when its path is composed).
TEST(QVMemeTextTest, CaptionGlyphsStandWhereHarfBuzzShapesThem) {
    const std::string text = "HELLO AVA";
    auto meme = QVMemeText::memeWithText(text);
    const auto& line = meme->lines()->lines().front();
    std::vector<MVVGGlyph> glyphs;
    for (const auto& run : line.glyphRuns())
        for (const auto& g : run.glyphs()) glyphs.push_back(g);
    ASSERT_FALSE(glyphs.empty());
    const pf::Font& font = glyphs.front().font();
    const int size = 3000;
    const std::string command = "hb-shape --no-glyph-names --no-clusters --features=-liga,-clig --font-size=" +
                                std::to_string(size) + " '" + font.filePath() + "' '" + text + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        if (pclose(pipe) != 0) output.clear();
    }
    if (output.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-shape (libharfbuzz-bin) is not installed");
    // "[gid+advance|gid+advance|...]", with "@x,y" for offset glyphs.
    std::vector<std::pair<int, double>> shaped;
    std::string body = output.substr(output.find('[') + 1);
    body = body.substr(0, body.find(']'));
    std::stringstream entries(body);
    for (std::string entry; std::getline(entries, entry, '|');) {
        const auto plus = entry.find('+');
        const auto at = entry.find('@');
        shaped.emplace_back(std::stoi(entry.substr(0, std::min(plus, at))), std::stod(entry.substr(plus + 1)));
    }
    // The typesetter leaves spaces out of its runs; compare the glyphs with ink.
    const double scale = font.pointSize() / size;
    double pen = 0;
    std::size_t next = 0;
    const double x0 = glyphs.front().baselineOrigin().x;
    for (const auto& [gid, advance] : shaped) {
        if (next < glyphs.size() && glyphs[next].glyphIndex() == gid) {
            EXPECT_NEAR(glyphs[next].baselineOrigin().x - x0, pen * scale, 0.05) << "glyph " << next;
            ++next;
        }
        pen += advance;
    }
    EXPECT_EQ(next, glyphs.size()) << output;
}
