#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/LayerRenderer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextReferences.h"

namespace {

using pf::Color;
using pf::Rect;

class LabelTest : public qvtest::UITest {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }
    // Draws what waits to be drawn.
    void display() { ASSERT_TRUE(window->renderImage()); }
    std::shared_ptr<pf::Window> window = pf::Window::make();
};

// Setting what a label or button already shows draws nothing and lays nothing out anew; a real
// change does.
TEST_F(LabelTest, SettersThatChangeNothingDoNotInvalidate) {
    auto label = pf::Label::make(Rect::make(10, 10, 200, 30));
    label->setText("Brightness");
    label->setFont(pf::Font::defaultFont(15));
    label->setTextColor(Color::black());
    window->addSubview(label);
    display();
    ASSERT_FALSE(label->layer()->needsDisplay());
    label->setText("Brightness");
    label->setFont(pf::Font::defaultFont(15));
    label->setTextColor(Color::black());
    label->setNumberOfLines(label->numberOfLines());
    label->setTextAlignment(label->textAlignment());
    EXPECT_FALSE(label->layer()->needsDisplay());
    label->setText("Contrast");
    EXPECT_TRUE(label->layer()->needsDisplay());

    auto button = pf::Button::make(pf::ButtonType::System, Rect::make(10, 60, 200, 44));
    button->setTitle("Apply", pf::ControlStateNormal);
    window->addSubview(button);
    window->layoutIfNeeded();
    display();
    ASSERT_FALSE(button->layer()->needsLayout());
    button->setTitle("Apply", pf::ControlStateNormal);
    button->setTitleColor(button->titleColorForState(pf::ControlStateNormal), pf::ControlStateNormal);
    EXPECT_FALSE(button->layer()->needsLayout());
    EXPECT_FALSE(button->titleLabel()->layer()->needsDisplay());
    button->setTitle("Cancel", pf::ControlStateNormal);
    EXPECT_TRUE(button->layer()->needsLayout());
}

// Text that does not fit ends in an ellipsis on its last shown line, as much of it as fits kept;
// text that fits, and other modes, show the text as it is.
TEST_F(LabelTest, TailTruncationEndsTheLastShownLineInAnEllipsis) {
    const std::string text = "Brightness, contrast and the colours of the whole photograph";
    auto label = pf::Label::make(Rect::make(10, 10, 120, 30));
    label->setFont(pf::Font::defaultFont(15));
    label->setText(text);
    EXPECT_EQ(label->lineBreakMode(), pf::LineBreakMode::ByTruncatingTail);
    auto fitsOneLine = [&](const std::string& s) {
        auto probe = pf::Label::make();
        probe->setFont(pf::Font::defaultFont(15));
        probe->setText(s);
        return probe->sizeThatFits({0, 0}).width;
    };
    std::string shown = label->shownText();
    const std::string ellipsis = "\u2026";
    ASSERT_GT(shown.size(), ellipsis.size());
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
    EXPECT_EQ(text.rfind(kept, 0), 0u) << "the start of the text: " << shown;
    EXPECT_LE(fitsOneLine(shown), 120);
    // One more character would not fit.
    const std::string longer = text.substr(0, kept.size() + 1) + ellipsis;
    EXPECT_GT(fitsOneLine(longer), 120) << longer;

    // Two lines: the first stays whole, the second ends in the ellipsis.
    label->setNumberOfLines(2);
    label->setFrame(Rect::make(10, 10, 120, 60));
    shown = label->shownText();
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    EXPECT_NEAR(label->sizeThatFits({120, 0}).height, label->textRect().height(), 1) << "two lines shown";

    // Room enough, or clipping: the text as it is.
    label->setFrame(Rect::make(10, 10, 2000, 60));
    EXPECT_EQ(label->shownText(), text);
    label->setFrame(Rect::make(10, 10, 120, 30));
    label->setNumberOfLines(1);
    label->setLineBreakMode(pf::LineBreakMode::ByClipping);
    EXPECT_EQ(label->shownText(), text);
    label->setLineBreakMode(pf::LineBreakMode::ByTruncatingTail);
    window->setBackgroundColor(Color::white());
    window->addSubview(label);
    auto image = window->renderImage();
    ASSERT_TRUE(image);
    qvtest::saveScreenshot((*image)->mat()(cv::Rect(0, 0, 300, 100)).clone(), "label_truncated");
}

// A label in the interface font shows text of every script as hb-view draws the same characters
// in the face that has them: Hebrew and Arabic right to left (and set from the label's right
// edge, as their paragraphs run that way), Chinese, Devanagari and Korean.
TEST_F(LabelTest, TextOfEveryScriptDrawsAsHbViewDrawsIt) {
    qvtest::TemporaryDirectory folder("quarvel-label-scripts");
    const std::pair<const char*, std::string> cases[] = {
        {"Hebrew", "שלום עולם"},           {"Arabic", "مرحبا بالعالم"}, {"Chinese", "中文字体"},
        {"Devanagari", "नमस्ते दुनिया"}, {"Korean", "안녕하세요"},
    };
    for (const auto& [what, characters] : cases) {
        auto label = pf::Label::make(Rect::make(0, 0, 1800, 220));
        label->setFont(pf::Font::withName("Calibri", 144));
        label->setTextColor(Color::black());
        label->setText(characters);
        const pf::TextLayout layout(label->attributedText());
        ASSERT_EQ(layout.lines().size(), 1u) << what;
        ASSERT_EQ(layout.lines()[0].runs.size(), 1u) << what << ": one face draws it";
        const pf::Font face = layout.lines()[0].runs[0].font;
        const cv::Mat reference =
            qvtest::hbViewCoverage(face.filePath(), 144, characters, folder.path(), true, face.faceIndex());
        if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-view (libharfbuzz-bin) is not installed");

        cv::Mat drawn(220, 1800, CV_8UC4, cv::Scalar::all(0));
        {
            auto context = pf::BitmapContext::withMat(drawn).value();
            label->draw(*context, label->bounds());
            context->flush();
        }
        cv::Mat alpha, ink, referenceInk;
        cv::extractChannel(drawn, alpha, 3);
        cv::threshold(alpha, ink, 127, 255, cv::THRESH_BINARY);
        cv::threshold(reference, referenceInk, 127, 255, cv::THRESH_BINARY);
        const cv::Rect a = cv::boundingRect(referenceInk), b = cv::boundingRect(ink);
        ASSERT_GT(b.area(), 0) << what << ": nothing drawn";
        EXPECT_NEAR(a.width, b.width, 2) << what;
        EXPECT_NEAR(a.height, b.height, 2) << what;
        const bool rightToLeft = std::string(what) == "Hebrew" || std::string(what) == "Arabic";
        EXPECT_EQ(b.x + b.width > 1800 - 100, rightToLeft) << what << ": set from the edge its direction starts at";
        EXPECT_GT(qvtest::inkOverlapOfCentredDrawings(alpha, reference), 0.9) << what;
    }
}

// Harakat stand above and below Arabic letters beyond the font's ascent and descent: a label
// keeps all of their ink, in one line and in several, as the layout draws the same lines on an
// open canvas; only lines past numberOfLines are left out.
TEST_F(LabelTest, MarksBeyondTheAscentAndDescentKeepAllTheirInk) {
    const std::string phrase = "مُحَمَّدٌ رَسُولُ اللّٰهِ";
    struct Case {
        const char* what;
        std::string text;
        int numberOfLines;
        std::size_t linesShown;
    };
    const Case cases[] = {
        {"one line", phrase, 1, 1},
        {"two lines", phrase + "\n" + phrase, 0, 2},
        {"two of three lines", phrase + "\n" + phrase + "\n" + phrase, 2, 2},
    };
    for (const Case& c : cases) {
        auto label = pf::Label::make(Rect::make(0, 0, 900, 600));
        label->setFont(pf::Font::withName("Calibri", 60));
        label->setTextColor(Color::black());
        label->setNumberOfLines(c.numberOfLines);
        label->setLineBreakMode(pf::LineBreakMode::ByWordWrapping);
        label->setText(c.text);
        cv::Mat drawn(600, 900, CV_8UC4, cv::Scalar::all(0));
        {
            auto context = pf::BitmapContext::withMat(drawn).value();
            label->draw(*context, label->bounds());
            context->flush();
        }
        // The same lines drawn by the layout where nothing clips them.
        const pf::TextLayout layout(label->attributedText());
        ASSERT_GE(layout.lines().size(), c.linesShown) << c.what;
        const Rect textBox = label->textRect();
        const Rect ink = layout.lines()[0].inkBounds();
        ASSERT_LT(ink.minY(), layout.lines()[0].origin.y - layout.lines()[0].runs.at(0).font.ascender())
            << c.what << ": marks above the face's ascent";
        cv::Mat open(1200, 900, CV_8UC4, cv::Scalar::all(0));
        {
            auto context = pf::BitmapContext::withMat(open).value();
            layout.drawLines(*context, {0, 300 + textBox.minY()}, c.linesShown);
            context->flush();
        }
        cv::Mat alpha, openAlpha;
        cv::extractChannel(drawn, alpha, 3);
        cv::extractChannel(open, openAlpha, 3);
        const double inLabel = cv::sum(alpha)[0], everything = cv::sum(openAlpha)[0];
        ASSERT_GT(everything, 0) << c.what;
        EXPECT_NEAR(inLabel / everything, 1.0, 0.002) << c.what << ": ink lost";
        EXPECT_EQ(cv::countNonZero(alpha(cv::Rect(0, 0, 900, 1))), 0) << c.what << ": the text stands clear of the edges";
    }
}

// Texts whose marks reach past their faces' ascent and descent (Arabic with harakat, stacked
// Vietnamese accents, the dots under its letters), drawn through the layer renderer as the window's
// compositor draws a label's layer (its own drawing clipped to the layer's drawing extent): every
// bit of the ink hb-view draws for the same text in the same face shows, whether the label is
// sized to its text or one line box tall as list cells and menu rows make their titles, and with
// the text centred in a taller label. Text cut off by a label too narrow for it stays cut off.
TEST_F(LabelTest, ALabelsLayerDrawsAllTheInkOfItsMarks) {
    qvtest::TemporaryDirectory folder("quarvel-label-ink");
    constexpr double kScale = 3, kSize = 17;
    const std::string texts[] = {"بِسْمِ اللَّهِ", "ẤẦẨẪẬ ỐỒỔỖỘ", "ẤẦẨẪẬ Việt"};
    for (const std::string& text : texts) {
        const pf::Font font = pf::Font::defaultFont(kSize);
        auto label = pf::Label::make();
        label->setFont(font);
        label->setTextColor(Color::black());
        label->setText(text);
        const pf::TextLayout layout(label->attributedText());
        ASSERT_EQ(layout.lines().size(), 1u) << text;
        const pf::Font face = layout.lines()[0].runs.at(0).font;
        for (const pf::GlyphRun& run : layout.lines()[0].runs)
            ASSERT_EQ(run.font.faceIdentity(), face.faceIdentity()) << text << ": one face draws it";
        const cv::Mat reference = qvtest::hbViewCoverage(face.filePath(), kSize * kScale, text, folder.path(), true,
                                                         face.faceIndex(), static_cast<int>(2 * kSize * kScale));
        if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-view (libharfbuzz-bin) is not installed");
        const double referenceInk = cv::sum(reference)[0];
        ASSERT_GT(referenceInk, 0) << text;

        const pf::Size fitted = label->sizeThatFits({0, 0});
        const struct {
            const char* what;
            pf::Size size;
        } frames[] = {
            {"sized to its text", fitted},
            {"one line box tall", {fitted.width, std::ceil(font.lineHeight())}},
            {"centred in a taller frame", {fitted.width + 40, fitted.height + 30}},
        };
        for (const auto& f : frames) {
            SCOPED_TRACE(std::string(f.what) + ": " + text);
            label->setFrame(Rect::make(10, 10, f.size.width, f.size.height));
            const auto bitmap = pf::LayerRenderer::render(*label->layer(), kScale, pf::LayerRenderer::Part::All);
            ASSERT_TRUE(bitmap);
            cv::Mat alpha;
            cv::extractChannel(bitmap->pixels, alpha, 3);
            // Rasterised apart, the two agree on the ink's amount within a little (hb-view's
            // outlines are hinted); a lost mark or a cut line is several percent.
            const double ratio = cv::sum(alpha)[0] / referenceInk;
            EXPECT_GT(ratio, 0.985) << "the ink hb-view draws, all of it";
            EXPECT_LT(ratio, 1.05);
            // Every mark's ink, to the top of the highest and the bottom of the lowest (hb-view's
            // hinted outlines may stand a pixel or two shorter).
            cv::Mat ink, referenceMask;
            cv::threshold(alpha, ink, 127, 255, cv::THRESH_BINARY);
            cv::threshold(reference, referenceMask, 127, 255, cv::THRESH_BINARY);
            EXPECT_GE(cv::boundingRect(ink).height, cv::boundingRect(referenceMask).height - 1);
            if (f.size.height < layout.lines()[0].inkBounds().height()) {
                EXPECT_GT(bitmap->rect.height(), f.size.height) << "drawn past the bounds";
            }
        }
    }
    // A line too long for a clipping label is cut at its edges, marks or not.
    auto label = pf::Label::make(Rect::make(0, 0, 60, 30));
    label->setFont(pf::Font::defaultFont(kSize));
    label->setLineBreakMode(pf::LineBreakMode::ByClipping);
    label->setText("ẤẦẨẪẬ ỐỒỔỖỘ ẤẦẨẪẬ ỐỒỔỖỘ");
    const auto bitmap = pf::LayerRenderer::render(*label->layer(), kScale, pf::LayerRenderer::Part::All);
    ASSERT_TRUE(bitmap);
    EXPECT_GE(bitmap->rect.minX(), 0);
    EXPECT_LE(bitmap->rect.maxX(), 60 + 1e-9);
}

}  // namespace
