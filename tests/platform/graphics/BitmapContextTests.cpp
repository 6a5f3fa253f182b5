/*
 * Draws through BitmapContext into small pixel buffers and compares the resulting bytes with
 * OpenCV's own drawing or with values worked out by hand. Most tests wrap a cv::Mat with
 * contextOver, draw inside a braced scope and read the matrix once the scope has let go of the
 * context. The scope matters: drawing on caller memory is buffered until a flush, so a read must
 * follow either an explicit flush or the end of the context. Pixels are RGBA in channel order 0 to
 * 3 with straight alpha, except in the tests on premultiplied and direct memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsError.h"

namespace {

using pf::BitmapContext;
using pf::BitmapFormat;
using pf::Color;
using pf::Path;
using pf::Point;
using pf::Rect;

// Throws on failure because gtest's ASSERT macros work only in functions returning void; gtest
// reports the exception as a failure of the running test. Copying a cv::Mat header shares its
// pixels, so a const reference is enough for drawing that ends up in the caller's matrix.
std::shared_ptr<BitmapContext> contextOver(const cv::Mat& m) {
    auto ctx = BitmapContext::withMat(m);
    if (!ctx.ok()) throw std::runtime_error(ctx.error().debugDescription());
    return *ctx;
}

// Takes x before y like the drawing calls, while cv::Mat::at wants the row first.
cv::Vec4b px(const cv::Mat& m, int x, int y) {
    return m.at<cv::Vec4b>(y, x);
}

// The comparison covers all four channels, so a pixel of the right colour but another alpha is not
// counted.
int countPixels(const cv::Mat& m, cv::Vec4b value) {
    int n = 0;
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) n += m.at<cv::Vec4b>(y, x) == value;
    return n;
}

// Pixels within `band` of the polyline's edges, where antialiasing legitimately differs.
cv::Mat edgeBand(cv::Size size, const std::vector<cv::Point>& polygon, bool closed, int band) {
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    cv::polylines(mask, std::vector<std::vector<cv::Point>>{polygon}, closed, 255, 2 * band + 1, cv::LINE_8);
    return mask;
}

TEST(BitmapContext, FilledPolygonMatchesOpenCVAwayFromEdges) {
    // The context draws into a window of a larger matrix: the pixels around the window (the
    // rest of each row) are someone else's and must stay as they were.
    cv::Mat memory(80, 100, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    // The window shares memory's pixels and its row step: rows start 400 bytes apart although a
    // window row holds only 64·4 = 256 bytes. Code that took the rows to be contiguous would write
    // outside the window.
    cv::Mat window = memory(cv::Rect(10, 5, 64, 64));
    const std::vector<cv::Point> polygon{{8, 6}, {56, 12}, {30, 30}, {50, 58}, {6, 50}};  // concave

    {
        auto ctx = contextOver(window);
        Path path;
        // OpenCV's vertices sit on pixel centres.
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            // In the context pixel x spans x to x + 1, so its centre lies half a unit in: OpenCV's
            // vertex (8, 6) becomes (8.5, 6.5).
            const Point p{polygon[i].x + 0.5, polygon[i].y + 0.5};
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        path.closeSubpath();
        ctx->setFillColor(Color::rgba(1, 0, 0));
        ctx->fillPath(path);
    }

    // Starts from the same blue as the window, so pixels outside the polygon are compared as
    // strictly as those inside.
    cv::Mat reference(64, 64, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    cv::fillPoly(reference, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255, 0, 0, 255), cv::LINE_8);
    const cv::Mat band = edgeBand(window.size(), polygon, true, 1);
    int compared = 0, inside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (band.at<std::uint8_t>(y, x)) continue;
            ++compared;
            // Channel 0 is red, which is 0 in the background, so this counts pixels of the
            // polygon's interior.
            inside += reference.at<cv::Vec4b>(y, x)[0] == 255;
            ASSERT_EQ(px(window, x, y), reference.at<cv::Vec4b>(y, x)) << x << "," << y;
        }
    // These floors keep the loop from passing on nothing: of 4096 pixels, over 3000 must have been
    // outside the band and over 500 of those inside the polygon.
    EXPECT_GT(inside, 500);
    EXPECT_GT(compared, 3000);

    // Painting the window back to the background colour leaves only stray writes visible. All 100
    // × 80 = 8000 pixels must then be blue.
    window.setTo(cv::Scalar(0, 0, 255, 255));
    EXPECT_EQ(countPixels(memory, {0, 0, 255, 255}), memory.rows * memory.cols) << "nothing outside the window changed";
}

TEST(BitmapContext, StrokedLineMatchesOpenCVAwayFromEdges) {
    cv::Mat grey = cv::Mat::zeros(48, 64, CV_8UC1);
    const cv::Point a{4, 6}, b{58, 40};
    {
        auto ctx = contextOver(grey);
        ctx->setStrokeColor(Color::white());
        ctx->setLineWidth(3);
        ctx->setLineCap(pf::LineCap::Round);  // OpenCV's thick lines end in half discs
        Path line;
        line.moveTo({a.x + 0.5, a.y + 0.5});
        line.lineTo({b.x + 0.5, b.y + 0.5});
        ctx->strokePath(line);
    }
    cv::Mat reference = cv::Mat::zeros(grey.size(), CV_8UC1);
    cv::line(reference, a, b, 255, 3, cv::LINE_8);
    // The 7-wide band hides the stroke's antialiased sides, but subtracting the 1-wide centre line
    // (255 − 255 = 0) opens it again for comparison. Without that, only dark pixels would be
    // checked.
    const cv::Mat band = edgeBand(grey.size(), {a, b}, false, 3) - [&] {
        cv::Mat core = cv::Mat::zeros(grey.size(), CV_8UC1);
        cv::line(core, a, b, 255, 1, cv::LINE_8);
        return core;
    }();
    int lit = 0;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            if (band.at<std::uint8_t>(y, x)) continue;
            // On the centre line both are fully lit (the 3-wide stroke covers a pixel around it),
            // well away from it both are dark.
            lit += reference.at<std::uint8_t>(y, x) == 255;
            // A lit pixel may fall slightly short of 255 through antialiasing, so 250 and above
            // counts as full.
            ASSERT_EQ(grey.at<std::uint8_t>(y, x) >= 250, reference.at<std::uint8_t>(y, x) == 255) << x << "," << y;
        }
    // The compared lit pixels are those of the centre line, which steps one column at a time from
    // x 4 to 58: 55 pixels.
    EXPECT_GT(lit, 50);
}

TEST(BitmapContext, WindingAndEvenOddFills) {
    Path nested = Path::withRect(Rect::make(0, 0, 20, 20));
    // Filling the inner square under the winding rule requires both rectangles to run the same way
    // round, giving a count of 2 there. Even-odd sees that 2 as outside and leaves the hole.
    nested.addRect(Rect::make(5, 5, 10, 10));
    for (const auto rule : {pf::FillRule::Winding, pf::FillRule::EvenOdd}) {
        cv::Mat m = cv::Mat::zeros(20, 20, CV_8UC1);
        {
            auto ctx = contextOver(m);
            ctx->setFillColor(Color::white());
            ctx->fillPath(nested, rule);
        }
        EXPECT_EQ(m.at<std::uint8_t>(2, 2), 255);
        EXPECT_EQ(m.at<std::uint8_t>(10, 10), rule == pf::FillRule::Winding ? 255 : 0);
        // Integer edges give exact pixels: the hole is 10 × 10.
        EXPECT_EQ(cv::countNonZero(m), rule == pf::FillRule::Winding ? 400 : 300);
    }
}

TEST(BitmapContext, TransformClipAndStateRestore) {
    cv::Mat m = cv::Mat::zeros(40, 40, CV_8UC4);
    {
        auto ctx = contextOver(m);
        ctx->saveGState();
        ctx->translateCTM(5, 5);
        ctx->scaleCTM(10, 10);
        // A later call acts on the point first: (1, 1) is scaled to (10, 10), then moved to (15,
        // 15). The opposite order would give 10 · (1 + 5) = 60.
        EXPECT_EQ(ctx->ctm().apply({1, 1}), (Point{15, 15}));
        ctx->clipToRect(Rect::make(0, 0, 1, 2));  // pixels 5..14 × 5..24
        ctx->setFillColor(Color::rgba(0, 1, 0));
        // In pixels this reaches from −95 to 905, far past the matrix, so the clip alone decides
        // what turns green.
        ctx->fillRect(Rect::make(-10, -10, 100, 100));
        ctx->restoreGState();
        EXPECT_TRUE(ctx->ctm().isIdentity());
        EXPECT_EQ(ctx->fillColor(), Color::black()) << "the fill colour belongs to the saved state";
        // The clip is gone after the restore.
        ctx->setFillColor(Color::rgba(0, 0, 1));
        ctx->fillRect(Rect::make(30, 30, 10, 10));
        // The one saved state has been popped already; a restore without a matching save throws.
        EXPECT_THROW(ctx->restoreGState(), std::logic_error);
    }
    EXPECT_EQ(countPixels(m, {0, 255, 0, 255}), 10 * 20);
    EXPECT_EQ(px(m, 5, 5), (cv::Vec4b{0, 255, 0, 255}));
    // (14, 24) is the last pixel inside the clip and (15, 5) the first column beyond it, so a clip
    // off by one pixel in x fails here.
    EXPECT_EQ(px(m, 14, 24), (cv::Vec4b{0, 255, 0, 255}));
    EXPECT_EQ(px(m, 15, 5), (cv::Vec4b{0, 0, 0, 0}));
    EXPECT_EQ(px(m, 35, 35), (cv::Vec4b{0, 0, 255, 255}));
}

TEST(BitmapContext, AlphaBlendModesAndTransparencyLayers) {
    cv::Mat m = cv::Mat::zeros(10, 30, CV_8UC4);
    {
        auto ctx = contextOver(m);
        // Two half-transparent squares overlapping at x 5..10: the overlap mixes both.
        ctx->setAlpha(0.5);
        ctx->setFillColor(Color::rgba(1, 0, 0));
        ctx->fillRect(Rect::make(0, 0, 10, 10));
        ctx->setFillColor(Color::rgba(0, 0, 1));
        ctx->fillRect(Rect::make(5, 0, 5, 10));

        // In a layer the same squares are drawn opaque and the layer is composited at half
        // alpha: the overlap is plain blue at half alpha.
        ctx->beginTransparencyLayer();
        // The 0.5 set before the layer must apply to the finished layer, not to each fill inside
        // it; otherwise this overlap would mix as the first pair does.
        ctx->setFillColor(Color::rgba(1, 0, 0));
        ctx->fillRect(Rect::make(10, 0, 10, 10));
        ctx->setFillColor(Color::rgba(0, 0, 1));
        ctx->fillRect(Rect::make(15, 0, 5, 10));
        ctx->endTransparencyLayer();
        EXPECT_THROW(ctx->endTransparencyLayer(), std::logic_error);

        // Copy replaces the pixels, alpha included.
        ctx->setAlpha(1);
        ctx->setBlendMode(pf::BlendMode::Copy);
        ctx->setFillColor(Color::rgba(0, 1, 0, 0.2));
        ctx->fillRect(Rect::make(25, 0, 5, 10));
        ctx->setBlendMode(pf::BlendMode::Normal);
        // Wipes the last two of the five copied columns back to transparent, leaving x 25 to 27
        // green.
        ctx->clearRect(Rect::make(28, 0, 2, 10));
    }
    const cv::Vec4b mixed = px(m, 7, 5);
    EXPECT_NEAR(mixed[3], 191, 1);  // 1 - 0.5·0.5
    // The matrix holds straight colour, so each share is divided by the total alpha: red 0.25 /
    // 0.75 · 255 = 85, blue 0.5 / 0.75 · 255 = 170.
    EXPECT_NEAR(mixed[0], 85, 1);   // red 0.25 of 0.75 coverage
    EXPECT_NEAR(mixed[2], 170, 1);
    EXPECT_EQ(px(m, 17, 5), (cv::Vec4b{0, 0, 255, 128}));
    EXPECT_EQ(px(m, 12, 5), (cv::Vec4b{255, 0, 0, 128}));
    EXPECT_EQ(px(m, 26, 5), (cv::Vec4b{0, 255, 0, 51}));
    EXPECT_EQ(px(m, 29, 5), (cv::Vec4b{0, 0, 0, 0}));
}

TEST(BitmapContext, GradientsStopAtTheirEndsUnlessAsked) {
    struct Case {
        unsigned options;
        bool before, after;
    };
    const Case cases[] = {{0, false, false},
                          {pf::GradientDrawsBeforeStartLocation, true, false},
                          {pf::GradientDrawsAfterEndLocation, false, true},
                          {pf::GradientDrawsBeforeStartLocation | pf::GradientDrawsAfterEndLocation, true, true}};
    const pf::Gradient blackToWhite({Color::black(), Color::white()});
    for (const auto& c : cases) {
        cv::Mat m = cv::Mat::zeros(4, 100, CV_8UC4);
        {
            auto ctx = contextOver(m);
            ctx->drawLinearGradient(blackToWhite, {20, 0}, {80, 0}, c.options);
        }
        // Black and undrawn differ only in alpha: the extended start colour is (0, 0, 0, 255), an
        // untouched pixel (0, 0, 0, 0).
        EXPECT_EQ(px(m, 5, 2), c.before ? cv::Vec4b(0, 0, 0, 255) : cv::Vec4b(0, 0, 0, 0)) << c.options;
        EXPECT_EQ(px(m, 95, 2), c.after ? cv::Vec4b(255, 255, 255, 255) : cv::Vec4b(0, 0, 0, 0)) << c.options;
        const cv::Vec4b mid = px(m, 50, 2);  // centre 50.5: (50.5 - 20) / 60 of the way
        EXPECT_EQ(mid[3], 255);
        // 30.5 / 60 of 255 is about 129.6; the tolerance of 2 leaves room for rounding in the
        // gradient.
        EXPECT_NEAR(mid[0], 255 * 30.5 / 60, 2) << c.options;
        EXPECT_LT(px(m, 30, 2)[0], px(m, 70, 2)[0]);
    }

    // Radial: the inner colour at the centre, nothing beyond the end circle.
    cv::Mat m = cv::Mat::zeros(40, 40, CV_8UC4);
    {
        auto ctx = contextOver(m);
        ctx->drawRadialGradient(pf::Gradient({Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)}, {0, 1}), {20, 20}, 0,
                                {20, 20}, 15, 0);
    }
    EXPECT_EQ(px(m, 20, 20)[3], 255);
    // The pixel's centre is 0.71 from the circle's centre, 0.047 of the radius 15, so red is
    // already down to about 243.
    EXPECT_GT(px(m, 20, 20)[0], 240);
    // This pixel's centre is about 11.5 out, some 77% of the way to blue.
    EXPECT_GT(px(m, 31, 20)[2], px(m, 31, 20)[0]);
    EXPECT_EQ(px(m, 0, 0), (cv::Vec4b{0, 0, 0, 0}));
    // At about 17.5 from the centre this lies outside the radius of 15, and with options 0 the end
    // colour is not carried on.
    EXPECT_EQ(px(m, 37, 20), (cv::Vec4b{0, 0, 0, 0}));
}

TEST(BitmapContext, ImagesAreDrawnUprightOverTheirRect) {
    // Four different colours make a flip or a turn visible, and the half-transparent white also
    // shows whether alpha survives the drawing.
    cv::Mat pixels(2, 2, CV_8UC4);
    pixels.at<cv::Vec4b>(0, 0) = {255, 0, 0, 255};
    pixels.at<cv::Vec4b>(0, 1) = {0, 255, 0, 255};
    pixels.at<cv::Vec4b>(1, 0) = {0, 0, 255, 255};
    pixels.at<cv::Vec4b>(1, 1) = {255, 255, 255, 128};
    for (const auto orientation : {pf::ImageOrientation::Up, pf::ImageOrientation::Right}) {
        auto image = pf::Image::withMat(pixels, 1, orientation);
        ASSERT_TRUE(image.ok());
        cv::Mat m = cv::Mat::zeros(20, 20, CV_8UC4);
        {
            auto ctx = contextOver(m);
            // Without interpolation each source pixel becomes a flat 10 × 10 block, so even the
            // block borders can be compared exactly.
            ctx->setInterpolationQuality(pf::InterpolationQuality::None);
            ctx->drawImage(**image, Rect::make(0, 0, 20, 20));
        }
        // The expected layout comes from the image's own upright pixels, so the test checks that
        // drawing honours the orientation in the same way.
        const cv::Mat upright = (*image)->uprightMat();
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx)
                for (int y = by * 10; y < by * 10 + 10; ++y)
                    for (int x = bx * 10; x < bx * 10 + 10; ++x)
                        ASSERT_EQ(px(m, x, y), upright.at<cv::Vec4b>(by, bx))
                            << "orientation " << static_cast<int>(orientation) << " at " << x << "," << y;
    }

    // A grey image in an RGBA context, smoothly scaled: inside the image rect only.
    auto grey = pf::Image::withMat(cv::Mat(4, 4, CV_8UC1, cv::Scalar(100)));
    cv::Mat m = cv::Mat::zeros(20, 20, CV_8UC4);
    {
        auto ctx = contextOver(m);
        ctx->drawImage(**grey, Rect::make(2, 2, 8, 8));
    }
    // Smoothing that sampled beyond the image would blend its border with transparent pixels. The
    // rect covers 2 to 9 on both axes, so (2, 2) and (9, 9) are its outermost corners.
    EXPECT_EQ(px(m, 2, 2), (cv::Vec4b{100, 100, 100, 255})) << "edges do not fade";
    EXPECT_EQ(px(m, 9, 9), (cv::Vec4b{100, 100, 100, 255}));
    EXPECT_EQ(px(m, 10, 10), (cv::Vec4b{0, 0, 0, 0}));
}

TEST(BitmapContext, CallerMemoryReceivesTheDrawingAtFlush) {
    // 3 × 2 RGBA pixels in rows of 16 bytes; the last 4 bytes of each row are padding.
    std::vector<std::uint8_t> memory(32, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = &memory[y * 16 + x * 4];
            // For instance, blue 51 at alpha 77 premultiplies to 15.4, stored as 15, and comes
            // back as 50. Untouched pixels therefore match only if flush leaves them out of that
            // round trip.
            p[0] = 200, p[1] = 100, p[2] = 51, p[3] = 77;  // semi-transparent: not exact once premultiplied
        }
    const std::vector<std::uint8_t> before = memory;
    auto made = BitmapContext::create(memory.data(), 3, 2, 16, BitmapFormat::RGBA8);
    ASSERT_TRUE(made.ok());
    auto ctx = *made;
    ctx->setFillColor(Color::rgba(0, 0, 1));
    ctx->fillRect(Rect::make(1, 0, 1, 1));
    EXPECT_EQ(memory, before) << "nothing reaches the memory before a flush";
    ctx->flush();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = &memory[y * 16 + x * 4];
            // Widened to int so that a failure prints numbers rather than characters.
            if (x == 1 && y == 0)
                EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 255, 255}));
            else
                EXPECT_EQ(std::memcmp(p, &before[y * 16 + x * 4], 4), 0) << "untouched pixel " << x << "," << y;
        }
    // Byte 12 is the first padding byte of row 0 and byte 31 the last of row 1; a flush that wrote
    // whole rows would overwrite them.
    EXPECT_EQ(memory[12], 0xEE);
    EXPECT_EQ(memory[31], 0xEE);

    auto image = ctx->makeImage();
    EXPECT_NE(image->mat().data, memory.data()) << "an image is a copy";
    // Overwrites every pixel after the image was made; the image must go on showing the earlier
    // state.
    ctx->fillRect(Rect::make(0, 0, 3, 2));
    ctx->flush();
    EXPECT_EQ(image->mat().at<cv::Vec4b>(1, 0), (cv::Vec4b{200, 100, 51, 77}));
    EXPECT_EQ(image->mat().at<cv::Vec4b>(0, 1), (cv::Vec4b{0, 0, 255, 255}));
}

TEST(BitmapContext, PremultipliedMemoryBlendsAsCairoDoes) {
    // Half-transparent red under a half-transparent blue fill: source-over on premultiplied
    // values, (0, 0, 128, 128) + (128, 0, 0, 128)·(1 − 128/255), with nothing lost on the way.
    cv::Mat memory(2, 2, CV_8UC4, cv::Scalar(128, 0, 0, 128));
    auto made = BitmapContext::create(memory.data, 2, 2, memory.step, BitmapFormat::PremultipliedRGBA8);
    ASSERT_TRUE(made.ok());
    auto ctx = *made;
    ctx->setFillColor(Color::rgba(0, 0, 1, 128 / 255.0));
    ctx->fillRect(Rect::make(0, 0, 1, 1));
    ctx->flush();
    // Adding 127 before dividing by 255 rounds to nearest: 16383 / 255 gives 64. The result is red
    // 64, blue 128 and alpha 128 + 64 = 192.
    const int keep = (128 * (255 - 128) + 127) / 255;
    EXPECT_EQ(px(memory, 0, 0), (cv::Vec4b(keep, 0, 128, 128 + keep)));
    EXPECT_EQ(px(memory, 1, 1), (cv::Vec4b(128, 0, 0, 128))) << "untouched";

    // Images are straight: the premultiplied red of alpha 128 is full red there.
    auto image = ctx->makeImage();
    EXPECT_EQ(image->format(), BitmapFormat::RGBA8);
    EXPECT_EQ(image->mat().at<cv::Vec4b>(1, 1), (cv::Vec4b(255, 0, 0, 128)));
}

// A direct context's memory is Cairo's own premultiplied words, written as drawing goes; its
// image is straight RGBA like any other context's.
TEST(BitmapContext, DirectContextsAreCairosOwnWords) {
    auto made = pf::BitmapContext::makeDirect(4, 2);
    ASSERT_TRUE(made.ok());
    auto& ctx = **made;
    EXPECT_TRUE(ctx.isDirect());
    // Four pixels of 4 bytes need 16; the stride may be larger, so rows must be stepped by
    // bytesPerRow.
    EXPECT_GE(ctx.bytesPerRow(), 16u);
    ctx.setFillColor(pf::Color::rgba(1, 0.5, 0, 0.5));
    ctx.fillRect(pf::Rect::make(0, 0, 2, 2));
    ctx.flush();
    std::uint32_t word = 0;
    // Read as a native 32-bit word, so the shifts below pick the same channels whatever the
    // machine's byte order.
    std::memcpy(&word, ctx.data(), 4);
    // Alpha in the top byte, red, green, blue below it, each multiplied by alpha.
    EXPECT_NEAR(double(word >> 24), 128, 1);
    EXPECT_NEAR(double((word >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(double((word >> 8) & 0xFF), 64, 1);
    EXPECT_EQ(word & 0xFF, 0u);
    // Byte 12 is pixel (3, 0), to the right of the fill that ends at x 2.
    std::memcpy(&word, ctx.data() + 12, 4);
    EXPECT_EQ(word, 0u) << "undrawn pixels stay transparent";
    const auto image = ctx.makeImage();
    const cv::Vec4b straight = image->mat().at<cv::Vec4b>(1, 1);
    const cv::Vec4b expected(255, 128, 0, 128);
    // Dividing by alpha 128 magnifies rounding: a stored green of 64 gives 64 · 255 / 128 = 127.5,
    // hence the tolerance of 1.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(straight[c], expected[c], 1) << c;
    EXPECT_EQ(image->mat().at<cv::Vec4b>(1, 3), cv::Vec4b(0, 0, 0, 0));
    EXPECT_FALSE(pf::BitmapContext::makeDirect(0, 3).ok());
}

TEST(BitmapContext, GreyContextsTakeTheLumaOfColours) {
    cv::Mat grey(4, 4, CV_8UC1, cv::Scalar(40));
    {
        auto ctx = contextOver(grey);
        ctx->setFillColor(Color::rgba(1, 0.5, 0.25));
        ctx->fillRect(Rect::make(0, 0, 2, 4));
    }
    cv::Mat reference;
    // The weights are 0.299, 0.587 and 0.114: 76.2 + 75.1 + 7.3 gives 159. The colour's 0.5 is
    // 127.5 rather than 128, so the two may differ by 1.
    cv::cvtColor(cv::Mat(1, 1, CV_8UC3, cv::Scalar(255, 128, 64)), reference, cv::COLOR_RGB2GRAY);
    EXPECT_NEAR(grey.at<std::uint8_t>(0, 0), reference.at<std::uint8_t>(0, 0), 1);
    EXPECT_EQ(grey.at<std::uint8_t>(3, 3), 40);
}

TEST(BitmapContext, CollapsedTransformDrawsNothingAndRecovers) {
    cv::Mat m = cv::Mat::zeros(8, 8, CV_8UC1);
    {
        auto ctx = contextOver(m);
        ctx->setFillColor(Color::white());
        ctx->saveGState();
        // Scaling x by 0 leaves a matrix without an inverse. Cairo puts a context given such a
        // matrix into an error state that lasts for the rest of its life, so it must not get that
        // far if later drawing is to work.
        ctx->scaleCTM(0, 1);
        ctx->fillRect(Rect::make(0, 0, 8, 8));
        ctx->strokeRect(Rect::make(1, 1, 4, 4));
        ctx->restoreGState();
        EXPECT_EQ(cv::countNonZero(m), 0);
        ctx->fillRect(Rect::make(0, 0, 2, 2));
    }
    // Exactly the 2 × 2 square drawn after the restore; a mark left by the collapsed fill or
    // stroke would raise the count.
    EXPECT_EQ(cv::countNonZero(m), 4);
}

TEST(BitmapContext, BadMemoryAndMisuse) {
    std::vector<std::uint8_t> memory(64);
    struct Case {
        void* data;
        int width, height;
        std::size_t stride;
    };
    // In turn: null data, zero width, negative height, a stride one byte short of 4 · 4 = 16, and
    // a width beyond the 32767 pixels Cairo's image surfaces allow. The last has a matching stride
    // but only 64 bytes behind it, so it must be refused before a pixel is read.
    const Case cases[] = {{nullptr, 4, 4, 16},
                          {memory.data(), 0, 4, 16},
                          {memory.data(), 4, -1, 16},
                          {memory.data(), 4, 4, 15},
                          {memory.data(), 40000, 1, 160000}};
    for (const auto& c : cases) {
        auto ctx = BitmapContext::create(c.data, c.width, c.height, c.stride, BitmapFormat::RGBA8);
        ASSERT_FALSE(ctx.ok());
        EXPECT_EQ(ctx.error().domain(), pf::GraphicsErrorDomain);
        EXPECT_EQ(ctx.error().code(), pf::GraphicsErrorInvalidArgument) << ctx.error().debugDescription();
    }
    // A valid size with an unusable channel count has its own code, so callers can tell it from
    // bad arguments.
    auto twoChannels = BitmapContext::withMat(cv::Mat(4, 4, CV_8UC2));
    ASSERT_FALSE(twoChannels.ok());
    EXPECT_EQ(twoChannels.error().code(), pf::GraphicsErrorUnsupportedFormat);

    auto ctx = BitmapContext::make(4, 4, BitmapFormat::Gray8).value();
    EXPECT_THROW(ctx->setLineDash(0, {2, -1}), std::invalid_argument);
    // Dashes that are all zero would never advance along the line, so they are rejected like
    // negative ones.
    EXPECT_THROW(ctx->setLineDash(0, {0, 0}), std::invalid_argument);
    EXPECT_THROW(ctx->drawRadialGradient(pf::Gradient({Color::black()}), {0, 0}, -1, {0, 0}, 1), std::invalid_argument);
    // Two colours need two locations; the check sits in the gradient's constructor, before a
    // context is involved.
    EXPECT_THROW(pf::Gradient({Color::black(), Color::white()}, {0.5}), std::invalid_argument);
    // An unbalanced layer is ended when the context goes away.
    ctx->beginTransparencyLayer();
    // The layer is still open when ctx goes out of scope at the end of the test, so its
    // destruction has to cope with that.
    ctx->setFillColor(Color::white());
    ctx->fillRect(Rect::make(0, 0, 1, 1));
}

// The stroke reaches 3 to each side, which puts the outer mitre tip at (33, 33) and a square cap's
// far corner at (33, 47). The probed pixels have their centres 3.54 from the path's point, just
// outside a round join or cap of radius 3.
TEST(BitmapContext, LineCapsJoinsAndMiterLimit) {
    // A right-angled corner at (30, 30) and a straight end at (30, 50), both 6 wide.
    struct Case {
        pf::LineJoin join;
        pf::LineCap cap;
        double miterLimit;
        bool corner;     // pixel (32, 32): only a mitred corner reaches it
        bool pastEnd;    // pixel (31, 50): any cap but butt
        bool capCorner;  // pixel (32, 47): only a square cap
    };
    const Case cases[] = {
        {pf::LineJoin::Miter, pf::LineCap::Butt, 10, true, false, false},
        {pf::LineJoin::Miter, pf::LineCap::Butt, 1, false, false, false},  // √2 over the limit: bevelled
        {pf::LineJoin::Bevel, pf::LineCap::Square, 10, false, true, true},
        {pf::LineJoin::Round, pf::LineCap::Round, 10, false, true, false},
    };
    for (const auto& c : cases) {
        cv::Mat m = cv::Mat::zeros(64, 64, CV_8UC1);
        {
            auto ctx = contextOver(m);
            ctx->setStrokeColor(Color::white());
            ctx->setLineWidth(6);
            ctx->setLineJoin(c.join);
            ctx->setLineCap(c.cap);
            ctx->setMiterLimit(c.miterLimit);
            Path corner;
            corner.moveTo({10, 30});
            corner.lineTo({30, 30});
            corner.lineTo({30, 10});
            // Starts a second subpath, so one stroke call shows the join and the caps without the
            // two shapes touching.
            corner.moveTo({10, 50});
            corner.lineTo({30, 50});
            ctx->strokePath(corner);
        }
        const std::string what = "join " + std::to_string(static_cast<int>(c.join)) + " cap " +
                                 std::to_string(static_cast<int>(c.cap)) + " limit " + std::to_string(c.miterLimit);
        EXPECT_EQ(m.at<std::uint8_t>(30, 30), 255) << what;
        // A round join still grazes this pixel, whose nearest corner is 2.83 away, so the test
        // asks for more than half coverage rather than for zero.
        EXPECT_EQ(m.at<std::uint8_t>(32, 32) > 128, c.corner) << what;
        EXPECT_EQ(m.at<std::uint8_t>(50, 31) > 128, c.pastEnd) << what;
        EXPECT_EQ(m.at<std::uint8_t>(47, 32) > 128, c.capCorner) << what;
    }
}

TEST(BitmapContext, DashedStrokesLeaveGaps) {
    cv::Mat m = cv::Mat::zeros(3, 40, CV_8UC1);
    {
        auto ctx = contextOver(m);
        ctx->setStrokeColor(Color::white());
        ctx->setLineWidth(1);
        ctx->setLineDash(2, {4, 4});
        Path line;
        line.moveTo({0, 1.5});
        line.lineTo({40, 1.5});
        ctx->strokePath(line);
    }
    // Starting 2 into the pattern: on for 2, off for 4, on for 4, ...
    for (int x = 0; x < 40; ++x) {
        // x 0 has phase 2 and is lit, x 2 has phase 4 and starts the gap, x 6 wraps to phase 0 and
        // is lit again.
        const int phase = (x + 2) % 8;
        EXPECT_EQ(m.at<std::uint8_t>(1, x), phase < 4 ? 255 : 0) << x;
    }
}

}  // namespace
