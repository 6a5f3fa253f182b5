// Emoji in placed texts (Type objects and Meme captions): colour pictures drawn where the
// window's own text drawing puts them, following a quad in perspective as OpenCV warps the
// upright drawing, and served from the render cache when the object only moves or turns.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVTexture.h"
#include "app/features/objects/meme/QVMemeText.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/text/QVVGText.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TextReferences.h"

namespace {
namespace QVVGTextPictureTests_ {

// Pixels of an emoji's colours, unlike the black text: strongly coloured and mostly opaque
// (premultiplied or straight RGBA alike).
cv::Mat colourMask(const cv::Mat& rgba) {
    cv::Mat mask(rgba.size(), CV_8U, cv::Scalar(0));
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            if (p[3] > 200 && hi - lo > 80) mask.at<uchar>(y, x) = 255;
        }
    return mask;
}

// Yellow, as the smiling face's skin is.
int yellowPixels(const cv::Mat& rgba) {
    int count = 0;
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            count += p[3] > 200 && p[0] > 180 && p[1] > 140 && p[2] < 110;
        }
    return count;
}

cv::Point2d centreOf(const cv::Mat& mask) {
    const cv::Moments m = cv::moments(mask, true);
    return m.m00 > 0 ? cv::Point2d(m.m10 / m.m00, m.m01 / m.m00) : cv::Point2d(-1, -1);
}

std::shared_ptr<QVVGText> typeText(const std::string& characters) {
    QVVGRegisterClasses();
    return QVVGText::textWithImportModel(std::make_shared<QVVGTextImportModel>("Arial", characters, 0, 0, 0));
}

// The object's string at another size in black, for the window's own drawing of it.
pf::AttributedString blackAtSize(const pf::AttributedString& string, double size) {
    pf::AttributedString out = string;
    for (const auto& run : string.runs()) {
        pf::TextAttributes a = run.attributes;
        a.font = a.font.withSize(size);
        a.color = pf::Color::black();
        out.setAttributes(run.start, run.length, a);
    }
    return out;
}

cv::Mat drawnThrough(QVVGObject& object, const std::shared_ptr<MVQuad>& quad, cv::Size size) {
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(size.width, size.height));
    texture->clearWithColor(MVVector4{0, 0, 0, 0});
    object.renderIntoTexture(*texture, quad, 1);
    return texture->image();
}

double meanColourDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& where) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference, where);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

}  // namespace QVVGTextPictureTests_
}  // namespace

using namespace QVVGTextPictureTests_;

class QVVGTextPictureTest : public gputest::GPUTest3 {};

// A Type text and a Meme caption with an emoji between words, placed on the ink box of the same
// string drawn by the window's text drawing (TextLayout, Cairo showing the colour face's glyph):
// the emoji is a colour picture of the colour emoji face, it lies where the window draws it, and
// its colours are the window's; the letters stay black outlines.
TEST_F(QVVGTextPictureTest, AnEmojiInAPlacedTextIsTheWindowsColourPictureInItsPlace) {
    const std::string characters = "Hi \xF0\x9F\x98\x80 ok";  // a grinning face between words
    struct Case {
        const char* what;
        std::shared_ptr<QVVGText> text;
    };
    auto meme = QVMemeText::memeWithText(characters);
    meme->setAdvancementFactor(0);
    meme->setStrokeWidth(0);
    const Case cases[] = {{"type", typeText(characters)}, {"meme", meme}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVVGText& text = *c.text;
        // The emoji is one glyph of the colour face, with a picture and no outline.
        int pictures = 0;
        for (const auto& run : text.lines()->lines().at(0).glyphRuns())
            for (const MVVGGlyph& g : run.glyphs()) {
                EXPECT_NE(g.glyphIndex(), 0) << run.font().fontName();
                if (!g.hasPicture()) continue;
                ++pictures;
                EXPECT_TRUE(g.font().hasColorGlyphs());
                EXPECT_TRUE(g.path().isEmpty());
            }
        ASSERT_EQ(pictures, 1);
        ASSERT_EQ(text.frontLayer()->sublayers().size(), 1u) << "one picture layer";

        const pf::TextLayout layout(blackAtSize(text.lines()->attributedString(), 96));
        const pf::Rect ink = layout.inkBounds();
        ASSERT_FALSE(ink.isNull());
        const cv::Size size(static_cast<int>(ink.width()) + 80, static_cast<int>(ink.height()) + 80);
        cv::Mat reference(size, CV_8UC4, cv::Scalar::all(0));
        {
            auto context = pf::BitmapContext::withMat(reference).value();
            layout.draw(*context, {40 - ink.minX(), 40 - ink.minY()});
            context->flush();
        }
        // The text's box (its outlines' points and its pictures) is the window's ink box.
        EXPECT_NEAR(text.aspectRatio(), ink.width() / ink.height(), 0.02 * text.aspectRatio());

        text.setFillColor(MVVector3{0, 0, 0});
        const cv::Mat drawn =
            drawnThrough(text, MVQuad::quadFromRect(pf::Rect::make(40, 40, ink.width(), ink.height())), size);
        const cv::Mat expectedColour = colourMask(reference), drawnColour = colourMask(drawn);
        ASSERT_GT(cv::countNonZero(expectedColour), 2000) << "the window draws the emoji in colour";
        EXPECT_GT(yellowPixels(drawn), 1000) << "the face is yellow";
        EXPECT_GT(qvtest::inkOverlap(expectedColour, drawnColour), 0.9);
        const cv::Point2d a = centreOf(expectedColour), b = centreOf(drawnColour);
        EXPECT_LT(cv::norm(a - b), 1.0) << a << " against " << b;
        cv::Mat bothOpaque;
        cv::Mat alphaA, alphaB;
        cv::extractChannel(reference, alphaA, 3);
        cv::extractChannel(drawn, alphaB, 3);
        bothOpaque = (alphaA == 255) & (alphaB == 255) & expectedColour;
        EXPECT_LT(meanColourDifference(reference, drawn, bothOpaque), 12) << "the same picture";
        // The letters: black ink where the window has it, nothing coloured outside the emoji.
        EXPECT_GT(qvtest::inkOverlap(alphaA, alphaB), 0.9);
        cv::Mat grownEmoji;
        cv::dilate(expectedColour, grownEmoji, cv::Mat::ones(5, 5, CV_8U));
        EXPECT_EQ(cv::countNonZero(drawnColour & ~grownEmoji), 0);
    }
}

// A quad in perspective: the emoji and the letters drawn through it are the upright drawing as
// OpenCV warps it onto the quad (within the blur of resampling twice), and a faded text fades
// its emoji with it.
TEST_F(QVVGTextPictureTest, TheEmojiFollowsAQuadInPerspectiveAndFadesWithTheText) {
    auto text = typeText("\xF0\x9F\x98\x80 Hi");
    text->setFillColor(MVVector3{0, 0, 0});
    const double w = 360, h = w / text->aspectRatio();
    const cv::Size size(520, 360);
    const cv::Mat upright = drawnThrough(*text, MVQuad::quadFromRect(pf::Rect::make(80, 100, w, h)), size);
    const MVQuadCorners corners{pf::Point{110, 60}, pf::Point{450, 120}, pf::Point{430, 290}, pf::Point{70, 250}};
    const auto tilted = MVQuad::safeQuadWithCorners(corners);
    ASSERT_TRUE(tilted);
    const cv::Mat drawn = drawnThrough(*text, tilted, size);

    const cv::Point2f from[4] = {{80, 100}, {static_cast<float>(80 + w), 100},
                                 {static_cast<float>(80 + w), static_cast<float>(100 + h)},
                                 {80, static_cast<float>(100 + h)}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i) to[i] = cv::Point2f(static_cast<float>(corners[i].x), static_cast<float>(corners[i].y));
    cv::Mat expected;
    cv::warpPerspective(upright, expected, cv::getPerspectiveTransform(from, to), size, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));
    const cv::Mat expectedColour = colourMask(expected), drawnColour = colourMask(drawn);
    ASSERT_GT(cv::countNonZero(expectedColour), 1500);
    EXPECT_GT(yellowPixels(drawn), 800);
    EXPECT_GT(qvtest::inkOverlap(expectedColour, drawnColour), 0.85);
    EXPECT_LT(cv::norm(centreOf(expectedColour) - centreOf(drawnColour)), 1.5);
    cv::Mat inner;
    cv::erode(expectedColour & drawnColour, inner, cv::Mat::ones(5, 5, CV_8U));
    EXPECT_LT(meanColourDifference(expected, drawn, inner), 16);
    cv::Mat alphaExpected, alphaDrawn;
    cv::extractChannel(expected, alphaExpected, 3);
    cv::extractChannel(drawn, alphaDrawn, 3);
    EXPECT_GT(qvtest::inkOverlap(alphaExpected, alphaDrawn), 0.85) << "the letters follow as well";

    // Half the fill's opacity: the emoji at half its alpha, in the same place.
    text->setFillColorOpacity(0.5);
    const cv::Mat faded = drawnThrough(*text, tilted, size);
    cv::Mat fadedAlpha;
    cv::extractChannel(faded, fadedAlpha, 3);
    const double before = cv::mean(alphaDrawn, inner)[0], after = cv::mean(fadedAlpha, inner)[0];
    EXPECT_NEAR(after, before / 2, 6);
}

// The render cache at scaling 1: a moved or turned quad is served from the stored tree, its
// emoji moved and turned with the letters, as a fresh render of the same quad draws it.
TEST_F(QVVGTextPictureTest, TheRenderCacheMovesAndTurnsTheEmojiWithTheLetters) {
    auto text = typeText("Hi \xF0\x9F\x98\x80");
    text->setFillColor(MVVector3{0, 0, 0});
    const double w = 240, h = w / text->aspectRatio();
    const cv::Size size(480, 480);
    (void)drawnThrough(*text, MVQuad::quadFromRect(pf::Rect::make(100, 200, w, h)), size);
    ASSERT_TRUE(text->storedQuad()) << "a render at scaling 1 is kept";

    struct Case {
        const char* what;
        MVQuadCorners corners;
    };
    const Case cases[] = {
        {"moved", {pf::Point{137, 223}, {137 + w, 223}, {137 + w, 223 + h}, {137, 223 + h}}},
        // A quarter turn about the quad's centre.
        {"turned",
         {pf::Point{220 + h / 2, 200 + h / 2 - w / 2}, {220 + h / 2, 200 + h / 2 + w / 2},
          {220 - h / 2, 200 + h / 2 + w / 2}, {220 - h / 2, 200 + h / 2 - w / 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto quad = MVQuad::safeQuadWithCorners(c.corners);
        ASSERT_TRUE(quad);
        auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(size.width, size.height));
        texture->clearWithColor(MVVector4{0, 0, 0, 0});
        bool served = false;
        texture->drawWithCoreGraphics(
            [&](pf::BitmapContext& context) { served = text->renderWithoutCopyingInContext(context, quad, 1); });
        ASSERT_TRUE(served) << "the cache serves it";
        const cv::Mat cached = texture->image();
        auto fresh = std::dynamic_pointer_cast<QVVGText>(text->copy());
        ASSERT_TRUE(fresh);
        const cv::Mat expected = drawnThrough(*fresh, quad, size);
        const cv::Mat expectedColour = colourMask(expected), cachedColour = colourMask(cached);
        ASSERT_GT(cv::countNonZero(expectedColour), 1000);
        EXPECT_GT(qvtest::inkOverlap(expectedColour, cachedColour), 0.85);
        EXPECT_LT(cv::norm(centreOf(expectedColour) - centreOf(cachedColour)), 1.0);
        cv::Mat alphaExpected, alphaCached;
        cv::extractChannel(expected, alphaExpected, 3);
        cv::extractChannel(cached, alphaCached, 3);
        EXPECT_GT(qvtest::inkOverlap(alphaExpected, alphaCached), 0.9);
    }
}
