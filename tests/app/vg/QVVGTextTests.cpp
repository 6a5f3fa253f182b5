#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/vg/MVVGTypesetter.h"
#include "MVKit/MVCGPath.h"
#include "MVKit/MVException.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/text/QVVGText.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TextReferences.h"

namespace vgtexttest {

std::shared_ptr<QVVGText> textOf(const std::optional<std::string>& characters, double characterSpacing = 0,
                                 double lineSpacing = 0, long alignment = 1) {
    QVVGRegisterClasses();
    auto model = std::make_shared<QVVGTextImportModel>("Arial", characters, characterSpacing, lineSpacing, alignment);
    return QVVGText::textWithImportModel(model);
}

const pf::ShapeLayer& shapeOf(const QVVGText& text) {
    return dynamic_cast<const pf::ShapeLayer&>(*text.frontLayer());
}

// The text's quad as a rectangle of its aspect ratio, 300 pixels wide, centred on (500, 400).
void place(QVVGText& text) {
    const double w = 300, h = 300 / text.aspectRatio();
    text.setQuad(MVQuad::quadFromRect(pf::Rect::make(500 - w / 2, 400 - h / 2, w, h)));
}

double edge(const MVQuad& q, int from, int to) {
    const pf::Point a = q.corners()[from], b = q.corners()[to];
    return std::hypot(b.x - a.x, b.y - a.y);
}

void expectNear(MVVector3 a, MVVector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

}  // namespace vgtexttest

using namespace vgtexttest;

TEST(QVVGTextTest, StringTestsCountAndClassifyLinesAsTheTypeScreensNeed) {
    struct Case {
        const char* string;
        std::size_t visible, lines;
        bool atMostOnePerLine, exactlyOneVisibleLine;
    };
    const Case cases[] = {
        {"", 0, 0, true, false},
        {"a", 1, 1, true, true},
        {"a\n", 1, 1, true, true},
        {"a\nb", 2, 2, true, false},
        {"ab", 2, 1, false, true},
        {"a b", 2, 1, false, true},
        {" a \n b ", 2, 2, true, false},
        {"ab\r\ncd", 4, 2, false, false},
        {"  \n\t\n", 0, 2, true, false},
        {"a\n  \n", 1, 2, true, true},
        // No-break space is white space; the line separator ends a line for the count, but the
        // patterns' blank class (\p{Z}) takes it in like a space, as the platform's do; a face
        // outside the basic plane counts two UTF-16 units.
        {"a\xc2\xa0"
         "b",
         2, 1, false, true},
        {"a\xe2\x80\xa8"
         "b",
         2, 2, false, true},
        {"\xf0\x9f\x98\x80", 2, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        EXPECT_EQ(QVVGText::numberOfNonWhitespaceCharactersInString(c.string), c.visible);
        EXPECT_EQ(QVVGText::numberOfLinesInString(c.string), c.lines);
        EXPECT_EQ(QVVGText::hasAtMostOneCharacterPerLine(c.string), c.atMostOnePerLine);
        EXPECT_EQ(QVVGText::containsExactlyOneNonWhiteSpaceLine(c.string), c.exactlyOneVisibleLine);
    }
}

TEST(QVVGTextTest, StringsAreCompletedWithTheDefaultStrokeAndShadowTheyLack) {
    pf::TextAttributes plain;
    plain.font = pf::Font::withName("Arial", 1);
    pf::AttributedString string("ab", plain);
    pf::TextAttributes shadowed = plain;
    shadowed.shadow = pf::TextShadow{pf::Color::rgba(1, 0, 0, 0.5), pf::Size{2, 3}, 1};
    string.append("cd", shadowed);
    const pf::AttributedString completed = QVVGText::attributedStringWithDefaultValues(string);
    // Only the first character decides: it has no shadow, so the whole string gets the default.
    for (const auto& run : completed.runs()) {
        EXPECT_EQ(run.attributes.strokeWidth, std::optional<double>(0));
        EXPECT_EQ(run.attributes.strokeColor, std::optional<pf::Color>(pf::Color::black()));
        EXPECT_EQ(run.attributes.shadow, QVVGText::defaultAttributes().shadow);
    }
    EXPECT_EQ(completed.string(), "abcd");
    const pf::AttributedString empty("", plain);
    EXPECT_EQ(QVVGText::attributedStringWithDefaultValues(empty), empty);

    // A text made from a string without its appearance is a programming error.
    auto bare = std::make_shared<const MVVGLines>(MVVGTypesetter::linesFromAttributedString(string));
    EXPECT_THROW(QVVGText(bare, 0, 0), MVInternalInconsistencyException);
    EXPECT_THROW(QVVGText(nullptr, 0, 0), MVInvalidArgumentException);
    auto complete = std::make_shared<const MVVGLines>(MVVGTypesetter::linesFromAttributedString(completed));
    EXPECT_THROW(QVVGText(complete, 1.5, 0), MVInvalidArgumentException);
    EXPECT_THROW(QVVGText(complete, 0, -0.3), MVInvalidArgumentException);
}

TEST(QVVGTextTest, ANewTextHasTheDefaultTextAppearanceAndTheModelsLayout) {
    auto text = textOf(std::nullopt, 0.1, 0.2, 2);
    EXPECT_EQ(text->lines()->attributedString().string(), "Long press to edit");
    EXPECT_EQ(text->lines()->attributedString().attributesAt(0).font.familyName(), "Liberation Sans");
    EXPECT_EQ(text->lines()->attributedString().attributesAt(0).font.pointSize(), 1);
    expectNear(text->fillColor(), MVVector3{1, 1, 1});
    EXPECT_EQ(text->fillColorOpacity(), 1);
    expectNear(text->strokeColor(), MVVector3{0, 0, 0});
    EXPECT_EQ(text->strokeWidth(), 0);
    EXPECT_EQ(text->shadowOpacity(), 0);
    EXPECT_EQ(text->shadowOffsetX(), 10);
    EXPECT_EQ(text->shadowOffsetY(), 10);
    EXPECT_EQ(text->shadowBlurRadius(), 5);
    EXPECT_DOUBLE_EQ(text->advancementFactor(), 0.1);
    EXPECT_DOUBLE_EQ(text->lineHeightFactor(), 0.2);
    EXPECT_EQ(text->textAlignment(), 2);
    EXPECT_EQ(text->defaultTextAlignment(), 2);
    EXPECT_EQ(text->type().value(), QVVGObjectTypeText);

    // The front layer holds the composed path fitted to the unit square; its frame carries the
    // path's aspect ratio.
    const pf::ShapeLayer& layer = shapeOf(*text);
    ASSERT_TRUE(layer.path());
    const pf::Path composed = text->lines()->pathWithLeadingFactor(0.2, 0.1);
    const pf::Rect box = composed.boundingBox();
    EXPECT_NEAR(text->aspectRatio(), box.width() / box.height(), 1e-9);
    const pf::Rect fitted = layer.path()->boundingBox();
    EXPECT_NEAR(fitted.minX(), 0, 1e-6);
    EXPECT_NEAR(fitted.minY(), 0, 1e-6);
    EXPECT_NEAR(fitted.width(), 1, 1e-6);
    EXPECT_NEAR(fitted.height(), 1, 1e-6);
    EXPECT_EQ(layer.fillColor(), pf::Color::white());
    EXPECT_EQ(layer.lineWidth(), 0);
}

TEST(QVVGTextTest, TextsWithoutVisibleCharactersHaveAPathlessLayer) {
    // The empty string reads nothing from its string: factors, opacity and alignment keep their
    // defaults whatever the model says.
    auto empty = textOf(std::string(), 0.3, 0.4, 2);
    ASSERT_EQ(empty->lines()->lines().size(), 1u);
    EXPECT_FALSE(shapeOf(*empty).path());
    EXPECT_EQ(empty->frontLayer()->frame(), pf::Rect::make(0, 0, 1, 1));
    EXPECT_EQ(empty->advancementFactor(), 0);
    EXPECT_EQ(empty->lineHeightFactor(), 0);
    EXPECT_EQ(empty->fillColorOpacity(), 1);
    EXPECT_EQ(empty->textAlignment(), 0);
    // Changing its alignment keeps its empty shape.
    empty->setTextAlignment(1);
    EXPECT_FALSE(shapeOf(*empty).path());

    auto blank = textOf(std::string("  \n \n"));
    EXPECT_FALSE(shapeOf(*blank).path());
    EXPECT_EQ(blank->frontLayer()->frame(), pf::Rect::make(0, 0, 1, 1));
    EXPECT_FALSE(blank->supportsCharacterSpacing());
    EXPECT_TRUE(blank->supportsLineSpacing());
}

TEST(QVVGTextTest, SpacingIsOfferedByTheLinesVisibleCharacters) {
    struct Case {
        const char* characters;
        bool characterSpacing, lineSpacing;
    };
    for (const Case& c :
         {Case{"A", false, false}, Case{"A\nB", false, true}, Case{"AB", true, false}, Case{"AB\nCD", true, true}}) {
        SCOPED_TRACE(c.characters);
        auto text = textOf(std::string(c.characters));
        EXPECT_EQ(text->supportsCharacterSpacing(), c.characterSpacing);
        EXPECT_EQ(text->supportsLineSpacing(), c.lineSpacing);
        // Spacing a text does not support changes nothing: value, path, frame, quad.
        place(*text);
        const auto quad = text->quad()->corners();
        const auto path = shapeOf(*text).path();
        text->setAdvancementFactor(0.5);
        text->setLineHeightFactor(0.5);
        EXPECT_EQ(text->advancementFactor(), c.characterSpacing ? 0.5 : 0);
        EXPECT_EQ(text->lineHeightFactor(), c.lineSpacing ? 0.5 : 0);
        if (!c.characterSpacing && !c.lineSpacing) {
            EXPECT_EQ(shapeOf(*text).path(), path);
            EXPECT_EQ(text->quad()->corners(), quad);
        }
    }
}

TEST(QVVGTextTest, SpacingRefitsTheQuadAboutItsCentreAlongOneAxis) {
    struct Case {
        const char* characters;
        bool characterSpacing;  // else line spacing
    };
    for (const Case& c : {Case{"Quarvel", true}, Case{"Quar\nvel", false}}) {
        SCOPED_TRACE(c.characters);
        auto text = textOf(std::string(c.characters));
        place(*text);
        const MVQuad before(text->quad()->corners());
        const double ratio = text->aspectRatio();
        if (c.characterSpacing)
            text->setAdvancementFactor(1);
        else
            text->setLineHeightFactor(1);
        const MVQuad& after = *text->quad();
        // Corners pass through the quad's single-precision transform.
        EXPECT_NEAR(after.center().x, before.center().x, 1e-3);
        EXPECT_NEAR(after.center().y, before.center().y, 1e-3);
        // The quad takes the new aspect ratio, keeping its height (characters) or width (lines).
        EXPECT_NEAR(edge(after, 0, 1) / edge(after, 1, 2), text->aspectRatio(), 1e-4);
        if (c.characterSpacing) {
            EXPECT_GT(text->aspectRatio(), ratio * 1.5);
            EXPECT_NEAR(edge(after, 1, 2), edge(before, 1, 2), 1e-3);
        } else {
            EXPECT_LT(text->aspectRatio(), ratio / 1.2);
            EXPECT_NEAR(edge(after, 0, 1), edge(before, 0, 1), 1e-3);
        }
    }
}

TEST(QVVGTextTest, ARefitThatWouldCrossItsQuadLeavesTheTextAsItWas) {
    auto text = textOf(std::string("Quar\nvel"));
    // A strong perspective: the sides meet just below the bottom edge, so growing the text down
    // along the quad's own axes passes the vanishing line.
    auto quad = std::make_shared<MVQuad>(
        MVQuadCorners{pf::Point{0, 0}, pf::Point{100, 0}, pf::Point{51, 10}, pf::Point{49, 10}});
    text->setQuad(quad);
    const auto path = shapeOf(*text).path();
    const pf::Rect frame = text->frontLayer()->frame();
    text->setLineHeightFactor(1);
    EXPECT_EQ(text->lineHeightFactor(), 0);
    EXPECT_EQ(text->quad()->corners(), quad->corners());
    EXPECT_EQ(shapeOf(*text).path(), path);
    EXPECT_EQ(text->frontLayer()->frame(), frame);
    EXPECT_THROW(text->setAdvancementFactor(1.5), MVInvalidArgumentException);
}

TEST(QVVGTextTest, AlignmentTypesetsAgainAndKeepsTheQuad) {
    auto text = textOf(std::string("Quarvel\nis"), 0, 0, 0);
    place(*text);
    const auto lines = text->lines();
    const auto quad = text->quad()->corners();
    const pf::Rect frame = text->frontLayer()->frame();
    text->setTextAlignment(0);
    EXPECT_EQ(text->lines(), lines);  // the same value: no new layout

    text->setTextAlignment(1);
    EXPECT_NE(text->lines(), lines);
    EXPECT_EQ(text->textAlignment(), 1);
    EXPECT_EQ(text->lines()->attributedString().attributesAt(0).paragraphStyle.alignment, pf::TextAlignment::Center);
    EXPECT_EQ(text->quad()->corners(), quad);
    EXPECT_EQ(text->frontLayer()->frame(), frame);
    // The short line now sits in the middle of the long one: the path's left edge at the short
    // line's baseline moves right.
    const pf::Path centred = *shapeOf(*text).path();
    const pf::Path left = MVCGPathCreateCopyFittingRect(lines->pathWithLeadingFactor(0, 0), pf::Rect::make(0, 0, 1, 1));
    EXPECT_FALSE(centred == left);
    EXPECT_NEAR(centred.boundingBox().width(), 1, 1e-6);
    EXPECT_THROW(text->setTextAlignment(7), MVInvalidArgumentException);
}

TEST(QVVGTextTest, TheTextCarriesTheAppearanceToANewTextAndCopiesKeepEverything) {
    auto text = textOf(std::string("Quar\nvel"), 0.25, 0.5, 1);
    text->setFillColor(MVVector3{1, 0.5f, 0});
    text->setFillColorOpacity(0.4);
    text->setStrokeColor(MVVector3{0, 0, 1});
    text->setStrokeWidth(2);
    text->setShadowColor(MVVector3{0.2f, 0.3f, 0.4f});
    text->setShadowOpacity(0.6);
    text->setShadowOffsetX(-3);
    text->setShadowOffsetY(4);
    text->setShadowBlurRadius(7);
    const pf::ShapeLayer& layer = shapeOf(*text);
    EXPECT_EQ(layer.lineWidth(), 2);
    EXPECT_NEAR(layer.fillColor()->alpha, 0.4, 1e-6);

    const pf::AttributedString string = text->text();
    EXPECT_EQ(string.string(), "Quar\nvel");
    const auto again = std::make_shared<QVVGText>(
        std::make_shared<const MVVGLines>(MVVGTypesetter::linesFromAttributedString(string)), 0.5, 0.25);
    const auto copy = std::dynamic_pointer_cast<QVVGText>(text->copy());
    ASSERT_TRUE(copy);
    for (const QVVGText* t : {again.get(), copy.get()}) {
        expectNear(t->fillColor(), MVVector3{1, 0.5f, 0});
        EXPECT_NEAR(t->fillColorOpacity(), 0.4, 1e-6);
        expectNear(t->strokeColor(), MVVector3{0, 0, 1});
        EXPECT_NEAR(t->strokeWidth(), 2, 1e-6);
        expectNear(t->shadowColor(), MVVector3{0.2f, 0.3f, 0.4f});
        EXPECT_NEAR(t->shadowOpacity(), 0.6, 1e-6);
        EXPECT_NEAR(t->shadowOffsetX(), -3, 1e-6);
        EXPECT_NEAR(t->shadowOffsetY(), 4, 1e-6);
        EXPECT_NEAR(t->shadowBlurRadius(), 7, 1e-6);
        EXPECT_EQ(t->textAlignment(), 1);
        EXPECT_DOUBLE_EQ(t->advancementFactor(), 0.25);
        EXPECT_DOUBLE_EQ(t->lineHeightFactor(), 0.5);
        // Layer copies map paths in single precision.
        ASSERT_TRUE(shapeOf(*t).path());
        EXPECT_EQ(shapeOf(*t).path()->elementCount(), layer.path()->elementCount());
        EXPECT_NEAR(shapeOf(*t).path()->boundingBox().maxY(), layer.path()->boundingBox().maxY(), 1e-6);
        EXPECT_EQ(t->frontLayer()->frame(), text->frontLayer()->frame());
    }
    EXPECT_NE(copy->frontLayer(), text->frontLayer());
    EXPECT_EQ(copy->lines(), text->lines());
    EXPECT_EQ(copy->importModel(), text->importModel());
    EXPECT_NEAR(shapeOf(*copy).fillColor()->alpha, 0.4, 1e-6);
}

namespace vgtexttest {

// hb-view's rendering of the text (HarfBuzz shaping, Cairo drawing FreeType's outlines) as an
// 8-bit coverage mask; empty when the tool is not installed.
cv::Mat hbViewCoverage(const pf::Font& font, const std::string& text, const qvtest::TemporaryDirectory& folder) {
    const auto png = folder.path() / "hb-view.png";
    const std::string command =
        "hb-view --face-index=" + std::to_string(font.faceIndex()) + " --font-size=" + std::to_string(font.pointSize()) +
        " --margin=0 --background=#00000000 --foreground=#000000ff --features=-liga,-clig -o '" + png.string() + "' '" +
        font.filePath() + "' '" + text + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    cv::Mat bgra = cv::imread(png.string(), cv::IMREAD_UNCHANGED);
    if (bgra.empty() || bgra.channels() != 4) return {};
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    return alpha;
}

}  // namespace vgtexttest

class QVVGTextRenderTest : public gputest::GPUTest3 {};

// A placed text drawn into a texture through its quad against hb-view drawing the same string
// in the same face: the quad takes the reference's ink box, and the glyphs must cover the same
// pixels (rasterisers and the ink box's rounding differ by a pixel at the edges). In every
// script: right to left for Hebrew and Arabic (joined), and in the face that has the characters
// where Arial has none. (Emoji are colour pictures, which this hb-view does not draw: see
// QVVGTextPictureTests.)
TEST_F(QVVGTextRenderTest, APlacedTextDrawsItsGlyphsWhereHarfBuzzsViewerDoes) {
    qvtest::TemporaryDirectory folder("quarvel-vg-hbview");
    const std::pair<const char*, std::string> cases[] = {
        {"Latin", "Quarvel types"},     {"Hebrew", "שלום עולם"},  {"Arabic", "مرحبا بالعالم"},
        {"Chinese", "中文字体"},        {"Devanagari", "नमस्ते दुनिया"},
    };
    for (const auto& [what, characters] : cases) {
        auto text = textOf(characters, 0, 0, 0);
        const auto& runs = text->lines()->lines().at(0).glyphRuns();
        ASSERT_EQ(runs.size(), 1u) << what << ": one face draws it";
        const pf::Font& face = runs[0].font();
        for (const MVVGGlyph& g : runs[0].glyphs()) EXPECT_NE(g.glyphIndex(), 0) << what << " in " << face.fontName();
        const cv::Mat reference = hbViewCoverage(face.withSize(96), characters, folder);
        if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-view (libharfbuzz-bin) is not installed");
        cv::Mat ink;
        cv::threshold(reference, ink, 127, 255, cv::THRESH_BINARY);
        const cv::Rect box = cv::boundingRect(ink);
        ASSERT_GT(box.width, 100) << what;

        text->setFillColor(MVVector3{0, 0, 0});
        // The reference's ink box has the text's proportions (to the pixel rounding of its edges).
        EXPECT_NEAR(text->aspectRatio(), static_cast<double>(box.width) / box.height, 0.05 * text->aspectRatio())
            << what;
        text->setQuad(MVQuad::quadFromRect(pf::Rect::make(box.x, box.y, box.width, box.height)));
        auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(reference.cols, reference.rows));
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        text->renderIntoTexture(*texture, text->quad(), 1);
        cv::Mat drawnAlpha;
        cv::extractChannel(texture->image(), drawnAlpha, 3);
        cv::Mat drawnInk;
        cv::threshold(drawnAlpha, drawnInk, 127, 255, cv::THRESH_BINARY);
        const double both = cv::countNonZero(drawnInk & ink), either = cv::countNonZero(drawnInk | ink);
        // hb-view hints the CJK face's PostScript outlines (its stems may move a pixel at each
        // edge): compared to within a pixel.
        if (std::string(what) == "Chinese") {
            EXPECT_GT(qvtest::inkWithinOnePixel(reference, drawnAlpha), 0.97) << what;
        } else {
            EXPECT_GT(both / either, 0.9) << what << ": " << both << " of " << either;
        }
        // No glyph drawn mirrored or off its place: the mismatches are edge pixels only.
        cv::Mat mismatch = drawnInk ^ ink, eroded;
        cv::erode(mismatch, eroded, cv::Mat::ones(3, 3, CV_8U));
        EXPECT_LT(cv::countNonZero(eroded), 0.01 * either) << what;
    }
}
