// The shared drawing rules of the code-drawn icons: frame fractions, snapped rectangles, line
// widths and joins, fixed colours, clipping and the gradient fills.

#include "app/icons/QVIconArtwork.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVMainMenuCategoryIcons.h"
#include "app/icons/QVMainMenuToolIcons.h"
#include "app/icons/QVTutorialsDifficultyIcons.h"
#include "tests/app/icons/IconTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using qvtest::inkBounds;
using qvtest::inkCount;
using qvtest::renderIcon;

// The stroke test below compares module addresses, so these helpers must give the same object on
// each call for the same icon class.
const QVPaintCodeModule& features() {
    return QVFeatureIcons::paintCodeModule();
}
const QVPaintCodeModule& tools() {
    return QVMainMenuToolIcons::paintCodeModule();
}
const QVPaintCodeModule& categories() {
    return QVMainMenuCategoryIcons::paintCodeModule();
}
const QVPaintCodeModule& difficulties() {
    return QVTutorialsDifficultyIcons::paintCodeModule();
}

// The n-th snapped shape (rectangle or oval) of an icon, placed in the frame.
pf::Rect snappedShape(const QVPaintCodeModule& module, const char* name, int n, const pf::Rect& frame) {
    // Gives the snapped edges without rendering. An unknown name or a too large n throws, which
    // GoogleTest reports as a failure of the running test, so a mistyped table row cannot pass
    // unnoticed.
    const QVIconArtwork* artwork = module.artworkForIconName(name);
    if (!artwork) throw std::invalid_argument(name);
    // The kind is tested first, so a free path leaves n untouched. With the shapes path,
    // rectangle, path, oval, n = 1 would pass over the rectangle and return the oval. This differs
    // from the plain shapes() index used in the stroke test.
    for (const QVIconShape& shape : artwork->shapes())
        if (shape.kind != QVIconShape::Kind::Path && n-- == 0) return shape.snapped.inFrame(frame);
    throw std::invalid_argument(std::string("no such snapped shape in ") + name);
}

// An expected edge is not simply fraction times size: a left edge at 0.19167, as in the next test,
// falls at 8.43 on 44 points, while the shared square's is 8.75. A new row therefore needs the
// snapped edge worked out, not a neighbouring row scaled.
TEST(QVIconArtworkTest, SnappedShapesLandWhereTheDesignSays) {
    struct Case {
        const QVPaintCodeModule& module;
        const char* icon;
        int shape;
        double frameSize;
        pf::Rect expected;
    };
    const Case cases[] = {
        // The shared square: 5.75 to 24.25 on 30 points, 6.75 to 29.25 on 36, and so on.
        {features(), "FeatureIconLightLeaks", 0, 30, pf::Rect::make(5.75, 5.75, 18.5, 18.5)},
        {features(), "FeatureIconLightLeaks", 0, 36, pf::Rect::make(6.75, 6.75, 22.5, 22.5)},
        {features(), "FeatureIconRefine", 0, 44, pf::Rect::make(8.75, 8.75, 26.5, 26.5)},
        {features(), "FeatureIconRestore", 0, 60, pf::Rect::make(11.75, 11.75, 36.5, 36.5)},
        {features(), "FeatureIconMirror", 0, 30, pf::Rect::make(5.75, 5.75, 18.5, 18.5)},
        // Circles of the second set.
        {features(), "FeatureIconFilter", 0, 30, pf::Rect::make(5, 5, 20, 20)},
        {features(), "FeatureIconFilter", 0, 44, pf::Rect::make(7, 7, 30, 30)},
        {features(), "FeatureIconRadial", 1, 30, pf::Rect::make(10, 10, 10, 10)},
        {features(), "FeatureIconRadial", 1, 44, pf::Rect::make(15, 15, 14, 14)},
        {features(), "FeatureIconSelect", 0, 30, pf::Rect::make(12.5, 12.5, 5, 5)},
        {features(), "FeatureIconSelect", 0, 44, pf::Rect::make(18.5, 18.5, 7, 7)},
        // Main-menu rectangle A and oval B; B is not round at 33 points.
        {tools(), "MainMenuToolIconDuo", 0, 30, pf::Rect::make(5.8, 5.7, 18.5, 18.5)},
        {tools(), "MainMenuToolIconFrame", 0, 33, pf::Rect::make(6.8, 6.7, 19.5, 20.5)},
        {tools(), "MainMenuToolIconArtwork", 0, 30, pf::Rect::make(12.8, 13, 4.4, 4.4)},
        {tools(), "MainMenuToolIconArtwork", 0, 33, pf::Rect::make(13.8, 14, 5.4, 4.4)},
        // Category rectangles C1 and C2 in a 300-point frame.
        {categories(), "MainMenuCategoryIconCanvas", 0, 300, pf::Rect::make(135.5, 45.5, 30, 210)},
        {categories(), "MainMenuCategoryIconCanvas", 1, 300, pf::Rect::make(135.6, 200.5, 30, 24.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.icon) + " at " + std::to_string(c.frameSize));
        const pf::Rect r = snappedShape(c.module, c.icon, c.shape, pf::Rect::make(0, 0, c.frameSize, c.frameSize));
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-9);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-9);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-9);
    }
    // The vignette's square snaps to 5.8 on 30 points, while its free circle does not (5.7).
    EXPECT_NEAR(snappedShape(features(), "FeatureIconVignette", 0, pf::Rect::make(0, 0, 30, 30)).minX(), 5.8, 1e-9);
    const pf::Path circle = QVIconArtwork::pathForShape(
        features().artworkForIconName("FeatureIconVignette")->shapes()[1], pf::Rect::make(0, 0, 30, 30));
    // The free circle is measured through its path's bounding box. It lies only 0.04 points from
    // the snapped square's edge, which the tolerance of 1e-9 still tells apart.
    EXPECT_NEAR(circle.boundingBox().minX(), 5.76, 1e-9);
}

TEST(QVIconArtworkTest, SnappingIsRelativeToTheFrameOrigin) {
    const QVSnappedRect square{{0.19167, -0.25}, {0.19167, -0.25}, {0.80833, 0.25}, {0.80833, 0.25}};
    const pf::Rect atZero = square.inFrame(pf::Rect::make(0, 0, 30, 30));
    // Snapping has to come before the origin is added. With x at 0.3 the unsnapped left edge would
    // be 6.05; snapping that sum to an edge ending in .75 would give 5.75 again, a shift of 0
    // instead of 0.3. The whole-number origin could not show this, the fractional ones can.
    for (pf::Point origin : {pf::Point{10, 20}, pf::Point{0.3, 0.6}, pf::Point{-7.25, 3.5}}) {
        const pf::Rect moved = square.inFrame(pf::Rect::make(origin.x, origin.y, 30, 30));
        EXPECT_NEAR(moved.origin.x - atZero.origin.x, origin.x, 1e-12);
        EXPECT_NEAR(moved.origin.y - atZero.origin.y, origin.y, 1e-12);
        EXPECT_EQ(moved.size, atZero.size);
    }
    // A negative size is used in its standardised form.
    EXPECT_EQ(square.inFrame(pf::Rect::make(30, 30, -30, -30)), atZero);
}

// The origin differs in x and y, so swapped axes would show. Each expected value is the origin
// plus a fraction of 30: the hatching's first x, 26.5, is 10 + 0.55 × 30, and the crop corners'
// first x, 37, is 10 + 0.9 × 30.
TEST(QVIconArtworkTest, FreePointsAreFrameFractions) {
    // The hatching icon and the main-menu crop icon in the frame (10, 20, 30, 30), point by point.
    const pf::Rect frame = pf::Rect::make(10, 20, 30, 30);
    const pf::Path hatching =
        QVIconArtwork::pathForShape(features().artworkForIconName("FeatureIconHatching")->shapes()[0], frame);
    ASSERT_EQ(hatching.elementCount(), 16u);
    EXPECT_EQ(hatching.element(0).type, pf::PathElementType::MoveToPoint);
    EXPECT_NEAR(hatching.element(0).points[0].x, 26.5, 1e-9);
    EXPECT_NEAR(hatching.element(0).points[0].y, 25.4999, 1e-9);
    EXPECT_NEAR(hatching.element(1).points[0].x, 14.2, 1e-9);
    EXPECT_NEAR(hatching.element(1).points[0].y, 37.7999, 1e-9);
    const auto& crop = tools().artworkForIconName("MainMenuToolIconCrop")->shapes();
    ASSERT_EQ(crop.size(), 2u);
    const pf::Path dashes = QVIconArtwork::pathForShape(crop[0], frame);
    const pf::Path corners = QVIconArtwork::pathForShape(crop[1], frame);
    EXPECT_NEAR(dashes.element(0).points[0].x, 18.0001, 1e-9);
    EXPECT_NEAR(dashes.element(0).points[0].y, 41.9999, 1e-9);
    EXPECT_NEAR(corners.element(0).points[0].x, 37, 1e-9);
    EXPECT_NEAR(corners.element(0).points[0].y, 43.7999, 1e-9);

    // A frame twice as wide as high stretches the artwork: the vignette's circle becomes an ellipse.
    const cv::Mat wide =
        renderIcon(features(), "FeatureIconVignette", pf::Rect::make(0, 0, 120, 60), 120, 60, pf::Color::black(), 1);
    // The stroke adds the same amount to both sides, so the ratio falls a little short of 2: a
    // shape of 74 by 37 pixels with a one-pixel stroke fills 75 by 38, about 1.97. The tolerance
    // leaves room for that and for antialiased borders.
    const cv::Rect bounds = inkBounds(wide);
    EXPECT_NEAR(double(bounds.width) / bounds.height, 2.0, 0.08);
}

// The frame moves by whole pixels, so edge coverage must match exactly and the largest channel
// difference can be held to 0. A fractional shift would change the antialiasing. The negative
// frame covers the same square, 0 to 30, as the first.
TEST(QVIconArtworkTest, ShiftedAndFlippedFramesDrawTheSameIcon) {
    for (const char* name : {"MainMenuToolIconArtwork", "MainMenuToolIconCrop"}) {
        const cv::Mat atZero = renderIcon(tools(), name, pf::Rect::make(0, 0, 30, 30), 60, 60, pf::Color::black(), 1.5);
        const cv::Mat shifted =
            renderIcon(tools(), name, pf::Rect::make(20, 10, 30, 30), 60, 60, pf::Color::black(), 1.5);
        const cv::Mat flipped =
            renderIcon(tools(), name, pf::Rect::make(30, 30, -30, -30), 60, 60, pf::Color::black(), 1.5);
        EXPECT_EQ(cv::norm(atZero, flipped, cv::NORM_INF), 0) << name;
        // This is the largest region the shift leaves inside the 60-pixel bitmap: 20 + 40 and 10 +
        // 50 both reach 60. It is larger than the icon, so ink spilling past the frame is compared
        // too.
        EXPECT_EQ(cv::norm(atZero(cv::Rect(0, 0, 40, 50)), shifted(cv::Rect(20, 10, 40, 50)), cv::NORM_INF), 0) << name;
    }
}

// Walks every icon of both modules, so an unlisted special stroke fails just as a listed one
// without its mark does. Reordering an icon's shapes means changing its indexes here.
TEST(QVIconArtworkTest, WidenedStrokesAndRoundJoinsAreTheListedOnes) {
    struct Special {
        const QVPaintCodeModule& module;
        const char* icon;
        std::vector<int> widened;  // shape indexes stroked at the line width plus 0.1
        std::vector<int> roundJoined;
    };
    const Special specials[] = {
        {features(), "FeatureIconBorder", {0}, {}},          {features(), "FeatureIconSelect", {1}, {}},
        {features(), "FeatureIconLinear", {1}, {}},          {features(), "FeatureIconMirror", {1, 2}, {}},
        {features(), "FeatureIconRefine", {}, {1, 2, 3, 4}}, {features(), "FeatureIconRestore", {}, {1, 2, 3, 4}},
        {tools(), "MainMenuToolIconBorder", {0}, {}},        {tools(), "MainMenuToolIconTarget", {0}, {}},
        {tools(), "MainMenuToolIconDoodle", {}, {0}},
    };
    for (const QVPaintCodeModule* module : {&features(), &tools()})
        for (const std::string& name : module->iconNames()) {
            const auto& shapes = module->artworkForIconName(name)->shapes();
            const Special* special = nullptr;
            for (const Special& s : specials)
                if (&s.module == module && name == s.icon) special = &s;
            // Here i counts every shape, snapped or free. For FeatureIconMirror the row {1, 2}
            // asks for 0.1 on shapes 1 and 2 and 0 on shape 0. An icon without a row has a null
            // special, so both flags are false.
            for (int i = 0; i < int(shapes.size()); ++i) {
                const bool widened = special && std::count(special->widened.begin(), special->widened.end(), i);
                const bool round = special && std::count(special->roundJoined.begin(), special->roundJoined.end(), i);
                EXPECT_DOUBLE_EQ(shapes[i].extraLineWidth, widened ? 0.1 : 0) << name << " shape " << i;
                EXPECT_EQ(shapes[i].roundJoin, round) << name << " shape " << i;
                EXPECT_EQ(shapes[i].paint, QVIconPaint::Stroke) << name;
            }
        }
}

// Pixels whose colour is within `tolerance` of the colour, among those at least half covered.
int pixelsOfColour(const cv::Mat& rgba, cv::Vec3b colour, int tolerance = 3) {
    int n = 0;
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            if (p[3] < 128) continue;
            // The bytes become int before the subtraction, so 0 − 3 is −3 and does not wrap. The
            // tolerance applies to each channel by itself.
            if (std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
                std::abs(p[2] - colour[2]) <= tolerance)
                ++n;
        }
    return n;
}

TEST(QVIconArtworkTest, ToneCurvesKeepTheirColourWhateverColourIsPassed) {
    struct Case {
        const char* icon;
        cv::Vec3b curve;
    };
    const Case cases[] = {{"FeatureIconCurvesRed", {244, 64, 78}},
                          {"FeatureIconCurvesGreen", {0, 243, 154}},
                          {"FeatureIconCurvesBlue", {26, 104, 255}}};
    for (const Case& c : cases) {
        // Two colours separate the fixed part from the variable one. A curve drawn in the passed
        // colour would fail the first count, and axes that ignore it would fail the second;
        // yellow, for one, must appear as 255, 255, 0.
        for (pf::Color passed : {pf::Color::black(), pf::Color::rgba(1, 1, 0)}) {
            const cv::Mat image = renderIcon(features(), c.icon, pf::Rect::make(0, 0, 60, 60), 60, 60, passed, 2);
            EXPECT_GT(pixelsOfColour(image, c.curve), 40) << c.icon;
            const cv::Vec3b axes(cv::saturate_cast<uchar>(passed.red * 255),
                                 cv::saturate_cast<uchar>(passed.green * 255),
                                 cv::saturate_cast<uchar>(passed.blue * 255));
            EXPECT_GT(pixelsOfColour(image, axes), 100) << c.icon;
        }
    }
    // The plain curve icon has no colour of its own.
    const cv::Mat plain =
        renderIcon(features(), "FeatureIconCurves", pf::Rect::make(0, 0, 60, 60), 60, 60, pf::Color::black(), 2);
    // The wide tolerance also catches tints near the two colours, yet black stays out: its 0 is
    // far from 244 in red and from 243 in green.
    EXPECT_EQ(pixelsOfColour(plain, {244, 64, 78}, 40) + pixelsOfColour(plain, {0, 243, 154}, 40), 0);
}

TEST(QVIconArtworkTest, BrushesShareTheirDrawing) {
    const pf::Color colour = pf::Color::rgba(0.2, 0.4, 0.6, 0.8);
    // The offset, uneven frame, the translucent colour and the fractional width let a difference
    // in how the brushes treat any of these arguments show.
    const cv::Mat brush = renderIcon(features(), "FeatureIconBrush", pf::Rect::make(3, 4, 40, 36), 48, 48, colour, 1.3);
    for (const char* other : {"FeatureIconBlackBrush", "FeatureIconWhiteBrush"})
        EXPECT_EQ(cv::norm(brush, renderIcon(features(), other, pf::Rect::make(3, 4, 40, 36), 48, 48, colour, 1.3),
                           cv::NORM_INF),
                  0)
            << other;
    // Blank images would be equal too, so the drawing must contain ink.
    EXPECT_GT(inkCount(brush, cv::Rect(0, 0, 48, 48)), 100);
}

TEST(QVIconArtworkTest, InvertHatchesOnlyItsRightHalfDiscAndLeavesNoClip) {
    const int size = 90;
    auto context = pf::BitmapContext::make(size, size, pf::BitmapFormat::RGBA8).value();
    // Called directly, since the context is needed again after the drawing and renderIcon does not
    // hand it back. This selector takes both colour and line width, so both are passed.
    const auto* operation = features().operationForSelector("drawFeatureIconInvertWithFrame:color:lineWidth:");
    ASSERT_TRUE(operation);
    (*operation)(*context, {pf::Rect::make(0, 0, size, size), pf::Color::black(), 2.0});
    context->flush();
    const cv::Mat icon = context->makeImage()->mat().clone();
    // The hatch lines run far beyond the disc; only the half disc (x up to 0.837) shows them.
    EXPECT_EQ(inkCount(icon, cv::Rect(int(0.85 * size), 0, size - int(0.85 * size), size)), 0);
    // On 90 pixels the check above starts at column 76, just past 0.837 × 90 = 75.3. This one
    // takes rows 0 to 13 of the right half, above the disc. The next demands ink inside, so an
    // empty drawing cannot satisfy all three.
    EXPECT_EQ(inkCount(icon, cv::Rect(int(0.5 * size), 0, size / 2, int(0.16 * size))), 0);
    EXPECT_GT(inkCount(icon, cv::Rect(int(0.52 * size), int(0.2 * size), int(0.3 * size), int(0.6 * size))), 200);
    // Whatever is drawn after it is not confined to a half disc.
    context->setFillColor(pf::Color::white());
    // The same context is used again: a clip left behind would keep part of this fill out.
    // Threshold 254 counts alpha 255 alone, so all 90 × 90 = 8100 pixels must be filled.
    context->fillRect(pf::Rect::make(0, 0, size, size));
    context->flush();
    EXPECT_EQ(inkCount(context->makeImage()->mat(), cv::Rect(0, 0, size, size), false, 254), size * size);
}

TEST(QVIconArtworkTest, CategoryIconsPaintTheirOwnColoursInOrder) {
    const int size = 300;
    // Turns frame fractions into a pixel by truncation: (0.5, 0.367) on 300 pixels is column 150,
    // row 110. Samples must lie within flat areas, because an antialiased edge would not match
    // exact bytes.
    const auto colourAt = [](const cv::Mat& image, double fx, double fy) {
        const cv::Vec4b p = image.at<cv::Vec4b>(int(fy * image.rows), int(fx * image.cols));
        return cv::Vec4b(p[0], p[1], p[2], p[3]);
    };
    const cv::Mat brushes = renderIcon(categories(), "MainMenuCategoryIconBrushes", pf::Rect::make(0, 0, size, size),
                                       size, size, std::nullopt, -1);
    // The band shows between the bristles and the ferrule.
    EXPECT_EQ(colourAt(brushes, 0.5, 0.367), cv::Vec4b(0x3B, 0x6F, 0x80, 255));
    EXPECT_EQ(colourAt(brushes, 0.5, 0.3), cv::Vec4b(0xB4, 0xE9, 0xFA, 255));
    EXPECT_EQ(colourAt(brushes, 0.7, 0.42), cv::Vec4b(0x3C, 0xB9, 0xDE, 255));
    EXPECT_EQ(colourAt(brushes, 0.1, 0.5)[3], 0);

    // The letter's counter stays empty; the letter around it is opaque.
    const cv::Mat text = renderIcon(categories(), "MainMenuCategoryIconText", pf::Rect::make(0, 0, size, size), size,
                                    size, std::nullopt, -1);
    EXPECT_EQ(colourAt(text, 0.49, 0.52)[3], 0);
    EXPECT_EQ(colourAt(text, 0.3, 0.75)[3], 255);

    // The easel's legs are dark only inside the band below the board.
    const cv::Mat canvas = renderIcon(categories(), "MainMenuCategoryIconCanvas", pf::Rect::make(0, 0, size, size),
                                      size, size, std::nullopt, -1);
    const double legX = 0.36;  // the left leg at y 0.71 runs from about x 0.34 to 0.39
    EXPECT_EQ(colourAt(canvas, legX, 0.71), cv::Vec4b(0x38, 0x4F, 0x9E, 255));
    EXPECT_EQ(colourAt(canvas, 0.28, 0.8), cv::Vec4b(0x56, 0x77, 0xE8, 255));
    // The translucent shade over the board blends with it.
    const cv::Vec4b shade = colourAt(canvas, 0.25, 0.55);
    // A translucent layer over an opaque one stays opaque, so the colour must change while alpha
    // remains 255. The exact blend is left open.
    EXPECT_NE(shade, cv::Vec4b(0xBF, 0xCE, 0xFF, 255));
    EXPECT_EQ(shade[3], 255);
}

TEST(QVIconArtworkTest, DifficultyMountainsRiseFromTheirBaseToTheirPeak) {
    const int size = 240;  // ten pixels per point of the catalog's 24-point icon
    const cv::Mat medium = renderIcon(difficulties(), "TutorialDifficultyIconMedium", pf::Rect::make(0, 0, size, size),
                                      size, size, std::nullopt, 0);
    // Nothing in the top and bottom fifth or the outer tenth at each side.
    EXPECT_EQ(inkCount(medium, cv::Rect(24, 48, 192, 144), true), 0);
    // The rect holds 192 × 144 = 27648 pixels, and over a third must be inked, so the emptiness
    // check outside it cannot succeed on a blank image.
    EXPECT_GT(inkCount(medium, cv::Rect(24, 48, 192, 144)), 10000);
    // The middle mountain: its bottom colour on the base line, its top colour at its peak (x 0.4007).
    const cv::Vec4b base = medium.at<cv::Vec4b>(191, int(0.42 * size));
    // The sample is three rows below the tip, at row 88 + 3 = 91, where the mountain is wider.
    // Green goes from 0x81 at the base to 0xA2 at the peak, 33 steps over about 103 rows, so an
    // even gradient loses about one step there. The limit of 6 is for the three channels together.
    const cv::Vec4b peak = medium.at<cv::Vec4b>(int(0.3699 * size) + 3, int(0.4007 * size));
    EXPECT_LE(std::abs(base[0] - 0x34) + std::abs(base[1] - 0x81) + std::abs(base[2] - 0xBF), 6);
    EXPECT_LE(std::abs(peak[0] - 0x34) + std::abs(peak[1] - 0xA2) + std::abs(peak[2] - 0xC2), 6);
    EXPECT_EQ(base[3], 255);
    // The big mountain is faint in Medium and full in Advanced; the small one is full in Easy.
    const cv::Mat advanced = renderIcon(difficulties(), "TutorialDifficultyIconAdvanced",
                                        pf::Rect::make(0, 0, size, size), size, size, std::nullopt, 0);
    const cv::Mat easy = renderIcon(difficulties(), "TutorialDifficultyIconEasy", pf::Rect::make(0, 0, size, size),
                                    size, size, std::nullopt, 0);
    // cv::Point takes x first, while at(row, column) in the last check takes y first. The faint
    // alpha of 64 is about a quarter of 255.
    const cv::Point bigInside(int(0.8 * size), int(0.7 * size));
    const cv::Point middleInside(int(0.45 * size), int(0.6 * size));
    EXPECT_NEAR(medium.at<cv::Vec4b>(bigInside)[3], 64, 2);
    EXPECT_EQ(advanced.at<cv::Vec4b>(bigInside)[3], 255);
    EXPECT_NEAR(easy.at<cv::Vec4b>(middleInside)[3], 64, 2);
    EXPECT_EQ(easy.at<cv::Vec4b>(int(0.75 * size), int(0.2 * size))[3], 255);
}

TEST(QVIconArtworkTest, CommandsAreReadInTheCLocaleAndMalformedOnesAreRefused) {
    const pf::Rect frame = pf::Rect::make(0, 0, 100, 100);
    // Parsed before the comma locale is set up, as the reference. A parser that followed that
    // locale would stop at the point and read 0.25 as 0. Where the locale is not available, the
    // comparison is skipped.
    const pf::Path expected = QVIconArtwork::pathForCommands("M 0.25 0.5 L 0.75 0.125", frame);
    {
        qvtest::CommaDecimalLocale comma;
        if (comma.available()) {
            EXPECT_EQ(QVIconArtwork::pathForCommands("M 0.25 0.5 L 0.75 0.125", frame), expected);
        }
    }
    EXPECT_EQ(expected.element(1).points[0], (pf::Point{75, 12.5}));
    // Covers commands with no M before them, too few numbers, an unknown letter, and characters
    // stuck to a number or a command. The C entry has its full six numbers, so what it lacks is a
    // current point.
    for (const char* bad : {"L 0 0", "M 0.1", "X 1 2", "M 0.1 0.2x", "M 0.1 0.2 Zq", "C 0 0 1 1 2 2", "Z"})
        EXPECT_THROW((void)QVIconArtwork::pathForCommands(bad, frame), std::logic_error) << bad;
}

}  // namespace
