/*
 * Checks the rules that a crop rectangle obeys when it is set, dragged, expanded or restored from
 * a stored model, and compares the applied crop with OpenCV. Most tests run a chain of steps on
 * one processor, so a step starts from the rectangle the previous one left, and moving a line
 * changes the numbers after it. The rectangle tests use a flat texture because only its size
 * matters to them; the last test needs a real photo to tell the orientations apart.
 */
#include "app/features/geometry/crop/QVCropProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVCropProcessor.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVCropProcessorTest_ {

std::shared_ptr<MVTexture> flatCropTexture(cv::Size size) {
    return MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(40, 90, 160, 255)));
}

cv::Mat croppedPhoto(cv::Size size) {
    // The whole photo is scaled to the asked size, without keeping its proportions, and nothing is
    // cut off. OpenCV loads it as BGR, so it is converted to RGBA to match the channel order of
    // the texture; the added alpha is opaque.
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

void expectRect(const MVRect& actual, const MVRect& expected, double tolerance = 1e-3) {
    // A NaN in either rectangle fails these comparisons, so a value that is not finite cannot pass
    // as close enough.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

pf::Dictionary cropModel(std::uint64_t preset, bool inverse, MVRect rect) {
    // The keys must match the processor's own model exactly, because a later test compares the
    // whole dictionary with the one the processor returns.
    return pf::Dictionary{{pf::Value("ratioPreset"), pf::Value::fromStruct(QVCropRatio(preset))},
                          {pf::Value("inverseRatio"), pf::Value(inverse)},
                          {pf::Value("cropRectangle"), valueWithMVRect(rect)}};
}

class QVCropProcessorTest : public gputest::GPUTest3 {};

TEST_F(QVCropProcessorTest, RatioTableInverseAndMinimumSize) {
    QVCropProcessor processor(flatCropTexture({40, 30}));
    // The index is the raw preset value. Preset 0 has ratio 0, and its inverse stays 0 instead of
    // dividing by zero.
    const double expected[] = {0, 1, 1.25, 4.0 / 3.0, 1.5, 1.6, 16.0 / 9.0, 2.35};
    for (std::uint64_t preset = 0; preset < 8; ++preset) {
        SCOPED_TRACE(preset);
        // The previous pass left the inverse on, so it is switched off before the plain ratio is
        // read.
        processor.setInverseRatio(false);
        processor.setRatioPreset(QVCropRatio(preset));
        EXPECT_DOUBLE_EQ(processor.ratio(), expected[preset]);
        processor.setInverseRatio(true);
        EXPECT_DOUBLE_EQ(processor.ratio(), expected[preset] == 0 ? 0 : 1 / expected[preset]);
    }
    // Here the inverse is set before the preset, the other way round from the loop, and must still
    // apply: 9 / 16 = 0.5625.
    processor.setInverseRatio(true);
    processor.setRatioPreset(QVCropRatio(QVCropRatio16x9));
    EXPECT_DOUBLE_EQ(processor.ratio(), 0.5625);

    EXPECT_THROW(processor.setRatio(-0.5), MVInvalidArgumentException);
    // The table holds presets 0 to 7, so 8 is the first value past its end. The setters throw,
    // while the validation call reports the failure in its result; none of them may disturb the
    // current ratio.
    EXPECT_THROW(processor.setRatioPreset(QVCropRatio(8)), MVInvalidArgumentException);
    EXPECT_FALSE(processor.validateValueForKey(pf::Value::fromStruct(QVCropRatio(9)), "ratioPreset").ok());
    EXPECT_DOUBLE_EQ(processor.ratio(), 0.5625);

    // The minimum is a square that fits a fifth of the longer side: 40 / 5 = 8 here and 4000 / 5 =
    // 800 below. For the 4 x 3 picture that would be 0.8, and the result is held at one pixel.
    EXPECT_EQ(processor.minRectangleSize(), (pf::Size{8, 8}));
    QVCropProcessor tiny(flatCropTexture({4, 3}));
    EXPECT_EQ(tiny.minRectangleSize(), (pf::Size{1, 1}));
    QVCropProcessor large(MVTexture::byteRGBATextureWithSize(cv::Size2d(4000, 3000)));
    EXPECT_EQ(large.minRectangleSize(), (pf::Size{800, 800}));
    expectRect(large.cropRectangle(), {0, 0, 4000, 3000});
}

TEST_F(QVCropProcessorTest, CheckedSetterKeepsTheInvariant) {
    QVCropProcessor processor(flatCropTexture({600, 400}));  // minimum 120 x 120
    processor.setRatioPreset(QVCropRatio(QVCropRatio3x2));
    struct Row {
        MVRect rect;
        bool accepted;
    };
    // Each refused row breaks one rule. 117 x 78 has the exact ratio 1.5 and fails only on size;
    // 301 + 300 = 601 is one pixel past the right edge and 201 + 200 = 401 one past the bottom.
    // The negative row starts at 310 - 300 = 10 and 210 - 200 = 10, which is the first row again.
    for (const Row& row : {Row{{10, 10, 300, 200}, true},
                           Row{{10, 10, 300, 195}, true},   // 1.54: within the tolerance
                           Row{{10, 10, 300, 190}, false},  // 1.58
                           Row{{10, 10, 180, 120}, true},
                           Row{{10, 10, 117, 78}, false},   // narrower than the minimum
                           Row{{-1, 10, 300, 200}, false},
                           Row{{10, -1, 300, 200}, false},
                           Row{{301, 10, 300, 200}, false},
                           Row{{10, 201, 300, 200}, false},
                           Row{{310, 210, -300, -200}, true},  // a negative size is standardised
                           Row{{std::nan(""), 10, 300, 200}, false}}) {
        SCOPED_TRACE(testing::Message() << row.rect.x << "," << row.rect.y << " " << row.rect.width << "x"
                                        << row.rect.height);
        // A known valid rectangle, 450 / 300 = 1.5, is put back before each row. The setter
        // refuses without throwing, so a refusal shows only in this rectangle being still there.
        processor.setCropRectangle({0, 0, 450, 300});
        processor.setCropRectangle(row.rect);
        const MVRect expected = row.accepted ? MVRect::fromRect(row.rect.rect().standardized()) : MVRect{0, 0, 450, 300};
        expectRect(processor.cropRectangle(), expected);
    }
}

TEST_F(QVCropProcessorTest, EdgeCornerAndCentreMoves) {
    QVCropProcessor processor(flatCropTexture({500, 400}));  // minimum 100 x 100
    processor.setCropRectangle({100, 100, 200, 150});

    // Free edges clamp between the bound and the opposite edge less the minimum.
    processor.moveTopTowards(-50);
    expectRect(processor.cropRectangle(), {100, 0, 200, 250});
    processor.moveBottomTowards(0);
    expectRect(processor.cropRectangle(), {100, 0, 200, 100});
    // The right edge is at 300 and the minimum width is 100, so the left edge stops at 200 and
    // never reaches 290.
    processor.moveLeftTowards(290);
    expectRect(processor.cropRectangle(), {200, 0, 100, 100});
    processor.moveRightTowards(900);
    expectRect(processor.cropRectangle(), {200, 0, 300, 100});
    // Free corners are the two edge moves.
    processor.moveBottomLeftTowards({-10, 420});
    expectRect(processor.cropRectangle(), {0, 0, 500, 400});

    // A centre move larger than the free space stops exactly at the bound.
    processor.setCropRectangle({100, 100, 200, 150});
    // The size is kept, so the left edge can go no further than 500 - 200 = 300 and the top no
    // further than 0.
    processor.moveCenterTowards({1000, -1000});
    expectRect(processor.cropRectangle(), {300, 0, 200, 150});

    // Locked: edges do nothing; corners run along the diagonal with the ratio kept.
    processor.setRatioPreset(QVCropRatio(QVCropRatio4x3));
    // 200 x 150 already has the ratio 4:3, so the setter accepts it with the lock on. The corner
    // moves below then start from a rectangle that obeys the ratio.
    processor.setCropRectangle({100, 100, 200, 150});
    processor.moveTopTowards(0);
    processor.moveRightTowards(500);
    expectRect(processor.cropRectangle(), {100, 100, 200, 150});
    // Past the bound: stops where the first bound is met (right edge at 500, 400 wide).
    processor.moveBottomRightTowards({2000, 2000});
    MVRect r = processor.cropRectangle();
    EXPECT_NEAR(r.x, 100, 1e-3);
    EXPECT_NEAR(r.y, 100, 1e-3);
    EXPECT_LE(r.x + r.width, 500 + 1e-3);
    EXPECT_LE(r.y + r.height, 400 + 1e-3);
    // The larger of the two overshoots must be about 0: one bound is touched and neither is
    // crossed, whichever comes first.
    EXPECT_NEAR(std::max(r.x + r.width - 500, r.y + r.height - 400), 0, 1e-2);
    EXPECT_NEAR(r.width / r.height, 4.0 / 3.0, 1e-4);
    // Inward: stops when a side reaches the minimum.
    const MVRect before = processor.cropRectangle();
    // The height is the shorter side and reaches 100 first, which leaves a width of about 133.3.
    // The bottom right corner is the anchor, so only the top left one moves.
    processor.moveTopLeftTowards({10000, 10000});
    r = processor.cropRectangle();
    EXPECT_NEAR(std::min(r.width, r.height), 100, 1e-2);
    EXPECT_NEAR(r.width / r.height, 4.0 / 3.0, 1e-4);
    EXPECT_GE(r.width, 100 - 1e-2);
    EXPECT_NEAR(r.x + r.width, before.x + before.width, 1e-2);  // the opposite corner stays
    EXPECT_NEAR(r.y + r.height, before.y + before.height, 1e-2);
}

TEST_F(QVCropProcessorTest, ExpansionAndResetStayInsideTheBounds) {
    QVCropProcessor processor(flatCropTexture({300, 200}));
    // 60 x 40 has the proportions of the 300 x 200 picture, but lies off its centre. Growing it to
    // the full picture therefore has to shift it as well.
    processor.setCropRectangle({140, 90, 60, 40});
    processor.expandCropRectangleForFreeRatio();
    expectRect(processor.cropRectangle(), {0, 0, 300, 200}, 0.5);
    const MVRect grown = processor.cropRectangle();
    // The comparison above allows half a pixel, but these bounds have no tolerance: rounding may
    // leave the rectangle slightly small, never outside the picture.
    EXPECT_GE(grown.x, 0);
    EXPECT_GE(grown.y, 0);
    EXPECT_LE(grown.x + grown.width, 300);
    EXPECT_LE(grown.y + grown.height, 200);

    processor.setRatioPreset(QVCropRatio(QVCropRatio1x1));  // the full bounds are not square: kept
    expectRect(processor.cropRectangle(), grown);
    // 60 x 60 is just allowed, since the minimum for a picture 300 wide is 300 / 5 = 60.
    processor.setCropRectangle({120, 70, 60, 60});
    processor.expandCropRectangleForFixedRatio();
    const MVRect fixed = processor.cropRectangle();
    EXPECT_NEAR(fixed.width / fixed.height, 1, 1e-4);
    // A square can be at most 200 high here, so more than 180 shows that it grew close to the
    // limit from 60.
    EXPECT_GT(fixed.height, 180);
    EXPECT_LE(fixed.y + fixed.height, 200 + 1e-3);
    EXPECT_GE(fixed.y, -1e-3);

    // Going back to the free ratio restores the whole picture, unlike the change to 1:1 above,
    // which kept the rectangle.
    processor.setRatioPreset(QVCropRatio(QVCropRatioFree));
    expectRect(processor.cropRectangle(), {0, 0, 300, 200});
}

// A stored rectangle is restored exactly, also off the stored ratio, when it is finite, at least a
// pixel each way and inside the picture; anything else falls back to the default rectangle.
TEST_F(QVCropProcessorTest, RestoringAnInputModelChecksTheStoredRectangle) {
    QVCropProcessor processor(flatCropTexture({320, 240}));
    // 150 x 40 has the ratio 3.75 instead of 1.5, and its height is below the minimum of 320 / 5 =
    // 64. The checked setter's rules are thus not applied to a stored rectangle.
    processor.setInputModel(cropModel(QVCropRatio3x2, false, {10, 20, 150, 40}));
    EXPECT_EQ(processor.ratioPreset(), QVCropRatio(QVCropRatio3x2));
    expectRect(processor.cropRectangle(), {10, 20, 150, 40});
    EXPECT_EQ(processor.inputModel(), cropModel(QVCropRatio3x2, false, processor.cropRectangle()));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        MVRect stored;
        MVRect restored;
    };
    for (const Row& row : {Row{"tiny but valid", {5, 5, 1, 1}, {5, 5, 1, 1}},
                           Row{"empty", {10, 10, 0, 50}, {0, 0, 320, 240}},
                           Row{"under a pixel", {10, 10, 0.5, 50}, {0, 0, 320, 240}},
                           Row{"not finite", {nan, 10, 100, 50}, {0, 0, 320, 240}},
                           Row{"infinite", {0, 0, inf, 50}, {0, 0, 320, 240}},
                           Row{"beyond the right", {300, 10, 100, 50}, {0, 0, 320, 240}},
                           Row{"above the top", {10, -5, 100, 50}, {0, 0, 320, 240}},
                           Row{"stale, from a larger picture", {0, 0, 4000, 3000}, {0, 0, 320, 240}}}) {
        SCOPED_TRACE(row.what);
        // A different valid rectangle is loaded first. Without it, a fallback to the whole picture
        // could not be told from a model that was simply ignored.
        processor.setInputModel(cropModel(QVCropRatioFree, false, {10, 20, 150, 40}));
        processor.setInputModel(cropModel(QVCropRatio16x9, true, row.stored));
        expectRect(processor.cropRectangle(), row.restored);
        // The inner crop processor holds a rectangle of its own, which must follow the restored
        // one.
        expectRect(processor.cropProcessor()->cropRectangle(), row.restored);
    }
    // The wrong kind of value is an error of the whole model, which is left as it was.
    processor.setInputModel(cropModel(QVCropRatioFree, false, {10, 20, 150, 40}));
    // The preset in this model is valid and differs from the current one, so the checks below
    // would notice a model applied halfway before the bad value was found.
    pf::Dictionary wrong = cropModel(QVCropRatio1x1, false, {0, 0, 10, 10});
    wrong.set(pf::Value("cropRectangle"), pf::Value("everything"));
    EXPECT_THROW(processor.setInputModel(wrong), MVInvalidArgumentException);
    EXPECT_EQ(processor.ratioPreset(), QVCropRatio(QVCropRatioFree));
    expectRect(processor.cropRectangle(), {10, 20, 150, 40});

    processor.resetInputModel();
    EXPECT_EQ(processor.inputModel(), processor.defaultInputModel());
    expectRect(processor.cropRectangle(), {0, 0, 320, 240});
}

// The applied crop of a turned and mirrored photo matches OpenCV's flip, rotate and region.
TEST_F(QVCropProcessorTest, AppliedCropMatchesOpenCV) {
    // The sides differ, so a quarter turn swaps them and a wrong number of turns already shows in
    // the size.
    const cv::Mat photo = croppedPhoto({96, 64});
    struct Row {
        int rotations;
        bool flipH, flipV;
    };
    for (const Row& row : {Row{0, false, false}, Row{1, false, false}, Row{2, true, false}, Row{3, false, true},
                           Row{1, true, true}}) {
        SCOPED_TRACE(testing::Message() << row.rotations << " turns, flips " << row.flipH << row.flipV);
        QVCropProcessor processor(MVTexture::textureWithImage(photo));
        // Flips first, then the turns, each acting on the picture as shown.
        processor.cropProcessor()->setFlipHorizontal(row.flipH);
        processor.cropProcessor()->setFlipVertical(row.flipV);
        processor.cropProcessor()->setRotations(row.rotations);
        processor.process();
        cv::Mat expected = photo.clone();
        if (row.flipH) cv::flip(expected, expected, 1);
        if (row.flipV) cv::flip(expected, expected, 0);
        static const cv::RotateFlags turns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                                                cv::ROTATE_90_COUNTERCLOCKWISE};
        // The table starts at one turn, hence the - 1: one turn picks index 0 and three turns
        // index 2. Zero turns must skip it, as the index would be -1.
        if (row.rotations % 4) cv::rotate(expected, expected, turns[row.rotations % 4 - 1]);
        ASSERT_EQ(processor.size(), (pf::Size{double(expected.cols), double(expected.rows)}));

        // The rectangle is given in the coordinates of the flipped and turned picture. It ends at
        // 35 across and 47 down, so it fits both 96 x 64 and 64 x 96.
        processor.setCropRectangle({5, 7, 30, 40});
        processor.setApplyCrop(true);
        // The first pass gave the oriented size; the crop reaches the output only after it is
        // switched on and the processor runs again.
        processor.process();
        ASSERT_TRUE(processor.outputTexture());
        EXPECT_TRUE(gputest::sameImages(processor.outputTexture()->image(), expected(cv::Rect(5, 7, 30, 40))));
    }
}

}  // namespace QVCropProcessorTest_
}  // namespace
